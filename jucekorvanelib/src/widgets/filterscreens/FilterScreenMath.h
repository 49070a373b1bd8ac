#pragma once
// The arithmetic of the filter response screens, apart from any component:
// the dB axis and its adaptive top, the evaluation grid, the curve points,
// the drag steps and the response of every filter model. Each response
// writes one value per frequency into `out`, which holds zeros and has the
// size of `freqs`; an empty list writes nothing.
#include <cstdint>
#include <utility>
#include <vector>

#include "basictools/math/mapping/CurveMath.h"
#include "basictools/math/mapping/MappingTools.h"

namespace Korvane::JuceKorvaneLib::FilterScreenMath {

using Values = std::vector<float>;

// ---- axes ----

// The vertical axes are linear scales (plain values from min to max).
constexpr float kDefaultDbMin = -80.0f;
constexpr float kDefaultDbMax = 60.0f;
constexpr float kPhaseLimit = 3.2986722f;  // 1.05 pi
MappingTools::MappingHolder LinearScale(float min, float max);

// Applies a request for the range min..max: refused when min >= max and when
// it is exactly the default -80..60. True when the scale became the linear
// scale over it.
bool RequestDbRange(MappingTools::MappingHolder& scale, float min, float max);
// The top the adaptive axis asks for: the peak + 3 dB when that is above
// `configuredTop`, else `configuredTop`.
float AdaptiveTop(const Values& db, float configuredTop);
// The y of a value on the scale for a screen of `height` pixels: -10 below
// the scale, height + 10 above it.
float PointY(float value, const MappingTools::MappingHolder& scale, float height);
// The evaluation frequencies of a screen `width` pixels wide: two per pixel,
// frequency i at i / (2 width) of the log scale.
Values GridFrequencies(const MappingTools::FrequencyScale& scale, int width);
// The alpha of the strong edge of the gradient fill.
uint8_t GradientAlpha(float amount);

// The curve's drawing tolerance: how far (in pixels, vertically) the drawn
// line may pass from a point of the curve that it leaves out.
constexpr float kCurveTolerance = 0.05f;
// The indices of the points y[0 .. n-1] (at equal x steps) that the curve
// is drawn through: the first and the last, both neighbours of every
// crossing of one of `levels`, and enough others that the straight line
// between two kept points passes within `tolerance` of every point between
// them. `keep` and `stack` are reused (no allocation once they are large
// enough).
void SimplifyCurve(const Values& y, float tolerance, const std::vector<float>& levels, std::vector<uint32_t>& keep,
                   std::vector<std::pair<uint32_t, uint32_t>>& stack);

// One drag direction is inert until the pointer has moved more than
// kDragDeadZone pixels from its anchor; then each move changes the value by
// its distance / kDragFullScale.
constexpr int kDragDeadZone = 15;
constexpr float kDragFullScale = 750.0f;
// The distance to apply, in pixels, from a move of the direction to
// `position`; 0 while inert. The move that passes the threshold only sets
// `active` and moves the anchor; every active move moves the anchor.
int DragDistance(bool& active, int& anchor, int position);
// `current` moved by `pixels` of a drag, clamped to 0..1.
float DraggedValue(float current, int pixels);

// The resonance position `r` of `from` re-read on the scale of `to`.
float Remap(const MappingTools::MappingHolder& from, float r, const MappingTools::MappingHolder& to);

// ---- responses ----

// Two-pole state-variable filter: morph 0 low-pass, 0.5 notch, 1 high-pass.
void SvfMorph(const Values& freqs, Values& out, float fc, float resonance, bool bandPass, float morph);
// Very steep filter; mode 0 low-pass, 1 high-pass, 2 notch, 3 band-pass.
void Surgeon(const Values& freqs, Values& out, float fc, int mode, float width);
// 6 dB high-pass (mode 0) or 12 dB low-pass (mode 1); `q` is the remapped resonance.
void HpLp(const Values& freqs, Values& out, float fc, float q, int mode);
// Cluster of up to five filters. `qBandPass` ... `qNotch` are the
// resonance remapped on each mode's scale; the peak modes' gain in dB is
// turned into a factor by exp(gain x `peakGainFactor`); the range the mode
// shows is written into `scale`. A count outside 1..5 is taken as the
// nearest of them.
void Cluster(const Values& freqs, Values& out, float fc, int mode, float spread, int count, float qBandPass,
             float qLowHigh, float qPeak, float qNotch, float peakGainFactor, MappingTools::MappingHolder& scale);
// The five rows of filter position factors, by count (a count outside 1..5
// is taken as the nearest of them).
const std::vector<float>& ClusterSpreadTable(int count);
// The ladder feedback of the drive screen for a resonance 0..1.
float RageFeedback(float resonance);
void Rage(const Values& freqs, Values& out, float fc, float resonance, float drive);
void Reverb(const Values& freqs, Values& out, float fc, float resonance, float damping, float shelfDepth);
float ReverbShelfDepth(float damping);
// Comb teeth at the multiples of `combFrequency`; flat until it is positive.
void Comb(const Values& freqs, Values& out, float combFrequency, float gain, bool feedForward);
void Phaser(const Values& freqs, Values& out, float fc, int stages);
// The vowel table of the formant screen: five vowels (rows 0..4), each with
// five formants, of which the screen uses the first four.
struct FormantTable
{
    static constexpr int kVowels = 5;
    static constexpr int kFormants = 5;
    float frequencies[kVowels][kFormants];  // Hz
    float amplitudes[kVowels][kFormants];   // dB
    float bandwidths[kVowels][kFormants];   // Hz
};
const FormantTable& GetFormantTable();
// Four vowel formants; flat while the frequency shift is not positive.
void Formant(const Values& freqs, Values& out, float frequencyShift, float q, float vowel);
// The biquad cascade; `q` is the quality used (resonance or its remap),
// `allPassQ` the remap the phase uses.
void Biquad(const Values& freqs, Values& out, float fc, int type, int family, int slope, float q, float allPassQ);
// The sample rate the ripple screen evaluates at for a cutoff.
float RippleSampleRate(float fc);
// Normalised phase delay of an all-pass section; flat while every delay is 0.
void Ripple(const Values& freqs, Values& out, float fc, float q);

}  // namespace Korvane::JuceKorvaneLib::FilterScreenMath
