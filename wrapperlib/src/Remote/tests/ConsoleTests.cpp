// The remote console over a double of the plug-in instance: the frame
// (tokenizing, help, completion, dispatch), the parameter, macro, MIDI and
// tool commands, and the hand-over to the message thread through IPC.
#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Remote/RemoteController.h"
#include "RuntimeFolder.h"
#include "basictools/Log.h"
#include "basictools/Singleton.h"

using namespace Korvane::WrapperLib;
using Korvane::IPC::IPCClient;
using Korvane::IPC::IPCErrorCode;

namespace {

// FakeHost reports this instrument in slot 0 and kPartInstrument in the other slots, so a
// parameter name can mean a different id and range depending on the slot it is looked up in.
constexpr int32_t kMainInstrument = 66;
constexpr int32_t kPartInstrument = 9301;

// Parameter ids as they were handed out at registration. They carry no slot: a test adds 1000000
// per slot, so the part's Cutoff, id 1, is 1000001 in slot 1 and 2000001 in slot 2.
struct Ids
{
    uint32_t cutoff, mode, single, label, blob, volume, hidden, macro1, macro2;
    uint32_t partCutoff, partMacro1;
};

// Builds a float descriptor whose normalized 0 to 1 spans min to max linearly. The expected
// replies depend on that: with 20 to 20000, normalized 0.5 is 20 + 0.5 * 19980 = 10010.
ParamDescriptor Float(const std::string& name, float min, float max)
{
    ParamDescriptor d;
    d.mName = name;
    d.mMapping = Korvane::MappingTools::MappingHolder(min, max, 1, 1.0f);
    return d;
}

// Descriptor sets of the main instrument and of the parts' instrument,
// registered once in the process-wide store.
const Ids& Descriptors()
{
    // The static local runs the registration once per process, however many fixtures ask for the
    // ids. The instrument store outlives each test, so registering in SetUp would create the same
    // instruments again.
    static const Ids ids = [] {
        Ids out{};
        auto& array = InstrumentParamDescArray::Get();
        auto& main = array.CreateInstrumentParamDesc(kMainInstrument);
        uint32_t next = 0;
        // Returns the id just used and then advances the counter, so ids follow the order of the
        // add calls: Cutoff 0, Mode 1, Single 2 and so on. The counter is passed by reference
        // because the two instruments number their parameters separately.
        auto add = [&](InstrumentParamDesc& set, ParamDescriptor d, uint32_t& counter) {
            set.AddDescriptor(InstrumentParamDesc::List::Vst, d, counter);
            return counter++;
        };
        out.cutoff = add(main, Float("Cutoff", 20.0f, 20000.0f), next);
        ParamDescriptor mode = Float("Mode", 0.0f, 1.0f);
        mode.mIsDiscrete = true;
        // The descriptor holds a pointer to a list obtained from the instrument's set, so the list
        // does not hang on this local descriptor. Its four names give Mode the valid inputs 0 to
        // 3, stored as 0, 1/3, 2/3 and 1.
        mode.mItemList = &main.NewItemList();
        mode.mItemList->mNames = {"a", "b", "c", "d"};
        out.mode = add(main, mode, next);
        ParamDescriptor single = Float("Single", 0.0f, 1.0f);
        single.mIsDiscrete = true;
        single.mItemList = &main.NewItemList();
        // A single item is the edge case of the discrete scaling: dividing by the item count minus
        // one would divide by zero here. The set table expects value 0 to be stored as normalized
        // 0.
        single.mItemList->mNames = {"only"};
        out.single = add(main, single, next);
        ParamDescriptor label;
        label.mName = "Label";
        // An eight-byte default makes this a data parameter of fixed size: shorter text is padded
        // with zero bytes to 8, and nine characters are refused.
        label.mDefaultValue.SetData(nullptr, 8);
        out.label = add(main, label, next);
        ParamDescriptor blob;
        blob.mName = "Blob";
        blob.mDefaultValue.SetData(nullptr, 4);
        // With this flag the four-byte default is no upper limit; the data test stores nine bytes
        // in Blob.
        blob.SetFlag(VariableSize, true);
        out.blob = add(main, blob, next);
        out.volume = add(main, Float("Master Volume", -60.0f, 6.0f), next);
        out.macro1 = add(main, Float("__Macro1", 0.0f, 1.0f), next);
        out.macro2 = add(main, Float("__Macro2", 0.0f, 1.0f), next);
        // Internal parameters are numbered from their own bit, not from the running counter. The
        // lower-case name shares its first letters with Cutoff, so completing "Cu" must ignore
        // case and look in the internal list as well.
        uint32_t internal = kInternalParamBit;
        main.AddDescriptor(InstrumentParamDesc::List::Internal, Float("cutoff hidden", 0, 1), internal);
        out.hidden = internal;
        auto& part = array.CreateInstrumentParamDesc(kPartInstrument);
        uint32_t partNext = 0;
        // Brightness takes id 0, which pushes the part's Cutoff to id 1 while the main Cutoff has
        // id 0. A lookup in the wrong instrument therefore lands on another id instead of passing
        // by chance.
        add(part, Float("Brightness", 0.0f, 10.0f), partNext);
        out.partCutoff = add(part, Float("Cutoff", 100.0f, 200.0f), partNext);
        out.partMacro1 = add(part, Float("__Macro1", 0.0f, 1.0f), partNext);
        return out;
    }();
    return ids;
}

// Records the commands that change something as text lines, in call order, so a test can compare a
// whole session with one list. Reading a data point leaves no line.
struct FakePerformance : IConsolePerformance
{
    void StartRecording(const std::string& name) override { calls.push_back("start " + name); }
    void StopRecording() override { calls.push_back("stop"); }
    void Dump(const std::string& file, const PerformanceDumpOptions& o) override
    {
        // The five options become digits in the order audio, render, named, liveHistory, reset.
        // "11101" thus means everything but the live history.
        calls.push_back("dump " + file + " " + std::to_string(o.audio) + std::to_string(o.render) +
                        std::to_string(o.named) + std::to_string(o.liveHistory) + std::to_string(o.reset));
    }
    void ClearNamedDataPoints() override { calls.push_back("clear"); }
    bool GetNamedDataPointValue(const std::string& name, const std::string&, float& value) override
    {
        // Just "load" exists and reads 2.5; false for another name is what the console turns into
        // the reply "null".
        if (name != "load")
            return false;
        value = 2.5f;
        return true;
    }
    std::vector<std::string> calls;
};

// The plug-in instance as the console sees it.
struct FakeHost : IConsoleHost
{
    int32_t GetSlotInstrumentId(uint32_t slot) const override { return slot == 0 ? kMainInstrument : kPartInstrument; }
    // A parameter that was never set reads as 0, which is why completion reports Cutoff's current
    // value as 20, the bottom of its range. A stored data value gives -1, as it has no float form.
    float GetFloatParamValue(uint32_t id) override
    {
        const auto it = values.find(id);
        if (it == values.end())
            return 0.0f;
        return it->second.IsFloat() ? it->second.GetFloat() : -1.0f;
    }
    // Keeps the source number of each write next to the value, so the set table can check that
    // console writes arrive with source 2.
    void SetParamValue(int32_t source, uint32_t id, ParamValue& value) override
    {
        sources.push_back(source);
        values[id] = value;
        lastSet = id;
    }
    ParamValue GetParamValue(uint32_t id) override
    {
        const auto it = values.find(id);
        // Unlike the float getter this throws for an unset id. The data test uses it to see an
        // exception from the host pass through Execute.
        if (it == values.end())
            throw std::out_of_range("no parameter " + std::to_string(id));
        return it->second;
    }
    // The slot comes out of the id and selects the instrument: 1000001 belongs to slot 1, so it is
    // looked up in the part's set. The proxy is static because the result is returned by reference
    // and must not depend on a local object.
    const ParamDescriptor& GetParamDescriptor(uint32_t id) const override
    {
        static const InstrumentParamDescProxy proxy(3);
        return proxy.GetDescriptorFromParamId(id, GetSlotInstrumentId(SlotOfParamId(id)));
    }
    // Targets are read by index, with false marking the end: a source with two targets answers for
    // n = 0 and 1 and refuses n = 2. A source without an entry has no targets.
    bool GetMappedTarget(int32_t source, int32_t& target, std::size_t n) override
    {
        const auto it = mappings.find(source);
        if (it == mappings.end() || n >= it->second.size())
            return false;
        target = it->second[n];
        return true;
    }
    std::vector<int32_t> GetMappingSourceIds() override { return sources_; }
    bool HasStandaloneHost() const override { return standalone; }
    // Outside standalone an entry is recorded only when the caller asks to keep it. An empty
    // hostData then shows that a command sent nothing that was to be kept.
    void SetHostData(int32_t key, const std::vector<uint8_t>& data, bool keep) override
    {
        if (standalone || keep)
            hostData.emplace_back(key, data);
    }
    IConsolePerformance* GetPerformance() override { return perf; }
    bool HasPresetManager() const override { return presetManager; }
    std::optional<std::pair<std::string, std::string>> GetPresetIdentity(uint32_t slot) override
    {
        // Two presets exist by default, for slots 0 and 1. Slot 2 has no identity, which
        // get_preset2 must answer with an empty reply and not with an error.
        if (slot >= presets.size())
            return std::nullopt;
        return presets[slot];
    }
    bool IsLoadingPreset() override { return loading; }
    void SetPresetTransition(uint32_t kind, bool wait) override { transitions.emplace_back(kind, wait); }

