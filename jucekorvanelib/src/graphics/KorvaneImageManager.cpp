/*
 * Finds, checks, loads and caches images, image strips and SVG drawables by name. Constants in a
 * name are expanded when a path is needed, while cache keys can keep them unexpanded, which lets a
 * change of size find the entries it affects. LoadImage settles the key, ReloadImage or
 * ReloadImageStrip fills the entry under it, and the getters read from the maps. Strip frames are
 * loaded on first request, either from one .vara file or from separately numbered files. Bitmap
 * headers and PNG checksums are examined before the toolkit decodes the data.
 */
#include "jucekorvanelib/graphics/KorvaneImageManager.h"

#include <array>
#include <chrono>
#include <vector>
#include <cstring>
#include <filesystem>

#include "basictools/CException.h"
#include "jucekorvanelib/graphics/BuilderMacroNames.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/StlUtils.h"
#include "basictools/StringTools.h"
#include "platform/PathConversion.h"

namespace Korvane::JuceKorvaneLib {

namespace {

using Clock = std::chrono::steady_clock;

int64_t MicrosecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

bool IsAbsolute(const std::string& name)
{
    // Either slash in front or a colon in second place is enough, so C:knob.png counts as absolute
    // too.
    return (!name.empty() && (name[0] == '\\' || name[0] == '/')) || (name.size() > 1 && name[1] == ':');
}

bool EndsWithFrameIndex(const std::string& name)
{
    // What stands between the brackets is not examined here; LoadImageFromFile does the number
    // parsing.
    return !name.empty() && name.back() == ']' && name.find('[') != std::string::npos;
}

// The strip name before the last "[", without trailing blanks.
std::string StripKeyOf(const std::string& name, size_t bracket)
{
    std::string key = name.substr(0, bracket);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
        key.pop_back();
    return key;
}

std::string CutFrameIndex(const std::string& name)
{
    return EndsWithFrameIndex(name) ? StripKeyOf(name, name.rfind('[')) : name;
}

// "<name without extension><index><extension>"
std::string SeparateFrameName(const std::string& name, uint32_t index)
{
    return RemoveExtension(name) + std::to_string(index) + GetExtension(name);
}

juce::File FileOf(const std::string& path)
{
    return juce::File(juce::String::fromUTF8(Platform::ToNativePath(path).c_str()));
}

// Looks a relative name up in the resource folders; the folder is returned
// in native form ("" for an absolute name). An absolute name is only tested
// for existence and its miss is reported as the resolver reports it: at
// warning level when asked to log, at info level otherwise.
bool FindResource(const std::string& name, std::string& folder, bool log)
{
    if (IsAbsolute(name)) {
        folder.clear();
        if (Platform::PathExists(name))
            return true;
        CLog::Log("description", log ? kLogWarning : kLogInfo, "[CONF] File not found: " + name);
        return false;
    }
    std::string found;
    if (!Resources::GetInstance().FindFile(name, found, log))
        return false;
    folder = found;
    return true;
}

// The four readers assemble numbers byte by byte, so the result depends neither on the host's byte
// order nor on alignment. The bytes 12 34 give 0x1234 with Be16 and 0x3412 with Le16.
uint32_t Be16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }

bool ReadExactly(juce::InputStream& in, void* dest, int count)
{
    // A short read counts as failure, so callers do not go on with a half-filled buffer.
    return in.read(dest, count) == count;
}

bool ValidSide(int64_t v)
{
    // The value is signed and 64 bits wide so that a header field turned negative by its int32_t
    // cast is rejected here.
    return v > 0 && v <= KorvaneImageManager::kMaxImageSide;
}

// Header sizes of an image starting at the stream's current position. The
// sizes are returned as read (they may be out of range); nothing when no
// header is recognised.
std::optional<std::pair<int64_t, int64_t>> ReadHeaderSize(juce::InputStream& in)
{
    const int64_t start = in.getPosition();
    const int64_t length = in.getTotalLength();
    uint8_t b[24] = {};
    const int got = in.read(b, 24);
    if (got < 24)
        return std::nullopt;
    // JPEG: walks the segments until a frame header turns up. Throughout the loop b[2] is the 0xFF
    // of the current segment, b[3] its marker and b[4..5] its length, and offset is where that
    // 0xFF lies relative to start.
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) {
        int64_t offset = 2;
        for (int guard = 0; guard < 100000; ++guard) {
            const uint8_t marker = b[3];
            // Frame headers store the height at b[7] before the width at b[9], hence the swapped
            // order in the returned pair.
            if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC3 || marker == 0xC9 ||
                marker == 0xCA || marker == 0xCB)
                return std::make_pair(int64_t(Be16(b + 9)), int64_t(Be16(b + 7)));
            // The length field includes its own two bytes but not the two marker bytes. A first
            // segment at offset 2 with length 16 puts the next one at 2 + 16 + 2 = 20. Even a zero
            // length moves forward by 2, and the guard bounds the number of steps.
            offset += Be16(b + 4) + 2;
            // A negative total length means the stream does not know its size; the end test is
            // then skipped and the read below decides.
            if (length >= 0 && start + offset + 12 > length)
                return std::nullopt;
            if (!in.setPosition(start + offset) || !ReadExactly(in, b + 2, 12) || b[2] != 0xFF)
                return std::nullopt;
        }
        return std::nullopt;
    }
    if (std::memcmp(b, "GIF", 3) == 0)
        return std::make_pair(int64_t(Le16(b + 6)), int64_t(Le16(b + 8)));
    static const uint8_t pngMagic[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::memcmp(b, pngMagic, 8) == 0 && std::memcmp(b + 12, "IHDR", 4) == 0)
        return std::make_pair(int64_t(int32_t(Be32(b + 16))), int64_t(int32_t(Be32(b + 20))));
    // In a strip file the frame count is at byte 8, the frame width at 12, the height at 16, and
    // the table of frame offsets starts at 20; ReadStripImage relies on the same layout.
    if (std::memcmp(b, "VARA", 4) == 0)
        return std::make_pair(int64_t(int32_t(Le32(b + 12))), int64_t(int32_t(Le32(b + 16))));
    return std::nullopt;
}

