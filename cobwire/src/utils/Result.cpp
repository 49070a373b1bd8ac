#include "cobwire/Result.h"

#include <algorithm>
#include <stdexcept>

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

Result Result::Reported(int32_t code, std::string message)
{
    Result result;
    result.mCode = code;
    result.mMessage = std::move(message);
    return result;
}

std::string Result::ToString() const
{
    const auto entry = std::find_if(kResultNames.begin(), kResultNames.end(),
                                    [this](const ResultName& name) { return name.code == mCode; });
    if (entry == kResultNames.end())
        throw std::out_of_range("no name for result code " + std::to_string(mCode));
    std::string text(entry->text);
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