    std::map<uint32_t, ParamValue> values;
    std::vector<int32_t> sources;
    uint32_t lastSet = 0;
    std::map<int32_t, std::vector<int32_t>> mappings;
    std::vector<int32_t> sources_;
    bool standalone = true;
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> hostData;
    IConsolePerformance* perf = nullptr;
    bool presetManager = true;
    std::vector<std::pair<std::string, std::string>> presets{{"Classic Road", "Factory"}, {"Part One", "User"}};
    bool loading = false;
    std::vector<std::pair<uint32_t, bool>> transitions;
};

// Builds a fresh controller over a fresh FakeHost for each test. The descriptors are the one thing
// here that tests share through a static.
class Console : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ids = Descriptors();
        auto owned = std::make_unique<FakeHost>();
        // The controller takes ownership of the host, so this raw pointer is borrowed. It is valid
        // until console is reset or replaced and must not be used after that.
        host = owned.get();
        console = std::make_unique<RemoteController>(std::move(owned), RemoteController::kServerName);
    }
    std::string Run(const std::string& line) { return console->Execute(line); }
    // Joins the payloads sent under key 3, the key that the MIDI commands use. Joining loses the
    // message boundaries, so MidiMessageSizes has to be checked as well: six bytes could be one
    // message or two.
    std::vector<uint8_t> SentMidi()
    {
        std::vector<uint8_t> all;
        for (const auto& [key, data] : host->hostData)
            if (key == 3)
                all.insert(all.end(), data.begin(), data.end());
        return all;
    }
    std::vector<std::size_t> MidiMessageSizes()
    {
        std::vector<std::size_t> sizes;
        for (const auto& [key, data] : host->hostData)
            if (key == 3)
                sizes.push_back(data.size());
        return sizes;
    }

    // Declared before console, so it exists when SetUp creates the controller and is destroyed
    // after it, members being destroyed in reverse order.
    remotetests::RuntimeFolder folder;
    Ids ids{};
    FakeHost* host = nullptr;
    std::unique_ptr<RemoteController> console;
};

// Byte order, not dictionary order: digits sort before the underscore, so get2 comes before
// get_preset and set2 before set_audio_output.
const std::vector<std::string> kCommandNames = {
    "cc", "click", "debug_repaint", "deletebank", "export", "get", "get1", "get2", "get_preset", "get_preset1",
    "get_preset2", "help", "import", "is_loading_preset", "list", "list_presets", "load", "load1", "load2", "logs",
    "midi", "mouse", "next", "note", "noteplayed", "perf", "prev", "save", "saveas", "saveto", "set", "set1",
    "set2", "set_audio_output", "set_midi_input", "show_macro", "signal", "smooth_preset_transition"};

// Puts a line feed between the items but none after the last, which is the form of a completion
// reply; an empty list gives an empty string.
std::string Lines(const std::vector<std::string>& items)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? "\n" : "") + items[i];
    return out;
}

