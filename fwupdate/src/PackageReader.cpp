/*
 * Reads a firmware package, either a zip archive or a folder, into a PackageInfo that lists the
 * images for one device and the folder they lie in. LoadPackage picks the reader, which reads the
 * description and the signature within fixed limits, checks the signature over the description's
 * bytes and only then parses them. A zip archive is extracted after that, and at the end the image
 * files are compared with the digests from the description. This order matters, because the
 * signature covers the images only through those digests. Most failures come back as Result codes,
 * and exceptions while reading become kGenericReadError.
 */
#include "fwupdate/Package.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <boost/property_tree/json_parser.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <Poco/Delegate.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipStream.h>
#include <Poco/Zip/Decompress.h>
#include <Poco/Path.h>

#include "BoundedFileRead.h"
#include "basictools/Log.h"
#include "fwupdate/PackageKeys.h"

namespace fs = std::filesystem;
namespace pt = boost::property_tree;

namespace Korvane::FwUpdate {

namespace {

constexpr const char* kReadInfoCategory = "usb.update.readinfo";

// Gives 0 to 15 for either case of letter, so 'c' and 'C' are both 12. The -1 for other characters
// is what makes FromSetting reject a key.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A zip entry name that could write outside the extraction folder.
bool IsHostileEntryName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return true;
    // A drive prefix is refused on every platform, even with a relative path behind it as in
    // "C:x".
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return true;
    size_t start = 0;
    // Takes the name part by part, with either separator. "a/../b" is refused at its second part,
    // while "a..b" passes because only a whole part equal to ".." counts. With <=, a name that
    // ends in a separator just gives an empty last part.
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// A central directory entry made on a Unix system whose mode is a link. The
// header is read as stored: the high byte of "version made by" (offset 5)
// names the system, the external attributes are the four bytes at offset 38,
// the Unix mode in their upper half.
bool IsLinkEntry(const Poco::Zip::ZipFileInfo& info)
{
    const std::string header = info.createHeader();
    // The highest offset read below is 41, so at least 42 bytes are needed.
    if (header.size() < 42)
        return false;
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(header[i])); };
    if (byte(5) != Poco::Zip::ZipCommon::HS_UNIX)
        return false;
    // The four bytes are stored lowest first. A link with mode 0120777 keeps 0120000 after the
    // mask, while a regular file with 0100644 keeps 0100000.
    const uint32_t attributes = byte(38) | byte(39) << 8 | byte(40) << 16 | byte(41) << 24;
    return ((attributes >> 16) & 0170000u) == 0120000u;
}

// At most cap bytes of in; kTooLarge as soon as a byte more is there.
ReadOutcome ReadBounded(std::istream& in, std::size_t cap, std::string& text)
{
    text.clear();
    char buffer[8192];
    while (in)
    {
        // The last read usually comes up short and sets the fail state, yet gcount still tells how
        // many bytes arrived, so they are kept before the loop ends.
        in.read(buffer, sizeof buffer);
        const auto n = static_cast<std::size_t>(in.gcount());
        // text never holds more than cap, so the subtraction cannot wrap. With a cap of 10,000,
        // the first 8192 bytes leave room for 1808, and a second read of 2000 is refused before it
        // is appended.
        if (n > cap - text.size())
        {
            text.clear();
            return ReadOutcome::kTooLarge;
        }
        text.append(buffer, n);
    }
    return ReadOutcome::kRead;
}

// The entry's sizes as the local header and the central directory declare
// them are checked first; as they can lie, the read itself stops at the cap.
ReadOutcome ReadEntry(std::istream& stream, const Poco::Zip::ZipArchive& archive, const std::string& name,
                      std::size_t cap, std::string& text)
{
    text.clear();
    // A missing entry is left for the caller to judge: without a description the package is
    // refused, while a missing signature goes on to CheckSignature.
    const auto it = archive.findHeader(name);
    if (it == archive.headerEnd())
        return ReadOutcome::kMissing;
    if (it->second.getUncompressedSize() > cap)
        return ReadOutcome::kTooLarge;
    for (auto info = archive.fileInfoBegin(); info != archive.fileInfoEnd(); ++info)
        if (info->first == name && info->second.getUncompressedSize() > cap)
            return ReadOutcome::kTooLarge;
    // An earlier read may have left the shared stream in its end state, in which the next read
    // would fail at once.
    stream.clear();
    Poco::Zip::ZipInputStream zipin(stream, it->second);
    return ReadBounded(zipin, cap, text);
}

