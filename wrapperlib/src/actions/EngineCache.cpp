/*
 * EngineCache holds settings: Create reads them from the actions node once, the getters hand them
 * out, and parameter changes are ignored. FilePathIndexer is independent of it and gives paths
 * small indices. It reduces each path to a normalized key, so that different spellings of a path
 * share a slot, then searches its table and takes a free slot for a new key.
 */
#include "wrapperlib/actions/EngineCache.h"

#include <algorithm>
#include <filesystem>

#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

namespace {
constexpr const char* kEngineCacheSource = "wrapperlib/src/actions/EngineCache";
}

EngineCache::EngineCache(IActionController* controller, std::unordered_map<int32_t, Limits> limits,
                         uint32_t maxCount)
    : IParamAction(controller), mInstrumentLimits(std::move(limits)), mMaxCount(maxCount)
{
}

std::unique_ptr<EngineCache> EngineCache::Create(const XmlNode* node, IActionController* controller,
                                                 ActionReading::SShared& context)
{
    constexpr uint32_t kNoLimit = 0xFFFFFFFFu;
    const uint32_t maxCount = JuceKorvaneLib::GetRequiredAttributeValue<uint32_t>(
        "max_count", node, nullptr, context.mNumericConstants, "engine_cache", kNoLimit);
    std::unordered_map<int32_t, Limits> limits;
    JuceKorvaneLib::DeclarativeUI::ParseMacroNode(
        node, context, "instrument",
        [&](const XmlNode* child) {
            const std::string name = context.GetRequiredAttribute("name", child, nullptr, std::string_view());
            // Without a controller no processor can be found, so any instrument node then ends in
            // the exception below.
            const std::optional<int32_t> processor =
                controller != nullptr ? controller->GetProcessorId(name) : std::nullopt;
            if (!processor || *processor == -1)
            {
                KLOG("description", kLogError, "ProcessorDescriptors: processor not found: ", name);
                throw CException("Instrument name '" + name + "' not linked to an audio processor.", kEngineCacheSource,
                                 __LINE__);
            }
            // A new record starts with the defaults 0 and 4, and its current values serve as
            // fallback for absent attributes. Two nodes for one processor therefore merge:
            // min_count 1 and max_count 2, followed by a node with only max_count 6, give 1 and 6.
            Limits& record = limits[*processor];
            record.minCount = JuceKorvaneLib::GetAttributeValue<uint32_t>("min_count", child, nullptr, record.minCount,
                                                                          context.mNumericConstants, kNoLimit);
            record.maxCount = JuceKorvaneLib::GetAttributeValue<uint32_t>("max_count", child, nullptr, record.maxCount,
                                                                          context.mNumericConstants, kNoLimit);
        },
        0);
    auto cache = std::make_unique<EngineCache>(controller, std::move(limits), maxCount);
    // transition_kind is read only when smooth_transition is on; otherwise the kind stays kNone
    // and even an unknown text goes unnoticed. When it is on and the attribute is absent, the kind
    // is auto.
    if (ActionReading::OptionalBool(context, node, "smooth_transition", false))
    {
        const XmlAttribute* kind = node->first_attribute("transition_kind");
        const std::string text = kind != nullptr ? std::string(kind->value(), kind->value_size()) : "auto";
        if (text == "switch_at_first_note")
            cache->mTransitionKind = kSwitchAtFirstNote;
        else if (text == "play_both")
            cache->mTransitionKind = kPlayBoth;
        else if (text == "auto")
            cache->mTransitionKind = kAuto;
        else
            throw CException("EngineCache: unknown preset transition kind: \"" + text + "\"", kEngineCacheSource, __LINE__);
    }
    cache->mWaitForAsyncLoad = ActionReading::OptionalBool(context, node, "wait_for_async_load", false);
    return cache;
}

namespace {

// The text as it comes back from a round trip through UTF-16: every byte that
// does not belong to a valid UTF-8 sequence becomes U+FFFD (three bytes).
std::string RoundTripUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto c = static_cast<unsigned char>(text[i]);
        // The sequence length follows from the leading bits of the first byte. 0 marks a byte that
        // cannot start a sequence, such as a continuation byte.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // The sequence must fit in the remaining text, which also keeps the loop below inside the
        // string. Lead bytes 0xC0 and 0xC1 are refused because they could only encode ASCII
        // characters in two bytes.
        bool valid = length != 0 && i + length <= text.size() && !(length == 2 && c < 0xC2);
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (valid)
        {
            out.append(text, i, length);
            i += length;
        }
        else
        {
            out += "\xEF\xBF\xBD";
            // Moves on by a single byte, so a valid character right after a broken one is still
            // recognised.
            ++i;
        }
    }
    return out;
}

} // namespace

// For example "a\b\..\c\" becomes "a/b/../c/", then "a/c/", and finally "a/c". Backslashes are
// replaced first because std::filesystem treats them as ordinary characters on POSIX systems. The
// work is purely on the text: the disk is not consulted and letter case is kept.
std::string FilePathIndexer::NormalizedKey(const std::string& path)
{
    std::string slashed = RoundTripUtf8(path);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::string key = std::filesystem::path(slashed).lexically_normal().generic_string();
    // A folder written with a trailing separator is the same folder.
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return key;
}

bool FilePathIndexer::GetIndex(const std::string& path, int32_t& index)
{
    // The length as given is tested before the costlier normalization: 258 bytes pass, 259 do not.
    // Once the table is full, this returns before the search, so paths already entered get -1 as
    // well.
    if (path.size() > kMaxInputBytes || mCount >= mCapacity)
    {
        index = -1;
        return false;
    }
    const std::string key = NormalizedKey(path);
    // A key that long could never be found again; refusing it keeps it from
    // taking a slot at every call.
    if (key.size() > kMaxKeyBytes)
    {
        index = -1;
        return false;
    }
    // The whole table is searched before a slot is taken, so a key is not entered a second time
    // when a free slot lies ahead of it. An empty string marks a free slot.
    for (std::size_t i = 0; i < mPaths.size(); ++i)
    {
        if (!mPaths[i].empty() && mPaths[i] == key)
        {
            index = static_cast<int32_t>(i);
            return true;
        }
    }
    for (std::size_t i = 0; i < mPaths.size(); ++i)
    {
        if (mPaths[i].empty())
        {
            mPaths[i] = key;
            index = static_cast<int32_t>(i);
            ++mCount;
            return true;
        }
    }
    return false;
}

} // namespace Korvane::WrapperLib
