/*
 * Turns the tutorial XML files into Tutorial records and answers lookups on them.
 * ListTutorialFiles collects the paths; GetTutosAndParams sorts and parses them and walks each
 * root's elements, where a "set" fills a pending screen through ReadSetElement and the "screen"
 * after it completes that same record through ReadScreen. Failed checks log and raise an error
 * flag, so that reading can go on and report further mistakes before the file is left out.
 * Exceptions outside XML loading end the entire read.
 */
#include "jucekorvanelib/Tutorials/TutorialReader.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "platform/PathConversion.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The position of a name is its style's enum value, so both lookups below break if this order and
// SubstepStyle drift apart. For example, "image" is at index 8 and SubstepStyle::image is 8.
constexpr std::string_view kStyleNames[kSubstepStyleCount] = {
    "title", "header", "body", "header2", "body2", "header3", "body3", "tips", "image", "maintitle", "above-header"};

}  // namespace

std::string_view SubstepStyleName(SubstepStyle style)
{
    const auto index = static_cast<std::size_t>(style);
    return index < kSubstepStyleCount ? kStyleNames[index] : std::string_view();
}

std::optional<SubstepStyle> SubstepStyleFromName(std::string_view name)
{
    for (std::size_t i = 0; i < kSubstepStyleCount; ++i)
        if (kStyleNames[i] == name)
            return static_cast<SubstepStyle>(i);
    return std::nullopt;
}