TEST_F(Console, HelpListsTheThirtyEightCommandsInNameOrder)
{
    const std::string help = Run("help");
    // rfind with position 0 can match only at the start, so this is a prefix test. The first
    // command shown must be cc, the lowest name.
    ASSERT_EQ(help.rfind("Available commands: (type 'help <command>' for more info)\n    cc channel number value", 0),
              0u)
        << help;
    std::size_t blocks = 0;
    // Counts the lines indented by eight spaces, which the listing has once per command. Searching
    // on from at + 1 steps past the line feed just found, so no line is counted twice.
    for (std::size_t at = help.find("\n        "); at != std::string::npos; at = help.find("\n        ", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 38u);
    // Blanks around the command are dropped, while two blanks between arguments produce an empty
    // argument, as the tokenizing table shows.
    EXPECT_EQ(Run("  help  "), help);
    EXPECT_EQ(Run("help set"), "set param value [param value ...] :\n    set a parameter's value in the main slot.\n"
                               "    By default, sets the mapped value.\n    If the values ends with a 'n', set the "
                               "normalized value instead.\n    This command accepts as many pairs name/value as you "
                               "want.\n    Ex: set Cutoff 1234.5\n    Ex: set Cutoff 0.5n\n    Ex: set Cutoff 0.5n "
                               "\"Master Volume\" -6\n");
    EXPECT_EQ(Run("help get2").find("get2 param [param ...] :\n    get a parameter's value in Part 2.\n"), 0u);
    EXPECT_NE(Run("help load1").find("Ex: load1 Saw \"\" Pelto"), std::string::npos);
    EXPECT_EQ(Run("help nothing"), "Error: command 'nothing' not found. Type 'help' for a list of commands.");
    EXPECT_EQ(console->GetCommand("smooth_preset_transition").mUsage, "is_loading_preset on|off:");
    EXPECT_THROW(console->GetCommand("nothing"), std::out_of_range);
}

TEST_F(Console, CompletionTable)
{
    // The eleven commands starting with s. The same list is expected for "s", for "S" and for the
    // argument of help, since help completes command names too.
    const std::vector<std::string> sNames = {"save", "saveas", "saveto", "set", "set1", "set2", "set_audio_output",
                                             "set_midi_input", "show_macro", "signal", "smooth_preset_transition"};
    // The number after --complete is the index of the word to complete, with 0 for the command
    // itself. It may be one past the last word, which means an empty prefix; a missing,
    // non-numeric, negative or larger index is an internal error. Value positions answer with the
    // range and current value instead of names, and fixed choices such as on and off are listed
    // whatever was typed.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--complete 0", Lines(kCommandNames)},
        {"s --complete 0", Lines(sNames)},
        {"S --complete 0", Lines(sNames)},
        {"x --complete 0", ""},
        {"help s --complete 1", Lines(sNames)},
        {"help a b --complete 2", ""},
        {"set --complete", "Error: internal autocompletion error."},
        {"set --complete x", "Error: internal autocompletion error."},
        {"set --complete -1", "Error: internal autocompletion error."},
        {"set --complete 5", "Error: internal autocompletion error."},
        {"unknown --complete 1", ""},
        {"midi --complete 1", ""},
        {"set Cu --complete 1", "Cutoff\ncutoff hidden"},
        {"set Cutoff_ --complete 1", ""},
        {"set cutoff --complete 1", "Cutoff\ncutoff hidden"},
        {"set Cutoff x --complete 2", "Range:20.000000...20000.000000\nCurrent:20.000000"},
        {"set Mode x --complete 2", "Range:0...3\nCurrent:0"},
        {"set Nothing x --complete 2", ""},
        {"set Label x --complete 2", ""},
        {"set1 B --complete 1", "Brightness"},
        {"get Ma --complete 1", "Master Volume"},
        {"note o --complete 1", "on\noff"},
        {"note x --complete 1", "on\noff"},
        {"note on 1 --complete 2", "1\n10\n11\n12\n13\n14\n15"},
        {"note on 1 C3 --complete 3", ""},
        {"cc 1 --complete 1", "1\n10\n11\n12\n13\n14\n15"},
        {"debug_repaint --complete 1", "0\n1"},
        {"debug_repaint 7 --complete 1", "0\n1"},
    };
    // The line is streamed into the failure message because the rows share one EXPECT; without it
    // a failure would not tell which row broke.
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(Run(line), expected) << line;
    // An empty prefix lists every name of the instrument, case-insensitively ordered.
    EXPECT_EQ(Run("set --complete 1"),
              "__Macro1\n__Macro2\nBlob\nCutoff\ncutoff hidden\nLabel\nMaster Volume\nMode\nSingle");
}

TEST_F(Console, TokenizingAndDispatchErrors)
{
    // The rows run in order on one host: the get of Master Volume reads what the set before it
    // stored, -60 + 0.25 * 66 = -43.5. In the row with two blanks, the empty word between them
    // counts as an argument, so set sees three arguments and refuses the odd number.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"get \\x", "Error: can't parse command: unknown escape sequence"},
        {"get Cutoff\\", "Error: can't parse command: cannot end with escape"},
        {"   ", "Error: command '' not found. Type 'help' for a list of commands."},
        {"bogus 1 2", "Error: command 'bogus' not found. Type 'help' for a list of commands."},
        {"set  Cutoff 0.5", "Error: incorrect number of arguments in command 'set'.\nusage: set param value [param "
                            "value ...] :"},
        {"set \"Master Volume\" 0.25n", "\"Master Volume\" -> 0.250000n\n"},
        {"get \"Master\\ Volume\"", "Master Volume: -43.500000(0.250000)\n"},
        {"click x", "Error: UIBuilder not ready yet"},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(Run(line), expected) << line;
    // Without a preset browser the browser's commands raise the text that
    // the frame answers after "Error: ".
    try {
        // Execute lets this exception out instead of turning it into a reply. The try block is
        // used, not EXPECT_THROW, because the text must be compared too; reaching the next line
        // means that nothing was thrown.
        Run("load x");
        ADD_FAILURE() << "load x answered";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The preset Browser Controller hasn't been created yet");
    }
}

