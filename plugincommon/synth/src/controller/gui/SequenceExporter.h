#pragma once
// A clickable text that turns the engine's current sequence into a standard
// MIDI file: pressing it asks the engine for the sequence ("export-sequence"
// on); the answer ("exported-sequence-param-data": 8-byte note and
// controller records) is written as a one-track file into the export folder
// and offered for dragging out of the editor while the button is held.
#include <cstdint>
#include <functional>
#include <string>

#include <juce_audio_basics/juce_audio_basics.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"

namespace Korvane::PluginCommon {

class SequenceExporter : public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                         public JuceKorvaneLib::DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role : std::size_t { kExportSequence = 0, kSequenceData = 1 };
    static constexpr std::size_t kRecordSize = 8;
    static constexpr int kTicksPerQuarterNote = 960;
    static constexpr const char* kDefaultPrefix = "SequenceExport";
    // Where a written file goes: out of the editor by default.
    using DragOffer = std::function<void(const juce::File&, juce::Component&)>;

    SequenceExporter(const std::string& name, JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                     const JuceKorvaneLib::DeclarativeUI::ParamList& list);

    // "sequence-exporter".
    static SequenceExporter* Create(const JuceKorvaneLib::XmlNode* node, const std::string& name,
                                    JuceKorvaneLib::DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int paramId) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    // The export folder: "tmp/ExportMidi" of the resources folder.
    static juce::File ExportFolder();
    // The records of a block as one track, in time order: notes and
    // controller 1 only. A trailing part shorter than a record is not read.
    static juce::MidiMessageSequence ReadSequence(const uint8_t* data, std::size_t size);
    // Empties the export folder, writes the block there and answers the file;
    // a null file (and a log line) when the folder or the file could not be
    // made, opened or written.
    juce::File Export(const uint8_t* data, std::size_t size);

    bool IsExportPending() const { return mExportPending; }
    juce::Colour GetNormalColour() const { return mNormalColour; }
    juce::Colour GetHoverColour() const { return mHoverColour; }
    const std::string& GetPrefix() const { return mPrefix; }
    void SetDragOffer(DragOffer offer) { mDragOffer = std::move(offer); }

private:
    bool mExportPending = false;
    juce::Colour mNormalColour{0xff000000};
    juce::Colour mHoverColour{0xff000000};
    std::string mPrefix = kDefaultPrefix;
    DragOffer mDragOffer;
};

}  // namespace Korvane::PluginCommon
