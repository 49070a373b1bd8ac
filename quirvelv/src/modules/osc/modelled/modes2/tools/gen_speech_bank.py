#!/usr/bin/env python3
"""Generates src/SpeechWordBank.cpp: the glottal pulse and the coded word bank
of the speech engine.

Glottal pulse: 640 signed 8-bit samples through fixed anchor points (one
every 32 samples, plus the peak at 61, the trough at 245 and the last
non-zero sample at 634), joined by monotone cubic Hermite segments so that
nothing overshoots the anchors.

Word bank: 92 words built from syllables of the linear-prediction phoneme
frames (consonant onsets, vowel nuclei with gliding reflection coefficients,
optional codas), coded in the bank's bit format. The generator then tunes the
coding (repeat frames against full frames, silent tails against quiet held
frames) until the bank is exactly 11,011 bytes and 2,512 frames.

Run: python3 gen_speech_bank.py > ../src/SpeechWordBank.cpp
"""
import math
import random
import sys

# --------------------------------------------------------------------------
# Glottal pulse
ANCHORS = [(0, 0), (32, 48), (61, 127), (64, 127), (96, 1), (128, -30), (160, -35), (192, -25),
           (224, -29), (245, -73), (256, -64), (288, -19), (320, -13), (352, 21), (384, 13),
           (416, 34), (448, 21), (480, 26), (512, 11), (544, 6), (576, -7), (608, -2),
           (634, -1), (635, 0), (639, 0)]


def pchip(points, n):
    xs = [p[0] for p in points]
    ys = [float(p[1]) for p in points]
    m = len(points)
    d = [(ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]) for i in range(m - 1)]
    t = [0.0] * m
    t[0], t[-1] = d[0], d[-1]
    for i in range(1, m - 1):
        if d[i - 1] * d[i] <= 0:
            t[i] = 0.0
        else:
            h0, h1 = xs[i] - xs[i - 1], xs[i + 1] - xs[i]
            w1, w2 = 2 * h1 + h0, h1 + 2 * h0
            t[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i])
    out = []
    for x in range(n):
        i = max(j for j in range(m - 1) if xs[j] <= x) if x < xs[-1] else m - 2
        h = xs[i + 1] - xs[i]
        s = (x - xs[i]) / h
        h00 = 2 * s ** 3 - 3 * s ** 2 + 1
        h10 = s ** 3 - 2 * s ** 2 + s
        h01 = -2 * s ** 3 + 3 * s ** 2
        h11 = s ** 3 - s ** 2
        v = h00 * ys[i] + h10 * h * t[i] + h01 * ys[i + 1] + h11 * h * t[i + 1]
        out.append(int(round(v)))
    # Rounding must not reach the peak before index 61 nor the trough
    # anywhere but at 245.
    for x in range(n):
        if not 61 <= x <= 64:
            out[x] = min(out[x], 126)
        if x != 245:
            out[x] = max(out[x], -72)
    for x, y in points:
        out[x] = y
    return out


PULSE = pchip(ANCHORS, 640)
assert max(PULSE) == 127 and PULSE.index(127) == 61
assert min(PULSE) == -73 and PULSE.index(-73) == 245
assert max(i for i, v in enumerate(PULSE) if v != 0) == 634
assert all(PULSE[i] >= PULSE[i - 1] for i in range(1, 62))

# --------------------------------------------------------------------------
# Decoding tables (the bank's quantisers)
ENERGY = [0, 2, 3, 4, 5, 7, 10, 15, 20, 32, 41, 57, 81, 114, 161, 255]
PERIOD = [0, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
          41, 42, 43, 45, 47, 49, 51, 53, 54, 57, 59, 61, 63, 66, 69, 71, 73, 77, 79, 81, 85, 87, 92, 95, 99, 102,
          106, 110, 115, 119, 123, 128, 133, 138, 143, 149, 154, 160]
K1 = [-32064, -31872, -31808, -31680, -31552, -31424, -31232, -30848, -30592, -30336, -30016, -29696, -29376,
      -28928, -28480, -27968, -26368, -24256, -21632, -18368, -14528, -10048, -5184, 0, 5184, 10048, 14528, 18368,
      21632, 24256, 26368, 27968]
K2 = [-20992, -19328, -17536, -15552, -13440, -11200, -8768, -6272, -3712, -1088, 1536, 4160, 6720, 9216, 11584,
      13824, 15936, 17856, 19648, 21248, 22656, 24000, 25152, 26176, 27072, 27840, 28544, 29120, 29632, 30080,
      30464, 32384]