Result RefuseTooLarge(const char* what, std::size_t cap)
{
    CLog::Log(kReadInfoCategory, kLogError, "Package ", what, " above its limit of ", cap, " bytes: refused unread");
    return kInvalidPackage;
}

// What the extraction says of the entries it could not write whole (a
// damaged or cut archive, a full disk): it drops such a file and goes on.
struct ExtractionErrors
{
    using Event = std::pair<const Poco::Zip::ZipLocalFileHeader, const std::string>;
    void OnError(const void*, Event& event) { texts.push_back(event.second); }
    std::vector<std::string> texts;
};

// Only chooses a name; ReadZipPackage creates the folder once its checks have passed, and
// ReadFolderPackage replaces the name with the given path. The 16 random hex digits make it very
// unlikely that two extractions meet in one folder.
Result MakeExtractionFolder(PackageInfo& package)
{
    try
    {
        unsigned char bytes[16];
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            throw std::runtime_error("the random source failed");
        static constexpr char kHex[] = "0123456789abcdef";
        std::string name = "%%%%-%%%%-%%%%-%%%%";
        size_t n = 0;
        // The pattern has 16 percent signs, one for each random byte, so n stays inside bytes; the
        // two counts must change together. The low four bits choose the digit: 0xA7 gives '7'.
        for (char& c : name)
            if (c == '%')
                c = kHex[bytes[n++] & 0x0F];
        package.folder = fs::temp_directory_path() / name;
        return kSuccess;
    }
    catch (const std::exception& e)
    {
        CLog::Log(kReadInfoCategory, kLogError, "The temporary directory to extract the FW cannot be used: ", e.what());
        return kInvalidDestination;
    }
}

// A package proves where it comes from only against a trusted key. Once the
// user has configured keys, every package must carry a signature by one of
// them. Without a configured key a package is taken unverified, which
// LoadPackage says: a signature it carries cannot be checked then, and is
// said to be left unchecked.
Result CheckSignature(const std::string& description, const std::string& signature, bool hasSignature,
                      const PackageTrust& trust, bool& verified)
{
    // Cleared first, so that the early returns leave it false. It turns true only after a
    // signature has matched a key.
    verified = false;
    if (!hasSignature)
    {
        if (trust.keys.empty())
            return kSuccess;
        CLog::Log(kReadInfoCategory, kLogError, "Package signature missing: ", kSignatureName);
        return kInvalidPackage;
    }
    if (trust.keys.empty())
    {
        CLog::Log(kReadInfoCategory, kLogWarning, "Package signature not checked: no trusted package key is set.");
        return kSuccess;
    }
    if (!VerifySignature(description, signature, trust))
    {
        CLog::Log(kReadInfoCategory, kLogError, "Package signature does not match a trusted key.");
        return kInvalidPackage;
    }
    verified = true;
    return kSuccess;
}

// A trusted signature vouches for the description, and through it for the
// images only by the digests it gives them: every image a verified
// description hands on must give its own, under kDigestAttribute (a digest
// under any other name is none). Checked before anything is extracted.
Result ReadDescription(int32_t deviceProductId, const std::string& text, bool verified, PackageInfo& package)
{
    if (Result r = ParsePackageDescription(deviceProductId, text, package); !r.Ok())
        return r;
    if (!verified)
        return kSuccess;
    // Only the images for this device are looked at, since the parser has already left out those
    // for other products.
    for (const ImageInfo& image : package.images)
        if (image.Attribute(kDigestAttribute).empty())
        {
            CLog::Log(kReadInfoCategory, kLogError, "Update image without digest (", kDigestAttribute,
                      ") in a signed package: ", image.fileName);
            return kMalformedPackage;
        }
    return kSuccess;
}

