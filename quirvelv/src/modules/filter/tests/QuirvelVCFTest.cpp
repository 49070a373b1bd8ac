#include <gtest/gtest.h>
#include <cstdio>
#include "filter/QuirvelVCF.h"
#include "filter/VCFCurves.h"
#include "FilterTestUtil.h"
using namespace Korvane::Processor;
using namespace Korvane::Processor::test;
TEST(Probe, Print)
{
    for (int v49 = 0; v49 < 2; ++v49) {
        for (float c : {0.35f, 0.45f, 0.55f, 0.65f, 0.75f, 0.85f}) {
            QuirvelVCF f;
            f.SetParameterNormalized(4, v49 ? 1.f : 0.f);
            f.SetParameterNormalized(3, 0.f);
            f.SetParameterNormalized(0, c);
            f.Init(kVoiceRate, kVoiceBlock);
            auto h = Render(f, Impulse(65536, 0.01f));
            double fc = v49 ? vcf::CutoffHz49(c) : vcf::CutoffHz37(c);
            double m3 = Minus3dBFrequency(h, std::max(20.0, fc / 8), 0.01);
            printf("v49=%d c=%.2f fc=%.1f m3=%.1f ratio=%.3f passgain=%.3f\n", v49, c, fc, m3, m3 / fc, MagnitudeAt(h, fc/8, 0.01));
        }
        for (float a : {0.f, 0.5f, 0.8f, 0.9f, 0.95f}) {
            QuirvelVCF f;
            f.SetParameterNormalized(4, v49 ? 1.f : 0.f);
            f.SetParameterNormalized(3, 0.f);
            f.SetParameterNormalized(0, 0.6f);
            f.SetParameterNormalized(1, a);
            f.Init(kVoiceRate, kVoiceBlock);
            auto h = Render(f, Impulse(65536, 0.01f));
            double fc = v49 ? vcf::CutoffHz49(0.6f) : vcf::CutoffHz37(0.6f);
            double pk;
            double pf = PeakFrequency(h, fc / 8, fc * 4, 0.01, &pk);
            printf("v49=%d a=%.2f fc=%.1f peak=%.1f peakdb=%.2f\n", v49, a, fc, pf, ToDb(pk / MagnitudeAt(h, fc / 8, 0.01)));
        }
        for (float c : {0.4f, 0.6f, 0.8f}) for (float a : {0.9f,0.95f, 0.97f, 0.98f, 1.0f}) {
            QuirvelVCF f;
            f.SetParameterNormalized(4, v49 ? 1.f : 0.f);
            f.SetParameterNormalized(3, 0.f);
            f.SetParameterNormalized(0, c);
            f.SetParameterNormalized(1, a);
            f.Init(kVoiceRate, kVoiceBlock);
            auto y = Render(f, Impulse(96000, 0.05f));
            double fc = v49 ? vcf::CutoffHz49(c) : vcf::CutoffHz37(c);
            printf("osc v49=%d c=%.1f a=%.2f fc=%.1f zc=%.1f rmsEnd=%.5f rec=%u\n", v49, c, a, fc, ZeroCrossingFrequency(y, 48000), Rms(y, 86000, 96000), f.GetRecoveryCount());
        }
    }
}
