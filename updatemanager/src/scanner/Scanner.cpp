/*
 * Turns the JSON scanner definition into a sorted product list plus one finder set per product
 * key, and looks up a product's installed version on request. Loading reads the version, the self
 * key and the macros first, because product entries refer to macros by name and fall back on their
 * values. Folder macros and product placeholders in the texts are expanded on the way into models
 * and finders. ScanProduct searches the sorted list and writes the version it finds back into the
 * stored model, so a scan changes what Products() shows.
 */
#include "updatemanager/scanner/Scanner.h"

#include <algorithm>
#include <filesystem>

#include <boost/property_tree/json_parser.hpp>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "platform/PathConversion.h"
#include "updatemanager/Constants.h"
#include "updatemanager/JsonTools.h"

namespace Korvane::UpdateManager {

namespace pt = boost::property_tree;

namespace {

// A boolean child: true from "true" and "1", false from "false" and "0";
// anything else counts as absent.
std::optional<bool> ReadBool(const pt::ptree& tree, const std::string& name)
{
    auto v = tree.get_optional<std::string>(name);
    if (!v)
        return std::nullopt;
    if (*v == "true" || *v == "1")
        return true;
    if (*v == "false" || *v == "0")
        return false;
    // Absent lets the caller's value_or go on to the macro and then to the default, so a value
    // such as "yes" acts as if it were not written.
    return std::nullopt;
}

bool HasContent(const pt::ptree& node) { return !node.data().empty() || !node.empty(); }

// The pointer refers into the tree, which must outlive it. Dots in the name separate levels, as in
// other property-tree paths.
const pt::ptree* Child(const pt::ptree& tree, const std::string& name)
{
    auto c = tree.get_child_optional(name);
    return c ? &*c : nullptr;
}

} // namespace

Scanner::Scanner(std::string platformName) : platform(std::move(platformName)) {}

const VersionFinderSet* Scanner::FinderSet(const ProductKey& key) const
{
    auto it = finderSets.find(key);
    return it == finderSets.end() ? nullptr : &it->second;
}

// A missing file returns before the clearing, so earlier products stay listed while IsLoaded
// answers false; a file that does not parse leaves the list empty. A definition without a
// "scanner" node still counts as loaded, with no products.
bool Scanner::LoadScannerDefinition(const std::string& path)
{
    if (!path.empty())
    {
        std::error_code ec;
        const bool there = std::filesystem::exists(Platform::ToNativePath(path), ec);
        if (ec)
            return loaded = false;
        if (!there)
        {
            CLog::Log(kCatUpdateManager, kLogWarning, "Could not find scanner definition file: ", path);
            return loaded = false;
        }
    }
    products.clear();
    finderSets.clear();
    selfKey = {};
    definitionVersion.clear();
    macros.clear();

    pt::ptree root;
    try
    {
        ReadJsonFileBounded(Platform::ToNativePath(path), root);
    }
    catch (const pt::json_parser_error& e)
    {
        CLog::Log(kCatUpdateManager, kLogError, " Caught exception while parsing json file ", path, ": ", e.what());
        return loaded = false;
    }

    try
    {
        definitionVersion = root.get<std::string>("version", "");
        if (const pt::ptree* self = Child(root, "self"))
            selfKey = ReadProductKey(*self, pt::ptree());
        // Filled before the entries are read, since AddScannerProduct treats a macro name that is
        // not in the map as an error. A repeated macro name keeps the later definition.
        if (const pt::ptree* m = Child(root, "macros"))
            for (const auto& [name, value] : *m)
                macros[name] = value;
        for (const auto& [unused, entry] : root.get_child("scanner"))
        {
            // Caught per entry. Macro, key and name are checked before the model joins the list,
            // so an entry refused for one of them leaves no half-built product.
            try
            {
                AddScannerProduct(entry);
            }
            catch (const pt::ptree_error& e)
            {
                CLog::Log(kCatUpdateManager, kLogWarning, "Bad scanner definition for product '",
                          entry.get<std::string>("name", ""), "': ", e.what());
            }
            catch (const CException& e)
            {
                // An unknown macro: the entry is skipped, the other products stay usable.
                CLog::Log(kCatUpdateManager, kLogWarning, "Bad scanner definition for product '",
                          entry.get<std::string>("name", ""), "': ", e.what());
            }
        }
    }
    catch (const pt::ptree_error& e)
    {
        CLog::Log(kCatUpdateManager, kLogError, "'scanner' node not found in scanner definition file: ", e.what());
    }

    // ScanProduct's binary search depends on this order. The sort is stable, so of two entries
    // with equal keys the one earlier in the file is found.
    std::stable_sort(products.begin(), products.end(),
                     [](const ProductModel& a, const ProductModel& b) { return a.Key() < b.Key(); });
    // Equal keys are neighbours after the sort. The first such pair is reported and the load still
    // succeeds; both entries stay listed and share one finder set, which holds the rules of both.
    for (std::size_t i = 1; i < products.size(); ++i)
    {
        if (products[i - 1].Key() == products[i].Key())
        {
            CLog::Log(kCatUpdateManager, kLogError, "Duplicate product in scanner file! ", "sku: ", products[i].id,
                      " type: ", products[i].type);
            break;
        }
    }
    return loaded = true;
}

ProductKey Scanner::ReadProductKey(const pt::ptree& entry, const pt::ptree& macro) const
{
    auto readId = [](const pt::ptree& t) -> std::optional<int64_t> {
        int64_t v = 0;
        if (ReadInt64(t, "product_id", v))
            return v;
        return std::nullopt;
    };
    std::optional<int64_t> id = readId(entry);
    if (!id)
        id = readId(macro);
    auto sku = entry.get_optional<std::string>("sku");
    if (!sku)
        sku = macro.get_optional<std::string>("sku");
    // Equal flags mean both or neither. The check sees the merged result, so an entry with a sku
    // on a macro with a product_id is refused too.
    if (id.has_value() == sku.has_value())
        throw pt::ptree_bad_data("product requires product_id (int) OR sku (string).", std::string());
    // The numeric id becomes text, so the id 42 and the sku "42" of the same type make the same
    // key.
    std::string type = entry.get<std::string>("type", macro.get<std::string>("type", kProductKindSoft));
    return {id ? std::to_string(*id) : *sku, type};
}

// The entry's member hides the macro's as a whole: if it is present but empty, the result is empty
// and the macro is not asked. Within the chosen node, a child named after the platform replaces
// the node's own text when it has content.
std::string Scanner::ReadPlatformString(const std::string& member, const pt::ptree& entry, const pt::ptree& macro,
                                        const ProductModel& model) const
{
    const pt::ptree* node = Child(entry, member);
    if (!node)
        node = Child(macro, member);
    if (!node || !HasContent(*node))
        return {};
    std::string text = node->data();
    if (const pt::ptree* p = Child(*node, platform); p && HasContent(*p))
        text = p->data();
    // Folder macros go first, so a "<data>" brought in by a product property stays as written
    // here. For scan rules the order is reversed: the finder expands folders after the properties
    // are in.
    return ExpandProductPlaceholders(ExpandFolderMacros(text), model);
}

void Scanner::AddScannerProduct(const pt::ptree& entry)
{
    const std::string macroName = entry.get<std::string>("macro", "");
    pt::ptree macro;
    if (!macroName.empty())
    {
        auto it = macros.find(macroName);
        if (it == macros.end())
        {
            const std::string message = "Scanner definition file: Unknown macro " + macroName;
            CLog::Log(kCatUpdateManager, kLogError, message);
            KORVANE_THROW(message);
        }
        macro = it->second;
    }
    ProductModel model;
    std::tie(model.id, model.type) = ReadProductKey(entry, macro);
    if (auto n = entry.get_optional<std::string>("name"))
        model.name = *n;
    else
        model.name = macro.get<std::string>("name");
    model.getResources = ReadBool(entry, "get_resources").value_or(ReadBool(macro, "get_resources").value_or(true));
    model.installedVersion = kVersionNotInstalled;
    model.macArmPatchNeeded =
        ReadBool(entry, "macARM_patch_needed").value_or(ReadBool(macro, "macARM_patch_needed").value_or(false));
    if (const pt::ptree* mp = Child(macro, "properties"))
        model.properties = *mp;
    // Entry properties replace the macro's of the same name. The null separator keeps a dotted
    // name such as "a.b" one top-level key instead of a two-level path; ExpandProductPlaceholders
    // looks only at the top level.
    if (const pt::ptree* ep = Child(entry, "properties"))
        for (const auto& [name, value] : *ep)
            model.properties.put_child(pt::ptree::path_type(name, '\0'), value);

    // Needs id, type, name and properties set already, since the text may hold placeholders for
    // them.
    const std::string uninstaller = ReadPlatformString("uninstaller", entry, macro, model);
    std::size_t start = 0;
    // Splits at ';' and drops empty pieces: "a;;b;" gives a and b. The <= admits a last round
    // starting right at the end of the text, where substr yields an empty piece.
    while (start <= uninstaller.size())
    {
        const std::size_t semi = uninstaller.find(';', start);
        const std::string piece = uninstaller.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        if (!piece.empty())
            model.uninstallers.push_back(piece);
        if (semi == std::string::npos)
            break;
        start = semi + 1;
    }
    model.uninstallerMinVersion = ReadPlatformString("uninstaller_min_version", entry, macro, model);
    model.prefsPath = ReadPlatformString("prefs_path", entry, macro, model);
    model.UpdateUninstallerState();
    products.push_back(model);

    // Created even when no rule follows; an empty set then answers "not installed".
    VersionFinderSet& set = finderSets[model.Key()];
    // The entry's rule list replaces the macro's list of the same member; the two are not joined.
    auto addRules = [&](const std::string& member) {
        const pt::ptree* rules = Child(entry, member);
        if (!rules)
            rules = Child(macro, member);
        if (rules)
            for (const auto& [unused, rule] : *rules)
                AddScanRule(set, rule, model);
    };
    // Finders are tried in the order they were added, so platform rules come before the general
    // ones. For the platform "linux" the member is "rules_linux".
    if (!platform.empty())
        addRules("rules_" + platform);
    addRules("rules");
    CLog::Log(kCatUpdateManager, kLogInfo, set.Size(), " scan rules to find (", model.id, ",", model.type, ")");
}

void Scanner::AddScanRule(VersionFinderSet& set, const pt::ptree& rule, const ProductModel& model)
{
    if (rule.empty())
        return;
    // Only the first member of a rule is looked at.
    const auto& [member, value] = *rule.begin();
    if (member == "file")
        set.Add(std::make_unique<FileVersionFinder>(ExpandProductPlaceholders(value.data(), model)));
    else if (member == "json")
        set.Add(std::make_unique<JsonVersionFinder>(ExpandProductPlaceholders(value.data(), model)));
    else if (member == "regkey")
    {
        // The parts are the key with its value name, the file name and, optionally, a subfolder.
        // They go in as written, without placeholder expansion.
        std::vector<std::string> parts;
        for (const auto& [unused, s] : value)
            parts.push_back(s.data());
        if (parts.size() == 2 || parts.size() == 3)
            set.Add(std::make_unique<RegKeyVersionFinder>(parts[0], parts[1], parts.size() == 3 ? parts[2] : ""));
        else
            CLog::Log(kCatUpdateManager, kLogWarning, "Missing a string in RegkeyVersionFinder definition in json '",
                      member, "'");
    }
    else
        CLog::Log(kCatUpdateManager, kLogWarning, "Could not add Unknown Rule '", member, "'");
}

ProductModel Scanner::ScanProduct(const ProductKey& key)
{
    CLog::Log(kCatUpdateManager, kLogInfo, "Searching for (", key.first, ", ", key.second, ")");
    auto it = std::lower_bound(products.begin(), products.end(), key,
                               [](const ProductModel& m, const ProductKey& k) { return m.Key() < k; });
    // lower_bound gives the first product not below the key, which may be another one, hence the
    // second comparison. An unlisted key gets a fresh model with just its id and type filled in.
    if (it == products.end() || it->Key() != key)
    {
        ProductModel model;
        model.id = key.first;
        model.type = key.second;
        return model;
    }
    // Reset so that the result of an earlier scan does not survive one that has no finders.
    it->installedVersion = kVersionNotInstalled;
    auto set = finderSets.find(key);
    if (set != finderSets.end())
    {
        bool found = false;
        set->second.FindVersion(it->installedVersion, found);
    }
    CLog::Log(kCatUpdateManager, kLogInfo, "Searching for ", key.first, ", Found ", it->name, "/",
              it->installedVersion);
    it->UpdateUninstallerState();
    return *it;
}

std::string ExpandProductPlaceholders(const std::string& text, const ProductModel& model)
{
    std::string s = text;
    std::size_t pos = 0;
    while (true)
    {
        const std::size_t open = s.find('<', pos);
        if (open == std::string::npos)
            break;
        const std::size_t close = s.find('>', open + 1);
        if (close == std::string::npos)
            break;
        const std::string name = s.substr(open + 1, close - open - 1);
        // A property is used only if its name occurs exactly once at the top level.
        std::optional<std::string> value;
        if (name == "name")
            value = model.name;
        else if (name == "sku" || name == "product_id")
            value = model.id;
        else if (name == "type")
            value = model.type;
        else if (!name.empty() && model.properties.count(name) == 1)
            value = model.properties.find(name)->second.data();
        if (value)
        {
            s.replace(open, close - open + 1, *value);
            // Goes on behind the inserted text. With the name "App", "C:/<name>/x" has open 3 and
            // close 8; six characters become three and the search resumes at 6, the slash.
            pos = open + value->size();
        }
        else
        {
            pos = close + 1;
        }
    }
    return s;
}

} // namespace Korvane::UpdateManager
