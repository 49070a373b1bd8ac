#pragma once
// The remote console: a text command interface into a running plug-in
// instance. A tool of the same user connects to the console's local IPC
// server, sends one command line per message and receives one text reply:
// the command's output, an error text, or for a completion request
// ("--complete" and the index of the argument) the candidates, one per line.
// Every command runs on the message thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "wrapperlib/Remote/ConsoleHost.h"
#include "platform/LocalIpc.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class SmartComponent;
}
namespace Korvane::JuceKorvaneLib {
class IPresetBrowserController;
}

namespace Korvane::WrapperLib {

class BaseController;

class RemoteController : public JuceKorvaneLib::DeclarativeUI::Signals
{
public:
    static constexpr const char* kServerName = "Quirvel V.control";
    // The console's one internal signal: the value-less pre-action signal,
    // named as a tutorial step names its own ("void" after the prefix).
    static constexpr const char* kPreActionSignal = "__Internal_PreActionvoid";

    // The tokens of one line; token 0 is the command name. Reading past the
    // end gives an empty text.
    struct Tokens
    {
        std::vector<std::string> mTokens;
        const std::string& operator[](std::size_t index) const;
        std::size_t size() const { return mTokens.size(); }
        bool empty() const { return mTokens.empty(); }
    };

    struct Command
    {
        std::string mUsage;
        std::string mDescription;
        std::string mDetails;
        std::function<std::string(const Tokens&)> mExecute;
        std::function<std::string(const Tokens&, int)> mComplete;
    };

    // A console over the plug-in controller it drives (made on the
    // controller's side, through the controller's adapter).
    RemoteController(BaseController& controller, const std::string& serverName);
    // A console over the instance it drives: the controller's adapter
    // (ControllerConsoleHost) or a test's host; null: no controller.
    RemoteController(std::unique_ptr<IConsoleHost> host, const std::string& serverName);
    ~RemoteController() override;
    RemoteController(const RemoteController&) = delete;
    RemoteController& operator=(const RemoteController&) = delete;

    // The server's message callback.
    void OnMessage(const std::shared_ptr<IPC::IMessageServer::Session>& session, const std::string& text,
                   bool replyExpected);
    // One command line to its reply; raises only what a command raises.
    std::string Execute(const std::string& line);
    static Tokens Tokenize(const std::string& line, std::string& error);
    // Throws std::out_of_range "Command <name> not found.".
    const Command& GetCommand(const std::string& name) const;
    // The items joined with line feeds, none after the last.
    static std::string JoinLines(const std::vector<std::string>& items);
    static std::string CompleteFromCandidates(const std::vector<std::string>& candidates, const std::string& prefix,
                                              bool fallbackToAll);
    std::string CompleteCommandName(const std::string& prefix) const;
    std::string Help(const Tokens& tokens) const;
    std::string CompleteHelp(const Tokens& tokens, int index) const;
    bool RegisterSignalImpl(const std::string& key) override;

    // Parameters and macros.
    std::string Set(const Tokens& tokens);
    std::string CompleteSet(const Tokens& tokens, int index);
    std::string Get(const Tokens& tokens);
    std::string CompleteGet(const Tokens& tokens, int index);
    std::string SetParam(uint32_t slot, const std::string& name, const std::string& value);
    std::string GetParam(uint32_t slot, const std::string& name);
    std::string CompleteParamName(uint32_t slot, const std::string& prefix);
    std::string DescribeParamValue(uint32_t slot, const std::string& name);
    std::string ShowMacro(const Tokens& tokens);
    std::string CompleteShowMacro(const Tokens& tokens, int index);
    // One node and, depth levels down, its mapping targets; a target already
    // on the path from the root is marked and not followed. False once the
    // reply has reached its cap (the rest is left out).
    bool PrintMappingTree(std::string& out, int32_t id, int depth, const std::string& indent,
                          std::vector<int32_t>& path);
    std::vector<std::string> GetMacroParamNames();
    std::string GetParamName(int32_t id);

    // MIDI through the standalone host.
    std::string Midi(const Tokens& tokens);
    std::string Note(const Tokens& tokens);
    std::string CompleteNote(const Tokens& tokens, int index);
    std::string Cc(const Tokens& tokens);
    std::string CompleteCc(const Tokens& tokens, int index);
    std::string SendMidiHex(const std::string& text);
    std::string SendMidiBytes(const std::vector<uint8_t>& bytes);
    static int ParseIntInRange(const std::string& token, int max);

