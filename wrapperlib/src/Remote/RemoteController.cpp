/*
 * Runs text commands that arrive over an IPC server against the plug-in behind an IConsoleHost and
 * answers with text. A message enters at OnMessage on a server task, is handed to the message
 * thread by RunOnMessageThread, and is split, looked up and run by Execute, with standard
 * exceptions turned into replies. Meanwhile the server task blocks on a PendingCall, which the
 * destructor cancels before it stops the server. The command table, filled before the server
 * starts, ties a name to its help texts, its handler and, for some, a completer.
 */
#include "wrapperlib/Remote/RemoteController.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <stdexcept>

#include <boost/tokenizer.hpp>
#include <juce_events/juce_events.h>

#include "basictools/Log.h"
#include "basictools/Singleton.h"

namespace Korvane::WrapperLib {

namespace {

constexpr const char* kLogCategory = "krc";

// Shared by Execute and Help, so that an unknown name gets the same answer whether it is run or
// looked up.
std::string NotFound(const std::string& name)
{
    return "Error: command '" + name + "' not found. Type 'help' for a list of commands.";
}

// The command's own name is put into the examples, so one text serves the three slots: for "set1"
// the second example reads "set1 Cutoff 0.5n".
std::string SetDetails(const std::string& name)
{
    return "    By default, sets the mapped value.\n    If the values ends with a 'n', set the normalized value "
           "instead.\n    This command accepts as many pairs name/value as you want.\n    Ex: " +
           name + " Cutoff 1234.5\n    Ex: " + name + " Cutoff 0.5n\n    Ex: " + name +
           " Cutoff 0.5n \"Master Volume\" -6\n";
}

std::string GetDetails(const std::string& name)
{
    return "    This command accepts as many parameter names as you want.\n    Returns for each parameter on a "
           "separated line:\n    name: mapped_value (normalized_value)\n    Ex: " +
           name + " Cutoff \n    > Cutoff: 441.00 (0.4321)\n    Ex: " + name +
           " Cutoff \"Master Volume\"\n    > Cutoff: 441.00 (0.4321)\n    > Master Volume: -6 (0.0000)\n";
}

// The last example relies on an empty quoted argument keeping its place: it splits into name,
// "Saw", "" and "Pelto", so the bank stays open while the fourth token still limits the
// instrument.
std::string LoadDetails(const std::string& name)
{
    return "    Usually you can give only the preset name,\n    but for presets that have the same name,\n    you "
           "will need to specify the instrument and/or bank.\n    Ex: " +
           name + " \"Mystic Pluck\" // instrument and bank are deduced\n    Ex: " + name +
           " Saw Factory Pelto // Saw exists also in Grennex and Tarvo\n    Ex: " + name +
           " Saw \"\" Pelto // the bank is deduced\n";
}

} // namespace

// The line waiting for the message thread, shared by the server task that
// waits and the posted call that runs it.
struct RemoteController::PendingCall
{
    // Guards the two flags and the reply. The line needs no lock when it is written, because that
    // happens before the record is shared with another thread.
    std::mutex lock;
    std::condition_variable done;
    // Either flag ends the wait of the server task. The reply holds an answer only when this one
    // is set; after a cancellation alone it is still empty and the waiting task makes up its own
    // text.
    bool finished = false;
    bool cancelled = false;
    std::string line;
    std::string reply;
};

// Newlines go between items only: "a" and "b" give "a\nb" with no newline at the end, and an empty
// list gives an empty string, which is also how a completion without candidates is answered.
std::string RemoteController::JoinLines(const std::vector<std::string>& items)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += '\n';
        out += items[i];
    }
    return out;
}

// An index past the end gives an empty string instead of failing, so handlers can read optional
// arguments without checking the count: "help" alone reads tokens[1] as empty and lists the
// commands. The string is static because a reference to it is returned. An argument left out and
// one given as "" therefore look the same here; only size() tells them apart.
const std::string& RemoteController::Tokens::operator[](std::size_t index) const
{
    static const std::string empty;
    return index < mTokens.size() ? mTokens[index] : empty;
}

