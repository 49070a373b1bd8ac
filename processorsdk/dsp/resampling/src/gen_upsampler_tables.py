#!/usr/bin/env python3
"""Generates UpsamplerTableData.inc: the interpolation/decimation filters of
the upsampler for the factors 2, 3, 4, 6, 8, 16 and 32 (3 serves an
instance that halves the factor 6 at a doubled base rate).

Run from this folder:  python3 gen_upsampler_tables.py > UpsamplerTableData.inc
(pure Python, no numpy needed; the factor-32 kernel takes a few minutes).

IIR family: 16th-order Chebyshev type II low-pass, 100 dB stopband from 5/9
of the base rate, bilinear transform, 8 second-order sections (poles by
radius, smallest first, with the zeros by angle, highest first). The gain
makes the response 1 at 0 Hz; the latency is the doubled group delay at
0 Hz in base-rate samples, rounded up.

FIR family: equiripple linear-phase low-pass of 48 N + 1 taps, taps stored
as designed (not renormalised).
"""
import cmath
import math
import struct
import sys

FACTORS = [2, 3, 4, 6, 8, 16, 32]

# factor: (cascade gain, latency handed to the converter)
IIR_TARGETS = {
    2: (0.0030733873, 4),
    3: (0.000333509961, 5),
    4: (0.000114154296, 5),
    6: (3.9815746e-5, 5),
    8: (2.3654547e-5, 5),
    16: (1.11843365e-5, 5),
    32: (8.651072e-6, 5),
}
IIR_ORDER = 16
IIR_STOPBAND_DB = 100.0

