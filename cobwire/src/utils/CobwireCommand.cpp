#include "cobwire/utils/CobwireCommand.h"

#include <string>
#include <utility>

#include "cobwire/Result.h"

namespace Korvane::Cobwire {

namespace {
constexpr const char* kCobwireCommandCategory = "cobwire.protocol.system";

std::string Joined(const std::map<uint32_t, std::string, CobwireCommand::IdOrder>& chunks)
{
    std::string out;
    for (const auto& [id, chunk] : chunks)
        out += chunk;
    return out;
}
} // namespace

CobwireCommand::CobwireCommand(std::string command, std::vector<std::string> arguments, int encryption)
    : mCommand(std::move(command)), mArguments(std::move(arguments)), mEncryption(encryption)
{
}

bool CobwireCommand::NotifyOutput(uint32_t messageId, const std::string& stdOut, const std::string& stdErr,
                                  int32_t exitCode)
{
    bool kept = true;
    if (mOutputBytes + stdOut.size() + stdErr.size() > kMaxOutputBytes)
    {
        mOverflowed = true;
        kept = false;
    }
    else
    {
        mStdErr[messageId] += stdErr;
        mStdOut[messageId] += stdOut;
        mOutputBytes += stdOut.size() + stdErr.size();
    }
    mExitCode = exitCode;
    COBWIRE_LOG(kCobwireCommandCategory, 0, "CobwireCommand::NotifyOutput - PID=", mProcessId);
    mOutput.Signal();
    return kept;
}

std::string CobwireCommand::GetStdOut() const { return Joined(mStdOut); }
std::string CobwireCommand::GetStdErr() const { return Joined(mStdErr); }

} // namespace Korvane::Cobwire