// Uses the given folder in place, without copying. It replaces the name from MakeExtractionFolder
// and sets isFolder ahead of the checks, because RemoveExtraction and CleanUp would otherwise
// delete the given folder.
Result ReadFolderPackage(int32_t deviceProductId, PackageInfo& package, const std::string& path,
                         const PackageTrust& trust, bool& verified)
{
    package.folder = fs::u8path(path);
    package.isFolder = true;
    const fs::path description = package.folder / kDescriptionName;
    if (!fs::exists(description))
    {
        CLog::Log(kReadInfoCategory, kLogError, "info.json not found in directory: ", path);
        return kDescriptionNotFound;
    }
    std::string text;
    const ReadOutcome read = ReadFileBounded(description, kMaxDescriptionBytes, text);
    if (read == ReadOutcome::kTooLarge)
        return RefuseTooLarge("description", kMaxDescriptionBytes);
    if (read == ReadOutcome::kMissing)
    {
        CLog::Log(kReadInfoCategory, kLogError, "Cannot open info.json file: ", description.string());
        return kCannotOpenDescription;
    }
    std::string signature;
    const ReadOutcome signatureRead = ReadFileBounded(package.folder / kSignatureName, kMaxSignatureBytes, signature);
    if (signatureRead == ReadOutcome::kTooLarge)
        return RefuseTooLarge("signature", kMaxSignatureBytes);
    // A signature file that cannot be opened counts as absent, and CheckSignature then decides by
    // whether keys are configured.
    if (Result r = CheckSignature(text, signature, signatureRead == ReadOutcome::kRead, trust, verified);
        !r.Ok())
        return r;
    return ReadDescription(deviceProductId, text, verified, package);
}

// Goes from the entry names to the description, the signature, the parsing and the free space, and
// writes to disk only after these have passed. If the extraction itself fails, LoadPackage removes
// what was written.
Result ReadZipPackage(int32_t deviceProductId, PackageInfo& package, const std::string& path,
                      const PackageTrust& trust, bool& verified)
{
    std::ifstream stream(fs::u8path(path), std::ios::binary);
    if (!stream)
    {
        CLog::Log(kReadInfoCategory, kLogError, "Cannot open firmware file: ", path);
        return kCannotOpenPackage;
    }
    const Poco::Zip::ZipArchive archive(stream);

    // Every name the extraction could use, from the local headers and from
    // the central directory, is checked before anything is written.
    uint64_t needed = 0;
    for (auto it = archive.headerBegin(); it != archive.headerEnd(); ++it)
        if (IsHostileEntryName(it->first) || IsHostileEntryName(it->second.getFileName()))
        {
            CLog::Log(kReadInfoCategory, kLogError, "Refused package entry: ", it->first);
            return kInvalidPackage;
        }
    for (auto it = archive.fileInfoBegin(); it != archive.fileInfoEnd(); ++it)
    {
        if (IsHostileEntryName(it->first) || IsLinkEntry(it->second))
        {
            CLog::Log(kReadInfoCategory, kLogError, "Refused package entry: ", it->first);
            return kInvalidPackage;
        }
        // Adds up the sizes the entries declare, for the comparison with the free disk space
        // below.
        needed += it->second.getUncompressedSize();
    }

    std::string text;
    const ReadOutcome read = ReadEntry(stream, archive, kDescriptionName, kMaxDescriptionBytes, text);
    if (read == ReadOutcome::kTooLarge)
        return RefuseTooLarge("description", kMaxDescriptionBytes);
    if (read == ReadOutcome::kMissing)
    {
        CLog::Log(kReadInfoCategory, kLogError, "Cannot read package header.");
        return kInvalidPackage;
    }
    std::string signature;
    const ReadOutcome signatureRead = ReadEntry(stream, archive, kSignatureName, kMaxSignatureBytes, signature);
    if (signatureRead == ReadOutcome::kTooLarge)
        return RefuseTooLarge("signature", kMaxSignatureBytes);
    // Stands before the parsing, so that with keys configured, text whose signature does not match
    // never reaches the JSON reader.
    if (Result r = CheckSignature(text, signature, signatureRead == ReadOutcome::kRead, trust, verified);
        !r.Ok())
        return r;
    if (Result r = ReadDescription(deviceProductId, text, verified, package); !r.Ok())
        return r;

    // Asks about the parent because package.folder itself does not exist yet, and fs::space throws
    // for a missing path.
    const fs::space_info space = fs::space(package.folder.parent_path());
    if (space.available < needed)
    {
        CLog::Log(kReadInfoCategory, kLogError, "Not enough space on disk to unzip file. (Required=", needed,
                  " ; Available=", space.available, ")");
        return kNotEnoughSpace;
    }
    // Opening the archive and reading two entries have moved the stream and may have set its fail
    // state. clear has to come first, because seekg does not move a failed stream.
    stream.clear();
    stream.seekg(0);
    fs::create_directories(package.folder);
    // The trailing slash makes Poco::Path take the last part as a directory. The false keeps the
    // archive's subfolders, so an image name with a folder part can still be found afterwards.
    Poco::Zip::Decompress decompress(stream, Poco::Path(package.folder.string() + "/"), false);
    ExtractionErrors errors;
    const auto onError = Poco::delegate(&errors, &ExtractionErrors::OnError);
    decompress.EError += onError;
    decompress.decompressAllFiles();
    decompress.EError -= onError;
    // Thrown and not returned: LoadPackage logs the first text, removes the extracted files and
    // gives kGenericReadError.
    if (!errors.texts.empty())
        throw std::runtime_error("the package cannot be extracted: " + errors.texts.front());
    return kSuccess;
}

} // namespace

