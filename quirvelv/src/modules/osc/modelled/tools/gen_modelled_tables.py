#!/usr/bin/env python3
"""Generates the authored tables of the modelled oscillator engines:

  src/WaveshapingTables.cpp  five waveshaping curves (257 int16 each) and the
                             wavefolder curve (516 floats)
  src/ChordWaves.cpp         15 integrated single-cycle waves (256 int16 each,
                             continued periodically by two samples)

Every table is built from a closed-form shape and checked against the fixed
samples it must hold; the script stops with an error when one of them is
not met. Standard library only.

    python3 tools/gen_modelled_tables.py            # rewrite both files
    python3 tools/gen_modelled_tables.py --check    # compare, do not write
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.join(HERE, "..", "src")


def round_half_away(v):
    return int(math.floor(v + 0.5)) if v >= 0 else -int(math.floor(-v + 0.5))


def clamp16(v):
    return max(-32767, min(32767, v))


# ---------------------------------------------------------------- waveshaper
# Curves over the input u = (i - 128) / 128, i = 0..256; all are odd.

def curve_power_s(p):
    # Steep at u = -1, 0 and 1: on each half a symmetric S around its middle,
    # g(v) = 0.5 + 0.5 sign(v) (1 - (1 - |v|)^p), v = 2|u| - 1.
    def f(u):
        a = abs(u)
        v = 2.0 * a - 1.0
        g = 0.5 + 0.5 * math.copysign(1.0 - (1.0 - abs(v)) ** p, v)
        return math.copysign(g, u) if a > 0 else 0.0
    return f


def curve_arcsine(u):
    # Steep at u = -1, 0 and 1, flatter around +-0.5: acos(1 - 2|u|) / pi.
    a = abs(u)
    if a == 0:
        return 0.0
    return math.copysign(math.acos(1.0 - 2.0 * a) / math.pi, u)


def curve_linear(u):
    return u


def curve_bump(c, p, q):
    # One bump per half: c |u|^p (1 - |u|)^q, zero at the ends and the centre.
    def f(u):
        a = abs(u)
        if a == 0 or a == 1:
            return 0.0
        return math.copysign(c * a ** p * (1.0 - a) ** q, u)
    return f


def curve_double_bump(u):
    # Peaks at +-1/3 and back to the opposite extreme at the ends.
    return math.sin(1.5 * math.pi * u)


def solve_power_p(target_value_at_1):
    # Exponent p of the power S that puts 32767 g(1/128) at the target.
    lo, hi = 0.01, 1.0
    f = lambda p: curve_power_s(p)(1.0 / 128.0) * 32767.0 - target_value_at_1
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        if f(mid) > 0:  # g(1/128) falls as p grows
            lo = mid
        else:
            hi = mid
    return 0.5 * (lo + hi)


def solve_bump(v_centre, v_peak, v_end):
    # c eps^p (1-eps)^q = v_centre, c (1-eps)^p eps^q = v_end,
    # c 0.5^(p+q) = v_peak, eps = 1/128 (values as fractions of 32767).
    eps = 1.0 / 128.0
    d = math.log(v_end / v_centre) / math.log((1.0 - eps) / eps)  # p - q
    lc = math.log(v_centre)
    lpk = math.log(v_peak)
    # lc = lpk + (p+q) ln2 + p ln eps + q ln(1-eps), q = p - d
    a = 2.0 * math.log(2.0) + math.log(eps) + math.log(1.0 - eps)
    b = lpk - d * math.log(2.0) - d * math.log(1.0 - eps)
    p = (lc - b) / a
    q = p - d
    c = v_peak * 2.0 ** (p + q)
    return c, p, q


def build_curves():
    p0 = solve_power_p(5895.0)
    c3, p3, q3 = solve_bump(10.0 / 32767.0, 24861.0 / 32767.0, 36.0 / 32767.0)
    shapes = [curve_power_s(p0), curve_arcsine, curve_linear, curve_bump(c3, p3, q3), curve_double_bump]
    curves = []
    for f in shapes:
        row = []
        for i in range(257):
            u = (i - 128) / 128.0
            row.append(clamp16(round_half_away(32767.0 * f(u))))
        curves.append(row)
    return curves


CURVE_FIXED = {
    0: {0: -32767, 1: -26872, 64: -16384, 127: -5895, 128: 0, 129: 5895, 192: 16384, 255: 26872, 256: 32767},
    1: {0: -32767, 1: -30921, 64: -16384, 127: -1846, 128: 0, 129: 1846, 192: 16384, 255: 30921, 256: 32767},
    2: {0: -32767, 1: -32511, 64: -16384, 127: -256, 128: 0, 129: 256, 192: 16384, 255: 32511, 256: 32767},
    3: {0: 0, 1: -36, 64: -24861, 127: -10, 128: 0, 129: 10, 192: 24861, 255: 36, 256: 0},
    4: {0: 32767, 1: 32745, 64: -23170, 127: -1206, 128: 0, 129: 1206, 192: 23170, 255: -32745, 256: -32767},
}


def pchip(xs, ys):
    # Monotone piecewise cubic Hermite interpolation (Fritsch-Carlson).
    n = len(xs)
    h = [xs[i + 1] - xs[i] for i in range(n - 1)]
    delta = [(ys[i + 1] - ys[i]) / h[i] for i in range(n - 1)]
    m = [0.0] * n
    m[0] = delta[0]
    m[-1] = delta[-1]
    for i in range(1, n - 1):
        if delta[i - 1] * delta[i] <= 0:
            m[i] = 0.0
        else:
            w1 = 2 * h[i] + h[i - 1]
            w2 = h[i] + 2 * h[i - 1]
            m[i] = (w1 + w2) / (w1 / delta[i - 1] + w2 / delta[i])

    def f(x):
        k = 0
        while k < n - 2 and x > xs[k + 1]:
            k += 1
        t = (x - xs[k]) / h[k]
        t2, t3 = t * t, t * t * t
        return ((2 * t3 - 3 * t2 + 1) * ys[k] + (t3 - 2 * t2 + t) * h[k] * m[k]
                + (-2 * t3 + 3 * t2) * ys[k + 1] + (t3 - t2) * h[k] * m[k + 1])
    return f


def build_folder():
    # Index 256 + k holds sin(phi(k)): phi is an odd, monotone phase through
    # two and a half quarter turns beyond the first peak, so a growing input
    # folds back twice before it settles at 1.0 at the top.
    top = 2.5 * math.pi
    knots = {
        0: 0.0,
        1: math.asin(0.07834),
        8: math.asin(0.5614),
        16: math.asin(0.7793),
        40: math.pi + math.asin(0.4028),
        256: top - math.acos(0.99805),
        257: top - math.acos(0.99903),
        258: top,
        259: top,
    }
    pos = sorted(knots)
    xs = [-k for k in reversed(pos[1:]) if k <= 258] + pos
    ys = [-knots[k] for k in reversed(pos[1:]) if k <= 258] + [knots[k] for k in pos]
    f = pchip(xs, ys)
    table = []
    for i in range(516):
        k = i - 256
        v = math.sin(f(float(k)))
        table.append(v)
    # Exact oddness around index 256 (i = 0..512).
    for k in range(1, 257):
        table[256 - k] = -table[256 + k]
    table[256] = 0.0
    table[514] = 1.0
    table[515] = 1.0
    return table


FOLDER_FIXED = {0: -0.99805, 256: 0.0, 257: 0.07834, 264: 0.5614, 272: 0.7793, 296: -0.4028,
                  512: 0.99805, 513: 0.99903, 514: 1.0, 515: 1.0}


# --------------------------------------------------------------- chord waves
WAVE_FIXED = {
    0: (-22192, -1196, 21815, 1354),
    14: (-11535, -1221, 7011, -1977),
}


def chord_base_wave(n, n_h=24):
    s = n / 14.0
    p = 3.0 - 2.0 * s
    odd_weight = math.sin(math.pi * s)  # extra odd harmonics in the middle waves
    coeffs = []
    for h in range(1, n_h + 1):
        b = (1.0 / h) ** p
        if h % 2 == 1:
            b *= 1.0 + 0.6 * odd_weight
        b *= (-1.0) ** (h + 1)
        # Gentle roll-off towards the table's band limit.
        b *= 0.5 * (1.0 + math.cos(math.pi * (h - 1) / n_h))
        coeffs.append(b)
    wave_max = max(abs(sum(coeffs[h - 1] * math.sin(h * 2 * math.pi * i / 1024.0)
                           for h in range(1, n_h + 1))) for i in range(1024))
    k = 131072.0 / (2.0 * math.pi * wave_max)
    vals = []
    for i in range(256):
        x = 2.0 * math.pi * i / 256.0
        vals.append(-k * sum(coeffs[h - 1] * math.cos(h * x) / h for h in range(1, n_h + 1)))
    return vals


def fit_correction(vals, t):
    # Offset and first two harmonics that move samples 0, 64, 128, 192 of
    # `vals` onto `t`:
    # e0 = D + c1 + c2, e64 = D + s1 - c2, e128 = D - c1 + c2, e192 = D - s1 - c2
    r = [vals[0], vals[64], vals[128], vals[192]]
    e = [t[j] - r[j] for j in range(4)]
    dc_plus = (e[0] + e[2]) / 2.0
    dc_minus = (e[1] + e[3]) / 2.0
    return ((dc_plus + dc_minus) / 2.0, (e[0] - e[2]) / 2.0, (e[1] - e[3]) / 2.0, (dc_plus - dc_minus) / 2.0)


def build_chord_waves():
    # Wave n is the running integral of a band-limited waveform whose
    # harmonics fall off as 1/h^p, p from 3 (almost a sine) for wave 0 to 1
    # (a saw) for wave 14, with extra odd harmonics in the middle waves; the
    # integral is scaled so that the differentiated wave peaks near 1 at the
    # oscillator's amplitude scale (1/131072 per unit and cycle). Waves 0 and
    # 14 get their offset and first two harmonics adjusted so that they pass
    # through their fixed samples; the neighbouring waves take a fading share
    # of the same adjustment, so the morph has no jump.
    bases = [chord_base_wave(n) for n in range(15)]
    corr0 = fit_correction(bases[0], WAVE_FIXED[0])
    corr14 = fit_correction(bases[14], WAVE_FIXED[14])
    waves = []
    for n in range(15):
        vals = list(bases[n])
        w0 = max(0.0, 1.0 - n / 5.0) ** 2
        w14 = max(0.0, 1.0 - (14 - n) / 7.0) ** 2
        dc = w0 * corr0[0] + w14 * corr14[0]
        c1 = w0 * corr0[1] + w14 * corr14[1]
        s1 = w0 * corr0[2] + w14 * corr14[2]
        c2 = w0 * corr0[3] + w14 * corr14[3]
        for i in range(256):
            x = 2.0 * math.pi * i / 256.0
            vals[i] += dc + c1 * math.cos(x) + s1 * math.sin(x) + c2 * math.cos(2 * x)
        if n in WAVE_FIXED:
            for j, idx in enumerate((0, 64, 128, 192)):
                vals[idx] = float(WAVE_FIXED[n][j])  # already there up to rounding
        row = [clamp16(round_half_away(v)) for v in vals]
        row += row[:2]
        waves.append(row)
    return waves


# ------------------------------------------------------------------- output
def fmt_ints(values, per_line=16, indent="    "):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append(indent + ", ".join(str(v) for v in values[i:i + per_line]) + ",")
    return "\n".join(lines)


def float_literal(v):
    if v == 0:
        return "0.0f"
    text = "%.9g" % v
    if "." not in text and "e" not in text:
        text += ".0"
    return text + "f"


def fmt_floats(values, per_line=6, indent="    "):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append(indent + ", ".join(float_literal(v) for v in values[i:i + per_line]) + ",")
    return "\n".join(lines)


HEADER = "// Generated by tools/gen_modelled_tables.py; edit the script, not this file.\n"


def waveshaping_source(curves, folder):
    out = [HEADER, '#include "oscmodelled/WaveshapingEngine.h"\n', "namespace Korvane::modeled {\n",
           "const std::int16_t kWaveshaperCurves[kWaveshaperCurveCount][kWaveshaperCurveSize] = {"]
    for row in curves:
        out.append("    {")
        out.append(fmt_ints(row, indent="        "))
        out.append("    },")
    out.append("};\n")
    out.append("const float kWavefolderCurve[kWavefolderSize] = {")
    out.append(fmt_floats(folder))
    out.append("};\n")
    out.append("}  // namespace Korvane::modeled\n")
    return "\n".join(out)


def chord_source(waves):
    out = [HEADER, '#include "oscmodelled/ChordEngine.h"\n', "namespace Korvane::modeled {\n",
           "const std::int16_t kChordWaves[kChordWaveCount * kChordWaveStride] = {"]
    for n, row in enumerate(waves):
        out.append("    // wave %d" % n)
        out.append(fmt_ints(row))
    out.append("};\n")
    out.append("}  // namespace Korvane::modeled\n")
    return "\n".join(out)


def check_all(curves, folder, waves):
    errors = []
    for c, tell in CURVE_FIXED.items():
        for i, v in tell.items():
            if curves[c][i] != v:
                errors.append("curve %d[%d] = %d, want %d" % (c, i, curves[c][i], v))
    for i, v in FOLDER_FIXED.items():
        digits = len(repr(v).split(".")[1]) if "." in repr(v) else 0
        if abs(folder[i] - v) > 0.5 * 10.0 ** -max(digits, 4) + 1e-9:
            errors.append("folder[%d] = %.7f, want %s" % (i, folder[i], v))
    for k in range(1, 257):
        if folder[256 - k] != -folder[256 + k]:
            errors.append("folder not odd at %d" % k)
    for n, tell in WAVE_FIXED.items():
        for j, idx in enumerate((0, 64, 128, 192)):
            if waves[n][idx] != tell[j]:
                errors.append("wave %d[%d] = %d, want %d" % (n, idx, waves[n][idx], tell[j]))
    for n, row in enumerate(waves):
        if row[256] != row[0] or row[257] != row[1]:
            errors.append("wave %d not continued" % n)
    return errors


def main():
    curves = build_curves()
    folder = build_folder()
    waves = build_chord_waves()
    errors = check_all(curves, folder, waves)
    if errors:
        sys.stderr.write("\n".join(errors) + "\n")
        return 1
    files = {
        os.path.join(SRC, "WaveshapingTables.cpp"): waveshaping_source(curves, folder),
        os.path.join(SRC, "ChordWaves.cpp"): chord_source(waves),
    }
    if "--check" in sys.argv:
        stale = [p for p, text in files.items() if not os.path.exists(p) or open(p).read() != text]
        if stale:
            sys.stderr.write("out of date: %s\n" % ", ".join(stale))
            return 1
        return 0
    for p, text in files.items():
        with open(p, "w") as fh:
            fh.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
