#pragma once
// The editor of a three-band compressor that compresses below a lower and
// above an upper threshold in each band: a level scale of lines every 10
// units, three band columns with up to two threshold handles each, and the
// scale beyond a handle redrawn squeezed or stretched by that side's ratio.
// A handle is dragged to set its threshold, the zone beyond it to set the
// ratio; a double click resets. Painted in software.
#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "basictools/math/mapping/MappingTools.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class SShared;
}

namespace Korvane::PluginCommon {

class MultiBandCompScreen : public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                            public JuceKorvaneLib::DeclarativeUI::IViewControlledWithParamList
{
public:
    static constexpr std::size_t kParamCount = 15;
    static constexpr int kNone = 12;
    static constexpr std::size_t kLowOnOff = 12, kHighOnOff = 13, kMode = 14;
    static constexpr uint32_t kNoColour = 0x00FFFFFFu;

    // The 15 names: band prefix + side + kind, then the switches.
    static const std::vector<std::string>& ParamNames();
    static std::size_t IndexOf(int band, int side, int kind) { return static_cast<std::size_t>(band * 4 + side * 2 + kind); }

    // The factory function of "multibandcompscreen"; throws CException.
    static MultiBandCompScreen* Create(const JuceKorvaneLib::XmlNode* node, const std::string& name,
                                      JuceKorvaneLib::DeclarativeUI::SShared& shared);

    MultiBandCompScreen(const std::string& name,
                        JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                        const JuceKorvaneLib::DeclarativeUI::ParamList& params);

    void Layout();
    void UpdateChildrenBounds() override { Layout(); }
    void UpdateViewFromModel(int paramId) override;
    void PaintContent(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    std::string GetParamValueText(int id) override;
    void GetParamDisplayInfos(std::vector<JuceKorvaneLib::TooltipContent>& list) override;
    void GetParamDescriptionInfos(std::vector<JuceKorvaneLib::TooltipContent>& list) override;

    // The "SetAlphaColor" slot; an unreadable text is logged and the colour kept.
    void SetAlphaColour(const std::string& text);
    uint32_t GetAlphaColour() const { return mAlphaColour; }
    int GetHovered() const { return mHovered; }
    // Handle (band, side) as x, y, w, h; empty when hidden.
    juce::Rectangle<float> GetHandle(int band, int side) const
    {
        return mHandles[static_cast<std::size_t>(band * 2 + side)];
    }
    const MappingTools::MappingHolder& GetLevelMapping() const { return mLevelMapping; }
    // Keeps a band's lower threshold at or below its upper one.
    void KeepThresholdOrder(int band, int side, float value);

private:
    // The id of the hovered parameter; -1 when none is hovered or bound.
    int HoveredId() const;
    float Value(std::size_t index);
    void SetValue(std::size_t index, float value);
    bool BandShown(int band);
    void DrawLevelGrid(juce::Graphics& g, const MappingTools::MappingHolder& m, juce::Rectangle<float> r, float c);

    MappingTools::MappingHolder mAboveRatio{0.0f, 1.0f, 1, 0.0f};
    MappingTools::MappingHolder mBelowRatio{0.0f, 1.0f, 1, 0.0f};
    MappingTools::MappingHolder mThreshold{0.0f, 1.0f, 1, 0.0f};
    MappingTools::MappingHolder mLevelMapping{-5.0f, 6.0f, 1, 0.0f};
    int mHovered = kNone;
    std::array<juce::Rectangle<float>, 6> mHandles{};
    juce::Point<float> mLast;
    float mValueAtDown = 0.0f;
    bool mCursorSet = false;
    uint32_t mAlphaColour = kNoColour;
};

}  // namespace Korvane::PluginCommon
