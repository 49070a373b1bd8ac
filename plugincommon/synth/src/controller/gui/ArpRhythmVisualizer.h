#pragma once
// A circular view and editor of an arpeggiator's rhythm: up to four
// arpeggiators each run on a rail where their recent positions show as a
// tail; the sixteen steps of the pattern sit on the rail of the selected
// arpeggiator, are switched on and off by clicks and flash when it passes
// over them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/widgets/steps/RhythmicPatternEditor.h"

namespace Korvane::PluginCommon {

class ArpRhythmVisualizer : public JuceKorvaneLib::RhythmicPatternEditor, public juce::Timer
{
public:
    static constexpr std::size_t kArpeggiators = 4;
    static constexpr std::size_t kHistory = 8;
    static constexpr uint32_t kNoStep = 16;
    static constexpr int kFlashPeriodMs = 30;
    static constexpr float kFlashStep = 0.16666667f;
    enum Role : std::size_t {
        kPattern = 0,
        kLength = 1,
        kCurrentStep1 = 2,
        kEnableArp1 = 6,
        kSoloArp1 = 10,
        kRoleCount = 14
    };

    struct Step
    {
        juce::Path circle;
        juce::Path hitArea;
        float flash = 0.0f;
    };

    ArpRhythmVisualizer(const std::string& name, JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                        const JuceKorvaneLib::DeclarativeUI::ParamList& list);
    ~ArpRhythmVisualizer() override;

    // "arp-rhythm-visualizer"; an "index" that names no arpeggiator is refused.
    static ArpRhythmVisualizer* Create(const JuceKorvaneLib::XmlNode* node, const std::string& name,
                                       JuceKorvaneLib::DeclarativeUI::SShared& shared);
    void ReadAttributes(const JuceKorvaneLib::XmlNode* node, JuceKorvaneLib::DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int paramId) override;
    void timerCallback() override;
    void PaintBeforeContent() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    bool hitTest(int x, int y) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // Enabled, and soloed or nobody soloed.
    bool IsActive(std::size_t arp) const;
    // The share of a turn that arpeggiator k's tail covers (tiny without one).
    float TailLength(std::size_t arp) const;
    // The colour stops of rail k: rail colour, tail start, head.
    std::array<std::pair<float, juce::Colour>, 3> RailStops(std::size_t arp) const;

    const std::vector<float>& GetHistory(std::size_t arp) const { return mHistory[arp]; }
    uint32_t GetLastFlashedStep() const { return mLastFlashed; }
    const std::array<Step, kSteps>& GetSteps() const { return mSteps; }
    uint64_t GetSelectedArp() const { return mSelected; }
    const std::array<float, kArpeggiators>& GetCircleSizes() const { return mCircleSizes; }
    bool IsGeometryDirty() const { return mGeometryDirty; }
    // The hovered step, -1 when none.
    int GetHoveredStep() const { return mHovered ? static_cast<int>(mHover) : -1; }
    float GetStepSize() const { return mStepSize; }

private:
    int StepAt(juce::Point<float> p) const;
    void RebuildGeometry();
    std::size_t RoleOf(int paramId) const;

    uint32_t mHover = 0;
    bool mHovered = false;
    uint32_t mPress = 0;
    bool mPressed = false;
    std::array<std::vector<float>, kArpeggiators> mHistory;
    uint32_t mLastFlashed = kNoStep;
    std::array<Step, kSteps> mSteps;
    bool mGeometryDirty = false;
    uint64_t mSelected = 0;
    std::array<uint8_t, kArpeggiators> mEnabled{};
    std::array<uint8_t, kArpeggiators> mSolo{};
    std::array<float, kArpeggiators> mCircleSizes{1.0f, 0.0f, 0.0f, 0.0f};
    juce::Colour mRailColour{0xff808080};
    juce::Colour mCurrentRailColour{0xff808080};
    juce::Colour mStepOnColour{0xffffc0cb};
    juce::Colour mStepOffColour{0xffffffff};
    juce::Colour mStepOnHoverColour{0xffffc0cb};
    juce::Colour mStepOffHoverColour{0xffffffff};
    juce::Colour mCurrentStepColour{0xffffffff};
    float mStepSize = 20.0f;
};

}  // namespace Korvane::PluginCommon