TEST_F(Console, NoControllerAnswersOnlyCommandNameCompletion)
{
    // The null host is legal: the controller still knows its commands, so their names complete.
    // Completing a parameter needs the host's instruments and gives an empty reply, and running a
    // command gives an error. It has its own name because the fixture's console exists at the same
    // time.
    RemoteController bare(std::unique_ptr<IConsoleHost>{}, "bare");
    EXPECT_EQ(bare.Execute("help"), "Error: no access to controller.");
    EXPECT_EQ(bare.Execute("set --complete 1"), "");
    EXPECT_EQ(bare.Execute("he --complete 0"), "help");
}

TEST_F(Console, SetAndGetTable)
{
    struct Case
    {
        std::string line;
        std::string reply;
        uint32_t id;     // parameter that must hold `stored` afterwards (none when reply is an error)
        float stored;
    };
    // Marks rows that must store nothing. No registered parameter has this id, since the test ids
    // are small numbers, slot offsets or the internal range.
    const uint32_t none = ~0u;
    // What is stored is the normalized value, whichever way it was typed: 10010 becomes (10010 -
    // 20) / 19980 = 0.5. Discrete input is cut to a whole item first, so 3.9 is item 3 of 0 to 3
    // and is stored as 1, though the reply repeats 3.9. A bad name skips its pair and the next
    // pair is still applied, but a wrong argument count stops the command before its first write.
    const std::vector<Case> cases = {
        {"set Cutoff 0.5n", "\"Cutoff\" -> 0.500000n\n", ids.cutoff, 0.5f},
        {"set Cutoff 0n", "\"Cutoff\" -> 0.000000n\n", ids.cutoff, 0.0f},
        {"set Cutoff 1n", "\"Cutoff\" -> 1.000000n\n", ids.cutoff, 1.0f},
        {"set Cutoff 1.5n", "Error: bad normalized value for param Cutoff: 1.5n\n", none, 0},
        {"set Cutoff 1e40", "Error: incorrect value for param Cutoff: 1e40\n", none, 0},
        {"set Cutoff abc", "Error: incorrect value for param Cutoff: abc\n", none, 0},
        {"set Cutoff nan", "Error: incorrect value for param Cutoff: nan\n", none, 0},
        {"set Cutoff 10", "Error: bad mapped value for param Cutoff: 10.\nShould be between 20.000000 and 20000.000000.\n",
         none, 0},
        {"set Cutoff 10010", "\"Cutoff\" -> 10010.000000 (0.500000n)\n", ids.cutoff, 0.5f},
        {"set Cutoff 20.0xyz", "\"Cutoff\" -> 20.000000 (0.000000n)\n", ids.cutoff, 0.0f},
        {"set Mode 3", "\"Mode\" -> 3.000000 (1.000000n)\n", ids.mode, 1.0f},
        {"set Mode 3.9", "\"Mode\" -> 3.900000 (1.000000n)\n", ids.mode, 1.0f},
        {"set Mode 1", "\"Mode\" -> 1.000000 (0.333333n)\n", ids.mode, 1.0f / 3.0f},
        {"set Mode 4", "Error: bad discrete value for param Mode: 4.\nParam has 4 values.\n", none, 0},
        {"set Mode -1", "Error: bad discrete value for param Mode: -1.\nParam has 4 values.\n", none, 0},
        {"set Single 0", "\"Single\" -> 0.000000 (0.000000n)\n", ids.single, 0.0f},
        {"set Nope 1 Cutoff 0.25n", "Error: invalid parameter name: Nope\n\"Cutoff\" -> 0.250000n\n", ids.cutoff, 0.25f},
        // In the main slot "_Slot1_" names a parameter of the main instrument, moved to slot 1.
        {"set _Slot1_Cutoff 10010", "\"_Slot1_Cutoff\" -> 10010.000000 (0.500000n)\n", 1000000 + ids.cutoff, 0.5f},
        {"set1 Cutoff 0.75n", "\"Cutoff\" -> 0.750000n\n", 1000000 + ids.partCutoff, 0.75f},
        {"set2 Cutoff 0.125n", "\"Cutoff\" -> 0.125000n\n", 2000000 + ids.partCutoff, 0.125f},
        {"set \"\" 1", "Error: empty argument.\n", none, 0},
        {"set Cutoff \"\"", "Error: empty argument.\n", none, 0},
        {"set Cutoff 1 Mode", "Error: incorrect number of arguments in command 'set'.\nusage: set param value [param "
                              "value ...] :",
         none, 0},
        {"set2 Cutoff", "Error: incorrect number of arguments in command 'set2'.\nusage: set2 param value [param "
                        "value ...] :",
         none, 0},
    };
    for (const auto& c : cases) {
        // Empties the store so that a value left by an earlier row cannot satisfy this one, and so
        // that a refused row can be checked for having written nothing.
        host->values.clear();
        EXPECT_EQ(Run(c.line), c.reply) << c.line;
        if (c.id == none) {
            EXPECT_TRUE(host->values.empty()) << c.line;
            continue;
        }
        // Must come before the subscript below, because operator[] on a map would insert a default
        // value for a missing id and hide that nothing was stored.
        ASSERT_TRUE(host->values.count(c.id)) << c.line;
        EXPECT_NEAR(host->values[c.id].GetFloat(), c.stored, 1e-6) << c.line;
        EXPECT_EQ(host->sources.back(), 2) << c.line;
    }

    host->values.clear();
    host->values[ids.mode] = ParamValue(0.5f);
    host->values[ids.cutoff] = ParamValue(0.5f);
    // Slot 1 gets two values under different ids. get1 Cutoff finds the part's parameter, 100 +
    // 0.25 * 100 = 125, while _Slot1_Cutoff in the main slot uses the main instrument's id and
    // range, 20 + 0.75 * 19980 = 15005.
    host->values[1000000 + ids.partCutoff] = ParamValue(0.25f);
    host->values[1000000 + ids.cutoff] = ParamValue(0.75f);
    // Reading a discrete parameter rounds to the nearest item: normalized 0.5 over items 0 to 3 is
    // 1.5 and is reported as 2. A bad name in the list gets its own error line and the values
    // before it are still printed.
    const std::vector<std::pair<std::string, std::string>> gets = {
        {"get Mode", "Mode: 2.000000(0.500000)\n"},
        {"get Cutoff Nope", "Cutoff: 10010.000000(0.500000)\nError: invalid parameter name: Nope\n"},
        {"get1 Cutoff", "Cutoff: 125.000000(0.250000)\n"},
        {"get _Slot1_Cutoff", "_Slot1_Cutoff: 15005.000000(0.750000)\n"},
        {"get", "Error: incorrect number of arguments in command 'get'.\nusage: get param [param ...] :"},
        {"get \"\"", "Error: empty argument.\n"},
    };
    for (const auto& [line, expected] : gets)
        EXPECT_EQ(Run(line), expected) << line;
}