ReadOutcome ReadFileBounded(const fs::path& path, std::size_t cap, std::string& text)
{
    text.clear();
    std::error_code ec;
    // A failed size query is no error yet, as opening the file decides. The cap is applied again
    // while reading, because the size may be unknown or change in between.
    const auto size = fs::file_size(path, ec);
    if (!ec && size > cap)
        return ReadOutcome::kTooLarge;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ReadOutcome::kMissing;
    return ReadBounded(in, cap, text);
}

// Words must match exactly, including their case. The caller decides what an unknown word leads
// to.
UpdateMethod MethodFromText(const std::string& text)
{
    for (const auto& [word, method] : PackageKeys::kMethodWords)
        if (text == word)
            return method;
    return kMethodUnknown;
}

// Leaves kind untouched when no word matches, so the caller has to set a value for that case.
bool KindFromText(const std::string& text, UpdateKind& kind)
{
    for (const auto& [name, value] : PackageKeys::kKindWords)
        if (text == name)
        {
            kind = value;
            return true;
        }
    return false;
}

// A missing attribute and an empty one both give an empty string, so the digest checks treat them
// alike.
std::string ImageInfo::Attribute(const std::string& name) const
{
    const auto it = attributes.find(name);
    return it == attributes.end() ? std::string() : it->second.second.data();
}

// Splits the setting at commas and white space, so "k1, k2" gives two parts and repeated
// separators add none. A malformed key is logged and left out, and the others stay in use.
PackageTrust PackageTrust::FromSetting(const std::string& text)
{
    PackageTrust trust;
    std::string token;
    std::vector<std::string> parts;
    for (char c : text)
    {
        if (c == ',' || std::isspace(static_cast<unsigned char>(c)))
        {
            if (!token.empty())
                parts.push_back(std::move(token));
            // A string that was moved from has an unspecified value, so it is cleared before the
            // next part is gathered.
            token.clear();
        }
        else
            token += c;
    }
    if (!token.empty())
        parts.push_back(std::move(token));
    for (const std::string& hex : parts)
    {
        PublicKey key{};
        // A key needs exactly two hex digits for each byte. Another length skips the loop, which
        // would otherwise read past the end of a short text.
        bool ok = hex.size() == key.size() * 2;
        for (size_t i = 0; ok && i < key.size(); ++i)
        {
            const int hi = HexDigit(hex[2 * i]);
            const int lo = HexDigit(hex[2 * i + 1]);
            ok = hi >= 0 && lo >= 0;
            // "3f" gives hi 3 and lo 15, so the byte is 3 * 16 + 15 = 63. A bad digit has set ok
            // to false, which ends the loop and discards the key.
            key[i] = static_cast<uint8_t>(hi << 4 | lo);
        }
        if (ok)
            trust.keys.push_back(key);
        else
            CLog::Log("usb.update", kLogWarning, "Ignored malformed package key: ", hex);
    }
    return trust;
}

