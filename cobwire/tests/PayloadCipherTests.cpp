// The payload cipher and the framing of command texts (clear or enciphered).
#include <gtest/gtest.h>

#include <numeric>

#include "cobwire/cipher/PayloadCipher.h"
#include "cobwire/protocol/control/system/SystemService.h"

using namespace Korvane::Cobwire;

namespace {
std::vector<uint8_t> CipherBytes(const std::string& text) { return {text.begin(), text.end()}; }

PayloadCipher CipherAt(uint64_t microseconds, PayloadCipherSettings settings = {})
{
    return PayloadCipher(std::move(settings), [microseconds] { return microseconds; });
}
} // namespace

TEST(PayloadCipher, NextPrimeFollowsTheTrialDivisionRule)
{
    const std::vector<std::pair<uint16_t, uint16_t>> cases = {
        {0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 5}, {23, 29}, {24, 29}, {25, 29}, {48, 53}, {120, 127},
        {9972, 9973}, {9973, 10007}, {65520, 65521}, {65521, 1}, // wraps past the largest 16-bit prime
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PayloadCipher::NextPrime(in), out) << in;
}

TEST(PayloadCipher, CandidatesAreOneAndThePrimesBelowTheBound)
{
    // 1229 primes lie below 10000.
    EXPECT_EQ(CipherAt(0).CandidateCount(), 1230u);
    PayloadCipherSettings small;
    small.keyIndexBound = 12;
    EXPECT_EQ(CipherAt(0, small).CandidateCount(), 6u); // 1 2 3 5 7 11
}

TEST(PayloadCipher, RoundTripsAnyBufferIncludingTheEmptyOne)
{
    std::vector<uint8_t> big(65536);
    std::iota(big.begin(), big.end(), uint8_t{0});
    for (const auto& plain : {std::vector<uint8_t>{}, CipherBytes("x"), CipherBytes("[sync].Ping"), big})
    {
        for (uint64_t clock : {0ull, 1ull, 9972ull, 123456789ull})
        {
            const PayloadCipher cipher = CipherAt(clock);
            std::vector<uint8_t> buffer = plain;
            ASSERT_EQ(cipher.Encrypt(buffer), PayloadCipher::kOk);
            EXPECT_EQ(buffer.size(), plain.size() + cipher.GetSettings().marker.size());
            if (!plain.empty())
            {
                EXPECT_NE(std::vector<uint8_t>(buffer.end() - static_cast<long>(plain.size()), buffer.end()), plain);
            }
            ASSERT_EQ(cipher.Decrypt(buffer), PayloadCipher::kOk) << clock << " size " << plain.size();
            EXPECT_EQ(buffer, plain);
        }
    }
}

TEST(PayloadCipher, KeyIndexFromTheClockAtItsEdges)
{
    const PayloadCipher cipher = CipherAt(0);
    struct Case
    {
        uint64_t micros;
        uint16_t index;
    };
    for (const Case& c : {Case{0, 1},                // NextPrime(0) is 1
                          Case{10000, 1},            // seed 0 again (modulo the bound)
                          Case{1, 2},
                          Case{9972, 9973},          // just below the largest prime under the bound
                          Case{9973, 1},             // next prime 10007 lies above the bound
                          Case{9999, 1},
                          Case{20000 + 96, 97}})
        EXPECT_EQ(cipher.KeyIndexForTime(c.micros), c.index) << c.micros;

    // A prime bound: the bound itself is never used, since the receiver only
    // tries indices below it.
    PayloadCipherSettings primeBound;
    primeBound.keyIndexBound = 11;
    const PayloadCipher small = CipherAt(10, primeBound);
    EXPECT_EQ(small.KeyIndexForTime(10), 1);
    std::vector<uint8_t> buffer = CipherBytes("edge");
    small.Encrypt(buffer);
    EXPECT_EQ(small.Decrypt(buffer), PayloadCipher::kOk);
}

TEST(PayloadCipher, TwoClockTimesGiveDifferentBytesThatBothDecrypt)
{
    std::vector<uint8_t> first = CipherBytes("same text");
    std::vector<uint8_t> second = first;
    CipherAt(5).Encrypt(first);
    CipherAt(8).Encrypt(second); // key index 11 against 7
    EXPECT_NE(first, second);
    const PayloadCipher receiver = CipherAt(0);
    EXPECT_EQ(receiver.Decrypt(first), PayloadCipher::kOk);
    EXPECT_EQ(receiver.Decrypt(second), PayloadCipher::kOk);
    EXPECT_EQ(first, second);
}

TEST(PayloadCipher, ForeignShortOrDamagedBuffersAreRefusedUnchanged)
{
    const PayloadCipher cipher = CipherAt(77);
    PayloadCipherSettings other;
    other.marker = CipherBytes("OTHERMRK");
    std::vector<uint8_t> foreign = CipherBytes("hello");
    CipherAt(77, other).Encrypt(foreign);

    std::vector<uint8_t> damaged = CipherBytes("hello");
    cipher.Encrypt(damaged);
    damaged[0] ^= 0x01;

    const std::vector<std::vector<uint8_t>> refused = {
        foreign, damaged, {}, CipherBytes("QVc"), std::vector<uint8_t>(7, 0), std::vector<uint8_t>(4096, 0xAB)};
    for (const auto& bytes : refused)
    {
        std::vector<uint8_t> buffer = bytes;
        EXPECT_EQ(cipher.Decrypt(buffer), PayloadCipher::kNoKey) << bytes.size();
        EXPECT_EQ(buffer, bytes);
    }
}