namespace TutorialReader {

namespace {

using DeclarativeUI::SShared;

#define TUTO_ERROR(...) CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, __VA_ARGS__)

const XmlAttribute* Attr(const XmlNode* node, const char* name)
{
    return node->first_attribute(name);
}

std::string Raw(const XmlNode* node, const char* name)
{
    return DeclarativeUI::AttributeText(Attr(node, name));
}

std::string Resolved(const XmlNode* node, const char* name, const SShared& shared)
{
    return shared.ResolveText(Raw(node, name), shared.mStringConstants);
}

std::string RequiredResolved(const XmlNode* node, const char* name, const SShared& shared)
{
    return shared.GetRequiredAttribute(name, node, nullptr, DeclarativeUI::NodeNameOf(node));
}

// The numeric constants are passed to the lookup here. AtoI below has no access to them, so zone
// and tooltip coordinates must be literal numbers.
int IntAttribute(const XmlNode* node, const char* name, const SShared& shared)
{
    return GetAttributeValue<int>(name, node, nullptr, 0, shared.mNumericConstants, INT_MAX);
}

// C atoi semantics: leading blanks, a sign and digits; anything else is 0.
int AtoI(const XmlNode* node, const char* name)
{
    return std::atoi(Raw(node, name).c_str());
}

bool ReadNewsFlag(const std::string& text)
{
    if (text == "1" || text == "true")
        return true;
    if (text == "0" || text == "false")
        return false;
    // Thrown, not logged: neither ReadScreen nor GetTutosAndParams catches it, so one bad flag
    // stops the reading of all files. An empty attribute ends up here too.
    throw CException("Tutorials - is-news-tuto must be 0, false, 1 or true: " + text,
                     "jucekorvanelib/src/Tutorials/TutorialAction", __LINE__);
}

// Shared by "set" and "screen" elements, so both take the same signal attributes. dest and slot
// are required, while value may be left out; its tokens stay unsplit.
TutoSignal ReadSignal(const XmlNode* node, const SShared& shared)
{
    TutoSignal signal;
    signal.dest = RequiredResolved(node, "dest", shared);
    signal.slot = RequiredResolved(node, "slot", shared);
    signal.value = Resolved(node, "value", shared);
    return signal;
}

bool PresetExists(const std::string& value)
{
    return Platform::PathExists(GetPresetsRootFolder() + value) || Platform::PathExists(value);
}

// Reads a "screen" into `screen`; false when the screen stopped early (its
// index does not advance).
bool ReadScreen(const XmlNode* node, Tutorial& tutorial, TutoScreen& screen, bool& inError, std::string& newsTutoName,
                SShared& shared)
{
    // An absent or empty cond stays none and is reported at the end, after the rest of the screen
    // has been checked; an unknown word stops the screen at once.
    TutoCondition condition = TutoCondition::none;
    if (const XmlAttribute* cond = Attr(node, "cond")) {
        const std::string value = DeclarativeUI::AttributeText(cond);
        if (value == "next") {
            condition = TutoCondition::next;
        } else if (!value.empty()) {
            TUTO_ERROR("Tutorials - The specified condition is unknown", value, " ", tutorial.name);
            inError = true;
            return false;
        }
    }
    // Read into a separate record first, so that an early return leaves screen as the preceding
    // "set" left it.
    TutoScreen content;
    content.condition = condition;
    content.title = tutorial.name;
    if (Attr(node, "title") != nullptr) {
        content.title = Resolved(node, "title", shared);
        content.body.push_back({content.title, SubstepStyle::title});
    }
    if (const XmlAttribute* news = Attr(node, "is-news-tuto"); news != nullptr && ReadNewsFlag(Raw(node, "is-news-tuto")))
        newsTutoName = tutorial.name;
    std::string preset;
    if (Attr(node, "preset") != nullptr) {
        preset = Resolved(node, "preset", shared);
        if (!PresetExists(preset)) {
            TUTO_ERROR("Tutorials - Preset not found  : ", preset, " ", tutorial.name);
            inError = true;
            return false;
        }
    }
    if (Attr(node, "text") != nullptr)
        content.body.push_back({Raw(node, "text"), SubstepStyle::body});
    content.components = Raw(node, "components");

    std::vector<TutoSignal> signals;
    for (const XmlNode* child : DeclarativeUI::ElementChildren(node)) {
        const std::string name = DeclarativeUI::NodeNameOf(child);
        if (name != "body" && name != "signal")
            continue;
        if (IntAttribute(child, "hide", shared) >= 1)
            continue;
        if (name == "signal") {
            signals.push_back(ReadSignal(child, shared));
            continue;
        }
        const std::string styleName = Raw(child, "style");
        const std::optional<SubstepStyle> style = SubstepStyleFromName(styleName);
        if (!style) {
            TUTO_ERROR("Tutorials - Style doesn't exists  : ", styleName, " ", tutorial.name);
            inError = true;
            continue;
        }
        const char* textAttribute = *style == SubstepStyle::image ? "path" : "text";
        content.body.push_back({RequiredResolved(child, textAttribute, shared), *style});
    }
    for (const XmlNode* zone = node->first_node("zone"); zone != nullptr; zone = zone->next_sibling("zone")) {
        // Tested before hide, so even a hidden zone needs all four. The break ends the zones, but
        // the tooltips below are still checked.
        if (!Attr(zone, "x") || !Attr(zone, "y") || !Attr(zone, "w") || !Attr(zone, "h")) {
            TUTO_ERROR("Tutorials - A zone is missing a mandatory argument for step ", content.title, " ",
                       tutorial.name);
            inError = true;
            break;
        }
        // Any non-zero value hides a zone, whereas a "body" or "signal" needs at least 1: a hide
        // of -1 works on the zone alone.
        if (IntAttribute(zone, "hide", shared) != 0)
            continue;
        TutoZone z;
        z.id = Raw(zone, "id");
        z.unscaledRect = {AtoI(zone, "x"), AtoI(zone, "y"), AtoI(zone, "w"), AtoI(zone, "h")};
        if (Attr(zone, "parent") != nullptr) {
            z.parentName = Raw(zone, "parent");
            // Looked at only for a zone with a parent; otherwise offsetY stays 0. std::stoi throws
            // on text with no leading number, and that leaves the reader.
            if (Attr(zone, "offset-y") != nullptr)
                z.offsetY = std::stoi(Raw(zone, "offset-y"));
        }
        content.zones.push_back(std::move(z));
    }
    for (const XmlNode* tip = node->first_node("tooltip"); tip != nullptr; tip = tip->next_sibling("tooltip")) {
        if (!Attr(tip, "id") || !Attr(tip, "text")) {
            TUTO_ERROR("Tutorials - A tooltip is missing a mandatory argument for step ", content.title, " ",
                       tutorial.name);
            inError = true;
            break;
        }
        TutoTooltip t;
        t.id = Raw(tip, "id");
        t.text = ReplaceAll(Raw(tip, "text"), "\\n", "\n");
        std::vector<TutoTooltip>& list = content.tooltips[t.id];
        // x, y and w are needed together: with one missing, the tooltip counts as having no
        // coordinates. An id may have many placed tooltips but a single unplaced one; a second
        // rejects the file. The height is a fixed 1, as no h is read.
        if (Attr(tip, "x") && Attr(tip, "y") && Attr(tip, "w")) {
            t.unscaledRect = {AtoI(tip, "x"), AtoI(tip, "y"), AtoI(tip, "w"), 1};
            t.noCoordinates = false;
        } else if (std::any_of(list.begin(), list.end(), [](const TutoTooltip& o) { return o.noCoordinates; })) {
            TUTO_ERROR("Tutorials - This tooltip already has empty coords ", content.title, " ", tutorial.name);
            inError = true;
        }
        list.push_back(std::move(t));
    }
    // Since a screen whose cond is not "next" rejects its file, each screen of an accepted
    // tutorial can be left with Next.
    if (condition != TutoCondition::next) {
        TUTO_ERROR("Tutorials - No condition has been specified to go to the next step : ", content.title, " ",
                   tutorial.name);
        inError = true;
    }
    // The actions a preceding "set" gave stay; the screen's own add to them.
    screen.preset = preset.empty() ? screen.preset : preset;
    // The signals of a "set" come first and the screen's own after them. params is left alone, as
    // a "screen" element gives no values.
    screen.signals.insert(screen.signals.end(), signals.begin(), signals.end());
    screen.title = std::move(content.title);
    screen.body = std::move(content.body);
    screen.condition = content.condition;
    screen.components = std::move(content.components);
    screen.zones = std::move(content.zones);
    screen.tooltips = std::move(content.tooltips);
    return true;
}

}  // namespace

std::vector<TutoFileEntry> ListTutorialFiles(const std::string& folder)
{
    std::vector<TutoFileEntry> files;
    if (folder.empty())
        return files;
    const std::filesystem::path root(Platform::ToNativePath(folder));
    // The error_code overloads keep errors of the directory walk from throwing. Such an error ends
    // the loop, and the files found up to then are returned.
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec))
        return files;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string path = it->path().string();
        if (path.size() < 4 || path.compare(path.size() - 4, 4, ".xml") != 0)
            continue;
        // Only files are tutorials: a folder named like one is walked into.
        std::error_code kind;
        if (!it->is_regular_file(kind))
            continue;
        if (std::any_of(files.begin(), files.end(), [&](const TutoFileEntry& f) { return f.path == path; }))
            continue;
        const std::string file = it->path().filename().string();
        files.push_back({file.substr(0, file.size() - 4), path});
    }
    return files;
}

