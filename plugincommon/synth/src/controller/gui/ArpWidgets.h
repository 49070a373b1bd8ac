#pragma once
// Two small views of the arpeggiators: a keyboard of six octaves lighting
// the key each arpeggiator plays (shifted by octaves through its slots, with
// signals for notes beyond its range), and nested hexagons whose outermost
// outline shows the gate length as a share of a turn.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"

namespace Korvane::PluginCommon {

class ArpKeyboard : public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                    public JuceKorvaneLib::DeclarativeUI::IViewControlledWithParamList
{
public:
    static constexpr std::size_t kArpeggiators = 4;
    static constexpr int kKeys = 72;
    static constexpr int kNoNote = 128;
    static constexpr int kHighestLowNote = 48;
    enum Role : std::size_t { kCurrentNote1 = 0, kEnableArp1 = 4, kSoloArp1 = 8, kRoleCount = 12 };

    ArpKeyboard(const std::string& name, JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                const JuceKorvaneLib::DeclarativeUI::ParamList& list);

    void ReadWidgetAttributes(const JuceKorvaneLib::XmlNode* node, const JuceKorvaneLib::XmlNode* style,
                              JuceKorvaneLib::DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int paramId) override;
    void PaintContent(juce::Graphics& g) override;
    // The component's attributes, "index", the key colours and "note-padding".
    const JuceKorvaneLib::AttributeDescriptionMap& GetAttributeDescriptions() const override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    int GetIndexAttribute() const { return static_cast<int>(mCurrentArp); }
    void SetIndexAttribute(int index)
    {
        mCurrentArp = static_cast<uint64_t>(index < 0 ? 0 : index);
        repaint();
    }

    // Moves the shown range by octaves (limited to lowest notes 0 to 48).
    void ShiftOctaves(int octaves);
    // Whether arpeggiator k's key is lit: enabled, and soloed or nobody soloed.
    bool ShowsArp(std::size_t arp) const;
    // "C-2" for note 0 ... "C8" for note 120.
    static std::string NoteName(int note);
    // The left edge of the key of a shown note (none when out of range).
    std::optional<float> KeyX(int note) const;
    float KeyWidth() const;

    int GetLowestNote() const { return mLowestNote; }
    int64_t GetCurrentNote(std::size_t arp) const { return mNotes[arp]; }
    uint64_t GetCurrentArp() const { return mCurrentArp; }
    float GetNotePadding() const { return mNotePadding; }

private:
    void EmitOutOfRange();
    std::size_t RoleOf(int paramId) const;

    uint64_t mCurrentArp = 0;
    std::array<int64_t, kArpeggiators> mNotes{kNoNote, 0, 0, 0};
    std::array<bool, kArpeggiators> mEnabled{};
    std::array<bool, kArpeggiators> mSolo{};
    int mLowestNote = 24;
    float mNotePadding = 5.0f;
    juce::Colour mBlackKeyColour{0xff808080};
    juce::Colour mWhiteKeyColour{0xff808080};
    juce::Colour mPlayingKeyColour{0xffffc0cb};
    juce::Colour mCurrentPlayingKeyColour{0xffffc0cb};
    boost::signals2::signal<void(int)> mOutOfRangeDown;
    boost::signals2::signal<void(int)> mOutOfRangeUp;
};

class ArpGateVisualizer : public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                          public JuceKorvaneLib::DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role : std::size_t { kMasterGate = 0, kGateMultiplier = 1 };
    static constexpr std::size_t kHexagons = 5;

    ArpGateVisualizer(const std::string& name, JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                      const JuceKorvaneLib::DeclarativeUI::ParamList& list);

    // "arp-gate-visualizer".
    static ArpGateVisualizer* Create(const JuceKorvaneLib::XmlNode* node, const std::string& name,
                                     JuceKorvaneLib::DeclarativeUI::SShared& shared);
    void ReadWidgetAttributes(const JuceKorvaneLib::XmlNode* node, const JuceKorvaneLib::XmlNode* style,
                              JuceKorvaneLib::DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int paramId) override;
    void UpdateChildrenBounds() override;
    void PaintContent(juce::Graphics& g) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    float GetGate() const { return mGate; }
    const juce::Path& GetPath(std::size_t i) const { return mPaths[i]; }

private:
    void RebuildPaths();

    std::array<juce::Path, kHexagons> mPaths;
    float mGate = 0.0f;
    juce::Colour mHexagonColour1{0xff808080};
    juce::Colour mHexagonColour2{0xff808080};
    juce::Colour mGateColour{0xffffc0cb};
};

}  // namespace Korvane::PluginCommon
