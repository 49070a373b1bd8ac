#include "jucekorvanelib/DeclarativeUI/ContentDigest.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include <Poco/DigestEngine.h>
#include <Poco/DigestStream.h>
#include <Poco/MD5Engine.h>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

std::string ComputeStreamMd5(std::istream& input)
{
    Poco::MD5Engine engine;
    Poco::DigestOutputStream digest(engine);
    std::vector<char> buffer(8192);
    for (;;) {
        input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize count = input.gcount();
        if (count <= 0)
            break;
        digest.write(buffer.data(), count);
        if (input.fail() || digest.fail())
            break;
    }
    digest.flush();
    return Poco::DigestEngine::digestToHex(engine.digest());
}

bool FileContentEquals(const std::wstring& filePath, std::istream& input, int64_t expectedSize)
{
    std::error_code ec;
    const std::filesystem::path path(filePath);
    const std::uintmax_t rawSize = std::filesystem::file_size(path, ec);
    const int64_t size = ec ? -1 : static_cast<int64_t>(rawSize);
    if (size != expectedSize)
        return false;
    const std::string streamDigest = ComputeStreamMd5(input);
    std::ifstream file(path, std::ios::binary);
    return ComputeStreamMd5(file) == streamDigest;
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
