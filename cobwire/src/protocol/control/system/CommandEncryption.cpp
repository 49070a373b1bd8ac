#include "cobwire/cipher/PayloadCipher.h"
#include "cobwire/protocol/control/system/SystemService.h"

namespace Korvane::Cobwire {

namespace {
constexpr const char* kCommandEncryptionCategory = "cobwire.protocol.system";
}

// The rule is the pattern ^\[.*\].*$ over a single line: an opening bracket
// first, a closing one later, no line break anywhere. Checked by hand rather
// than with std::regex, whose backtracking recurses once per character and
// could exhaust the stack on a long command from a peer.
bool FollowsClearTextRule(const std::string& command)
{
    if (command.empty() || command.front() != '[')
        return false;
    if (command.find_first_of("\r\n") != std::string::npos)
        return false;
    return command.find(']', 1) != std::string::npos;
}

Result Encrypt(int mode, const std::string& command, const std::vector<std::string>& arguments,
               std::vector<uint8_t>& commandOut, std::vector<std::vector<uint8_t>>& argumentsOut)
{
    if (mode != Protobuf::SYSTEM_PROCESS_ENCRYPTION_CHACHA20)
    {
        commandOut.insert(commandOut.end(), command.begin(), command.end());
        for (const std::string& argument : arguments)
            argumentsOut.emplace_back(argument.begin(), argument.end());
        return Result();
    }
    Result result;
    const auto cipher = PayloadCipher::Get();
    std::vector<uint8_t> work(command.begin(), command.end());
    if (cipher->Encrypt(work) == PayloadCipher::kOk)
        commandOut.insert(commandOut.end(), work.begin(), work.end());
    else
        result = COBWIRE_RESULT(kCommandEncryptionCategory, Result::kCodecError, "encryption failed");
    for (const std::string& argument : arguments)
    {
        work.assign(argument.begin(), argument.end());
        if (cipher->Encrypt(work) == PayloadCipher::kOk)
            argumentsOut.push_back(work);
        else
            result = COBWIRE_RESULT(kCommandEncryptionCategory, Result::kCodecError, "encryption failed");
    }
    return result;
}

Result Decrypt(int mode, const std::vector<uint8_t>& command, const std::vector<std::vector<uint8_t>>& arguments,
               std::string& commandOut, std::vector<std::string>& argumentsOut, uint8_t flags)
{
    if (mode == Protobuf::SYSTEM_PROCESS_ENCRYPTION_CHACHA20)
    {
        Result result;
        const auto cipher = PayloadCipher::Get();
        std::vector<uint8_t> work = command;
        if (cipher->Decrypt(work) == PayloadCipher::kOk)
            commandOut.append(work.begin(), work.end());
        else
            result = COBWIRE_RESULT(kCommandEncryptionCategory, Result::kDecryptionError, "decryption failed");
        for (const auto& argument : arguments)
        {
            work = argument;
            if (cipher->Decrypt(work) == PayloadCipher::kOk)
                argumentsOut.emplace_back(work.begin(), work.end());
            else
                result = COBWIRE_RESULT(kCommandEncryptionCategory, Result::kDecryptionError, "decryption failed");
        }
        return result;
    }
    commandOut.append(command.begin(), command.end());
    if ((flags & kDecryptApplyExceptionRule) != 0)
    {
        if (!FollowsClearTextRule(commandOut))
            return Result(Result::kCommunicationError, "Command in clear text does not follow the exception rule(s)");
    }
    else if ((flags & kDecryptAcceptClearText) == 0)
    {
        return Result(Result::kCommunicationError,
                      "Using Decrypt without encryption and without flags; cannot determine what to do!");
    }
    for (const auto& argument : arguments)
        argumentsOut.emplace_back(argument.begin(), argument.end());
    return Result();
}

} // namespace Korvane::Cobwire