void ReadSetElement(const XmlNode* element, std::vector<int32_t>& paramIds, SShared& shared, TutoScreen& screen)
{
    // The callback filters and collects the elements, and the loop below applies them in that
    // order. An id of -1 reaches neither the screen nor paramIds.
    std::vector<std::pair<std::string, int32_t>> kept;
    DeclarativeUI::ParseMacroNode(
        element, shared, "multiple_params",
        [&](const XmlNode* e) {
            const std::string title = RequiredResolved(e, "title", shared);
            const std::string param = RequiredResolved(e, "param", shared);
            const int32_t id = DeclarativeUI::ParamIdOfName(param, title, shared);
            if (id != -1)
                kept.emplace_back(title, id);
        },
        0);
    for (const auto& [title, id] : kept) {
        // The text before the first colon chooses the kind and the text after it is the value:
        // "SetToMapped:440" gives 440 in the parameter's own units, "SetTo:0.5" gives 0.5
        // normalized. A title without a colon sets no value, but its parameter id is still
        // recorded. std::atof gives 0 for text that is not a number.
        const std::size_t colon = title.find(':');
        if (colon != std::string::npos) {
            const float value = static_cast<float>(std::atof(title.c_str() + colon + 1));
            screen.params.push_back({id, value, title.compare(0, colon, "SetToMapped") == 0 && colon == 11});
        }
        paramIds.push_back(id);
    }
    for (const XmlNode* s = element->first_node("signal"); s != nullptr; s = s->next_sibling("signal"))
        screen.signals.push_back(ReadSignal(s, shared));
}