// Orders names without regard to case: neither of "Set" and "set" comes before the other, so an
// ordered container using this treats them as one key. A name sorts before its longer forms, "set"
// before "set1". The cast to unsigned char is needed because std::tolower is undefined for
// negative char values.
bool RemoteController::NoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

RemoteController::RemoteController(std::unique_ptr<IConsoleHost> host, const std::string& serverName)
    : mHost(std::move(host)), mServer(serverName)
{
    // The table has to be complete before Start, since a message may come in on a server task as
    // soon as the server runs and would look up commands while they are still being added.
    BuildCommandTable();
    mServer.Start([this](const std::shared_ptr<IPC::IMessageServer::Session>& session, const std::string& text,
                         bool replyExpected) { OnMessage(session, text, replyExpected); });
}

RemoteController::~RemoteController()
{
    // A server task that waits for the message thread is released first, so
    // that stopping the server (which waits for that task) cannot wait on a
    // message thread that is busy destroying this console.
    {
        std::lock_guard<std::mutex> guard(mPendingLock);
        // Set under the same lock that RunOnMessageThread holds while it registers its record. A
        // task thus either sees the flag and gives up, or has already stored its record, which is
        // then cancelled just below.
        mClosing = true;
        if (mPending) {
            // Taken while mPendingLock is held, so this order is fixed: the waiting task lets go
            // of the record's lock before it takes mPendingLock again. Taking them the other way
            // round elsewhere could deadlock with this destructor.
            std::lock_guard<std::mutex> lock(mPending->lock);
            mPending->cancelled = true;
            mPending->done.notify_all();
        }
    }
    mServer.Stop();
}

void RemoteController::AddCommand(const std::string& name, Command command)
{
    mCommands.emplace(name, std::move(command));
}

// Throws for an unknown name instead of returning null. Import and Export use it to quote their
// own usage text; within a command the exception ends up as an "Error: ..." reply through
// ExecuteGuarded.
const RemoteController::Command& RemoteController::GetCommand(const std::string& name) const
{
    const auto it = mCommands.find(name);
    if (it == mCommands.end())
        throw std::out_of_range("Command " + name + " not found.");
    return it->second;
}

void RemoteController::OnMessage(const std::shared_ptr<IPC::IMessageServer::Session>& session,
                                 const std::string& text, bool replyExpected)
{
    // Without a host there is no reply at all, even when the sender expects one.
    if (!mHost)
        return;
    std::string reply;
    // Asks for the message manager without creating it: JUCE takes the thread that creates the
    // manager as the message thread, and here that would be a server task.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        reply = "Error: Can't execute command: message manager not created.";
    else
        reply = RunOnMessageThread(text);
    if (replyExpected && session)
        session->Reply(reply);
}

// Runs one line and turns a standard exception into a reply, so handlers can simply throw: a
// missing preset manager becomes "Error: no access to preset manager.". The posted call in
// RunOnMessageThread depends on this, because an exception that left it would skip setting the
// finished flag and the server task would go on waiting.
std::string RemoteController::ExecuteGuarded(const std::string& text)
{
    auto& log = CSingleton<CLog>::GetInstance();
    // The level is asked first so that the text is put together only when it will be written.
    if (log.IsEnabled(kLogCategory, kLogInfo))
        log.Write(kLogCategory, kLogInfo, "Received:\n" + text);
    std::string reply;
    try {
        reply = Execute(text);
    } catch (const std::exception& e) {
        reply = std::string("Error: ") + e.what();
    }
    if (log.IsEnabled(kLogCategory, kLogDebug))
        log.Write(kLogCategory, kLogDebug, "Replied:\n" + reply);
    return reply;
}