K3 = [-110, -97, -83, -70, -56, -43, -29, -16, -2, 11, 25, 38, 52, 65, 79, 92]
K4 = [-82, -68, -54, -40, -26, -12, 1, 15, 29, 43, 57, 71, 85, 99, 113, 126]
K5 = [-82, -70, -59, -47, -35, -24, -12, -1, 11, 23, 34, 46, 57, 69, 81, 92]
K6 = [-64, -53, -42, -31, -20, -9, 3, 14, 25, 36, 47, 58, 69, 80, 91, 102]
K7 = [-77, -65, -53, -41, -29, -17, -5, 7, 19, 31, 43, 55, 67, 79, 90, 102]
K8 = [-64, -40, -16, 7, 31, 55, 79, 102]
K9 = [-64, -44, -24, -4, 16, 37, 57, 77]
K10 = [-51, -33, -15, 4, 22, 32, 59, 77]
KTABLES = [K1, K2, K3, K4, K5, K6, K7, K8, K9, K10]
KBITS = [5, 5, 4, 4, 4, 4, 4, 3, 3, 3]

# Linear-prediction phoneme frames: energy, period, K1..K10.
PHONEMES = [
    (192, 80, -18368, 11584, 52, 29, 23, 14, -17, 79, 37, 4),
    (192, 80, -14528, 1536, 38, 29, 11, 14, -41, 79, 57, 4),
    (192, 80, 14528, 9216, 25, -54, -70, 36, 19, 79, 57, 22),
    (192, 80, -14528, -13440, 38, 57, 57, 14, -53, 7, 37, 77),
    (192, 80, -26368, 4160, 11, 15, -1, 36, -41, 31, 77, 22),
    (15, 0, 5184, 9216, -29, -12, 0, 0, 0, 0, 0, 0),
    (10, 0, 27968, 17856, 25, 43, -24, -20, -53, 55, -4, -51),
    (128, 160, 14528, -3712, -43, -26, -24, -20, -53, 55, -4, -51),
    (128, 160, 10048, 11584, -16, 15, 0, 0, 0, 0, 0, 0),
    (224, 100, 18368, -13440, -97, -26, -12, -53, -41, 7, 57, 32),
    (192, 80, -10048, 9216, -70, 15, 34, -20, -17, 31, -24, 22),
    (96, 160, -18368, 17856, -29, -12, -35, 3, -5, 7, 37, 22),
    (64, 80, -21632, -6272, -83, 29, 57, 3, -5, 7, 16, 32),
    (192, 80, 0, -1088, 11, -26, -24, -9, -5, 55, 37, 22),
    (64, 80, 21632, -17536, -97, 85, 57, -20, -17, 31, -4, 59),
]


def nearest(table, v):
    return min(range(len(table)), key=lambda i: (abs(table[i] - v), i))


def phoneme_k(p):
    return [nearest(KTABLES[i], PHONEMES[p][2 + i]) for i in range(10)]


VOWELS = [phoneme_k(p) for p in range(5)]
CONSONANTS = {p: phoneme_k(p) for p in range(5, 15)}
UNVOICED = {5, 6}


def lerp_k(a, b, x):
    return [int(round(a[i] + (b[i] - a[i]) * x)) for i in range(10)]


# --------------------------------------------------------------------------
# Frames: (energy index, period index, k indices) ; energy index 0 = silent.
class Frame:
    def __init__(self, e, p, k):
        self.e, self.p, self.k = e, p, list(k)
        self.force_full = False


