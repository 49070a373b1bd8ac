#pragma once
// Magnets for a slider: a drag moves the value through a drag space made of
// zones instead of linearly. A linear zone maps a stretch of drag onto a
// value range, a flat zone holds the value over a stretch (the value sticks
// until the drag has crossed it), a punctual zone is one drag position. The
// wheel jumps between neighbouring zones and a zone may carry a value-text
// template that replaces the slider's value text inside it.
#include <optional>
#include <string>
#include <vector>

#include "jucekorvanelib/widgets/sliders/SliderFeatureBuilt.h"

namespace Korvane::JuceKorvaneLib {

class WithMagnetism : public SliderFeature
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithMagnetism();
    ~WithMagnetism() override;
    struct Zone
    {
        float from = 0.0f;
        float to = 0.0f;
        float valueFrom = 0.0f;
        float valueTo = 0.0f;
        bool skipAtDragStart = false;
        std::string tooltip;
        bool IsPunctual() const { return from == to; }
        bool IsFlat() const { return valueFrom == valueTo && from < to; }
        bool IsLinear() const { return !IsPunctual() && !IsFlat(); }
    };
    struct MagnetValue
    {
        float value = 0.0f;
        float deadZoneSize = 0.1f;
        std::string tooltip;
        bool tooltipAfter = false;
    };

    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId);
    bool HandleMouseWheel(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel, int& paramId);
    SliderNewValue ComputeNewValue(float base, float delta, int paramId);
    void GetValueText(std::string& out, float normalized) override;
    void GetParamDisplayInfos(std::vector<TooltipContent>& list);
    const Zone* FindZoneByValue(float x) const;

    std::vector<Zone> mZones;
    bool mAtDragStart = false;
    bool mJustLeftDragStart = false;
    float mValueAtPress = -1.0f;

private:
    void ReadZones(const XmlNode* node, const std::string& name, SShared& shared, float& prevValue, float& prevEnd);
    void ReadMagnetValues(const XmlNode* node, const std::string& name, SShared& shared);
    float MappedToNormalized(float mapped);
};

template <>
inline constexpr bool kFeatureBuilt<WithMagnetism> = true;

}  // namespace Korvane::JuceKorvaneLib