# Equiripple low-pass: passband to 19/44.1 of the base rate (weight 1),
# stopband from 23/44.1 of the base rate to half the design rate (weight 4).
FIR_PASS_EDGE = 0.4308390
FIR_STOP_EDGE = 0.5215420
FIR_PASS_WEIGHT = 1.0
FIR_STOP_WEIGHT = 4.0
FIR_GRID_DENSITY = 32


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def chebyshev2_design(factor):
    """16th-order Chebyshev type II low-pass, 100 dB stopband from 5/9 of the
    base rate (5 / (9 N) of the design rate), through the bilinear transform.
    Returns the gain and the sections (b1, a1, a2): poles sorted by radius,
    smallest first, paired with the zeros sorted by angle, highest first."""
    order = IIR_ORDER
    omega_s = math.tan(5.0 * math.pi / (9.0 * factor))
    eps = 1.0 / math.sqrt(10.0 ** (IIR_STOPBAND_DB / 10.0) - 1.0)
    mu = math.asinh(1.0 / eps) / order
    poles, zeros = [], []
    for k in range(1, order + 1):
        theta = (2 * k - 1) * math.pi / (2 * order)
        p = complex(-math.sinh(mu) * math.sin(theta), math.cosh(mu) * math.cos(theta))
        pz = (1 + omega_s / p) / (1 - omega_s / p)
        if pz.imag > 0:
            poles.append(pz)
    for k in range(1, order // 2 + 1):
        theta = (2 * k - 1) * math.pi / (2 * order)
        za = complex(0.0, omega_s / math.cos(theta))
        zz = (1 + za) / (1 - za)
        zeros.append(zz)
    poles.sort(key=abs)
    zeros.sort(key=lambda z: -cmath.phase(z))
    sections = [(-2.0 * math.cos(cmath.phase(z)), -2.0 * p.real, abs(p) ** 2) for p, z in zip(poles, zeros)]
    prod = 1.0
    for b, a1, a2 in sections:
        prod *= (2.0 + b) / (1.0 + a1 + a2)
    return 1.0 / prod, sections


def group_delay_at_dc(sections):
    """Group delay at 0 Hz, in design-rate samples, of the cascade."""
    total = 0.0
    for b, a1, a2 in sections:
        # tau(0) of a polynomial c0 + c1 z^-1 + c2 z^-2 is (c1 + 2 c2) / (c0 + c1 + c2).
        total += (b + 2.0) / (2.0 + b) - (a1 + 2.0 * a2) / (1.0 + a1 + a2)
    return total


def remez_lowpass(numtaps, fpass, fstop, wpass=1.0, wstop=4.0, density=16, maxiter=40):
    """Equiripple (Parks-McClellan) type-I low-pass of odd length: Remez
    exchange on a dense grid with barycentric interpolation, then the taps by
    frequency sampling of the optimal response. Edges in cycles/sample."""
    r = (numtaps + 1) // 2              # cosine coefficients
    delf = 0.5 / (density * r)
    grid, des, wt = [], [], []
    # passband grid
    n1 = max(2, int(round(fpass / delf)) + 1)
    for i in range(n1):
        grid.append(fpass * i / (n1 - 1)); des.append(1.0); wt.append(wpass)
    n2 = max(2, int(round((0.5 - fstop) / delf)) + 1)
    for i in range(n2):
        grid.append(fstop + (0.5 - fstop) * i / (n2 - 1)); des.append(0.0); wt.append(wstop)
    G = len(grid)
    xs = [math.cos(2 * math.pi * f) for f in grid]
    ext = [int(round(i * (G - 1) / r)) for i in range(r + 1)]
    def bary(xk):
        n = len(xk)
        logs, signs = [], []
        for k in range(n):
            s = 0.0; sg = 1
            xkk = xk[k]
            for j in range(n):
                if j != k:
                    d = xkk - xk[j]
                    if d < 0: sg = -sg
                    s -= math.log(abs(d))
            logs.append(s); signs.append(sg)
        m = max(logs)
        return [sg * math.exp(l - m) for l, sg in zip(logs, signs)]
    for it in range(maxiter):
        xk = [xs[i] for i in ext]
        a = bary(xk)
        num = sum(a[k] * des[ext[k]] for k in range(r + 1))
        den = sum(a[k] * (-1) ** k / wt[ext[k]] for k in range(r + 1))
        delta = num / den
        ck = [des[ext[k]] - (-1) ** k * delta / wt[ext[k]] for k in range(r + 1)]
        xi = xk[:r]; ci = ck[:r]
        bi = bary(xi)
        bc = [b * c for b, c in zip(bi, ci)]
        def A(x):
            n = 0.0; d = 0.0
            for xj, bj, bcj in zip(xi, bi, bc):
                t = x - xj
                if t == 0.0:
                    return None, xj
                n += bcj / t; d += bj / t
            return n / d, None
        E = [0.0] * G
        cmap = dict(zip(xi, ci))
        for g in range(G):
            v, hit = A(xs[g])
            if v is None:
                v = cmap[hit]
            E[g] = wt[g] * (des[g] - v)
        # local extrema
        cand = []
        edges = {0, n1 - 1, n1, G - 1}
        for g in range(G):
            e = E[g]
            if g in edges:
                cand.append(g)
                continue
            l, rr = E[g - 1], E[g + 1]
            if (e > 0 and e >= l and e > rr) or (e < 0 and e <= l and e < rr):
                cand.append(g)
        # alternation
        alt = []
        for g in cand:
            if alt and (E[g] > 0) == (E[alt[-1]] > 0):
                if abs(E[g]) > abs(E[alt[-1]]):
                    alt[-1] = g
            else:
                alt.append(g)
        while len(alt) > r + 1:
            if abs(E[alt[0]]) < abs(E[alt[-1]]):
                alt.pop(0)
            else:
                alt.pop()
        emax = max(abs(E[g]) for g in alt)
        if len(alt) < r + 1:
            break
        conv = (emax - abs(delta)) / abs(delta)
        ext = alt
        if conv < 1e-9:
            break
    # frequency sampling of A at k / numtaps
    N = numtaps; M = (N - 1) // 2
    Ak = []
    for k in range(M + 1):
        x = math.cos(2 * math.pi * k / N)
        v, hit = A(x)
        if v is None: v = cmap[hit]
        Ak.append(v)
    h = []
    for n in range(N):
        s = Ak[0]
        for k in range(1, M + 1):
            s += 2 * Ak[k] * math.cos(2 * math.pi * k * (n - M) / N)
        h.append(s / N)
    return h, delta, it


def fir_kernel(factor):
    h, _, _ = remez_lowpass(48 * factor + 1, FIR_PASS_EDGE / factor, FIR_STOP_EDGE / factor,
                            FIR_PASS_WEIGHT, FIR_STOP_WEIGHT, FIR_GRID_DENSITY)
    # Exactly symmetric after rounding to float.
    n = len(h)
    for i in range(n // 2):
        h[n - 1 - i] = h[i]
    return h


def fmt(x):
    return '%.9gf' % f32(x)


def main():
    out = sys.stdout
    out.write('// Generated by gen_upsampler_tables.py; do not edit by hand.\n')
    out.write('// clang-format off\n\n')
    for factor in FACTORS:
        gain, sections = chebyshev2_design(factor)
        # One pass up and one down, in base-rate samples, rounded up.
        latency = math.ceil(2.0 * group_delay_at_dc(sections) / factor)
        assert abs(gain / IIR_TARGETS[factor][0] - 1.0) < 1e-6, (factor, gain)
        assert latency == IIR_TARGETS[factor][1], (factor, latency)
        out.write('// Factor %d: Chebyshev II, %d sections, 100 dB from 5/9 of the base rate.\n'
                  % (factor, len(sections)))
        out.write('constexpr float kIIRNumerators%d[] = {%s};\n'
                  % (factor, ', '.join(fmt(s[0]) for s in sections)))
        pairs = []
        for s in sections:
            pairs += [s[1], s[2]]
        out.write('constexpr float kIIRDenominatorPairs%d[] = {\n    %s};\n'
                  % (factor, ',\n    '.join(', '.join(fmt(p) for p in pairs[i:i + 4]) for i in range(0, len(pairs), 4))))
        out.write('constexpr float kIIRGain%d = %s;\n' % (factor, fmt(gain)))
        out.write('constexpr int32_t kIIRMode%d = %d;\n\n' % (factor, latency))
    for factor in FACTORS:
        h = fir_kernel(factor)
        out.write('// Factor %d: %d taps, centre %d, sum %.6f.\n' % (factor, len(h), 24 * factor, sum(f32(x) for x in h)))
        out.write('constexpr float kFIRKernel%d[%d] = {\n' % (factor, len(h)))
        for i in range(0, len(h), 6):
            out.write('    ' + ', '.join(fmt(x) for x in h[i:i + 6]) + ',\n')
        out.write('};\n\n')


if __name__ == '__main__':
    main()
