// Transfer units of the multi-distortion: each gives the shaped sample and
// the loudness compensation (in dB) that goes with a drive (in dB).
#pragma once

#include <cstdint>

#include "mapping/LogLinExp_tr.h"
#include "voicematrix/PiecewiseLinearTable.h"

namespace Korvane::fw_dsp::multi_dist_utils {

class IDisto {
public:
    virtual float shape(float x) const noexcept = 0;
    virtual float compensation(float driveDb) const noexcept = 0;

protected:
    ~IDisto() = default;
};

// Sorted breakpoints joined by one exponential curve per segment; below the
// first point the first y, above the last the last y.
template <int N>
class CurveTable {
public:
    // Inserts (x, y) in x order; a point closer than 1e-12 in x to an
    // existing one, or beyond the capacity, is refused.
    bool Insert(float x, float y) noexcept { return points_.AddPoint(x, y); }
    // Sets the curvature of segment i (between points i and i + 1).
    void SetCurve(int segment, float k) noexcept
    {
        if (segment >= 0 && segment < N - 1)
            curves_[segment].SetCurve(k);
    }
    // The table remembers the segment it last read: a unit is read from the
    // audio thread only.
    float Lookup(float x) const noexcept { return points_.LookupCurved(x, curves_); }
    int Count() const noexcept { return static_cast<int>(points_.Count()); }

private:
    mutable PiecewiseLinearTable<static_cast<std::size_t>(N)> points_{1e-12f};
    LogLinExp_tr curves_[N > 1 ? N - 1 : 1];
};

class DistoWaveShaper final : public IDisto {
public:
    float shape(float x) const noexcept override;
    float compensation(float d) const noexcept override;
};

class DistoSoftClip final : public IDisto {
public:
    float shape(float x) const noexcept override;
    float compensation(float d) const noexcept override;
};

class DistoGermanium final : public IDisto {
public:
    DistoGermanium();
    float shape(float x) const noexcept override;
    float compensation(float d) const noexcept override;

private:
    CurveTable<7> table_;
};

class DistoDualFold final : public IDisto {
public:
    DistoDualFold();
    float shape(float x) const noexcept override;
    float compensation(float d) const noexcept override;

private:
    CurveTable<3> table_;
};

class DistoClimb final : public IDisto {
public:
    DistoClimb();
    float shape(float x) const noexcept override;
    float compensation(float d) const noexcept override;

private:
    CurveTable<5> table_;
};

class DistoTape final : public IDisto {
public:
    DistoTape();
    float shape(float x) const noexcept override;
    float compensation(float d) const noexcept override;

private:
    CurveTable<2> table_;
};

// Compensation shared by the germanium, dual-fold and tape units.
float GermaniumCompensation(float d) noexcept;

}  // namespace Korvane::fw_dsp::multi_dist_utils