// True as soon as one of the keys verifies the signature. The signature is expected as 64 raw
// bytes, the fixed length for Ed25519, and not as hex text.
bool VerifySignature(const std::string& message, const std::string& signature, const PackageTrust& trust)
{
    if (signature.size() != 64)
        return false;
    for (const PublicKey& key : trust.keys)
    {
        EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size());
        // A key that OpenSSL cannot load is passed over, and the remaining keys are still tried.
        if (pkey == nullptr)
            continue;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        bool valid = false;
        // Ed25519 does its own hashing, so the digest argument must be null and the whole message
        // must be given in one call.
        if (ctx != nullptr && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1)
            valid = EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
        // Both are freed before the result is looked at, so the early return leaks nothing.
        // Freeing a null context is allowed.
        EVP_MD_CTX_free(ctx);
        EVP_PKEY_free(pkey);
        if (valid)
            return true;
    }
    return false;
}

// Gives the digest as 64 lower-case hex characters, or an empty string if the file cannot be
// opened or read. An empty file still has a digest, so an empty result stands for failure alone.
std::string FileSha256(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (ctx == nullptr || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1)
    {
        EVP_MD_CTX_free(ctx);
        return {};
    }
    // The file is hashed in pieces of up to 65,536 bytes, so memory use does not grow with the
    // image.
    std::vector<char> buffer(1 << 16);
    while (in)
    {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.gcount() > 0)
            EVP_DigestUpdate(ctx, buffer.data(), static_cast<size_t>(in.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The loop ends on a read error as well as at the end of the file. bad() tells the two apart,
    // so the digest of a partly read file is not returned.
    const bool ok = !in.bad() && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i)
    {
        // The high four bits come first: 0xA7 gives "a7".
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0F];
    }
    return text;
}

// Called by LoadPackage after reading and again by Install before the device is used. It tests
// that the name stays inside the package folder, that the file exists and that its digest matches,
// in this order, so no file outside the folder is opened.
Result CheckImageFile(const PackageInfo& package, const ImageInfo& image)
{
    const fs::path name = fs::u8path(image.fileName);
    // The name comes from the description and not from the archive, so the check of the zip
    // entries has not covered it. Joining an absolute name to the folder would drop the folder
    // altogether.
    bool inside = !name.is_absolute() && !name.has_root_name() && !name.has_root_directory() &&
                  !IsHostileEntryName(image.fileName);
    const fs::path file = package.folder / name;
    if (inside)
    {
        // Links inside a folder package may still point elsewhere.
        std::error_code ec;
        const fs::path folder = fs::weakly_canonical(package.folder, ec);
        const fs::path target = fs::weakly_canonical(file, ec);
        // For the folder /tmp/p, the target /tmp/p/a.bin gives "a.bin" and is accepted. /tmp/q
        // gives "../q" and is refused by its first part, and the folder itself gives "." and is
        // refused too.
        const auto rel = target.lexically_relative(folder);
        inside = !ec && !rel.empty() && *rel.begin() != ".." && rel != ".";
    }
    if (!inside)
    {
        CLog::Log(kReadInfoCategory, kLogError, "Update image outside the package: ", image.fileName);
        return kMalformedPackage;
    }
    if (!fs::exists(file))
    {
        CLog::Log(kReadInfoCategory, kLogError, "Missing update image file: ", image.fileName);
        return kMalformedPackage;
    }
    // An image without digest is taken as it is (LoadPackage says so); one
    // with a digest must match it.
    const std::string expected = image.Attribute(kDigestAttribute);
    if (expected.empty())
        return kSuccess;
    // A directory under the image's name gives an empty digest, which counts as a mismatch below.
    std::string actual = fs::is_regular_file(file) ? FileSha256(file) : std::string();
    // FileSha256 writes lower case, so a digest given in upper case has to be lowered before the
    // comparison.
    std::string wanted = expected;
    std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (actual.empty() || actual != wanted)
    {
        CLog::Log(kReadInfoCategory, kLogError, "Update image digest mismatch: ", image.fileName);
        return kMalformedPackage;
    }
    return kSuccess;
}