    // Presets.
    std::string GetPreset(const Tokens& tokens);
    std::string IsLoadingPreset(const Tokens& tokens);
    std::string SmoothPresetTransition(const Tokens& tokens);
    // Loading by name (load, load1, load2), stepping through the browser's
    // list (next, prev) and listing (list, list_presets).
    std::string Load(const Tokens& tokens);
    std::string LoadPresetByName(int32_t slot, const std::string& preset, const std::string& bank,
                                 const std::string& instrument);
    std::string CompleteLoad(const Tokens& tokens, int index);
    std::string NextPrev(const Tokens& tokens);
    std::string List(const Tokens& tokens);
    std::string ListPresetsCommand(const Tokens& tokens);
    std::string ListPresets(int32_t factoryFilter, const std::string& bank, int32_t instrumentId);
    // An instrument id from its name, else from its display name; 0 for none.
    static int32_t ResolveInstrument(const std::string& name);
    // Saving, import, export and bank deletion.
    std::string Save(const Tokens& tokens);
    std::string SaveAs(const Tokens& tokens);
    std::string SaveTo(const Tokens& tokens);
    std::string Import(const Tokens& tokens);
    std::string ImportFile(const std::string& path);
    std::string Export(const Tokens& tokens);
    std::string ExportBank(const std::string& bank, const std::string& path);
    std::string DeleteBank(const Tokens& tokens);

    // Tools.
    std::string Perf(const Tokens& tokens);
    std::string Logs(const Tokens& tokens);
    std::string GetPlayedNotes(const Tokens& tokens);
    std::string SetAudioOutput(const Tokens& tokens);
    std::string SetMidiInput(const Tokens& tokens);
    // The controller's keyboard-note notification.
    void SetPlayedNote(int note, bool on);

    // Editor simulation, on the components of the built editor.
    // A component of the builder's table by name; null without a builder.
    JuceKorvaneLib::DeclarativeUI::SmartComponent* FindComponent(const std::string& name) const;
    // Hover on, mouse down, mouse up, hover off.
    std::string SimulateClick(JuceKorvaneLib::DeclarativeUI::SmartComponent* component);
    std::string Mouse(const Tokens& tokens);
    std::string Click(const Tokens& tokens);
    std::string ClickSmartFilledItem(const Tokens& tokens);
    std::string ClickSmartFilledChild(const Tokens& tokens);
    std::string Signal(const Tokens& tokens);
    // Sends the console's signal to one slot of a component or action.
    std::string SendSignal(const std::string& slotName, const std::string& componentName);
    std::string DebugRepaint(const Tokens& tokens);

    IPC::IPCServer& GetServer() { return mServer; }
    IConsoleHost* GetHost() const { return mHost.get(); }

protected:
    // Enters a command; a name already in the table keeps its entry.
    void AddCommand(const std::string& name, Command command);

private:
    struct PendingCall;
    struct NoCaseLess
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    struct Resolved
    {
        uint32_t id = 0;
        const ParamDescriptor* descriptor = nullptr;
    };

    void BuildCommandTable();
    std::string RunOnMessageThread(const std::string& text);
    std::string ExecuteGuarded(const std::string& text);
    bool Resolve(uint32_t slot, const std::string& name, Resolved& out) const;
    // The preset browser controller; throws std::runtime_error while this
    // build has no preset database, without a preset manager, or while the
    // manager has no browser controller yet.
    JuceKorvaneLib::IPresetBrowserController& RequirePresetBrowser();
    // Throws std::runtime_error without a preset manager.
    void RequirePresetManager();
    // "Error: ..." for an empty or unknown name, else empty with `out` set.
    std::string ResolveOrError(uint32_t slot, const std::string& name, Resolved& out) const;

    // Members, in this order: built first, destroyed last is the server's
    // callback target state.
    std::unique_ptr<boost::signals2::signal<void()>> mPreAction;
    std::map<std::string, Command> mCommands;
    std::unique_ptr<IConsoleHost> mHost;
    IPC::IPCServer mServer;
    std::array<std::set<std::string, NoCaseLess>, 3> mParamNames;
    // The note names' table, taken on the first "note" command and kept (the
    // process-wide one: it never changes); null before.
    const std::unordered_map<std::string, int>* mNoteNames = nullptr;

public:
    std::array<std::atomic<bool>, 128> mPlayedNotes{};

private:
    // Hand-over of the line in flight to the message thread; the destructor
    // releases a server task that waits for it.
    std::mutex mPendingLock;
    std::shared_ptr<PendingCall> mPending;
    bool mClosing = false;
};

} // namespace Korvane::WrapperLib