// Returns the reply of a line that has run on the message thread, whichever thread calls. It
// blocks the caller without a time limit until the line has run or the console closes.
std::string RemoteController::RunOnMessageThread(const std::string& text)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    // Already on the message thread the line runs at once. Posting it and waiting would block the
    // very thread that has to run the posted call.
    if (manager != nullptr && manager->isThisTheMessageThread())
        return ExecuteGuarded(text);
    // Shared ownership lets the record outlive this function: after a cancellation the server task
    // returns while the posted call may still be queued, and that call must still be able to read
    // the cancelled flag.
    auto call = std::make_shared<PendingCall>();
    call->line = text;
    {
        std::lock_guard<std::mutex> guard(mPendingLock);
        if (mClosing)
            return "Error: the console is closing.";
        mPending = call;
    }
    // The server task blocks until the message thread has run the line. The
    // posted call runs it only while the console has not released the waiting
    // task; the record stays locked while the line runs: a console destroyed on
    // another thread waits for a running command to end, and one destroyed on
    // the message thread finds nothing running.
    const bool posted = juce::MessageManager::callAsync([this, call] {
        std::lock_guard<std::mutex> lock(call->lock);
        // Comes before anything that uses the captured console, which may already be destroyed
        // when a cancelled call gets its turn. Only the record, kept alive by the capture, may be
        // touched up to here.
        if (call->cancelled)
            return;
        call->reply = ExecuteGuarded(call->line);
        call->finished = true;
        call->done.notify_all();
    });
    // This text stays the reply when callAsync could not post. There is no wait in that case, as
    // nothing would ever signal the record.
    std::string reply = "Error: Can't execute command: message manager not created.";
    if (posted) {
        std::unique_lock<std::mutex> lock(call->lock);
        // The condition is tested before sleeping, so a line that has finished, or a console that
        // has closed, before this point is not missed; spurious wake-ups are covered too.
        call->done.wait(lock, [&] { return call->finished || call->cancelled; });
        reply = call->finished ? call->reply : "Error: the console is closing.";
        call->cancelled = true;
    }
    std::lock_guard<std::mutex> guard(mPendingLock);
    // Clears the entry only if it is still this call's record, so that a record stored since by
    // another call remains reachable for the destructor.
    if (mPending == call)
        mPending.reset();
    return reply;
}

// Splits at single spaces; double quotes hold an argument together and a backslash escapes. For
// example, set "Master Volume" -6 gives three tokens without the quotes. Two spaces in a row
// produce an empty token between them. Failure is reported through the error text, which is empty
// on success.
RemoteController::Tokens RemoteController::Tokenize(const std::string& line, std::string& error)
{
    Tokens tokens;
    error.clear();
    try {
        // With this separator a backslash may precede only another backslash, a quote, a space or
        // the letter n, which becomes a newline. Other escapes, or a backslash at the end, throw.
        // A path with backslashes therefore has to double them.
        boost::escaped_list_separator<char> separator('\\', ' ', '"');
        boost::tokenizer<boost::escaped_list_separator<char>> tokenizer(line, separator);
        for (const auto& token : tokenizer)
            tokens.mTokens.push_back(token);
    } catch (const boost::escaped_list_error& e) {
        // Tokens read before the bad escape are dropped, so a caller never sees half a command.
        tokens.mTokens.clear();
        error = e.what();
    }
    return tokens;
}