// "0x0203" gives 2 * 256 + 3 = 515, the same as "515". std::stoi throws when the text does not
// start with a number, and LoadPackage turns that into kGenericReadError.
int32_t ParseProductId(const std::string& text)
{
    if (text.rfind("0x", 0) == 0)
        return std::stoi(text.substr(2), nullptr, 16);
    return std::stoi(text);
}

// Only a JSON syntax error becomes kInvalidDescription here; exceptions from
// FillPackageInfoFromJson go on to the caller.
Result ParsePackageDescription(int32_t deviceProductId, const std::string& text, PackageInfo& package)
{
    pt::ptree tree;
    try
    {
        std::istringstream in(text);
        pt::read_json(in, tree);
    }
    catch (const pt::json_parser_error& e)
    {
        CLog::Log(kReadInfoCategory, kLogError, "Invalid JSON: ", e.what());
        return kInvalidDescription;
    }
    return FillPackageInfoFromJson(deviceProductId, tree, package);
}

// Appends the images meant for this device to package.images and sorts them. An image that names
// another product is skipped without an error, and the description fails only if no image is left.
// A description without an image list makes get_child throw.
Result FillPackageInfoFromJson(int32_t deviceProductId, const pt::ptree& tree, PackageInfo& package)
{
    // -1 stands for unknown. If the package names no product, three device IDs are taken over as
    // its own, and for other devices it stays unknown. The value is needed only for images whose
    // own ID is -1.
    int32_t packageProductId = -1;
    if (const auto version = tree.get_child_optional(PackageKeys::kVersionNumber))
        package.version = version->data();
    if (const auto pid = tree.get_child_optional(PackageKeys::kProductId))
    {
        packageProductId = ParseProductId(pid->data());
        package.productId = static_cast<int16_t>(packageProductId);
    }
    else if (deviceProductId == 536 || deviceProductId == 1030 || deviceProductId == 1537)
        packageProductId = deviceProductId;

    const auto method = tree.get_child_optional(PackageKeys::kMethod);
    package.method = method ? MethodFromText(method->data()) : kMethodDfu;

    for (const auto& [key, node] : tree.get_child(PackageKeys::kImages))
    {
        ImageInfo image;
        if (const auto pid = node.get_child_optional(PackageKeys::kProductId))
        {
            int32_t imageProductId = ParseProductId(pid->data());
            if (imageProductId == -1)
                imageProductId = packageProductId;
            if (imageProductId == -1)
            {
                CLog::Log(kReadInfoCategory, kLogError, "Invalid info.json in firmware package. Image productid unknown.");
                return kInvalidDescription;
            }
            if (imageProductId != deviceProductId)
                continue;
            package.productId = static_cast<int16_t>(imageProductId);
        }
        // Number, file name and offset get fields of their own, and the other members are kept as
        // attributes, where the digest is looked up later. If an attribute name occurs twice, the
        // first one counts.
        for (const auto& [name, member] : node)
        {
            if (name == PackageKeys::kImageNumber)
                image.imageNumber = std::stoi(member.data());
            else if (name == PackageKeys::kFileName)
                image.fileName = member.data();
            else if (name == PackageKeys::kOffset)
                image.offset = static_cast<int64_t>(std::stoi(member.data()));
            else if (image.attributes.count(name) == 0)
                image.attributes.emplace(name, std::make_pair(name, member));
        }
        // An image without a method, or with an unknown one, takes the package's method, so a bad
        // word here does not fail the package.
        if (const auto m = node.get_child_optional(PackageKeys::kMethod))
        {
            image.method = MethodFromText(m->data());
            if (image.method == kMethodUnknown)
            {
                CLog::Log(kReadInfoCategory, kLogWarning, "FillPackageInfoFromJson: image ", image.fileName,
                          " contains unknown method ", m->data(), ". Fallback to global package method.");
                image.method = package.method;
            }
        }
        else
            image.method = package.method;
        if (const auto k = node.get_child_optional(PackageKeys::kKind))
        {
            if (!KindFromText(k->data(), image.kind))
            {
                CLog::Log(kReadInfoCategory, kLogWarning, "No known update kind could be found in the json.");
                image.kind = kKindNone;
            }
        }
        // An image without a file name or with the number -1 is left out without a log line. If
        // that leaves no image, the test below refuses the package.
        if (!image.fileName.empty() && image.imageNumber != -1)
            package.images.push_back(std::move(image));
    }
    if (package.images.empty())
    {
        CLog::Log(kReadInfoCategory, kLogError, "There is not images that match the device PID in the FW file.");
        return kInvalidDescription;
    }
    // InstallImages follows the list order and flags the final entry as the last image. Numbers 2,
    // 0, 1 become 0, 1, 2, and images with equal numbers stay in the order of the description.
    std::stable_sort(package.images.begin(), package.images.end(),
                     [](const ImageInfo& a, const ImageInfo& b) { return a.imageNumber < b.imageNumber; });
    CLog::Log(kReadInfoCategory, kLogNotice, "Unzip and load images OK.");
    return kSuccess;
}

