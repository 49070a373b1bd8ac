// The console's MIDI commands (midi, note, cc), which play through the
// standalone host, its tool commands (perf, logs, noteplayed and the
// standalone host's ports) and the preset state commands (get_preset,
// is_loading_preset, smooth_preset_transition).
#include <charconv>
#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <stdexcept>

#include "wrapperlib/Remote/RemoteController.h"
#include "basictools/Log.h"
#include "basictools/Singleton.h"
#include "jucekorvanelib/Midi/MidiNoteNames.h"

namespace Korvane::WrapperLib {

namespace {

constexpr int32_t kHostMidiInput = 1;
constexpr int32_t kHostMidiMessage = 3;
constexpr int32_t kHostAudioOutput = 15;
constexpr const char* kNoStandalone = "Error: midi commands only available in standalone.";

std::string UsageError(const RemoteController& console, const std::string& name)
{
    return "Error: incorrect number of arguments in command '" + name + "'.\nusage:\n" +
           console.GetCommand(name).mUsage;
}

std::size_t MessageLength(uint8_t status)
{
    if (status < 0xC0)
        return 3;
    if (status < 0xE0)
        return 2;
    if (status < 0xF0)
        return 3;
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 2;
    case 0xF2:
        return 3;
    default:
        return 1;
    }
}

std::vector<std::string> Channels()
{
    std::vector<std::string> channels;
    for (int i = 0; i < 16; ++i)
        channels.push_back(std::to_string(i));
    return channels;
}

std::vector<uint8_t> NameBytes(const std::string& name)
{
    std::vector<uint8_t> bytes(name.begin(), name.end());
    bytes.push_back(0);
    return bytes;
}

} // namespace

int RemoteController::ParseIntInRange(const std::string& token, int max)
{
    const int limit = std::min(max, 127);
    // The leading number of the token, as std::stoi reads it: white space
    // first, an optional sign, digits; what follows is ignored.
    const char* first = token.data();
    const char* last = first + token.size();
    while (first != last && std::isspace(static_cast<unsigned char>(*first)))
        ++first;
    const bool negative = first != last && *first == '-';
    if (first != last && (*first == '+' || *first == '-'))
        ++first;
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (end == first || (error != std::errc() && error != std::errc::result_out_of_range))
        throw std::invalid_argument("integer expected, between 0 and " + std::to_string(limit) + ".");
    if (error == std::errc::result_out_of_range || value > static_cast<unsigned long long>(INT_MAX) ||
        (negative && value != 0) || value > static_cast<unsigned long long>(limit))
        throw std::out_of_range("must be between 0 and " + std::to_string(limit) + ".");
    return static_cast<int>(value);
}

std::string RemoteController::SendMidiBytes(const std::vector<uint8_t>& bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const uint8_t status = bytes[at];
        if (status < 0x80)
            return "Error: bad midi message : should start with a status byte";
        std::size_t length = 0;
        if (status == 0xF0) {
            const auto end = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(at) + 1, bytes.end(), 0xF7);
            if (end == bytes.end())
                return "Error: Unfinished SysEx: missing F7.";
            length = static_cast<std::size_t>(end - bytes.begin()) + 1 - at;
        } else {
            length = MessageLength(status);
            if (bytes.size() - at < length)
                return "Error: bad midi message: length does not match status byte.";
        }
        if (mHost->HasStandaloneHost())
            mHost->SetHostData(kHostMidiMessage,
                               std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                    bytes.begin() + static_cast<std::ptrdiff_t>(at + length)),
                               false);
        at += length;
    }
    return {};
}

std::string RemoteController::SendMidiHex(const std::string& input)
{
    if (!mHost->HasStandaloneHost())
        return kNoStandalone;
    std::string text = input;
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (text.empty())
        return "Error: empty midi message.";
    if (text.find_first_not_of("0123456789abcdef") != std::string::npos)
        return "Error: bad midi message: " + text;
    if (text.size() % 2 != 0)
        return "Error: bad midi message size (should be even): " + text;
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return SendMidiBytes(bytes);
}

std::string RemoteController::Midi(const Tokens& tokens)
{
    std::string joined;
    for (std::size_t i = 1; i < tokens.size(); ++i)
        joined += tokens[i];
    return SendMidiHex(joined);
}