// Works on the running value: the caller passes the initial 0xFFFFFFFF and inverts the result, as
// PngIntact does. The table is built once, on the first call.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc)
{
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// The PNG decoder of the toolkit does not survive every corrupted file, so a
// PNG is only handed to it when every chunk up to IEND is present with a
// correct checksum. Other formats pass.
bool PngIntact(juce::InputStream& in)
{
    static const uint8_t pngMagic[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    const int64_t start = in.getPosition();
    uint8_t sig[8];
    const bool isPng = ReadExactly(in, sig, 8) && std::memcmp(sig, pngMagic, 8) == 0;
    bool intact = !isPng;
    std::vector<uint8_t> chunk;
    while (isPng) {
        uint8_t head[8];
        if (!ReadExactly(in, head, 8))
            break;
        const uint32_t length = Be32(head);
        // Tested before the buffer is sized, so a corrupt length cannot request more memory than
        // the stream has bytes left, and the cast to int below cannot overflow.
        if (length > 0x7FFFFFFFu || length > in.getNumBytesRemaining())
            break;
        // The checksum covers the chunk type and its data but not the length field, so the type is
        // placed in front of the data.
        chunk.assign(head + 4, head + 8);
        chunk.resize(4 + size_t(length));
        uint8_t crc[4];
        if (!ReadExactly(in, chunk.data() + 4, int(length)) || !ReadExactly(in, crc, 4))
            break;
        if ((Crc32(chunk.data(), chunk.size(), 0xFFFFFFFFu) ^ 0xFFFFFFFFu) != Be32(crc))
            break;
        // Reading stops here, so bytes after the PNG, such as the next frame of a strip file, do
        // not matter.
        if (std::memcmp(head + 4, "IEND", 4) == 0) {
            intact = true;
            break;
        }
    }
    // Rewound for a good and a broken file alike, since the decoder has to start at the first
    // byte.
    in.setPosition(start);
    return intact;
}

// False (logged) when a recognised header declares a side outside the
// accepted range; the stream is put back where it was.
bool HeaderSidesAcceptable(juce::InputStream& in, const std::string& what)
{
    const int64_t start = in.getPosition();
    const auto size = ReadHeaderSize(in);
    // ReadHeaderSize leaves the stream somewhere inside the header, and PngIntact expects the
    // image's first byte.
    in.setPosition(start);
    // A header that was not recognised gives no size and is let through; the decoder decides about
    // such data.
    if (size && !(ValidSide(size->first) && ValidSide(size->second))) {
        KLOG("gui", kLogError, "[KorvaneImageManager] Refused image ", what, ": declared size ", size->first, "x",
             size->second, " outside 1..", KorvaneImageManager::kMaxImageSide);
        return false;
    }
    if (!PngIntact(in)) {
        KLOG("gui", kLogError, "[KorvaneImageManager] Refused image ", what, ": broken PNG data");
        return false;
    }
    return true;
}

const juce::Image& NullImage()
{
    // A lasting object, so the getters that return a reference have something to refer to when
    // there is no image.
    static const juce::Image null;
    return null;
}

}  // namespace

std::string KorvaneImageManager::ReplaceConstants(const std::string& text) const
{
    return stlutils::ReplaceConstants(text, mConstants);
}

void KorvaneImageManager::AddLoadTime(int64_t microseconds)
{
    // Added in 64 bits and capped, so a long session stops at INT32_MAX instead of wrapping to a
    // negative time.
    mLoadTimeUs = static_cast<int32_t>(std::min<int64_t>(int64_t(mLoadTimeUs) + microseconds, INT32_MAX));
}

std::string KorvaneImageManager::ResolveImagePath(const std::string& name)
{
    // Constants go first: one of them may expand to a full folder path, which changes the answer
    // of the absolute test below.
    const std::string path = CutFrameIndex(ReplaceConstants(name));
    if (IsAbsolute(path))
        return path;
    // The working folder is never searched: a file planted there must not
    // replace a resource.
    std::string folder;
    if (FindResource(path, folder, true))
        return folder + path;
    // A miss hands back the name as it is, so a non-empty result does not prove that the file
    // exists.
    return path;
}

// Decodes nothing: it finds out where the image lies and builds the key for the caches. A strip is
// tried as a .vara file, then as separate frames, then as a plain file; knob.png as separate
// frames means looking for knob1.png. On false, key is left untouched.
bool KorvaneImageManager::LoadImage(const std::string& name, std::string& key, bool strip, bool logMissing)
{
    const std::string replaced = ReplaceConstants(name);
    std::string folder;
    if (strip) {
        if (GetExtension(replaced) == ".vara") {
            const std::string stripFile = GetStripFilePath(replaced);
            if (FindResource(stripFile, folder, false)) {
                // The key is built from the name with its constants still in place, because
                // RefreshSizeDependentImages recognises affected entries by them. For an absolute
                // name the folder is empty and the key equals the name.
                key = folder + name;
                CheckPathCase(folder + stripFile);
                return true;
            }
        }
        const std::string first = SeparateFrameName(replaced, 1);
        if (FindResource(first, folder, logMissing)) {
            key = folder + name;
            CheckPathCase(folder + first);
            return true;
        }
    }
    const std::string plain = CutFrameIndex(replaced);
    if (FindResource(plain, folder, logMissing)) {
        key = folder + name;
        CheckPathCase(folder + plain);
        return true;
    }
    return false;
}

juce::Image KorvaneImageManager::LoadImageFromFile(const std::string& name)
{
    KLOG("gui", kLogInfo, "[KorvaneImageManager] Load image from file " + name);
    const std::string path = ResolveImagePath(name);
    if (path.empty())
        return {};
    const auto start = Clock::now();
    // A closing bracket selects one frame of a strip; other names are loaded as whole files.
    if (name.empty() || name.back() != ']') {
        const juce::File file = FileOf(path);
        {
            // The inner scope closes this stream before the toolkit opens the file again. A file
            // that cannot be opened passes on to the cache, which then returns an invalid image.
            std::unique_ptr<juce::FileInputStream> in(file.createInputStream());
            if (in && !HeaderSidesAcceptable(*in, path))
                return {};
        }
        juce::Image image = juce::ImageCache::getFromFile(file);
        AddLoadTime(MicrosecondsSince(start));
        return image;
    }
    const size_t bracket = name.rfind('[');
    if (bracket == std::string::npos) {
        KLOG("gui", kLogError,
             "[KorvaneImageManager] Cannot load specific image from strip file defined as \"" + name +
                 "\" : missing [ ");
        return {};
    }
    // For knob.png[12] the bracket is at 8 and the size is 12, so two characters from position 9
    // are taken: "12".
    const std::string digits = name.substr(bracket + 1, name.size() - bracket - 2);
    int index = 0;
    try {
        // std::stoi throws on empty, non-numeric or too large text, but stops quietly at the first
        // other character, so "3a" selects frame 3.
        index = std::stoi(digits);
    } catch (const std::exception&) {
        KLOG("gui", kLogError, "[KorvaneImageManager] Cannot load specific image from strip file defined as " + name);
        return {};
    }
    // The strip key is the name before "[" without the blanks that may
    // separate it from the bracket: knob.png[2] and knob.png [2] both name
    // frame 2 of knob.png.
    juce::Image image = GetImageFromStrip(StripKeyOf(name, bracket), static_cast<uint32_t>(index));
    AddLoadTime(MicrosecondsSince(start));
    return image;
}

// Frames are numbered from 1. An unknown strip key registers itself, and a frame is loaded the
// first time it is asked for. The returned reference points into the strip entry, so it ends when
// ReloadImageStrip, a size refresh or a cache clear drops the frames; copy the image to keep it
// longer.
const juce::Image& KorvaneImageManager::GetImageFromStrip(const std::string& stripKey, uint32_t index)
{
    auto it = mStrips.find(stripKey);
    if (it == mStrips.end()) {
        ReloadImageStrip(stripKey);
        it = mStrips.find(stripKey);
        // Looked up again because ReloadImageStrip swallows exceptions, so the entry may still be
        // absent.
        if (it == mStrips.end())
            return NullImage();
    }
    StripEntry& entry = it->second;
    if (const auto f = entry.frames.find(index); f != entry.frames.end())
        return f->second;

    const std::string stripFile = GetStripFilePath(entry.path);
    std::string folder;
    juce::Image image;
    std::string source;
    if (GetExtension(entry.path) == ".vara" || FindResource(stripFile, folder, false)) {
        source = stripFile;
        // The file counts from 0, so frame 1 is index 0. Frame 0 wraps to 4294967295, which the
        // count check in ReadStripImage turns away.
        image = LoadImageFromStripFile(stripFile, index - 1);
    } else {
        source = SeparateFrameName(entry.path, index);
        image = LoadImageFromFile(source);
    }
    // A failed frame is not stored, so the next request tries the file again.
    if (!image.isValid()) {
        KLOG_LOC("gui", kLogError, "image was not found : " + source + "(" + stripKey + ")");
        return NullImage();
    }
    return entry.frames[index] = image;
}

juce::Image KorvaneImageManager::LoadImageFromStripFile(const std::string& stripFile, uint32_t index)
{
    KLOG("gui", kLogInfo, "[KorvaneImageManager] Load image from strip file " + stripFile);
    const std::string path = ResolveImagePath(stripFile);
    if (path.empty())
        return {};
    // The resolved path and the index together identify a frame, so two strip keys that lead to
    // the same file share its decoded pixels.
    const auto hash = juce::String((path + ":" + std::to_string(index)).c_str()).hashCode64();
    if (juce::Image cached = juce::ImageCache::getFromHashCode(hash); cached.isValid())
        return cached;
    const auto start = Clock::now();
    juce::Image image = ReadStripImage(path, index);
    if (image.isValid())
        juce::ImageCache::addImageToCache(image, hash);
    AddLoadTime(MicrosecondsSince(start));
    return image;
}

juce::Image KorvaneImageManager::ReadStripImage(const std::string& path, uint32_t index)
{
    juce::FileInputStream in(FileOf(path));
    if (in.failedToOpen()) {
        KLOG("gui", kLogError,
             "Failed to read image strip file '" + path + "': " + in.getStatus().getErrorMessage().toStdString());
        return {};
    }
    const auto truncated = [&path] {
        KLOG("gui", kLogError, "Failed to read image strip file '" + path + "': truncated header");
        return juce::Image();
    };
    uint8_t magic[4];
    uint8_t word[4];
    if (!ReadExactly(in, magic, 4))
        return truncated();
    if (std::memcmp(magic, "VARA", 4) != 0)
        return {};
    // Two words are read into the same buffer: the first is skipped and the second, at byte 8, is
    // the frame count.
    if (!ReadExactly(in, word, 4) || !ReadExactly(in, word, 4))
        return truncated();
    const uint32_t count = Le32(word);
    if (index >= count) {
        KLOG("gui", kLogError, "Trying to read bad strip index " + std::to_string(index) + " in file '" + path +
                                   "' containing " + std::to_string(count) + " images.");
        return {};
    }
    // The declared frame size must be sane before anything is decoded.
    in.setPosition(0);
    if (!HeaderSidesAcceptable(in, path))
        return {};
    // Each table entry takes 4 bytes, so index 3 is read at 20 + 12 = 32.
    if (!in.setPosition(20 + 4 * int64_t(index)) || !ReadExactly(in, word, 4))
        return truncated();
    // Widened from unsigned, so an offset above 2 GB stays positive and is compared correctly with
    // the file length.
    const int64_t offset = Le32(word);
    if (offset >= in.getTotalLength() || !in.setPosition(offset)) {
        KLOG("gui", kLogError, "Failed to read image strip file '" + path + "': frame offset " +
                                   std::to_string(offset) + " past the end");
        return {};
    }
    // Each frame is a complete image with its own header, which may disagree with the size
    // declared by the strip, so it is checked separately.
    if (!HeaderSidesAcceptable(in, path))
        return {};
    // The toolkit owns the returned format object; it must not be deleted here.
    juce::ImageFileFormat* format = juce::ImageFileFormat::findImageFormatForStream(in);
    if (format == nullptr)
        return {};
    return format->decodeImage(in);
}

std::string KorvaneImageManager::GetStripFilePath(const std::string& name) const
{
    if (GetExtension(name) == ".vara")
        return ReplaceConstants(name);
    std::string base = RemoveExtension(name);
    // Trailing separators are removed so that a base of knobs/ gives knobs.vara and not a file
    // called .vara inside that folder.
    while (!base.empty() && (base.back() == '/' || base.back() == '\\'))
        base.pop_back();
    return ReplaceConstants(base + ".vara");
}

const juce::Image& KorvaneImageManager::GetCachedImage(const std::string& key) const
{
    const auto it = mImages.find(key);
    // Looks up without loading. A hit can still be an invalid image, since GetImageSize creates
    // entries that hold just a size.
    return it == mImages.end() ? NullImage() : it->second.image;
}

void KorvaneImageManager::ReloadImage(const std::string& key)
{
    if (key.empty())
        return;
    const std::string path = ReplaceConstants(key);
    try {
        // Loaded before the map is touched, so an exception keeps the previous entry. A load that
        // returns no image does replace it, with size 0 by 0.
        juce::Image image = LoadImageFromFile(path);
        ImageEntry& entry = mImages[key];
        entry.image = image;
        entry.width = image.getWidth();
        entry.height = image.getHeight();
    } catch (const std::exception&) {
        KLOG_LOC("gui", kLogError, "image was not found : " + path + "(" + key + ")");
    }
}

void KorvaneImageManager::ReloadImageStrip(const std::string& key)
{
    const std::string path = ReplaceConstants(key);
    try {
        // No file is read here: the path is renewed and the frames are dropped, and
        // GetImageFromStrip loads them again on demand.
        StripEntry& entry = mStrips[key];
        entry.path = path;
        entry.frames.clear();
    } catch (const std::exception&) {
        KLOG_LOC("gui", kLogError, "image was not found : " + path + "(" + key + ")");
    }
}

std::optional<std::pair<int, int>> KorvaneImageManager::ReadImageFileSize(const std::string& path)
{
    // The length test must come first: for a three-character path size() - 4 would wrap round and
    // compare would throw.
    if (path.size() > 3 && path.compare(path.size() - 4, 4, ".svg") == 0)
        return std::nullopt;
    juce::FileInputStream in(FileOf(path));
    if (in.failedToOpen())
        return std::nullopt;
    const auto size = ReadHeaderSize(in);
    if (!size || !ValidSide(size->first) || !ValidSide(size->second))
        return std::nullopt;
    return std::make_pair(int(size->first), int(size->second));
}

// Reads the header without decoding pixels. The path is opened as given, without constants or
// resource folders being applied, and width and height keep their values on failure.
bool KorvaneImageManager::GetImageSize(const std::string& path, int& width, int& height, bool useCache)
{
    if (useCache) {
        if (const auto it = mImages.find(path); it != mImages.end()) {
            width = it->second.width;
            height = it->second.height;
            return true;
        }
    }
    const auto size = ReadImageFileSize(path);
    if (!size)
        return false;
    width = size->first;
    height = size->second;
    if (useCache) {
        // Leaves an entry with a size but no pixels; ReloadImage fills in the image if called with
        // the same key.
        ImageEntry& entry = mImages[path];
        entry.width = width;
        entry.height = height;
    }
    return true;
}

bool KorvaneImageManager::GetStripFrameSize(const std::string& name, uint32_t index, int& width, int& height)
{
    const std::string stripFile = GetStripFilePath(name);
    std::string folder;
    std::optional<std::pair<int, int>> size;
    // A strip file declares one size for its frames, so the index matters just for separately
    // numbered files.
    if (GetExtension(name) == ".vara" || FindResource(stripFile, folder, false))
        size = ReadImageFileSize(ResolveImagePath(stripFile));
    else
        size = ReadImageFileSize(ResolveImagePath(SeparateFrameName(name, index)));
    if (!size)
        return false;
    width = size->first;
    height = size->second;
    return true;
}

// The map keeps ownership, so callers must not delete the result. Neither ClearImageCaches nor
// Reset empties this map.
juce::Drawable* KorvaneImageManager::GetDrawable(const std::string& name)
{
    if (const auto it = mDrawables.find(name); it != mDrawables.end())
        return it->second.get();
    try {
        const std::string path = ResolveImagePath(name);
        if (path.empty())
            return nullptr;
        std::unique_ptr<juce::Drawable> drawable;
        if (auto xml = juce::XmlDocument::parse(FileOf(path)); xml && xml->hasTagName("svg"))
            drawable = juce::Drawable::createFromSVG(*xml);
        if (!drawable)
            KLOG_LOC("gui", kLogError, "drawable image was not found : " + name);
        auto& slot = mDrawables[name];
        // A null result is stored as well, so a file that is not usable SVG is parsed and logged
        // once and later calls return null directly. After an exception nothing is stored and the
        // next call tries again.
        slot = std::move(drawable);
        return slot.get();
    } catch (const std::exception&) {
        KLOG_LOC("gui", kLogError, "drawable image was not found : " + name);
        return nullptr;
    }
}

bool KorvaneImageManager::IsImageEmpty(const juce::Image& image)
{
    // An invalid image counts as empty; otherwise the scan ends at the first pixel that has any
    // alpha.
    if (!image.isValid())
        return true;
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (data.getPixelColour(x, y).getAlpha() != 0)
                return false;
    return true;
}

void KorvaneImageManager::SetSize(const std::string& size)
{
    // Set before the refresh, which expands the keys with it, and also when the size is unchanged,
    // so the constant exists after the first call in either case.
    mConstants[BuilderMacroNames::kSize] = size;
    if (size == mCurrentSize)
        return;
    mCurrentSize = size;
    RefreshSizeDependentImages();
}

void KorvaneImageManager::InitSharedFolder()
{
    Resources& resources = Resources::GetInstance();
    const std::string resourcesFolder = resources.GetResourcesFolder();
    // Joined without a separator, so the resources folder is expected to end in one.
    std::string candidate = resourcesFolder.empty() ? std::string() : resourcesFolder + "..\\Shared";
    if (candidate.empty() || !Platform::PathExists(candidate)) {
        candidate = resources.GetProgramDataPath() + "\\Korvane\\Shared";
        // The last choice is taken without an existence test, so the shared folder may name a
        // directory that is not there.
        if (!Platform::PathExists(candidate))
            candidate = GetDirectory(resourcesFolder) + "\\Shared";
    }
    if (candidate != mSharedFolder) {
        mSharedFolder = candidate;
        // Images already cached under this constant are not reloaded here;
        // RefreshSizeDependentImages picks them up when it next runs.
        mConstants[BuilderMacroNames::kShared] = candidate;
    }
}

void KorvaneImageManager::RefreshSizeDependentImages()
{
    const auto dependent = [](const std::string& key) {
        return key.find(BuilderMacroNames::kSize) != std::string::npos ||
               key.find(BuilderMacroNames::kShared) != std::string::npos;
    };
    for (auto& [key, entry] : mImages) {
        if (!entry.image.isValid() || !dependent(key))
            continue;
        // Loading may add entries to mStrips but does not touch mImages, so the loop over mImages
        // stays valid.
        entry.image = LoadImageFromFile(ReplaceConstants(key));
        entry.width = entry.image.getWidth();
        entry.height = entry.image.getHeight();
    }
    for (auto& [key, entry] : mStrips) {
        if (!dependent(key))
            continue;
        // Strips just get their new path; the frames for the new size are loaded when
        // GetImageFromStrip asks for them.
        entry.path = ReplaceConstants(key);
        entry.frames.clear();
    }
    // Comes last because the toolkit frees just the images nobody else refers to, and the entries
    // above held the old ones until now.
    juce::ImageCache::releaseUnusedImages();
}

void KorvaneImageManager::RefreshImagesUnderPath(const std::string& path)
{
    const auto last = [](const std::string& p) {
        return std::filesystem::path(Platform::ToNativePath(p)).filename();
    };
    const auto target = last(path);
    // Compares the last path component alone, so refreshing a/knob.png also drops b/knob.png.
    // Entries are removed, not reloaded, and strips are left as they are.
    std::erase_if(mImages, [&](const auto& item) { return last(item.first) == target; });
}

void KorvaneImageManager::ClearImageCaches()
{
    // The maps are emptied first, as their entries would otherwise keep the images in use and the
    // toolkit would hold on to them.
    mImages.clear();
    mStrips.clear();
    juce::ImageCache::releaseUnusedImages();
}

void KorvaneImageManager::Reset()
{
    // Unlike ClearImageCaches this also restarts the load time and the case checker, but does not
    // ask the toolkit to release its cached images. Constants and the current size stay as they
    // are.
    mLoadTimeUs = 0;
    mImages.clear();
    mStrips.clear();
    CaseChecker::Reset();
}

}  // namespace Korvane::JuceKorvaneLib
