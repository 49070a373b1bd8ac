/*
 * Runs an export from mouse press to file drag. A press sets mExportPending and switches the
 * export parameter on; when the data parameter then changes, UpdateViewFromModel passes its block
 * to Export, which decodes it with ReadSequence, writes a MIDI file and returns it for mDragOffer.
 * Releasing the mouse clears the flag and switches the parameter off, so data arriving afterwards
 * is ignored. Failures in Export are logged and come back as a null file, which ends the path
 * without a drag.
 */
#include "plugincommon/synth/controller/gui/SequenceExporter.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include <juce_gui_basics/juce_gui_basics.h>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/ADrawable.h"
#include "platform/PathConversion.h"

namespace Korvane::PluginCommon {

namespace {

using JuceKorvaneLib::XmlNode;
using JuceKorvaneLib::DeclarativeUI::ParamList;
using JuceKorvaneLib::DeclarativeUI::SShared;

constexpr int kOutputBufferSize = 32768;

// The names stand in the order of the Role enum, whose values are passed to GetOrderedId; change
// both together.
ParamList WithNames(const ParamList& list)
{
    return list.WithParamNames({"export-sequence", "exported-sequence-param-data"});
}

void OfferOutOfTheEditor(const juce::File& file, juce::Component& source)
{
    // The true argument allows the drop target to move the file instead of copying it, so it may
    // be gone from the export folder after a drag.
    juce::DragAndDropContainer::performExternalDragDropOfFiles(juce::StringArray(file.getFullPathName()), true,
                                                               &source);
}

}  // namespace

SequenceExporter::SequenceExporter(const std::string& name,
                                   JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                                   const ParamList& list)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, WithNames(list)),
      mDragOffer(OfferOutOfTheEditor)
{
    const int data = GetOrderedId(kSequenceData);
    if (data == -1 || !IsParamData(data))
        throw CException("[SequenceExporter] exported-sequence-param-data must be a data",
                         "Korvane::PluginCommon::SequenceExporter::SequenceExporter", 16);
}

SequenceExporter* SequenceExporter::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    ParamList list(JuceKorvaneLib::DeclarativeUI::GetParametersAttributes(node, name, shared));
    // Held by a unique_ptr while the attributes are read, so an exception there does not leak the
    // widget; release() hands it to the caller.
    auto widget = std::make_unique<SequenceExporter>(name, shared.mControllerGenerator, list);
    const XmlNode* style = shared.GetStyle(node);
    if (const JuceKorvaneLib::XmlAttribute* a = JuceKorvaneLib::FindAttribute("text-color-hover", node, style))
        widget->mHoverColour = JuceKorvaneLib::AColour::GetColourFromAttribute(a, shared);
    else
        widget->mHoverColour = widget->GetCurrentDrawable().GetTextDrawable().GetTextColour();
    // Looked up on the node alone, with no style; without the attribute mPrefix keeps
    // kDefaultPrefix.
    if (const JuceKorvaneLib::XmlAttribute* a = JuceKorvaneLib::FindAttribute("export-file-prefix", node, nullptr))
        widget->mPrefix = JuceKorvaneLib::DeclarativeUI::AttributeText(a);
    return widget.release();
}

void SequenceExporter::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // Taken before any hover can recolour the text; mouseExit restores this value, which is plain
    // black until this method has run.
    mNormalColour = GetCurrentDrawable().GetTextDrawable().GetTextColour();
}

void SequenceExporter::mouseEnter(const juce::MouseEvent& e)
{
    if (isEnabled()) {
        GetCurrentDrawable().SetTextColour(mHoverColour);
        repaint();
    }
    SmartComponent::mouseEnter(e);
}

void SequenceExporter::mouseExit(const juce::MouseEvent& e)
{
    if (isEnabled()) {
        GetCurrentDrawable().SetTextColour(mNormalColour);
        repaint();
    }
    SmartComponent::mouseExit(e);
}

void SequenceExporter::mouseDown(const juce::MouseEvent& e)
{
    if (isEnabled()) {
        setMouseCursor(juce::MouseCursor::DraggingHandCursor);
        // Set before the parameter, so an answer delivered before that call returns is still
        // accepted.
        mExportPending = true;
        SetParamDiscreteIndex(GetOrderedId(kExportSequence), 1, false);
    }
    SmartComponent::mouseDown(e);
}

void SequenceExporter::mouseUp(const juce::MouseEvent& e)
{
    if (isEnabled()) {
        setMouseCursor(juce::MouseCursor::NormalCursor);
        mExportPending = false;
        SetParamDiscreteIndex(GetOrderedId(kExportSequence), 0, false);
    }
    SmartComponent::mouseUp(e);
}

void SequenceExporter::UpdateViewFromModel(int paramId)
{
    const int data = GetOrderedId(kSequenceData);
    // The flag is not cleared here: a further data update during the same press writes and offers
    // a file again.
    if (paramId != data || !mExportPending)
        return;
    const JuceKorvaneLib::DeclarativeUI::DataView block = GetParameterController(data)->GetData();
    // A null pointer or a size of zero or less counts as an empty block, which still yields a
    // file, with no notes in its track.
    const std::size_t size = block.data != nullptr && block.size > 0 ? static_cast<std::size_t>(block.size) : 0;
    const juce::File file = Export(block.data, size);
    if (file.existsAsFile() && mDragOffer)
        mDragOffer(file, *this);
}