// Runs one line or, when it contains "--complete", answers with completion candidates, one per
// line. Called through ExecuteGuarded, which catches what the handlers throw.
std::string RemoteController::Execute(const std::string& input)
{
    std::string line = input;
    // Outer spaces must go before splitting. A leading one would make the command name an empty
    // token, and a trailing one would add an empty argument, so that "import file " would have
    // three tokens and fail the count check in Import.
    if (line.find_first_not_of(' ') != std::string::npos) {
        line.erase(0, line.find_first_not_of(' '));
        line.erase(line.find_last_not_of(' ') + 1);
    }
    std::string error;
    Tokens tokens = Tokenize(line, error);
    if (!error.empty())
        return "Error: can't parse command: " + error;
    if (tokens.empty())
        return "Error: empty command";

    bool completion = false;
    int index = 0;
    auto& list = tokens.mTokens;
    // A completion request carries the marker followed by the index of the word to complete, the
    // command being word 0. With "set Cut --complete 1" the marker is at position 2; once it is
    // erased the index "1" sits there, is read and erased too, and the completer gets "set", "Cut"
    // and index 1.
    const auto marker = std::find(list.begin(), list.end(), "--complete");
    if (marker != list.end()) {
        completion = true;
        const auto position = marker - list.begin();
        list.erase(marker);
        if (static_cast<std::size_t>(position) >= list.size())
            return "Error: internal autocompletion error.";
        try {
            index = std::stoi(list[static_cast<std::size_t>(position)]);
        } catch (const std::exception&) {
            return "Error: internal autocompletion error.";
        }
        // An index past the last word is allowed, since completion may start on a word not yet
        // typed: "set --complete 1" leaves one word, and tokens[1] reads as an empty prefix.
        if (index < 0 || static_cast<std::size_t>(index) > list.size())
            return "Error: internal autocompletion error.";
        // The number goes as well, so that completers see only the words of the command. Index 0
        // is answered right here from the table, without needing the host: "--complete 0" alone
        // leaves no words and lists all command names.
        list.erase(list.begin() + position);
        if (completion && index == 0)
            return CompleteCommandName(tokens[0]);
    }
    if (!mHost)
        return completion ? std::string() : "Error: no access to controller.";
    // From here on a completion that finds nothing, be it the host, the command or its completer,
    // gives an empty reply, so that no error text is offered as a candidate.
    const auto it = mCommands.find(tokens[0]);
    if (it == mCommands.end())
        return completion ? std::string() : NotFound(tokens[0]);
    if (completion)
        return it->second.mComplete ? it->second.mComplete(tokens, index) : std::string();
    if (!it->second.mExecute)
        return "Error: Command '" + tokens[0] + "' not implemented.";
    return it->second.mExecute(tokens);
}

// Keeps the candidates that start with the prefix, ignoring case and preserving their order: "cu"
// keeps "Cutoff". An empty prefix keeps them all. When nothing matches, the fallback decides
// between the full list and an empty answer.
std::string RemoteController::CompleteFromCandidates(const std::vector<std::string>& candidates,
                                                     const std::string& prefix, bool fallbackToAll)
{
    std::vector<std::string> kept;
    for (const auto& candidate : candidates) {
        if (prefix.empty()) {
            kept.push_back(candidate);
            continue;
        }
        // Shorter candidates are dropped first, because the loop below indexes the candidate up to
        // the length of the prefix.
        if (candidate.size() < prefix.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < prefix.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(candidate[i])) ==
                   std::tolower(static_cast<unsigned char>(prefix[i]));
        if (same)
            kept.push_back(candidate);
    }
    if (kept.empty() && fallbackToAll)
        kept = candidates;
    return JoinLines(kept);
}

std::string RemoteController::CompleteCommandName(const std::string& prefix) const
{
    std::vector<std::string> names;
    names.reserve(mCommands.size());
    for (const auto& [name, command] : mCommands)
        names.push_back(name);
    return CompleteFromCandidates(names, prefix, false);
}

// Without a name it lists usage and description of the whole table; with one it adds that
// command's details, which may be empty.
std::string RemoteController::Help(const Tokens& tokens) const
{
    const std::string& name = tokens[1];
    if (name.empty()) {
        std::string out = "Available commands: (type 'help <command>' for more info)\n    ";
        bool first = true;
        for (const auto& [commandName, command] : mCommands) {
            // The heading already ends with a line break and indent, so the first entry gets no
            // separator.
            if (!first)
                out += "\n    ";
            first = false;
            out += command.mUsage + "\n        " + command.mDescription;
        }
        return out;
    }
    const auto it = mCommands.find(name);
    if (it == mCommands.end())
        return NotFound(name);
    return it->second.mUsage + "\n    " + it->second.mDescription + "\n" + it->second.mDetails;
}

std::string RemoteController::CompleteHelp(const Tokens& tokens, int index) const
{
    // Help takes a single argument, so other positions have no candidates.
    return index == 1 ? CompleteCommandName(tokens[1]) : std::string();
}