TEST_F(Console, DataParameters)
{
    EXPECT_EQ(Run("set Label abc"), "\"Label\" -> \"abc\"\n");
    const ParamValue stored = host->values[ids.label];
    ASSERT_TRUE(stored.IsData());
    const void* bytes = nullptr;
    uint32_t size = 0;
    stored.GetData(bytes, size);
    // The explicit length is needed because the literal contains zero bytes; without it the string
    // would end after "abc" and the padding would go unchecked.
    EXPECT_EQ(std::string(static_cast<const char*>(bytes), size), std::string("abc\0\0\0\0\0", 8));
    // The padding is part of the reply: seven characters of name and separator, three letters,
    // five zero bytes and the line feed make 16.
    EXPECT_EQ(Run("get Label"), std::string("Label: abc\0\0\0\0\0\n", 16));

    // Nine characters against the fixed size of 8 are refused, not cut. The next line gives Blob
    // the same text, and there it is accepted in full.
    EXPECT_EQ(Run("set Label 123456789"), "Error: data is too big for this parameter. Expected Data Size: 8\n");
    EXPECT_EQ(Run("set Blob 123456789"), "\"Blob\" -> \"123456789\"\n");
    EXPECT_EQ(host->values[ids.blob].GetSize(), 9u);
    // Removes the stored value so that the host's GetParamValue throws on the next get.
    host->values.erase(ids.blob);
    // The frame answers what escapes a command as "Error: " + its text.
    EXPECT_THROW(Run("get Blob"), std::out_of_range);
}

TEST_F(Console, ShowMacroPrintsTheMappingTree)
{
    // These ids come from the part's own __Macro1, which is 2, and not from the main one, which is
    // 6. Unlike get and set, show_macro resolves _Slot1_ names in the instrument of that slot, or
    // it would find no targets under _Slot1___Macro1.
    const int32_t slot1Macro = 1000000 + static_cast<int32_t>(ids.partMacro1);
    const int32_t slot2Macro = 2000000 + static_cast<int32_t>(ids.partMacro1);
    host->mappings[static_cast<int32_t>(ids.macro1)] = {slot1Macro, slot2Macro};
    host->mappings[slot1Macro] = {1000000 + static_cast<int32_t>(ids.partCutoff)};
    // 2000000 is id 0 of slot 2, the part's Brightness, so the two branches of the tree end in
    // different names.
    host->mappings[slot2Macro] = {2000000};
    host->values[ids.macro1] = ParamValue(0.5f);
    // Out of order and with a duplicate on purpose. The listing for an empty name prints each
    // source once and sorted, whereas completion also drops the duplicate but keeps the order
    // given here.
    host->sources_ = {static_cast<int32_t>(ids.macro2), static_cast<int32_t>(ids.macro1),
                      static_cast<int32_t>(ids.macro1)};
    // Without a depth one level of targets is shown; depth 0 prints the source alone, and a source
    // without targets ends in "-> empty". The upright bar is carried down while siblings follow
    // and is replaced by blanks under the last child, as the depth 2 row shows.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"show_macro __Macro1",
         "__Macro1 (0.500000n)\n  |-> _Slot1___Macro1 (0.000000n)\n  |-> _Slot2___Macro1 (0.000000n)\n"},
        {"show_macro __Macro1 2",
         "__Macro1 (0.500000n)\n  |-> _Slot1___Macro1 (0.000000n)\n  |     |-> _Slot1_Cutoff (0.000000n)\n"
         "  |-> _Slot2___Macro1 (0.000000n)\n        |-> _Slot2_Brightness (0.000000n)\n"},
        {"show_macro __Macro1 0", "__Macro1 (0.500000n)\n"},
        {"show_macro __Macro2", "__Macro2 (0.000000n) -> empty\n"},
        {"show_macro _Slot1___Macro1", "_Slot1___Macro1 (0.000000n)\n  |-> _Slot1_Cutoff (0.000000n)\n"},
        {"show_macro _Slot3_anything", ""},
        {"show_macro Unknown", "Unknown [param not found]\n"},
        {"show_macro __Macro1 x", "Error: bad 'depth' argument in command 'show_macro'. Integer expected."},
        {"show_macro \"\" 0", "__Macro1 (0.500000n)\n__Macro2 (0.000000n)\n"},
        {"show_macro __M --complete 1", "__Macro2\n__Macro1"},
        {"show_macro __Macro1 --complete 2", ""},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(Run(line), expected) << line;
}