def build_word(rng, syllables):
    frames = []
    pitch = rng.randint(36, 44)
    for s in range(syllables):
        onset = rng.choice([None] + list(CONSONANTS))
        vowel = rng.randrange(5)
        vowel2 = rng.randrange(5)
        if onset is not None:
            n = rng.randint(1, 3)
            for i in range(n):
                if onset in UNVOICED:
                    frames.append(Frame(rng.randint(5, 8), 0, CONSONANTS[onset]))
                else:
                    frames.append(Frame(rng.randint(8, 11), pitch + rng.randint(-2, 2), CONSONANTS[onset]))
        length = rng.randint(7, 13)
        for i in range(length):
            x = i / (length - 1)
            k = lerp_k(VOWELS[vowel], VOWELS[vowel2], x * x * (3 - 2 * x))
            e = 13 if 1 <= i < length - 2 else 11
            p = max(1, min(63, pitch + int(round(3 * math.sin(math.pi * x))) - (2 if s == syllables - 1 else 0) * i // length))
            frames.append(Frame(e, p, k))
        if rng.random() < 0.3:
            coda = rng.choice([5, 6, 10, 12, 13])
            frames.append(Frame(7 if coda in UNVOICED else 9, 0 if coda in UNVOICED else pitch, CONSONANTS[coda]))
        pitch = max(30, pitch - rng.randint(0, 3))
    # Two silent frames close every word (room to tune the coding).
    frames.append(Frame(0, 0, frames[-1].k))
    frames.append(Frame(0, 0, frames[-1].k))
    return frames


def encode_word(frames):
    bits = []

    def put(v, n):
        for i in range(n - 1, -1, -1):
            bits.append((v >> i) & 1)

    prev_k = None
    for i, f in enumerate(frames):
        put(f.e, 4)
        if f.e == 0:
            continue
        repeat = prev_k is not None and f.k == prev_k and not f.force_full
        put(1 if repeat else 0, 1)
        put(f.p, 6)
        if not repeat:
            voiced = f.p != 0
            for j in range(10 if voiced else 4):
                put(f.k[j], KBITS[j])
            if voiced:
                prev_k = list(f.k)
            else:
                prev_k = list(f.k[:4]) + (prev_k[4:] if prev_k is not None else [None] * 6)
    put(15, 4)
    while len(bits) % 8:
        bits.append(0)
    out = []
    for i in range(0, len(bits), 8):
        v = 0
        for j in range(8):  # the first bit of the stream is the byte's least significant bit
            v |= bits[i + j] << j
        out.append(v)
    return out


def word_bytes(w):
    return len(encode_word(w))


def build_bank(target_frames=2512, target_bytes=11011, words=92):
    rng = random.Random(20240611)
    bank = []
    for i in range(words):
        syllables = 1 + (i * 7 + 3) % 3
        bank.append(build_word(rng, syllables))

    # Frame count: trim or extend the vowel sustain (the frame before the
    # two silent tail frames keeps its shape).
    def total_frames():
        return sum(len(w) for w in bank)

    i = 0
    while total_frames() != target_frames:
        w = bank[i % words]
        if total_frames() > target_frames and len(w) > 12:
            del w[-4]
        elif total_frames() < target_frames:
            f = w[-3]
            w.insert(-2, Frame(f.e, f.p, f.k))
        i += 1

    # Byte count: force held frames to full coding (+5 bytes) or back, then
    # turn silent tail frames into quiet held frames (+7 bits) to land exactly.
    def total_bytes():
        return sum(word_bytes(w) for w in bank)

    guard = 0
    while total_bytes() != target_bytes:
        guard += 1
        assert guard < 100000, "could not tune the bank"
        diff = target_bytes - total_bytes()
        w = bank[guard % words]
        if diff >= 6:
            cands = [f for f in w[1:-2] if f.e != 0 and f.p != 0 and not f.force_full]
            if cands:
                cands[len(cands) // 2].force_full = True
        elif diff <= -6:
            cands = [f for f in w if f.force_full]
            if cands:
                cands[0].force_full = False
        elif diff > 0:
            tail = [f for f in w[-2:] if f.e == 0]
            if tail:
                tail[0].e, tail[0].p = 1, w[-3].p
        else:
            tail = [f for f in w[-2:] if f.e != 0]
            if tail:
                tail[-1].e = 0
            else:
                cands = [f for f in w if f.force_full]
                if cands:
                    cands[0].force_full = False
    return bank


def decode(data):
    """Reference decoder: number of words and frames."""
    bitpos = [0]

    def get(n):
        v = 0
        for _ in range(n):
            byte = data[bitpos[0] // 8]
            v = (v << 1) | ((byte >> (bitpos[0] % 8)) & 1)
            bitpos[0] += 1
        return v

    words = frames = 0
    while bitpos[0] // 8 < len(data):
        words += 1
        while True:
            e = get(4)
            if e == 15:
                bitpos[0] = (bitpos[0] + 7) // 8 * 8
                break
            frames += 1
            if e == 0:
                continue
            rep = get(1)
            p = get(6)
            if not rep:
                for j in range(10 if p else 4):
                    get(KBITS[j])
    return words, frames


def main():
    bank = build_bank()
    data = []
    for w in bank:
        data += encode_word(w)
    assert len(data) == 11011, len(data)
    assert decode(data) == (92, 2512), decode(data)

    o = sys.stdout
    o.write("// Generated by modes2/tools/gen_speech_bank.py; do not edit.\n")
    o.write("// The glottal pulse and the built-in bank of coded words of the speech engine.\n")
    o.write('#include "oscmodes2/SpeechTables.h"\n\nnamespace Korvane::modeled {\n\n')
    o.write("const std::int8_t kGlottalPulse[kGlottalPulseLength] = {\n")
    for i in range(0, 640, 16):
        o.write("    " + ", ".join(str(v) for v in PULSE[i:i + 16]) + ",\n")
    o.write("};\n\n")
    o.write("const std::uint8_t kWordBank[kWordBankBytes] = {\n")
    for i in range(0, len(data), 16):
        o.write("    " + ", ".join("0x%02x" % v for v in data[i:i + 16]) + ",\n")
    o.write("};\n\n}  // namespace Korvane::modeled\n")


if __name__ == "__main__":
    main()