namespace {
// A package that was not read leaves no extracted files behind; a folder
// package stays as it was given.
void RemoveExtraction(const PackageInfo& package)
{
    if (package.isFolder || package.folder.empty())
        return;
    // The error is dropped: the folder may never have been created, and a failed removal must not
    // replace the reason why the package was refused.
    std::error_code ec;
    fs::remove_all(package.folder, ec);
}
} // namespace

// After a success the extracted folder stays on disk, because Install reads the images from it and
// deletes it in CleanUp. If reading fails, the folder is removed here.
Result LoadPackage(int32_t deviceProductId, PackageInfo& package, const std::string& path, const PackageTrust& trust)
{
    if (Result r = MakeExtractionFolder(package); !r.Ok())
        return r;
    try
    {
        const fs::path given = fs::u8path(path);
        std::error_code ec;
        const fs::file_status status = fs::status(given, ec);
        // A path that cannot be queried is reported as not found. Nothing has been extracted at
        // this point, so there is nothing to remove.
        if (ec || !fs::exists(status))
        {
            CLog::Log(kReadInfoCategory, kLogError, "Firmware file/directory not found: ", path);
            return kPackagePathNotFound;
        }
        bool signedPackage = false;
        Result read = fs::is_directory(status)
                          ? ReadFolderPackage(deviceProductId, package, path, trust, signedPackage)
                          : ReadZipPackage(deviceProductId, package, path, trust, signedPackage);
        // Once read holds a failure no further image is checked, so the code of the first failure
        // is the one returned.
        for (const ImageInfo& image : package.images)
            if (read.Ok())
                read = CheckImageFile(package, image);
        if (!read.Ok())
        {
            RemoveExtraction(package);
            return read;
        }
        if (!signedPackage)
            CLog::Log(kReadInfoCategory, kLogWarning, "Firmware package not verified by a trusted key, installed unverified: ",
                      path);
        for (const ImageInfo& image : package.images)
            if (image.Attribute(kDigestAttribute).empty())
                CLog::Log(kReadInfoCategory, kLogWarning, "Update image without digest, installed unchecked: ",
                          image.fileName);
        return read;
    }
    catch (const std::exception& e)
    {
        CLog::Log(kReadInfoCategory, kLogError, "Package reading, exception occurred: ", e.what());
        // The folder's name was set before the try block, so a partly written extraction is found
        // and removed here as well.
        RemoveExtraction(package);
        return kGenericReadError;
    }
}

} // namespace Korvane::FwUpdate