TEST_F(Console, ShowMacroStaysBoundedOnLoopsDepthsAndWideTrees)
{
    const int32_t macro1 = static_cast<int32_t>(ids.macro1);
    const int32_t macro2 = static_cast<int32_t>(ids.macro2);
    // Macro 1 and macro 2 map to each other: a loop the mapping manager can
    // meet.
    host->mappings[macro1] = {macro2};
    // Closes the cycle. At depth 16, the highest allowed, the walk must stop when __Macro1 turns
    // up below itself, after three lines, and not repeat the pair down to the limit.
    host->mappings[macro2] = {macro1};
    const std::string depthError =
        "Error: bad 'depth' argument in command 'show_macro'. It must not be above 16.";
    // Too large a depth and a number that does not fit an integer get different errors: 100000
    // parses and is above 16, 99999999999 does not parse. A negative depth behaves like 0 and
    // prints the source alone.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"show_macro __Macro1 100000", depthError},
        {"show_macro __Macro1 17", depthError},
        {"show_macro __Macro1 -1", "__Macro1 (0.000000n)\n"},
        {"show_macro __Macro1 99999999999", "Error: bad 'depth' argument in command 'show_macro'. Integer expected."},
        {"show_macro __Macro1 16",
         "__Macro1 (0.000000n)\n  |-> __Macro2 (0.000000n)\n        |-> __Macro1 (0.000000n) -> loops back\n"},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(Run(line), expected) << line;

    // A source with thousands of targets: the reply stops at its cap.
    host->mappings[macro1] = std::vector<int32_t>(20000, macro2);
    // Makes macro 2 a plain target again, so the next reply is long through the number of targets
    // alone. Each of the 20000 lines takes 27 bytes, about 540000 in all without the cap.
    host->mappings.erase(macro2);
    const std::string wide = Run("show_macro __Macro1 1");
    // The extra 256 bytes leave room for the line that crosses the cap and for the closing notice.
    EXPECT_LE(wide.size(), 64u * 1024u + 256u);
    EXPECT_NE(wide.find("... (reply cut at 65536 bytes)\n"), std::string::npos);
}

TEST_F(Console, MidiByteTables)
{
    // sent holds the joined bytes and messages the length of each message, so a row checks both
    // the content and where one message ends and the next begins.
    struct Case
    {
        std::string line;
        std::string reply;
        std::vector<uint8_t> sent;
        std::vector<std::size_t> messages;
    };
    // midi joins its hex digits and splits them by status byte: C0 takes one data byte, F8 none,
    // F2 two, and F0 runs to F7. Messages ahead of a bad one are already sent, as the 3e row
    // shows, while note and cc check all their pairs first and send nothing on an error. Note
    // names count from C-2 = 0, so C3 is (3 + 2) * 12 = 60 and G8 is 127; the channel goes into
    // the low half of the status byte.
    const std::vector<Case> cases = {
        {"midi 90 3C 40", "", {0x90, 0x3C, 0x40}, {3}},
        {"midi b0007f", "", {0xB0, 0x00, 0x7F}, {3}},
        {"midi f0 7e 7f 06 01 f7", "", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, {6}},
        {"midi c005 f8 f2 01 02", "", {0xC0, 0x05, 0xF8, 0xF2, 0x01, 0x02}, {2, 1, 3}},
        {"midi 90 3c 40 3e 40", "Error: bad midi message : should start with a status byte", {0x90, 0x3C, 0x40}, {3}},
        {"midi 90 3c", "Error: bad midi message: length does not match status byte.", {}, {}},
        {"midi f0 01", "Error: Unfinished SysEx: missing F7.", {}, {}},
        {"midi 903", "Error: bad midi message size (should be even): 903", {}, {}},
        {"midi 9g", "Error: bad midi message: 9g", {}, {}},
        {"midi", "Error: empty midi message.", {}, {}},
        {"midi \"90 3c\" 40", "Error: bad midi message: 90 3c40", {}, {}},
        {"note on 0 C3 100", "", {0x90, 0x3C, 0x64}, {3}},
        {"note on 0 60 100", "", {0x90, 0x3C, 0x64}, {3}},
        {"note on 0 C3 127 E3 127 G3 127", "", {0x90, 60, 127, 0x90, 64, 127, 0x90, 67, 127}, {3, 3, 3}},
        {"note off 0 C3 0", "", {0x80, 0x3C, 0x00}, {3}},
        {"note on 2 C-2 1 G8 2 A0 3", "", {0x92, 0, 1, 0x92, 127, 2, 0x92, 33, 3}, {3, 3, 3}},
        {"note off 0 all", "", {0xB0, 0x7B, 0x00}, {3}},
        {"note on 0 all", "Error: can't use 'all' for note on. Only note off.", {}, {}},
        {"note off 0 all 1", "Error: incorrect number of arguments in command 'note'.\nusage:\nnote on|off channel note "
                             "velo [note velo ...] :\nnote off channel all :",
         {}, {}},
        {"note on 0 C3", "Error: incorrect number of arguments in command 'note'.\nusage:\nnote on|off channel note "
                         "velo [note velo ...] :\nnote off channel all :",
         {}, {}},
        {"note up 0 C3 1", "Error: expected 'on' or 'off' after 'note'", {}, {}},
        {"note on 16 C3 100", "Error: bad channel: must be between 0 and 15.", {}, {}},
        {"note on 0 C3 128", "Error: bad note/velo : must be between 0 and 127.", {}, {}},
        {"note on 0 C3 1 E3 128", "Error: bad note/velo : must be between 0 and 127.", {}, {}},
        {"cc 0 64 127", "", {0xB0, 0x40, 0x7F}, {3}},
        {"cc 3 74 64 71 0", "", {0xB3, 74, 64, 0xB3, 71, 0}, {3, 3}},
        {"cc 0 74", "Error: incorrect number of arguments in command 'cc'.\nusage:\ncc channel number value [number "
                    "value ...] :",
         {}, {}},
        {"cc 0 74 64 71", "Error: incorrect number of arguments in command 'cc'.\nusage:\ncc channel number value "
                          "[number value ...] :",
         {}, {}},
        {"cc 0 74 300", "Error: bad cc/value: must be between 0 and 127.", {}, {}},
        {"cc -1 74 3", "Error: bad channel: must be between 0 and 15.", {}, {}},
        // a number is the token's leading digits; a token without any is refused
        {"note on 0 C3 12abc", "", {0x90, 0x3C, 12}, {3}},
        {"cc +2 7x 1.5", "", {0xB2, 7, 1}, {3}},
        {"cc 0 99999999999 1", "Error: bad cc/value: must be between 0 and 127.", {}, {}},
        {"cc 0 -0 1", "", {0xB0, 0, 1}, {3}},
        {"cc x 1 1", "Error: bad channel: integer expected, between 0 and 15.", {}, {}},
        {"cc 0 1 -", "Error: bad cc/value: integer expected, between 0 and 127.", {}, {}},
    };
    for (const auto& c : cases) {
        // Cleared per row, because both helpers collect everything recorded since the last clear.
        host->hostData.clear();
        EXPECT_EQ(Run(c.line), c.reply) << c.line;
        EXPECT_EQ(SentMidi(), c.sent) << c.line;
        EXPECT_EQ(MidiMessageSizes(), c.messages) << c.line;
    }
    // A lower-case note name is neither a name nor a number.
    EXPECT_EQ(Run("note on 0 c3 100").rfind("Error: bad note/velo : ", 0), 0u);

    // The standalone check comes before the arguments are looked at: malformed lines such as "midi
    // zz" or a bare "cc" must give this same error and not their own.
    host->standalone = false;
    host->hostData.clear();
    for (const std::string line : {"midi 90 3c 40", "midi zz", "note on 0 C3 100", "note x", "cc 0 1 2", "cc"})
        EXPECT_EQ(Run(line), "Error: midi commands only available in standalone.") << line;
    EXPECT_TRUE(host->hostData.empty());
}