TEST(PayloadCipher, EveryCandidateDecrypts)
{
    const PayloadCipher cipher = CipherAt(0);
    for (uint16_t index : {uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{9967}, uint16_t{9973}})
    {
        std::vector<uint8_t> buffer = CipherBytes("candidate");
        cipher.EncryptWithKeyIndex(buffer, index);
        ASSERT_EQ(cipher.Decrypt(buffer), PayloadCipher::kOk) << index;
        EXPECT_EQ(buffer, CipherBytes("candidate"));
    }
}

TEST(PayloadCipher, SettingsAreCheckedAndReadFromConfiguration)
{
    const PayloadCipherSettings defaults;
    EXPECT_TRUE(defaults.Check().empty());
    const PayloadCipherSettings read = ParsePayloadCipherSettings(R"(
[payload_cipher]
key_alphabet = "ABCDEFGHIJ"
marker = "MK"
key_index_bound = 500
)");
    EXPECT_EQ(read.keyAlphabet, "ABCDEFGHIJ");
    EXPECT_EQ(read.marker, CipherBytes("MK"));
    EXPECT_EQ(read.keyIndexBound, 500);
    EXPECT_EQ(read.nonce, defaults.nonce); // absent keys keep their value

    for (const char* bad : {"[payload_cipher]\nnonce = \"short\"", "[payload_cipher]\nkey_alphabet = \"abc\"",
                            "[payload_cipher]\nmarker = \"\"", "[payload_cipher]\nkey_index_bound = 1",
                            "[payload_cipher]\nkey_index_bound = 70000", "not toml ["})
        EXPECT_THROW(ParsePayloadCipherSettings(bad), std::invalid_argument) << bad;
    PayloadCipherSettings broken;
    broken.nonce.clear();
    EXPECT_THROW(PayloadCipher{broken}, std::invalid_argument);
}

TEST(CommandEncryption, ClearTextRule)
{
    struct Case
    {
        std::string command;
        uint8_t flags;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"[sync].Ping", kDecryptApplyExceptionRule, true},
        {"[]", kDecryptApplyExceptionRule, true},
        {"[a]", kDecryptApplyExceptionRule, true},
        {"run [sync]", kDecryptApplyExceptionRule, false},
        {"[unclosed", kDecryptApplyExceptionRule, false},
        {"", kDecryptApplyExceptionRule, false},
        {"[a]\nrm", kDecryptApplyExceptionRule, false},
        {"ls -l", kDecryptApplyExceptionRule, false},
        {"[sync].Ping", 0, false},
        {"any output text", kDecryptAcceptClearText, true},
        {"", kDecryptAcceptClearText, true},
    };
    for (const Case& c : cases)
    {
        std::string command;
        std::vector<std::string> arguments;
        const Result r = Decrypt(Protobuf::SYSTEM_PROCESS_ENCRYPTION_NONE, CipherBytes(c.command), {CipherBytes("x"), CipherBytes("y")},
                                 command, arguments, c.flags);
        EXPECT_EQ(r.IsOk(), c.accepted) << c.command << " flags " << int(c.flags);
        if (c.accepted)
        {
            EXPECT_EQ(arguments, (std::vector<std::string>{"x", "y"}));
        }
        else
        {
            EXPECT_TRUE(arguments.empty());
            EXPECT_EQ(r.GetCode(), Result::kCommunicationError);
        }
    }
    // A long clear-text command from a peer is judged without recursion.
    std::string command;
    std::vector<std::string> none;
    EXPECT_TRUE(Decrypt(0, CipherBytes("[" + std::string(1 << 20, 'a') + "]"), {}, command, none, 1).IsOk());
}

TEST(CommandEncryption, EncipheredRoundTripKeepsOrderAndSkipsACorruptArgument)
{
    std::vector<uint8_t> command;
    std::vector<std::vector<uint8_t>> arguments;
    ASSERT_TRUE(Encrypt(Protobuf::SYSTEM_PROCESS_ENCRYPTION_CHACHA20, "[sync].Do", {"one", "", "three"}, command,
                        arguments)
                    .IsOk());
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_NE(command, CipherBytes("[sync].Do"));

    arguments[1][0] ^= 0xFF; // the empty argument still carries the marker
    std::string commandText;
    std::vector<std::string> argumentTexts;
    const Result r = Decrypt(1, command, arguments, commandText, argumentTexts, 0);
    EXPECT_EQ(r.GetCode(), Result::kDecryptionError);
    EXPECT_EQ(commandText, "[sync].Do");
    EXPECT_EQ(argumentTexts, (std::vector<std::string>{"one", "three"}));
}

TEST(CommandEncryption, OtherModesTravelUnchanged)
{
    for (int mode : {0, 7})
    {
        std::vector<uint8_t> command;
        std::vector<std::vector<uint8_t>> arguments;
        ASSERT_TRUE(Encrypt(mode, "[x]", {"a"}, command, arguments).IsOk());
        EXPECT_EQ(command, CipherBytes("[x]"));
        ASSERT_EQ(arguments.size(), 1u);
        EXPECT_EQ(arguments[0], CipherBytes("a"));
        std::string text;
        std::vector<std::string> args;
        EXPECT_TRUE(Decrypt(mode, command, arguments, text, args, kDecryptApplyExceptionRule).IsOk());
        EXPECT_EQ(text, "[x]");
    }
}
