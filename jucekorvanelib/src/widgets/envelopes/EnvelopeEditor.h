#pragma once
// The five-handle envelope: a start level, three timed segments, a sustain
// plateau of fixed width and a curved last segment, drawn from eleven
// parameters; dragging a handle writes its time and level.
#include <array>
#include <string>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

struct EnvelopeEditorAttributes
{
    bool y5Locked = false;          // "y5-locked": the last handle keeps its level
    uint32_t lineColour = 0;        // "line-color"
    int mousePrecision = -1;        // "mouse-precision": drag divisor
    int mousePrecisionFine = -5;    // "mouse-precision-finetune": divisor of fine drags
};

class EnvelopeEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    // Positions of the parameter list.
    static constexpr std::size_t kParamCount = 11;
    static constexpr int kAltTime = 9;
    static constexpr int kAltMode = 10;
    // The view window in normalized units and the plateau width.
    static constexpr double kTimeMin = -0.05, kTimeRange = 4.29;
    static constexpr double kLevelMax = 1.03, kLevelRange = 1.06;
    static constexpr double kPlateau = 0.2;
    static constexpr double kSelectRadius2 = 0.01;

    struct Handle
    {
        double t = 0.0;
        double l = 0.0;
    };

    static void GetEnvelopeEditorAttributes(EnvelopeEditorAttributes& attributes, const XmlNode* node,
                                            DeclarativeUI::SShared& shared);
    // "envelopeeditor": a list of fewer than eleven parameters is refused.
    static EnvelopeEditor* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    EnvelopeEditor(const std::string& name, const EnvelopeEditorAttributes& attributes,
                   DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids);

    // Handles 1 to 5 at [0] .. [4], and the plateau end, in normalized units.
    const std::array<Handle, 5>& GetHandles() const { return mHandles; }
    double GetPlateauEnd() const { return mPlateauEnd; }
    int GetSelectedHandle() const { return mSelected; }
    int GetHandleDiameter() const { return mDiameter; }
    juce::Point<int> ToPixel(double t, double l) const;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

private:
    float Value(std::size_t position);
    void Write(std::size_t position, double value);
    void Gesture(bool begin);
    void ReadHandles();
    bool IgnoresMouse() const;
    // Parameter positions (time, level) of handle k (0 .. 4); -1: none.
    static std::pair<int, int> PositionsOf(int k);

    EnvelopeEditorAttributes mAttributes;
    std::vector<int> mIds;
    std::array<Handle, 5> mHandles{};
    double mPlateauEnd = 0.0;
    int mSelected = -1;
    Handle mPressHandle;
    double mPressT = 0.0, mPressL = 0.0;
    bool mPressed = false;
    int mDivisor = -1;
    int mDiameter = 0;
};

}  // namespace Korvane::JuceKorvaneLib
