#pragma once
// Scrambling of remote-command texts and their output: ChaCha20 (64-bit
// nonce, 64-bit block counter) with a key that is derived from a small key
// index taken from the clock. The key index is never sent: the receiver tries
// every candidate (1 and each prime below the key index bound) on the marker
// that leads every plaintext.
//
// This is obfuscation, not protection: the key space is tiny and the
// constants are shared by every unit. Nothing may rely on it for secrecy or
// authenticity.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Cobwire {

// The product settings of the cipher, one place for the plug-in side and the
// simulated unit. Both ends of a link must use the same values.
struct PayloadCipherSettings
{
    // Only the first 8 bytes are used.
    std::string keyAlphabet = "qV5#zR8m";
    // Exactly 8 bytes.
    std::vector<uint8_t> nonce{'K', 'v', 'Q', 'n', 'c', '0', '2', '4'};
    // Leads every plaintext; 1 to 16 bytes (it must fit the 32 bytes that an
    // output chunk leaves free).
    std::vector<uint8_t> marker{'Q', 'V', 'c', 'm', 'd', ':', '0', '1'};
    // Key indices are 1 and the primes below this bound (at least 2).
    uint16_t keyIndexBound = 10000;

    // Empty when usable, else what is wrong.
    std::string Check() const;
};

// Reads overrides from TOML text (table [payload_cipher], keys
// key_alphabet, nonce, marker as strings and key_index_bound as an integer);
// keys that are absent keep the value of base. Throws std::invalid_argument
// for text that does not parse or settings that Check refuses.
PayloadCipherSettings ParsePayloadCipherSettings(std::string_view toml, const PayloadCipherSettings& base = {});

class PayloadCipher
{
public:
    static constexpr int kOk = 0;
    static constexpr int kNoKey = 4;
    static constexpr size_t kKeySize = 32;
    // Wall clock in microseconds.
    using Clock = std::function<uint64_t()>;

    // Throws std::invalid_argument when settings.Check() fails.
    explicit PayloadCipher(PayloadCipherSettings settings, Clock clock = {});

    // Puts the marker in front and scrambles everything; always kOk.
    int Encrypt(std::vector<uint8_t>& buffer) const;
    // Scrambling with a chosen key index (the clock's choice is bypassed).
    int EncryptWithKeyIndex(std::vector<uint8_t>& buffer, uint16_t keyIndex) const;
    // Restores the plaintext without the marker; kNoKey (buffer unchanged)
    // when no candidate yields the marker. Candidates are tried on the
    // marker's bytes only; the buffer is deciphered once.
    int Decrypt(std::vector<uint8_t>& buffer) const;

    // The key index Encrypt uses for a clock reading in microseconds.
    uint16_t KeyIndexForTime(uint64_t microseconds) const;
    std::array<uint8_t, kKeySize> MakeKey(uint16_t keyIndex) const;
    const PayloadCipherSettings& GetSettings() const { return mSettings; }
    size_t CandidateCount() const { return mCandidates.size(); }

    // Smallest number above n with no divisor between 2 and its square root
    // (0 -> 1, 1 -> 2, 2 -> 3); wraps at 16 bits.
    static uint16_t NextPrime(uint16_t n);

    // The process-wide cipher, built from the built-in settings until
    // Configure replaces it.
    static std::shared_ptr<const PayloadCipher> Get();
    static void Configure(const PayloadCipherSettings& settings);

private:
    struct Candidate
    {
        uint16_t keyIndex;
        std::array<uint8_t, kKeySize> key;
    };
    void Apply(const std::array<uint8_t, kKeySize>& key, uint8_t* data, size_t size) const;

    PayloadCipherSettings mSettings;
    Clock mClock;
    std::vector<Candidate> mCandidates;
};

// The process-wide cipher's Encrypt and Decrypt.
int EncryptPayload(std::vector<uint8_t>& buffer);
int DecryptPayload(std::vector<uint8_t>& buffer);

} // namespace Korvane::Cobwire