juce::File SequenceExporter::ExportFolder()
{
    // The product's folder under the program-data folder: the installed
    // bundle is only read (the resources' "tmp" folder without one).
    const std::string user = JuceKorvaneLib::GetUserProductFolder();
    // Only the path is built here; Export creates the folder.
    const std::filesystem::path folder =
        (user.empty() ? std::filesystem::path(Platform::ToNativePath(Resources::GetInstance().GetResourcesFolder()))
                      : std::filesystem::path(user)) /
        "tmp" / "ExportMidi";
    return juce::File(juce::String(folder.string()));
}

// Decodes a record as a little-endian 32-bit time, a byte with the type in its high and a
// one-based channel in its low nibble, and two data bytes; the eighth byte is not read. Bytes C0
// 03 00 00 92 3C 64 give time 960, note-on, zero-based channel 1, note 60, velocity 100. addEvent
// inserts by time, so records need not arrive sorted.
juce::MidiMessageSequence SequenceExporter::ReadSequence(const uint8_t* data, std::size_t size)
{
    juce::MidiMessageSequence sequence;
    if (data == nullptr)
        return sequence;
    // A block of 20 bytes yields two records; the last 4 bytes are skipped.
    for (std::size_t at = 0; at + kRecordSize <= size; at += kRecordSize) {
        const uint8_t* r = data + at;
        const uint32_t time = static_cast<uint32_t>(r[0]) | static_cast<uint32_t>(r[1]) << 8 |
                              static_cast<uint32_t>(r[2]) << 16 | static_cast<uint32_t>(r[3]) << 24;
        const int type = r[4] >> 4;
        // A channel nibble of 0 would become -1 and corrupt the status byte, so it is clamped to
        // the first channel.
        const int channel = std::clamp((r[4] & 0x0f) - 1, 0, 15);
        const int data1 = r[5];
        const int data2 = r[6];
        const double t = static_cast<double>(time);
        // A note-on with velocity 0 falls to the next branch and becomes a note-off. Velocity is
        // capped, not masked: 200 becomes 127, where a mask would give 72.
        if (type == 0x9 && data2 != 0)
            sequence.addEvent(juce::MidiMessage(0x90 | channel, data1 & 0x7f, std::min(data2, 127), t));
        else if (type == 0x8 || type == 0x9)
            sequence.addEvent(juce::MidiMessage(0x80 | channel, data1 & 0x7f, std::min(data2, 127), t));
        else if (type == 0xB && data1 == 1)
            sequence.addEvent(juce::MidiMessage(0xB0 | channel, 1, data2 & 0x7f, t));
    }
    return sequence;
}

juce::File SequenceExporter::Export(const uint8_t* data, std::size_t size)
{
    const juce::File folder = ExportFolder();
    const std::filesystem::path path(folder.getFullPathName().toStdString());
    std::error_code error;
    // Deletes everything in the folder, earlier exports included, so nothing else may be kept
    // there. The error_code overloads report failure without throwing, and a failed removal skips
    // the creation and ends in the same log branch.
    if (std::filesystem::exists(path, error))
        std::filesystem::remove_all(path, error);
    if (!error)
        std::filesystem::create_directories(path, error);
    if (error) {
        CLog::Log("midi", kLogError, "[SequenceExporter] Failed to create directory  : ", path.string(),
                  " with error ", error.message());
        return {};
    }
    const juce::File file = folder.getNonexistentChildFile(juce::String(mPrefix), ".mid", true);
    // A prefix containing a path separator places the file in a subfolder, which the step above
    // has not created.
    if (!file.getParentDirectory().createDirectory()) {
        CLog::Log("midi", kLogError, "[SequenceExporter] Failed to create the folder of ",
                  file.getFullPathName().toStdString());
        return {};
    }
    juce::MidiFile midi;
    // Record times go into the file unscaled, so this resolution sets their musical length: a time
    // of 960 is one quarter note.
    midi.setTicksPerQuarterNote(kTicksPerQuarterNote);
    midi.addTrack(ReadSequence(data, size));
    bool written = false;
    {
        juce::FileOutputStream out(file, kOutputBufferSize);
        if (out.openedOk()) {
            written = midi.writeTo(out, 1);
            // Flushed before the status is read, so a failure in writing the last buffered bytes
            // also counts. The enclosing block then closes the stream before deleteFile, as
            // Windows refuses to delete an open file.
            out.flush();
            written = written && out.getStatus().wasOk();
        } else {
            CLog::Log("midi", kLogError, "[SequenceExporter] Failed to open ", file.getFullPathName().toStdString(),
                      ": ", out.getStatus().getErrorMessage().toStdString());
            return {};
        }
    }
    if (!written) {
        // A part-written file is not offered.
        CLog::Log("midi", kLogError, "[SequenceExporter] Failed to write ", file.getFullPathName().toStdString());
        file.deleteFile();
        return {};
    }
    return file;
}

}  // namespace Korvane::PluginCommon
