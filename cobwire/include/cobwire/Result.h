#pragma once
// Outcome of every operation of the device-protocol library: a code from a
// fixed table, a free message and, for results made at a known place of the
// library, the source file and line. Making a result with a message writes
// that message to the log once (see Log.h).
#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "cobwire/Log.h"

namespace Korvane::Cobwire {

class Result
{
public:
    enum Code : int32_t
    {
        kOk = 0,
        kIgnore = 1,
        kError = -1,
        kInvalidParameter = -2,
        kInvalidState = -3,
        kNotImplemented = -4,
        kResourceError = -5,
        kNotFound = -6,
        kOutOfSequence = -8,
        kRemoteExecutionFailed = -9,
        kCodecError = -10,
        kCommunicationError = -20,
        kCommunicationTimeout = -21,
        kIncompatibleVersion = -22,
        kProcessExecutionFailure = -30,
        kProcessExecutionTimeout = -31,
        kProcessExecutionError = -32,
        kProcessExecutionAborted = -33,
        kEncryptionError = -40,
        kDecryptionError = -41,
        kApiDeprecated = -127,
    };

    // Code 0, no message, nothing logged.
    Result() = default;
    // Plain form: no place; a non-empty message is logged under "cobwire".
    explicit Result(int32_t code, std::string message = {});
    // Located form: logged with its own place under the given category.
    Result(std::string_view file, uint32_t line, std::string_view category, int32_t code,
           std::string message);
    virtual ~Result() = default;
    // A failure whose maker has already written its own line for it (a
    // warning, say): carries code and message and logs nothing more.
    static Result Reported(int32_t code, std::string message);

    Result(const Result&) = default;
    Result& operator=(const Result&) = default;
    Result(Result&&) noexcept = default;
    Result& operator=(Result&&) noexcept = default;

    int32_t GetCode() const { return mCode; }
    const std::string& GetMessage() const { return mMessage; }
    std::string_view GetFile() const { return mFile; }
    uint32_t GetLine() const { return mLine; }

    // Successful when the code is kOk or kIgnore.
    bool IsOk() const { return static_cast<uint32_t>(mCode) <= 1u; }
    bool Is(int32_t code) const { return mCode == code; }

    // Name text of the code, then " (" message ")" when there is a message.
    // Throws std::out_of_range for a code outside the table.
    std::string ToString() const;

private:
    std::string_view mFile;
    uint32_t mLine = 0;
    int32_t mCode = kOk;
    std::string mMessage;
};

// The name text of every result code; a constant table, complete before any
// code runs.
struct ResultName
{
    int32_t code;
    std::string_view text;
};
inline constexpr std::array<ResultName, 21> kResultNames{{
    {Result::kOk, "ok"},
    {Result::kIgnore, "ignore"},
    {Result::kError, "error"},
    {Result::kInvalidParameter, "invalid parameter(s)"},
    {Result::kInvalidState, "invalid state"},
    {Result::kNotImplemented, "not implemented"},
    {Result::kResourceError, "resource error"},
    {Result::kNotFound, "not found"},
    {Result::kOutOfSequence, "out of sequence"},
    {Result::kRemoteExecutionFailed, "remote execution failed"},
    {Result::kCodecError, "codec error"},
    {Result::kCommunicationError, "communication error"},
    {Result::kCommunicationTimeout, "communication timeout"},
    {Result::kIncompatibleVersion, "incompatible version"},
    {Result::kProcessExecutionFailure, "process execution failure"},
    {Result::kProcessExecutionTimeout, "process execution timeout"},
    {Result::kProcessExecutionError, "process execution returned an error"},
    {Result::kProcessExecutionAborted, "process execution aborted"},
    {Result::kEncryptionError, "encryption returned an error"},
    {Result::kDecryptionError, "decryption returned an error"},
    {Result::kApiDeprecated, "API is deprecated"},
}};

// "Result is <code>,  (<ToString>)"
std::ostream& operator<<(std::ostream& os, const Result& result);

} // namespace Korvane::Cobwire

// A result made at this statement, logged under the category when it has a
// message: return COBWIRE_RESULT("cobwire.channel", Result::kError, "failed to lock comm");
#define COBWIRE_RESULT(category, code, message) \
    ::Korvane::Cobwire::Result(COBWIRE_FILE, __LINE__, (category), (code), (message))