std::string RemoteController::Note(const Tokens& tokens)
{
    if (!mHost->HasStandaloneHost())
        return kNoStandalone;
    if (tokens.size() <= 3)
        return UsageError(*this, "note");
    const bool on = tokens[1] == "on";
    if (!on && tokens[1] != "off")
        return "Error: expected 'on' or 'off' after 'note'";
    int channel = 0;
    try {
        channel = ParseIntInRange(tokens[2], 15);
    } catch (const std::exception& e) {
        return std::string("Error: bad channel: ") + e.what();
    }
    if (tokens[3] == "all") {
        if (on)
            return "Error: can't use 'all' for note on. Only note off.";
        if (tokens.size() > 4)
            return UsageError(*this, "note");
        return SendMidiBytes({static_cast<uint8_t>(0xB0 + channel), 0x7B, 0x00});
    }
    if (tokens.size() < 5 || tokens.size() % 2 == 0)
        return UsageError(*this, "note");
    const auto status = static_cast<uint8_t>((on ? 0x90 : 0x80) + channel);
    std::vector<uint8_t> bytes;
    if (mNoteNames == nullptr)
        mNoteNames = &JuceKorvaneLib::MidiNoteNumbersByName();
    try {
        for (std::size_t i = 3; i + 1 < tokens.size(); i += 2) {
            const auto named = mNoteNames->find(tokens[i]);
            const int note = named != mNoteNames->end() ? named->second : ParseIntInRange(tokens[i], 127);
            const int velocity = ParseIntInRange(tokens[i + 1], 127);
            bytes.insert(bytes.end(), {status, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity)});
        }
    } catch (const std::exception& e) {
        return std::string("Error: bad note/velo : ") + e.what();
    }
    return SendMidiBytes(bytes);
}

std::string RemoteController::CompleteNote(const Tokens& tokens, int index)
{
    if (index == 1)
        return CompleteFromCandidates({"on", "off"}, tokens[1], true);
    if (index == 2)
        return CompleteFromCandidates(Channels(), tokens[2], true);
    return {};
}

std::string RemoteController::Cc(const Tokens& tokens)
{
    if (!mHost->HasStandaloneHost())
        return kNoStandalone;
    if (tokens.size() < 4 || tokens.size() % 2 != 0)
        return UsageError(*this, "cc");
    int channel = 0;
    try {
        channel = ParseIntInRange(tokens[1], 15);
    } catch (const std::exception& e) {
        return std::string("Error: bad channel: ") + e.what();
    }
    std::vector<uint8_t> bytes;
    try {
        for (std::size_t i = 2; i + 1 < tokens.size(); i += 2) {
            const int number = ParseIntInRange(tokens[i], 127);
            const int value = ParseIntInRange(tokens[i + 1], 127);
            bytes.insert(bytes.end(), {static_cast<uint8_t>(0xB0 + channel), static_cast<uint8_t>(number),
                                       static_cast<uint8_t>(value)});
        }
    } catch (const std::exception& e) {
        return std::string("Error: bad cc/value: ") + e.what();
    }
    return SendMidiBytes(bytes);
}

std::string RemoteController::CompleteCc(const Tokens& tokens, int index)
{
    return index == 1 ? CompleteFromCandidates(Channels(), tokens[1], true) : std::string();
}

std::string RemoteController::Perf(const Tokens& tokens)
{
    IConsolePerformance* perf = mHost->GetPerformance();
    if (perf == nullptr)
        return "Error: no access to perf manager.";
    if (tokens.size() < 2)
        return "Error: incorrect number of arguements in command 'perf'";
    const std::string& command = tokens[1];
    if (command == "start") {
        perf->StartRecording(tokens[2].empty() ? "FromKrc" : tokens[2]);
        return "Started recording performance statistics.";
    }
    if (command == "stop") {
        perf->StopRecording();
        return "Stopped recording performance statistics.";
    }
    if (command == "dump") {
        const std::string file = tokens[2].empty() ? "perflog.json" : tokens[2];
        PerformanceDumpOptions options;
        for (std::size_t i = 2; i < tokens.size(); ++i) {
            if (tokens[i] == "no_named_dps") {
                options.named = false;
            } else if (tokens[i] == "only_named_dps") {
                options.audio = false;
                options.render = false;
                options.named = true;
            }
        }
        perf->Dump(file, options);
        return "Dumped performance statistics to file '" + file + "'.";
    }
    if (command == "clean_named_dps") {
        perf->ClearNamedDataPoints();
        return {};
    }
    if (command == "get_named_dp_value") {
        float value = 0.0f;
        return perf->GetNamedDataPointValue(tokens[2], "", value) ? std::to_string(value) : "null";
    }
    return "Error: unknown perf command '" + command + "'";
}