TEST_F(Console, ToolCommands)
{
    FakePerformance perf;
    // Runs while the host still returns a null performance object, so it has to stay ahead of the
    // assignment below.
    EXPECT_EQ(Run("perf start"), "Error: no access to perf manager.");
    host->perf = &perf;
    // A start without a name uses "FromKrc" and a dump without a file uses perflog.json. A lone
    // no_named_dps is taken both as the file name and as the option, hence the third digit 0 in
    // its recorded call.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"perf", "Error: incorrect number of arguements in command 'perf'"},
        {"perf start", "Started recording performance statistics."},
        {"perf start \"Mucho Bello\"", "Started recording performance statistics."},
        {"perf stop extra", "Stopped recording performance statistics."},
        {"perf dump", "Dumped performance statistics to file 'perflog.json'."},
        {"perf dump out.json only_named_dps", "Dumped performance statistics to file 'out.json'."},
        {"perf dump no_named_dps", "Dumped performance statistics to file 'no_named_dps'."},
        {"perf clean_named_dps", ""},
        {"perf get_named_dp_value load", "2.500000"},
        {"perf get_named_dp_value other", "null"},
        {"perf what", "Error: unknown perf command 'what'"},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(Run(line), expected) << line;
    // Seven calls for eleven rows: the two malformed commands and the two value reads leave no
    // entry, which shows that a refused command never reaches the performance object.
    EXPECT_EQ(perf.calls, (std::vector<std::string>{"start FromKrc", "start Mucho Bello", "stop",
                                                     "dump perflog.json 11101", "dump out.json 00101",
                                                     "dump no_named_dps 11001", "clear"}));

    // The log is a process-wide singleton, so the level set here stays after the test; a category
    // name of its own keeps that away from other categories.
    auto& log = CSingleton<CLog>::GetInstance();
    EXPECT_EQ(Run("logs krc.test debug"), "[LOG] Category krc.test updated to debug\n");
    EXPECT_EQ(log.GetCategoryLevel("krc.test"), 0);
    // An unknown level word is not refused: the reply repeats it and the category ends at level 4.
    // The check above saw 0 for debug, so the change is visible.
    EXPECT_EQ(Run("logs krc.test loud"), "[LOG] Category krc.test updated to loud\n");
    EXPECT_EQ(log.GetCategoryLevel("krc.test"), 4);
    EXPECT_EQ(Run("logs krc.test"), "Error: incorrect number of arguments in command 'logs'\n");

    EXPECT_EQ(Run("noteplayed"), "[]");
    // Pressed out of order to show that the reply lists held notes by ascending number. Releasing
    // them in another order must leave none behind, or the later "[127]" would contain more.
    for (int note : {67, 60, 64})
        console->SetPlayedNote(note, true);
    EXPECT_EQ(Run("noteplayed"), "[60,64,67]");
    for (int note : {60, 64, 67})
        console->SetPlayedNote(note, false);
    // 127 is the highest MIDI note, so this covers the upper end of the note range.
    console->SetPlayedNote(127, true);
    EXPECT_EQ(Run("noteplayed"), "[127]");
    EXPECT_EQ(Run("noteplayed 1"), "Error: incorrect number of arguments in command 'note played'\n");

    host->hostData.clear();
    EXPECT_EQ(Run("set_audio_output \"Out 1\""), "Audio port change notification sended\n");
    EXPECT_EQ(Run("set_midi_input Keys"), "Midi in port change notification sended\n");
    ASSERT_EQ(host->hostData.size(), 2u);
    EXPECT_EQ(host->hostData[0].first, 15);
    // The port name travels as its characters plus one closing zero byte: "Out 1" makes six bytes,
    // blank included.
    EXPECT_EQ(host->hostData[0].second, (std::vector<uint8_t>{'O', 'u', 't', ' ', '1', 0}));
    EXPECT_EQ(host->hostData[1].first, 1);
    EXPECT_EQ(host->hostData[1].second, (std::vector<uint8_t>{'K', 'e', 'y', 's', 0}));
    EXPECT_EQ(Run("set_audio_output"),
              "Error: incorrect number of arguments in command 'Set Audio Output Port' (expected 1)\n");
    EXPECT_EQ(Run("set_midi_input a b"),
              "Error: incorrect number of arguments in command 'Set Midi Input Port' (expected 1)\n");
    // Without a host: nothing goes out, except the empty MIDI input entry that is kept.
    host->standalone = false;
    // Drops the two entries recorded in standalone mode, so the checks below see just what gets
    // through without it. The replies stay the same in both modes and cannot tell the difference.
    host->hostData.clear();
    EXPECT_EQ(Run("set_audio_output Out"), "Audio port change notification sended\n");
    EXPECT_EQ(Run("set_midi_input Keys"), "Midi in port change notification sended\n");
    EXPECT_TRUE(host->hostData.empty());
    EXPECT_EQ(Run("set_midi_input \"\""), "Midi in port change notification sended\n");
    ASSERT_EQ(host->hostData.size(), 1u);
    EXPECT_EQ(host->hostData[0].first, 1);
    // An empty name is sent as no bytes at all, without the closing zero that other names get.
    EXPECT_TRUE(host->hostData[0].second.empty());
}