// Makes the pre-action signal available on first request and returns false for other keys. Further
// requests for it return true without registering again.
bool RemoteController::RegisterSignalImpl(const std::string& key)
{
    if (key != kPreActionSignal)
        return false;
    // The signal table keeps the first registration of a key: the signal is
    // made once and kept, so the table never points at a destroyed one.
    if (!mPreAction) {
        mPreAction = std::make_unique<boost::signals2::signal<void()>>();
        RegisterSignal<void()>(kPreActionSignal, mPreAction.get());
    }
    return true;
}

// An entry consists of usage, description, details, handler and completer, in this order. A null
// completer makes Execute answer completion requests with an empty string. The handlers capture
// this console, so the table must not outlive it.
void RemoteController::BuildCommandTable()
{
    using T = const Tokens&;
    AddCommand("help", {"help [command] :", "this help. Type 'help <command>' for more info on a specific commmand.",
                        "", [this](T t) { return Help(t); },
                        [this](T t, int i) { return CompleteHelp(t, i); }});
    AddCommand("cc", {"cc channel number value [number value ...] :", "send one or more MIDI CCs on a channel.",
                      "    channel: 0..15, number: 0..127, value: 0..127\n    This command accepts as many pairs "
                      "number/value as you want.\n    Ex: cc 0 64 127 // activate Sustain\n    Ex: cc 0 74 64 71 0 "
                      "// sets cc 74 to 64 and cc 71 to 0.\n    Ex: cc 1 74 64 71 0 // same thing on channel 1\n",
                      [this](T t) { return Cc(t); }, [this](T t, int i) { return CompleteCc(t, i); }});
    AddCommand("note",
               {"note on|off channel note velo [note velo ...] :\nnote off channel all :",
                "Press or release MIDI notes on a channel.",
                "    channel: 0..15, note: 0..127 or A0..C8, velo: 0..127\n    Ex: note on 0 C3 100\n    Ex: note on "
                "0 60 100 // same as above\n    Ex: note on 0 C3 127 E3 127 G3 127\n    Ex: note off 0 C3 0 E3 0 G3 "
                "0\n    Ex: note off 0 all // All Notes Off\n",
                [this](T t) { return Note(t); }, [this](T t, int i) { return CompleteNote(t, i); }});
    AddCommand("midi", {"midi message :", "Send any kind of MIDI message.",
                        "    message : any list of hex digits. spaces are removed.\n    See also the 'note' and 'cc' "
                        "commands for simpler midi messages.\n    Ex: midi 90 3c 40 // note on C3 velo 64\n    Ex: "
                        "midi b0007f // CC 0 (mod wheel) to 127\n    Ex: midi f0 ... f7 // sysex \n",
                        [this](T t) { return Midi(t); }, nullptr});
    const char* slotNames[3] = {"in the main slot.", "in Part 1.", "in Part 2."};
    const char* suffixes[3] = {"", "1", "2"};
    // The three names share one handler. The slot is not passed separately; it can be told only
    // from the command name in tokens[0]. The same holds for the "get", "load" and "get_preset"
    // loops.
    for (int s = 0; s < 3; ++s) {
        const std::string name = std::string("set") + suffixes[s];
        AddCommand(name, {name + " param value [param value ...] :",
                          std::string("set a parameter's value ") + slotNames[s], SetDetails(name),
                          [this](T t) { return Set(t); }, [this](T t, int i) { return CompleteSet(t, i); }});
    }
    for (int s = 0; s < 3; ++s) {
        const std::string name = std::string("get") + suffixes[s];
        AddCommand(name, {name + " param [param ...] :", std::string("get a parameter's value ") + slotNames[s],
                          GetDetails(name), [this](T t) { return Get(t); },
                          [this](T t, int i) { return CompleteGet(t, i); }});
    }
    // Shares its handler with "prev"; NextPrev takes the direction from tokens[0].
    AddCommand("next", {"next :", "load the next preset in the main slot.", "", [this](T t) { return NextPrev(t); }, nullptr});
    AddCommand("prev", {"prev :", "load the previous preset in the main slot.", "",
                        [this](T t) { return NextPrev(t); }, nullptr});
    const char* loadSlots[3] = {"load a preset in the main slot.", "load a preset in Part 1.",
                                "load a preset in Part 2."};
    // For the completer the positions are 1 preset, 2 bank and 3 instrument; words already given
    // at the other positions narrow the candidates if they name something that exists.
    for (int s = 0; s < 3; ++s) {
        const std::string name = std::string("load") + suffixes[s];
        AddCommand(name, {name + " preset [bank] [instrument] :", loadSlots[s], LoadDetails(name),
                          [this](T t) { return Load(t); }, [this](T t, int i) { return CompleteLoad(t, i); }});
    }
    AddCommand("is_loading_preset", {"is_loading_preset:",
                                     "Returns 'true' if we are currently loading a preset or its samples.", "",
                                     [this](T t) { return IsLoadingPreset(t); }, nullptr});
    AddCommand("smooth_preset_transition", {"is_loading_preset on|off:",
                                            "Enabled or disables smooth preset transitions.", "",
                                            [this](T t) { return SmoothPresetTransition(t); }, nullptr});
    // An argument other than "factory_only" is ignored and lists factory and user presets
    // together.
    AddCommand("list", {"list [factory_only]:", "List all presets, with their bank and instrument.", "",
                        [this](T t) { return List(t); }, nullptr});
    // "all", no argument and unknown words have the same effect: no filter between factory and
    // user. To filter by instrument alone, the earlier places need a filler, as in list_presets
    // all "" followed by the instrument.
    AddCommand("list_presets", {"list_presets [factory|user|all] [bank] [instrument]",
                                "List all presets, with their bank and instrument, with filtering.", "",
                                [this](T t) { return ListPresetsCommand(t); }, nullptr});
    const char* presetOf[3] = {"", "1", "2"};
    for (int s = 0; s < 3; ++s) {
        const std::string name = std::string("get_preset") + presetOf[s];
        AddCommand(name, {name + ":",
                          std::string("Returns the name and bank of the current preset") +
                              (s == 0 ? "" : std::string(" part") + presetOf[s]),
                          "   Ex: " + name + "\n   > Classic Road\n   > Factory",
                          [this](T t) { return GetPreset(t); }, nullptr});
    }
    // The handler chooses by file extension: the playlist extension, then ".syx" in either case
    // for system-exclusive dumps, and for the rest the preset archive import.
    AddCommand("import", {"import path_to_file :", "Import a preset, bank or playlist.",
                          "    path_to_file must be an absolute path to an exported file on the disk.\n    Ex: import "
                          "/root/.config/MyBank.vtxx // Import VTX preset or bank\n    Ex: import "
                          "/root/MyPlaylist.kplst // Import playlist",
                          [this](T t) { return Import(t); }, nullptr});
    // Covers the bank's factory and user presets listed under the product's own id; presets whose
    // file can't be read are left out of the archive.
    AddCommand("export", {"export bank_name path_to_file :", "Export a bank to a given location.",
                          "    path_to_file must be an absolute path to an exported file on the disk.\n    Ex: export "
                          "'Zorvik Factory' /root/.config/MyBank.vtxx // Import VTX preset or bank",
                          [this](T t) { return Export(t); }, nullptr});
    AddCommand("save", {"save :", "Save the current preset.", "", [this](T t) { return Save(t); }, nullptr});
    AddCommand("saveas", {"saveas bank name",
                          "Saves the current preset with the specified name in the specified bank.\nThe preset will "
                          "be saved as Factory if the Sound Design mode is on, otherwise it\nwill save as a User "
                          "preset.",
                          "    Ex: saveas \"Vintage Factory\" \"So Warm, Much Age\"", [this](T t) { return SaveAs(t); },
                          nullptr});
    AddCommand("saveto", {"saveto filepath :", "Save the current preset to the given file.",
                          " /!\\ This does not change ANYTHING about the file, only save the current preset to a "
                          "file.    Use `saveto` to properly retrieve the current state into a file.   Ex: saveto "
                          "\"Extracted Preset\"",
                          [this](T t) { return SaveTo(t); }, nullptr});
    AddCommand("show_macro",
               {"show_macro [param_name] [depth] :",
                "Display the mappings of a macro or mirrored param from the ParamMappingMgr.",
                "    If param_name is not given, shows all the macro parameters.\n    depth controls the number of "
                "nested levels of mappings displayed.\n    Ex: show_macro __Macro1 \n     __Macro1 \n       |-> "
                "_Slot1___Macro1\n       |-> _Slot2___Macro1\n    Ex: show_macro __Macro1 2\n     __Macro1 \n       "
                "|-> _Slot1___Macro1\n       |     |-> _Slot1_Cutoff\n       |-> _Slot2___Macro1\n             |-> "
                "_Slot2_Brightness\n",
                [this](T t) { return ShowMacro(t); }, [this](T t, int i) { return CompleteShowMacro(t, i); }});
    AddCommand("perf", {"perf start [recording name]\n\tperf stop\n\tperf dump [filename] [no_named_dps] "
                        "[only_named_dps]\tperf clean_named_dps",
                        "Controls the recording of performance statistics.",
                        "    dump no_named_dps: Do not dump named datapoints\n    dump only_named_dps: Dump only the "
                        "named datapoints\n    clean_named_dps: Clean the named datapoints, in case you want to "
                        "discard previous values.\n    Example:\n        perf start \"Mucho Bello\"\n        #More "
                        "commands?\n        perf stop\n        perf dump \"Perf record - Mucho Bello.json\" "
                        "no_named_dps\n",
                        [this](T t) { return Perf(t); }, nullptr});
    AddCommand("debug_repaint", {"debug_repaint [0|1] :", "Enable or disable showing repaint zones.", "",
                                 [this](T t) { return DebugRepaint(t); },
                                 [](T t, int i) {
                                     // Both values are offered when the typed text matches
                                     // neither: the prefix "x" still answers "0" and "1". No
                                     // console is captured, as the helper is called without one.
                                     return i == 1 ? CompleteFromCandidates({"0", "1"}, t[1], true) : std::string();
                                 }});
    AddCommand("deletebank", {"deletebank bank :", "Delete a bank in the Preset Browser.", "",
                              [this](T t) { return DeleteBank(t); }, nullptr});
    AddCommand("mouse", {"mouse up|down component :\nmouse hover true|false component :",
                         "Simulate a mouse event on a component.", "", [this](T t) { return Mouse(t); }, nullptr});
    AddCommand("click", {"click comp_name :\nclick playlist [0-9] :\nclick smartfilled sc_name index :\nclick "
                         "smartfilledchild sc_name index :\nclick textbox textbox_name text :",
                         "Simulate a mouse click on a component.", "", [this](T t) { return Click(t); }, nullptr});
    AddCommand("signal", {"signal slot_name comp_name :", "Send a signal to the slot slot_name of component comp_name.",
                          " Only works with for signals without arguments.", [this](T t) { return Signal(t); },
                          nullptr});
    AddCommand("logs", {"logs category level :", "Update the current log level for a given category.",
                        "Check log.conf for the list of categories and levels.", [this](T t) { return Logs(t); },
                        nullptr});
    AddCommand("noteplayed", {"noteplayed :", "Returns the index of the last note played by the audio engine", "",
                              [this](T t) { return GetPlayedNotes(t); }, nullptr});
    AddCommand("set_audio_output", {"set_audio_output :", "Set the audio output with the given name", "",
                                    [this](T t) { return SetAudioOutput(t); }, nullptr});
    AddCommand("set_midi_input", {"set_midi_input :", "Set the midi input with the given name", "",
                                  [this](T t) { return SetMidiInput(t); }, nullptr});
}

} // namespace Korvane::WrapperLib