std::string RemoteController::Logs(const Tokens& tokens)
{
    if (tokens.size() != 3)
        return "Error: incorrect number of arguments in command 'logs'\n";
    auto& log = CSingleton<CLog>::GetInstance();
    log.SetCategoryLevel(tokens[1], CLog::GetLevelFromName(tokens[2]));
    return "[LOG] Category " + tokens[1] + " updated to " + tokens[2] + "\n";
}

std::string RemoteController::GetPlayedNotes(const Tokens& tokens)
{
    if (tokens.size() > 1)
        return "Error: incorrect number of arguments in command 'note played'\n";
    std::string out = "[";
    bool first = true;
    for (std::size_t note = 0; note < mPlayedNotes.size(); ++note) {
        if (!mPlayedNotes[note].load(std::memory_order_relaxed))
            continue;
        if (!first)
            out += ",";
        first = false;
        out += std::to_string(note);
    }
    return out + "]";
}

void RemoteController::SetPlayedNote(int note, bool on)
{
    if (note >= 0 && note < static_cast<int>(mPlayedNotes.size()))
        mPlayedNotes[static_cast<std::size_t>(note)].store(on, std::memory_order_relaxed);
}

std::string RemoteController::SetAudioOutput(const Tokens& tokens)
{
    if (tokens.size() != 2)
        return "Error: incorrect number of arguments in command 'Set Audio Output Port' (expected 1)\n";
    if (mHost->HasStandaloneHost())
        mHost->SetHostData(kHostAudioOutput, NameBytes(tokens[1]), false);
    return "Audio port change notification sended\n";
}

std::string RemoteController::SetMidiInput(const Tokens& tokens)
{
    if (tokens.size() != 2)
        return "Error: incorrect number of arguments in command 'Set Midi Input Port' (expected 1)\n";
    if (tokens[1].empty())
        mHost->SetHostData(kHostMidiInput, {}, true);
    else if (mHost->HasStandaloneHost())
        mHost->SetHostData(kHostMidiInput, NameBytes(tokens[1]), false);
    return "Midi in port change notification sended\n";
}

std::string RemoteController::GetPreset(const Tokens& tokens)
{
    if (tokens.size() > 1)
        return "Error: You don't need to provide arguments to this command.\n";
    if (!mHost->HasPresetManager())
        return "Error: no access to preset manager.";
    const uint32_t slot = tokens[0] == "get_preset1" ? 1 : tokens[0] == "get_preset2" ? 2 : 0;
    const auto identity = mHost->GetPresetIdentity(slot);
    return identity ? identity->first + "\n" + identity->second : std::string();
}

std::string RemoteController::IsLoadingPreset(const Tokens&)
{
    if (!mHost->HasPresetManager())
        return "Error: no access to preset manager.";
    return mHost->IsLoadingPreset() ? "true" : "false";
}

std::string RemoteController::SmoothPresetTransition(const Tokens& tokens)
{
    // The EngineCache action's kind when it names one, else automatic
    // transitions; its wait flag, else no waiting.
    constexpr uint32_t kAutomaticTransition = 3;
    if (tokens[1] == "on") {
        const auto cache = mHost->GetEngineCacheTransition();
        const uint32_t kind = cache && cache->kind != 0 ? cache->kind : kAutomaticTransition;
        mHost->SetPresetTransition(kind, cache ? cache->waitForAsyncLoad : false);
        return "Successfully enabled smooth preset transition";
    }
    if (tokens[1] == "off") {
        mHost->SetPresetTransition(0, false);
        return "Successfully disabled smooth preset transition";
    }
    return "Error: invalid parameter, please use 'on' or 'off'";
}

} // namespace Korvane::WrapperLib
