#include <cmath>
#include <complex>

#include "fx_types1/Vocoder.h"

namespace Korvane::fw_dsp {

namespace {

constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

// Rational approximation of tan(y) for 0 <= y < pi/2.
double TanApprox(double y) noexcept
{
    const double y2 = y * y;
    const double num = y * (((y2 - 378.0) * y2 + 17325.0) * y2 - 135135.0);
    const double den = ((28.0 * y2 - 3150.0) * y2 + 62370.0) * y2 - 135135.0;
    if (std::fabs(den) < 1e-12)
        return std::tan(y);
    return num / den;
}

// Rational approximation of cos(y), given y^2.
double CosApprox(double y2) noexcept
{
    const double num = 39251520.0 - y2 * (18471600.0 - y2 * (1075032.0 - 14615.0 * y2));
    const double den = 39251520.0 + y2 * (1154160.0 + y2 * (16632.0 + 127.0 * y2));
    return num / den;
}

// Edge frequency pre-warped for the bilinear transform.
double Prewarp(double f) noexcept { return (kRate / kPi) * TanApprox(kPi * f / kRate); }

}  // namespace

void DesignVocoderBand(VocoderBand& band, int sections, float fLowIn, float fHighIn) noexcept
{
    if (sections < 1)
        sections = 1;
    if (sections > VocoderBand::kMaxSections)
        sections = VocoderBand::kMaxSections;
    double fLow = std::isfinite(fLowIn) ? fLowIn : 10.0;
    double fHigh = std::isfinite(fHighIn) ? fHighIn : 20000.0;
    if (fLow < 10.0)
        fLow = 10.0;
    if (fHigh > 20000.0)
        fHigh = 20000.0;
    if (fLow > fHigh * 0.999)
        fLow = fHigh * 0.999;

    const double wl = Prewarp(fLow);
    const double wh = Prewarp(fHigh);
    const double f0 = std::sqrt(wl * wh);
    const double r = (wh - wl) / f0 * 0.5;  // half relative bandwidth
    const double omega0 = 2.0 * kPi * f0;
    const double k = 2.0 * kRate;  // bilinear s = k (1 - z^-1) / (1 + z^-1)

    // Digital centre used for the unit-gain normalisation.
    const double cosC = CosApprox((2.0 * kPi) * (2.0 * kPi) * fLow * fHigh / (kRate * kRate));
    double sinC2 = 1.0 - cosC * cosC;
    if (sinC2 < 1e-12)
        sinC2 = 1e-12;
    const double sinC = std::sqrt(sinC2);
    const double cos2C = 2.0 * cosC * cosC - 1.0;
    const double sin2C = 2.0 * sinC * cosC;

    bool ok = true;
    VocoderBand::Section designed[VocoderBand::kMaxSections];
    for (int i = 0; i < sections; ++i) {
        // Low-pass prototype pole on the unit circle's left half.
        const double theta = (2.0 * i + 1.0) * kPi / (2.0 * sections);
        const double c = CosApprox(theta * theta);
        const double phi = kPi * 0.5 - theta;
        const double s = CosApprox(phi * phi);
        const std::complex<double> p(-s, c);
        // Low-pass to band-pass (normalised to the centre): q^2 - 2 r p q + 1 = 0.
        const std::complex<double> pr = p * r;
        const std::complex<double> root = std::sqrt(pr * pr - 1.0);
        std::complex<double> q = pr + root;
        if (q.imag() < 0.0)
            q = pr - root;
        if (q.imag() < 0.0)
            q = std::conj(q);
        // Analog section s / (s^2 - 2 sigma s + m), bilinear transformed. A
        // real prototype pole gives a pair of band-pass poles whose sum is
        // 2 p r and product 1 (conjugate or both real).
        double sigma = 0.0;
        double m = 0.0;
        if (std::fabs(p.imag()) < 1e-4) {
            sigma = p.real() * r * omega0;
            m = omega0 * omega0;
        } else {
            const std::complex<double> pole = q * omega0;
            sigma = pole.real();
            m = std::norm(pole);
        }
        const double d0 = k * k - 2.0 * sigma * k + m;
        const double a1 = (2.0 * m - 2.0 * k * k) / d0;
        const double a2 = (k * k + 2.0 * sigma * k + m) / d0;
        // Unit gain at the centre: |1 - z^-2| / |1 + a1 z^-1 + a2 z^-2|.
        const double re = 1.0 + a1 * cosC + a2 * cos2C;
        const double im = -(a1 * sinC + a2 * sin2C);
        const double denMag = std::sqrt(re * re + im * im);
        const double numMag = 2.0 * sinC;
        const double g = denMag / numMag;
        designed[i].b0 = static_cast<float>(g);
        designed[i].a1 = static_cast<float>(a1);
        designed[i].a2 = static_cast<float>(a2);
        if (!std::isfinite(g) || !std::isfinite(a1) || !std::isfinite(a2) || std::fabs(a2) >= 1.0)
            ok = false;
    }
    band.sections = sections;
    for (int i = 0; i < VocoderBand::kMaxSections; ++i)
        band.coef[i] = (ok && i < sections) ? designed[i] : VocoderBand::Section{};
}

}  // namespace Korvane::fw_dsp
