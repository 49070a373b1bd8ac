#pragma once
// The state chunk that the host keeps in its project for one instance: the
// text archive of one preset record (the preset file format), nothing before
// or after it. Reading also accepts the state that a VST 2 host saved (the
// wrapper header and an opaque bank or program chunk around the same text)
// and a chunk with other bytes in front of the archive header.
//
// The host stream is read with a cap far above any real chunk, so a hostile
// stream cannot make the plug-in allocate without bound.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/graphics/BuilderMacroNames.h"
#include "pluginterfaces/base/ibstream.h"

namespace Korvane::WrapperLib::HostStateChunk {

// Longest stream that is read at all: the cap of every preset text.
constexpr int64_t kMaxChunkBytes = static_cast<int64_t>(JuceKorvaneLib::kMaxPresetBytes);
// The text every chunk starts with.
constexpr const char* kArchiveHeader = "22 serialization::archive";
constexpr size_t kArchiveHeaderLength = 25;

// Reserved entries of the text values that carry the editing context.
constexpr const char* kReservedModified = "__STATE__RESERVED__MODIFIED";
constexpr const char* kReservedLiked = "__STATE__RESERVED__LIKED";
constexpr const char* kReservedPlaylistUuid = "__STATE__RESERVED__PL__UUID";
constexpr const char* kReservedStageView = "__STATE__RESERVED__STAGE_VIEW";
constexpr const char* kReservedMidiConfig = "__STATE__RESERVED__MIDICONFIG";
// The entry of the editor's skin, the main slot's GUI macro of that name,
// which the host keeps with its project.
constexpr const char* kSkinMacro = JuceKorvaneLib::BuilderMacroNames::kSkin;

// The chunk text of a preset.
std::string Write(JuceKorvaneLib::PresetData& preset);
// Parses a chunk text; the archive must be whole (up to its closing line
// feed). Throws on anything else.
void Read(const std::string& text, JuceKorvaneLib::PresetData& preset);

// Writes the chunk with one write; false when the stream took fewer bytes.
bool WritePresetToStream(Steinberg::IBStream& stream, JuceKorvaneLib::PresetData& preset);
// Reads the rest of the stream (refused above kMaxChunkBytes) and parses it.
void ReadPresetFromStream(JuceKorvaneLib::PresetData& preset, Steinberg::IBStream& stream);
// True when more than 25 bytes remain and they start with the header; the
// position is kept.
bool StreamStartsWithArchiveHeader(Steinberg::IBStream& stream);
// Positions the stream at the only archive header, or at the second of
// several; stays put (and logs) when there is none.
void SeekToArchiveHeader(Steinberg::IBStream& stream);

// The rest of the stream from its position, at most kMaxChunkBytes; nullopt
// when longer or unreadable. The position is moved to the end.
std::optional<std::string> ReadRest(Steinberg::IBStream& stream);

// The VST 2 form: the opaque chunk of a bank or program, behind an optional
// wrapper header. nullopt when the bytes are not that form; an empty text
// when the form has no opaque chunk.
std::optional<std::string> ReadVst2Chunk(const std::string& bytes);

// The error line of a failed state operation: "Condition failed  => false",
// the source file and line, then the detail.
void LogConditionFailed(const char* file, int line, const std::string& detail);

// Debug dumps into the resources folder, written only while the category
// "state" logs at debug level. The stream's unread rest, its position kept
// (an empty stream logs "Error when writing file to stream" instead):
void DumpStreamToFile(Steinberg::IBStream& stream, const std::string& name);
// A preset record as a chunk text:
void DumpPresetDataToFile(const JuceKorvaneLib::PresetData& preset, const std::string& name);

// Reads one chunk in any accepted form into `target`: kResultOk,
// kResultFalse or kInvalidArgument. On kResultFalse `target` is untouched.
Steinberg::tresult ReadState(Steinberg::IBStream* stream, JuceKorvaneLib::PresetData& target);

} // namespace Korvane::WrapperLib::HostStateChunk