void GetTutosAndParams(std::vector<TutoFileEntry> files, std::vector<Tutorial>& tutorials, bool& hasCategories,
                       std::vector<int32_t>& paramIds, std::string& newsTutoName, SShared& shared)
{
    CLog::Log("gui", kLogNotice, "Parsing tutorials");
    hasCategories = false;
    std::string lastCategory;
    // The order decides more than the listing: a file without a category takes that of the file
    // before it. Names compare as text, so "10_A" sorts before "2_A" but after "02_A".
    std::sort(files.begin(), files.end(), [](const TutoFileEntry& a, const TutoFileEntry& b) {
        return a.name != b.name ? a.name < b.name : a.path < b.path;
    });
    for (const TutoFileEntry& file : files) {
        Tutorial tutorial{file.name, {}, file.path, {}};
        bool inError = false;
        std::unique_ptr<XmlDoc> document;
        std::string text;
        bool loaded = false;
        try {
            // Only the loading is guarded: a malformed file is logged and skipped, while
            // exceptions from the checks below pass to the caller.
            loaded = LoadXmlDocument(Platform::ToNativePath(file.path), document, text);
        } catch (const std::exception& e) {
            TUTO_ERROR("Tutorials - Error parsing the XML document ", tutorial.name, "\n", e.what());
            continue;
        }
        const XmlNode* root = loaded && document ? document->first_node("rootnode") : nullptr;
        // Index of the screen being gathered, and also the count of completed ones. For set,
        // screen, screen: the set creates screens[0], the first screen fills it and n becomes 1,
        // then the second creates and fills screens[1] and n becomes 2.
        std::size_t n = 0;
        std::string previous;
        if (root != nullptr) {
            for (const XmlNode* e : DeclarativeUI::ElementChildren(root)) {
                if (IntAttribute(e, "skip", shared) >= 1)
                    continue;
                const std::string name = DeclarativeUI::NodeNameOf(e);
                // previous is not updated on this path, so after a "set" each element without skip
                // is rejected until a "screen" comes.
                if (previous == "set" && name != "screen") {
                    TUTO_ERROR("Tutorials - The node 'Set' isn't followed by a node 'Screen'", tutorial.name);
                    inError = true;
                    continue;
                }
                if (tutorial.screens.size() < n + 1)
                    tutorial.screens.resize(n + 1);
                if (name == "set") {
                    ReadSetElement(e, paramIds, shared, tutorial.screens[n]);
                } else if (name == "category") {
                    if (Attr(e, "title") != nullptr)
                        tutorial.category = Raw(e, "title");
                    hasCategories = true;
                } else if (name == "screen") {
                    if (ReadScreen(e, tutorial, tutorial.screens[n], inError, newsTutoName, shared))
                        ++n;
                }
                previous = name;
            }
        }
        // A pending screen that no "screen" element completed is left out:
        // it would show nothing and could not be left with Next.
        tutorial.screens.resize(n);
        // A category carries over to the files after it: following a file in "Filters", one
        // without a category goes to "Filters" too. "Main Panel" serves until a first category has
        // been seen.
        if (tutorial.category.empty())
            tutorial.category = lastCategory.empty() ? "Main Panel" : lastCategory;
        lastCategory = tutorial.category;
        if (!inError)
            tutorials.push_back(std::move(tutorial));
    }
}

CategoryGroups GroupTutosByCategory(const std::vector<Tutorial>& tutorials)
{
    CategoryGroups groups;
    for (const Tutorial& t : tutorials) {
        // Searching the groups made so far keeps them in order of first use, and the tutorials of
        // one category need not be adjacent.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == t.category; });
        if (it == groups.end()) {
            groups.emplace_back(t.category, std::vector<std::string>{});
            it = std::prev(groups.end());
        }
        it->second.push_back(t.name);
    }
    return groups;
}

std::string GetTutoDisplayName(const std::string& name)
{
    std::vector<std::string> pieces;
    SplitString(name, pieces, "_", false);
    if (pieces.empty())
        return {};
    bool numbered = false;
    // std::stoi accepts digits followed by other text, so "2nd_Osc" counts as numbered and shows
    // "Osc". A first piece with no leading number, or one too large for int, throws and is itself
    // the name shown.
    try {
        (void)std::stoi(pieces.front());
        numbered = true;
    } catch (const std::exception&) {
        numbered = false;
    }
    return numbered && pieces.size() > 1 ? pieces[1] : pieces.front();
}

int32_t GetTutoIdFromName(const std::vector<Tutorial>& tutorials, const std::string& name)
{
    for (std::size_t i = 0; i < tutorials.size(); ++i)
        if (tutorials[i].name == name)
            return static_cast<int32_t>(i);
    TUTO_ERROR("Tutorials - [GetTutoIdFromName] Couldn't load Tutorial ", name);
    return -1;
}

}  // namespace TutorialReader
}  // namespace Korvane::JuceKorvaneLib
