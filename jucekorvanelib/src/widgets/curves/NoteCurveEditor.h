#pragma once
// A curve over the 128 MIDI notes: a multipoint envelope whose points are
// kept in one data parameter as a fixed record, and which writes the value
// of every note (a 128-value table) to a second data parameter for the
// engine. Behind the curve: the octave grid "C-2" to "C8" and a fading
// marker for every note the engine reports as played.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/widgets/envelopes/IMultiPointEnvelopeEditor.h"

namespace Korvane::JuceKorvaneLib {

class NoteCurveEditor : public IMultiPointEnvelopeEditor, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    static constexpr int kNotes = 128;
    static constexpr int kMaxRecordPoints = 32;
    // Where a point is read for the note table: this far right of and below
    // its top-left corner.
    static constexpr int kTableAnchor = 16;
    static constexpr int kTickMs = 60;
    static constexpr int kMarkerLife = 20;

    // The curve record, 384 bytes as stored in the curve parameter.
    struct Record
    {
        int32_t count = 0;
        std::array<float, kMaxRecordPoints> x{};
        std::array<float, kMaxRecordPoints> y{};
        std::array<float, kMaxRecordPoints - 1> curve{};
    };
    static_assert(sizeof(Record) == 384, "the curve record is 384 bytes");

    NoteCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<int>& ids);
    ~NoteCurveEditor() override;

    // "notecurveeditor": the parameter list (128 note markers, the curve
    // record, the note table) and the envelope editor's attributes with
    // "send-to-processor".
    static NoteCurveEditor* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    void InitFromXMLAndParams(const DeclarativeUI::ParametersAttributes& params, const XmlNode* node,
                              DeclarativeUI::SShared& shared);
    // Adopts a record read from the curve parameter; false (logged) for a
    // record of fewer than two points, which is then used as two points.
    bool ConsumeGuiData(Record record);
    void WriteGuiData();
    // The value of every note for the current points.
    std::vector<float> ComputeNoteTable() const;

    // ---- the envelope's model ----
    int GetPointCountFromModel() override { return mGuiData.count; }
    float GetPointX(int index) override;
    float GetPointY(int index) override;
    float GetSegmentCurve(int index) override;
    float PixelToPointX(int px, int previous) override;
    float PixelToPointY(int py) override;
    int PointXToPixel(int index) override;
    int PointYToPixel(int index) override;
    void WritePointToModel(int) override { WriteGuiData(); }
    // The count travels in the record, written once by the update from the point on.
    void WritePointCountToModel() override {}
    void WriteSegmentCurveToModel(int) override { WriteGuiData(); }
    void WritePointsFrom(int) override { WriteGuiData(); }
    // A moved point also carries the bend handles of the segments that meet it.
    void NotifyPointMoved(int index) override;

    void PointDragged(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(int paramId) override;
    void timerCallback() override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    const Record& GetGuiData() const { return mGuiData; }
    const std::vector<int>& GetMarkerLife() const { return mNoteMarkerLife; }
    const std::vector<int>& GetMarkerHeight() const { return mNoteMarkerHeight; }
    bool SendsToProcessor() const { return mSendToProcessor; }

private:
    int Margin() const;
    Record ReadRecord();

    Record mGuiData;
    std::vector<int> mNoteParamIds;
    int mCurveParamId = -1;
    int mTableParamId = -1;
    std::vector<int> mNoteMarkerLife;
    std::vector<int> mNoteMarkerHeight;
    bool mSendToProcessor = true;
    int64_t mLastTickNs = 0;
};

}  // namespace Korvane::JuceKorvaneLib