TEST_F(Console, PresetStateCommands)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"get_preset", "Classic Road\nFactory"},
        {"get_preset1", "Part One\nUser"},
        {"get_preset2", ""},
        {"get_preset x", "Error: You don't need to provide arguments to this command.\n"},
        {"is_loading_preset", "false"},
        {"smooth_preset_transition on", "Successfully enabled smooth preset transition"},
        {"smooth_preset_transition off", "Successfully disabled smooth preset transition"},
        {"smooth_preset_transition On", "Error: invalid parameter, please use 'on' or 'off'"},
        {"smooth_preset_transition", "Error: invalid parameter, please use 'on' or 'off'"},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(Run(line), expected) << line;
    // "on" sends kind 3 and "off" kind 0, neither asking to wait. Two entries also prove that "On"
    // and the call without an argument were refused before they reached the host; the match is
    // case-sensitive.
    EXPECT_EQ(host->transitions, (std::vector<std::pair<uint32_t, bool>>{{3, false}, {0, false}}));
    // is_loading_preset ignores extra arguments, unlike get_preset, which refuses them in the
    // table above.
    host->loading = true;
    EXPECT_EQ(Run("is_loading_preset anything"), "true");
    // The loading flag is still true here, so the error shows that the preset manager is checked
    // before the flag is read.
    host->presetManager = false;
    EXPECT_EQ(Run("is_loading_preset"), "Error: no access to preset manager.");
    EXPECT_EQ(Run("get_preset"), "Error: no access to preset manager.");
}

// The message thread of these tests: a thread that owns the toolkit's message
// manager and runs its loop.
class MessageThread
{
public:
    // Returns only after the new thread has made itself the message thread, so no caller can post
    // earlier than that. The wait also keeps ready alive, which the thread uses by reference.
    MessageThread()
    {
        std::promise<void> ready;
        mThread = std::thread([&] {
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            ready.set_value();
            juce::MessageManager::getInstance()->runDispatchLoop();
        });
        ready.get_future().wait();
    }
    ~MessageThread()
    {
        // The order matters: the loop is told to end, the thread is joined, and the manager is
        // deleted last, since the running loop still uses it. Deleting it also restores the state
        // without a manager that another test asserts.
        juce::MessageManager::getInstance()->stopDispatchLoop();
        mThread.join();
        juce::MessageManager::deleteInstance();
    }
    // Runs f on the message thread and blocks until it has finished, which is what makes capturing
    // f and done by reference valid. Calling it from the message thread itself would wait forever,
    // as the posted callback could never start.
    template <class F>
    void Run(F f)
    {
        std::promise<void> done;
        juce::MessageManager::callAsync([&] {
            f();
            done.set_value();
        });
        done.get_future().wait();
    }

private:
    std::thread mThread;
};

TEST_F(Console, ThroughTheClientWithoutAMessageManager)
{
    // Guards the precondition: a manager left over from another test would make the console post
    // the command and the expected error would not come.
    ASSERT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    IPCClient client("tool", nullptr);
    ASSERT_EQ(client.SendRequest("help", true).code, IPCErrorCode::Ok);
    std::string reply;
    ASSERT_EQ(client.GetReply(reply).code, IPCErrorCode::Ok);
    EXPECT_EQ(reply, "Error: Can't execute command: message manager not created.");
}

TEST_F(Console, CommandsRunOnTheMessageThreadAndDestructionDoesNotWaitForThem)
{
    // Declared before the client and the future below, so it is destroyed after them and the
    // thread is still running while they finish.
    MessageThread messages;
    IPCClient client("tool", nullptr);
    ASSERT_EQ(client.SendRequest("set Cutoff 0.5n", true).code, IPCErrorCode::Ok);
    std::string reply;
    ASSERT_EQ(client.GetReply(reply).code, IPCErrorCode::Ok);
    // The reply comes as the command wrote it, its closing line feed included.
    EXPECT_EQ(reply, "\"Cutoff\" -> 0.500000n\n");
    // A message without a reply still runs its command.
    ASSERT_EQ(client.Send("set Cutoff 0.25n", true).code, IPCErrorCode::Ok);
    // Sent on the same client after the set, so a reply with the new value proves that the set has
    // run: 20 + 0.25 * 19980 = 5015.
    ASSERT_EQ(client.SendRequest("get Cutoff", true).code, IPCErrorCode::Ok);
    ASSERT_EQ(client.GetReply(reply).code, IPCErrorCode::Ok);
    EXPECT_EQ(reply, "Cutoff: 5015.000000(0.250000)\n");

    // The message thread is busy when a request comes and then destroys the
    // console: the waiting server task is released instead of deadlocking.
    // The console is destroyed only once the request is in its pipe, however
    // slowly the machine runs; the pause lets the server task pick it up.
    std::promise<void> blocked;
    std::promise<void> sent;
    auto sentFuture = sent.get_future();
    // Needs a thread of its own because messages.Run blocks until the console is gone, and this
    // thread must meanwhile send the request.
    auto destroyed = std::async(std::launch::async, [&] {
        messages.Run([&] {
            blocked.set_value();
            // The limited wait keeps the message thread from hanging for good should the request
            // never be sent.
            sentFuture.wait_for(std::chrono::seconds(20));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // Destroys the console on the very thread that would have to run the pending help
            // command. That command can no longer start, so a destructor waiting for it would
            // never return. The fixture's host pointer is invalid from here on.
            console.reset();
        });
    });
    // Makes sure the message thread is occupied before the request goes out; otherwise help could
    // run normally and the test would prove nothing.
    blocked.get_future().wait();
    const auto sendResult = client.SendRequest("help", true).code;
    // Signalled before the result is asserted, because an early return from ASSERT_EQ would leave
    // the message thread waiting out its 20 seconds.
    sent.set_value();
    ASSERT_EQ(sendResult, IPCErrorCode::Ok);
    // A time limit turns a deadlock into a reported failure at this point, before the reply is
    // read.
    ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "console destruction hung";
    const IPCErrorCode result = client.GetReply(reply);
    // Both outcomes are correct and depend on timing: either the server task had taken the request
    // and answers that the console is closing, or the pipe went away first and the client sees
    // PipeError. Any other reply or code is a failure.
    if (result.code == IPCErrorCode::Ok) {
        EXPECT_EQ(reply, "Error: the console is closing.");
    } else {
        EXPECT_EQ(result.code, IPCErrorCode::PipeError);
    }
}

} // namespace
