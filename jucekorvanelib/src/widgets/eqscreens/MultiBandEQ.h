#pragma once
// The summed magnitude response of several equaliser bands over a
// logarithmic frequency axis, each band edited through a draggable point:
// a left drag moves its frequency and gain, a right drag or the wheel its
// Q, a double click returns it to 0 dB, a press makes it the edited band.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "basictools/math/mapping/CurveMath.h"
#include "basictools/math/mapping/MappingTools.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/widgets/points/DraggablePoint.h"

namespace Korvane::JuceKorvaneLib {

// One band: bound to its parameters by role, without a component; it keeps
// its response at the widget's column frequencies.
class Band : public DeclarativeUI::IViewControlled
{
public:
    enum Role : std::size_t
    {
        kFreq,
        kGain,
        kQ,
        kActive,
        kFreqControl,
        kGainControl,
        kQControl,
        kType,
        kRoleCount
    };
    static const std::array<const char*, kRoleCount> kRoleNames;

    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void BandChanged(Band& band, std::size_t index) = 0;
    };

    Band(int type, Owner* owner, std::size_t index, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<int>& ids, const std::vector<std::string>& roleNames, bool defaultFreqMapping,
                    bool defaultGainMapping, bool defaultQMapping);

    void UpdateViewFromModel(int paramId) override;
    void SetFrequencyAndGain(float frequency, float gain);
    void ChangeQ(float delta);
    void ComputeResponse(bool notify);
    // The magnitude of one band's analog prototype at a column frequency.
    static float Magnitude(int type, float frequency, float centre, float gainDb, float q);

    int RoleId(Role r) const { return mParamIds[r]; }
    void SetFrequencies(const std::vector<float>& frequencies) { mFrequencies = frequencies; }
    const std::vector<float>& GetResponse() const { return mResponse; }

    Owner* mOwner{};
    int mType{};
    std::size_t mIndex{};
    float mFreqMin = 20;
    float mFreqMax = 20000;
    MappingTools::MappingHolder mFreqMapping;
    float mFrequency = 1.0f;
    float mGainMin = -15;
    float mGainMax = 15;
    MappingTools::MappingHolder mGainMapping;
    float mGain = 0.0f;
    float mQMin = 0.1f;
    float mQMax = 2;
    MappingTools::MappingHolder mQMapping;
    float mQ = 0.7f;
    bool mActive = true;
    std::array<int, kRoleCount> mParamIds;
    std::vector<float> mFrequencies;
    std::vector<float> mResponse;
};

class MultiBandEQ : public DeclarativeUI::SmartComponent,
                    public DeclarativeUI::IViewControlledWithParamList,
                    public DraggablePoint::Owner,
                    public Band::Owner
{
public:
    // The roles of the parameter slots, in slot order.
    static const std::vector<std::string>& RoleNames();
    static MultiBandEQ* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    MultiBandEQ(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const DeclarativeUI::ParamList& list, float freqMin, float freqMax, float gainMin, float gainMax);
    ~MultiBandEQ() override;

    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;
    void BandChanged(Band& band, std::size_t index) override;
    void PointDragged(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& e) override;
    void PointWheelMoved(DraggablePoint* point, int index, const juce::MouseEvent& e,
                         const juce::MouseWheelDetails& wheel) override;

    // The colour slots: a hexadecimal ARGB text; another text is logged and
    // the colour kept.
    void SetPointsColour(const std::string& text);
    void SetAlphaColour(const std::string& text);

    std::size_t GetBandCount() const { return mBands.size(); }
    Band& GetBand(std::size_t i) { return *mBands[i]; }
    DraggablePoint* GetPoint(std::size_t i) const { return mPoints[i].get(); }
    const std::vector<float>& GetCurve() const { return mCurve; }
    const std::vector<float>& GetFrequencies() const { return mFrequencies; }
    const std::vector<uint64_t>& GetGridColumns() const { return mGridColumns; }
    const std::vector<uint64_t>& GetDecadeColumns() const { return mDecadeColumns; }
    uint32_t GetAlphaColour() const { return mAlphaColour; }
    int GetMargin() const { return mMargin; }

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    float mPointSize = 64;

private:
    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
    float mLastDragY = 0;
    std::vector<std::unique_ptr<Band>> mBands;
    std::vector<float> mFrequencies;
    std::vector<float> mCurve;
    std::vector<uint64_t> mGridColumns;
    std::vector<uint64_t> mDecadeColumns;
    MappingTools::FrequencyScale mFrequencyScale;
    MappingTools::MappingHolder mGainMapping;

public:
    uint32_t mGridColour = 0xFF000000u;
    uint32_t mAlphaColour = 0x00FFFFFFu;
    float mLineThickness = 2.0f;
    float mPrettyAlphaAmount = 0.4f;
    float mFreqInset = 0;
    int mMargin = 0;
    float mCircleThickness = 2.0f;
    float mCircleAlpha = 0.6f;

private:
    static constexpr std::size_t kEditedBand = 0, kScale = 1;
    void CreateBands(const XmlNode* node, DeclarativeUI::SShared& shared);
    void ComputeCurve();
    void PlacePoint(std::size_t index);
    void UpdateSelectedPoint();
    // Whether the layout gave at least two columns to draw.
    bool HasColumns() const { return mFrequencies.size() >= 2; }
};

}  // namespace Korvane::JuceKorvaneLib
