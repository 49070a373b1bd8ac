#pragma once
// The table of named commands that the unit may ask the plug-in to run, and
// the registrar that enters commands into it and removes them again.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Korvane::HwVstTools {

struct HwCommand
{
    enum ThreadMode : int32_t
    {
        kCallingThread = 0,
        kMessageThread = 1,
    };
    using Function =
        std::function<bool(const std::vector<std::string>& args, std::string& stdOut, std::string& stdErr)>;

    int32_t threadMode = kCallingThread;
    Function function;
};

class ICommandDispatcher
{
public:
    ICommandDispatcher();

    bool HasCommand(const std::string& name) const;
    // A copy of the record of a present name.
    std::optional<HwCommand> FindCommand(const std::string& name) const;

protected:
    friend class ICommandExecutor;
    struct Fnv1a
    {
        size_t operator()(const std::string& s) const
        {
            uint64_t h = 14695981039346656037ull;
            for (unsigned char c : s)
            {
                h ^= c;
                h *= 1099511628211ull;
            }
            return static_cast<size_t>(h);
        }
    };
    mutable std::mutex mCommandsLock; // lookups come from the protocol threads
    std::unordered_map<std::string, HwCommand, Fnv1a> mCommands;
};

class ICommandExecutor
{
public:
    explicit ICommandExecutor(ICommandDispatcher* dispatcher) : mDispatcher(dispatcher) {}
    // Removes every command this executor registered.
    virtual ~ICommandExecutor();
    ICommandExecutor(const ICommandExecutor&) = delete;
    ICommandExecutor& operator=(const ICommandExecutor&) = delete;

    // False (with a warning) when the name is already registered; the
    // existing command stays.
    bool RegisterCommand(const std::string& name, HwCommand::Function function, int32_t threadMode);

private:
    ICommandDispatcher* mDispatcher;
    std::set<std::string> mNames;
};

} // namespace Korvane::HwVstTools
