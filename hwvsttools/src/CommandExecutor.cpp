/*
 * Keeps a mutex-guarded table of named commands and the executors that fill it. An executor
 * remembers the names it entered and erases just those when destroyed, so its dispatcher's mutex
 * and table must still exist then. Lookups return copies, so a command can be run without holding
 * the lock.
 */
#include "CommandExecutor.h"

#include "basictools/Log.h"

namespace Korvane::HwVstTools {

ICommandDispatcher::ICommandDispatcher() : mCommands(8)
{
    mCommands.max_load_factor(1.0f);
}

bool ICommandDispatcher::HasCommand(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mCommandsLock);
    return mCommands.count(name) != 0;
}

std::optional<HwCommand> ICommandDispatcher::FindCommand(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mCommandsLock);
    const auto it = mCommands.find(name);
    if (it == mCommands.end())
        return std::nullopt;
    return it->second;
}

ICommandExecutor::~ICommandExecutor()
{
    std::lock_guard<std::mutex> lock(mDispatcher->mCommandsLock);
    for (const auto& name : mNames)
        mDispatcher->mCommands.erase(name);
}

bool ICommandExecutor::RegisterCommand(const std::string& name, HwCommand::Function function, int32_t threadMode)
{
    {
        std::lock_guard<std::mutex> lock(mDispatcher->mCommandsLock);
        if (mDispatcher->mCommands.count(name) == 0)
        {
            mDispatcher->mCommands.emplace(name, HwCommand{threadMode, std::move(function)});
            mNames.insert(name);
            return true;
        }
    }
    // Reached only for a duplicate name, with the lock already released, so logging holds up no
    // lookup.
    KLOG("hwvst.cmd", kLogWarning, "ExecuteCommand: Command ", name, " is already registered and will be ignored.");
    return false;
}

} // namespace Korvane::HwVstTools
