#include "cobwire/cipher/PayloadCipher.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <toml++/toml.h>

namespace Korvane::Cobwire {

namespace {
constexpr size_t kAlphabetBytes = 8;
constexpr size_t kNonceBytes = 8;
constexpr size_t kMaxMarkerBytes = 16;

struct CipherContext
{
    CipherContext() : ctx(EVP_CIPHER_CTX_new())
    {
        if (ctx == nullptr)
            throw std::bad_alloc();
    }
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;
    EVP_CIPHER_CTX* ctx;
};

// One context per thread: setting up a context is cheap, allocating one for
// every candidate is not.
EVP_CIPHER_CTX* ThreadContext()
{
    thread_local CipherContext context;
    return context.ctx;
}

// OpenSSL's ChaCha20 takes a 16-byte IV: the 64-bit block counter (here 0)
// followed by the 64-bit nonce, both little-endian.
std::array<uint8_t, 16> MakeIv(const std::vector<uint8_t>& nonce)
{
    std::array<uint8_t, 16> iv{};
    std::memcpy(iv.data() + 8, nonce.data(), kNonceBytes);
    return iv;
}

uint64_t WallClockMicroseconds()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

std::mutex gCipherMutex;
std::shared_ptr<const PayloadCipher> gCipher;
} // namespace

std::string PayloadCipherSettings::Check() const
{
    if (keyAlphabet.size() < kAlphabetBytes)
        return "key alphabet needs at least 8 bytes";
    if (nonce.size() != kNonceBytes)
        return "nonce must have 8 bytes";
    if (marker.empty() || marker.size() > kMaxMarkerBytes)
        return "marker must have 1 to 16 bytes";
    if (keyIndexBound < 2)
        return "key index bound must be at least 2";
    return {};
}

PayloadCipherSettings ParsePayloadCipherSettings(std::string_view text, const PayloadCipherSettings& base)
{
    PayloadCipherSettings settings = base;
    toml::table root;
    try
    {
        root = toml::parse(text);
    }
    catch (const toml::parse_error& e)
    {
        throw std::invalid_argument(std::string("payload cipher settings: ") + std::string(e.description()));
    }
    const toml::node_view table = root["payload_cipher"];
    if (auto alphabet = table["key_alphabet"].value<std::string>())
        settings.keyAlphabet = *alphabet;
    if (auto nonce = table["nonce"].value<std::string>())
        settings.nonce.assign(nonce->begin(), nonce->end());
    if (auto marker = table["marker"].value<std::string>())
        settings.marker.assign(marker->begin(), marker->end());
    if (auto bound = table["key_index_bound"].value<int64_t>())
    {
        if (*bound < 2 || *bound > 65535)
            throw std::invalid_argument("payload cipher settings: key_index_bound out of range");
        settings.keyIndexBound = static_cast<uint16_t>(*bound);
    }
    if (const std::string problem = settings.Check(); !problem.empty())
        throw std::invalid_argument("payload cipher settings: " + problem);
    return settings;
}

uint16_t PayloadCipher::NextPrime(uint16_t n)
{
    while (true)
    {
        n = static_cast<uint16_t>(n + 1);
        if (n == 2 || n == 3)
            return n;
        if (n % 2 == 0 || n % 3 == 0)
            continue;
        if (n < 25)
            return n;
        bool composite = false;
        for (uint32_t k = 6; (k - 1) * (k - 1) <= n; k += 6)
        {
            if (n % (k - 1) == 0 || n % (k + 1) == 0)
            {
                composite = true;
                break;
            }
        }
        if (!composite)
            return n;
    }
}

PayloadCipher::PayloadCipher(PayloadCipherSettings settings, Clock clock)
    : mSettings(std::move(settings)), mClock(clock ? std::move(clock) : Clock(WallClockMicroseconds))
{
    if (const std::string problem = mSettings.Check(); !problem.empty())
        throw std::invalid_argument("payload cipher: " + problem);
    // The candidate keys depend only on the settings: derive them once.
    for (uint16_t index = 1; index < mSettings.keyIndexBound; index = NextPrime(index))
    {
        mCandidates.push_back(Candidate{index, MakeKey(index)});
        if (index == 65521) // largest 16-bit prime: NextPrime would wrap
            break;
    }
}

std::array<uint8_t, PayloadCipher::kKeySize> PayloadCipher::MakeKey(uint16_t keyIndex) const
{
    std::array<uint8_t, kKeySize> key{};
    uint16_t a = keyIndex;
    for (size_t i = 0; i < kKeySize; ++i)
    {
        key[i] = static_cast<uint8_t>(mSettings.keyAlphabet[a % kAlphabetBytes]);
        a = NextPrime(a);
    }
    return key;
}

uint16_t PayloadCipher::KeyIndexForTime(uint64_t microseconds) const
{
    const auto seed = static_cast<uint16_t>(microseconds % mSettings.keyIndexBound);
    const uint16_t index = NextPrime(seed);
    // The receiver only tries indices below the bound.
    return index >= mSettings.keyIndexBound ? uint16_t{1} : index;
}

void PayloadCipher::Apply(const std::array<uint8_t, kKeySize>& key, uint8_t* data, size_t size) const
{
    EVP_CIPHER_CTX* ctx = ThreadContext();
    const auto iv = MakeIv(mSettings.nonce);
    if (EVP_EncryptInit_ex(ctx, EVP_chacha20(), nullptr, key.data(), iv.data()) != 1)
        throw std::runtime_error("ChaCha20 set-up failed");
    size_t done = 0;
    while (done < size)
    {
        const int piece = static_cast<int>(std::min<size_t>(size - done, 1u << 30));
        int written = 0;
        if (EVP_EncryptUpdate(ctx, data + done, &written, data + done, piece) != 1 || written != piece)
            throw std::runtime_error("ChaCha20 failed");
        done += static_cast<size_t>(piece);
    }
}

int PayloadCipher::EncryptWithKeyIndex(std::vector<uint8_t>& buffer, uint16_t keyIndex) const
{
    buffer.insert(buffer.begin(), mSettings.marker.begin(), mSettings.marker.end());
    Apply(MakeKey(keyIndex), buffer.data(), buffer.size());
    return kOk;
}

int PayloadCipher::Encrypt(std::vector<uint8_t>& buffer) const
{
    return EncryptWithKeyIndex(buffer, KeyIndexForTime(mClock()));
}

int PayloadCipher::Decrypt(std::vector<uint8_t>& buffer) const
{
    const size_t markerSize = mSettings.marker.size();
    if (buffer.size() < markerSize)
        return kNoKey;
    std::array<uint8_t, kMaxMarkerBytes> head{};
    for (const Candidate& candidate : mCandidates)
    {
        std::memcpy(head.data(), buffer.data(), markerSize);
        Apply(candidate.key, head.data(), markerSize);
        if (std::memcmp(head.data(), mSettings.marker.data(), markerSize) != 0)
            continue;
        Apply(candidate.key, buffer.data(), buffer.size());
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(markerSize));
        return kOk;
    }
    return kNoKey;
}

std::shared_ptr<const PayloadCipher> PayloadCipher::Get()
{
    std::lock_guard<std::mutex> lock(gCipherMutex);
    if (!gCipher)
        gCipher = std::make_shared<const PayloadCipher>(PayloadCipherSettings{});
    return gCipher;
}

void PayloadCipher::Configure(const PayloadCipherSettings& settings)
{
    auto cipher = std::make_shared<const PayloadCipher>(settings);
    std::lock_guard<std::mutex> lock(gCipherMutex);
    gCipher = std::move(cipher);
}

int EncryptPayload(std::vector<uint8_t>& buffer) { return PayloadCipher::Get()->Encrypt(buffer); }
int DecryptPayload(std::vector<uint8_t>& buffer) { return PayloadCipher::Get()->Decrypt(buffer); }

} // namespace Korvane::Cobwire
