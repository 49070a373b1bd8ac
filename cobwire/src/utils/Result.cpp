#include "cobwire/Result.h"

#include "basictools/Log.h"

namespace Korvane::Cobwire {

namespace {
void LogResult(std::string_view file, uint32_t line, std::string_view category, int32_t code,
               const std::string& message)
{
    if (message.empty())
        return;
    WriteLogLine(file, line, category, code == Result::kOk ? kLogInfo : kLogError, message);
}
} // namespace

Result::Result(int32_t code, std::string message) : mCode(code), mMessage(std::move(message))
{
    LogResult(COBWIRE_FILE, __LINE__, "cobwire", mCode, mMessage);
}

Result::Result(std::string_view file, uint32_t line, std::string_view category, int32_t code, std::string message)
    : mFile(file), mLine(line), mCode(code), mMessage(std::move(message))
{
    LogResult(mFile, mLine, category, mCode, mMessage);
}

const std::map<int32_t, std::string>& Result::CodeTable()
{
    static const std::map<int32_t, std::string> table = {
        {kOk, "ok"},
        {kIgnore, "ignore"},
        {kError, "error"},
        {kInvalidParameter, "invalid parameter(s)"},
        {kInvalidState, "invalid state"},
        {kNotImplemented, "not implemented"},
        {kResourceError, "resource error"},
        {kNotFound, "not found"},
        {kOutOfSequence, "out of sequence"},
        {kRemoteExecutionFailed, "remote execution failed"},
        {kCodecError, "codec error"},
        {kCommunicationError, "communication error"},
        {kCommunicationTimeout, "communication timeout"},
        {kIncompatibleVersion, "incompatible version"},
        {kProcessExecutionFailure, "process execution failure"},
        {kProcessExecutionTimeout, "process execution timeout"},
        {kProcessExecutionError, "process execution returned an error"},
        {kProcessExecutionAborted, "process execution aborted"},
        {kEncryptionError, "encryption returned an error"},
        {kDecryptionError, "decryption returned an error"},
        {kApiDeprecated, "API is deprecated"},
    };
    return table;
}

std::string Result::ToString() const
{
    std::string text = CodeTable().at(mCode);
    if (!mMessage.empty())
    {
        text += " (";
        text += mMessage;
        text += ")";
    }
    return text;
}

std::ostream& operator<<(std::ostream& os, const Result& result)
{
    os << "Result is " << result.GetCode() << ", " << " (" << result.ToString() << ")";
    return os;
}

} // namespace Korvane::Cobwire
