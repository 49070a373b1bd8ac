// The MIDI configuration files: the factory and user preference files, the
// controller files with their includes, export, import and the state text.
// Whatever is read is untrusted: counts are bounded, numbers range-checked,
// names cut; files are written beside their target and renamed into place,
// so a failed save leaves the previous file whole.
#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include <utf8.h>

#include "basictools/Log.h"
#include "jucekorvanelib/Midi/FactoryMidiConfigNames.h"
#include "jucekorvanelib/Midi/MidiConfigManager.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = std::filesystem;

namespace {
// Log channel shared by the functions here. The catch blocks around whole loads and saves log to
// "description" instead, so messages about one file can appear under either channel.
constexpr const char* kFilesChannel = "midi";

// This has to stay a macro: __FILE__, __LINE__ and __func__ must expand where the message is
// raised, and inside a helper function they would name the helper.
#define MIDI_FILE_ERROR(...) CLog::LogWithLocation(__FILE__, __LINE__, __func__, kFilesChannel, kLogError, __VA_ARGS__)

// The view points into the parsed document and is built from the stored length, so it needs no
// terminating zero. It must not outlive the document or the text the document was parsed from;
// callers that keep the value copy it into a string.
std::string_view Value(const XmlAttribute* a) { return {a->value(), a->value_size()}; }

// An integer attribute: the default when absent, nullopt when malformed.
std::optional<int64_t> IntAttribute(const XmlNode* node, std::string_view name, int64_t fallback)
{
    const XmlAttribute* a = FindXmlAttribute(node, name);
    if (a == nullptr)
        return fallback;
    // std::from_chars takes neither leading spaces nor a plus sign, so both are stripped first. "
    // +12" is cut to "12" and reads as 12.
    std::string_view v = Value(a);
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    int64_t out = 0;
    // Text after the digits is ignored: "12 " and "12.7" both give 12. An empty value, a value
    // that starts with no number, and one too large for 64 bits all set ec and come back as
    // nullopt, which callers can tell apart from the fallback of an absent attribute.
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    if (ec != std::errc() || v.empty())
        return std::nullopt;
    (void)end;
    return out;
}

std::optional<double> DecimalAttribute(const XmlNode* node, std::string_view name, double fallback)
{
    const XmlAttribute* a = FindXmlAttribute(node, name);
    if (a == nullptr)
        return fallback;
    // strtod needs a terminated string, which the attribute's view does not promise, hence the
    // copy.
    const std::string text(Value(a));
    char* end = nullptr;
    // strtod also accepts "nan" and "inf", so a returned value may not be finite. The assignment
    // reader tests for that before it uses the number.
    const double d = std::strtod(text.c_str(), &end);
    if (end == text.c_str())
        return std::nullopt;
    return d;
}

std::string TextAttribute(const XmlNode* node, std::string_view name, std::string fallback = {})
{
    const XmlAttribute* a = FindXmlAttribute(node, name);
    return a != nullptr ? std::string(Value(a)) : fallback;
}

// A configuration name as UTF-8 text: every byte that starts no valid
// sequence becomes U+FFFD. The writer prints only UTF-8, so a name kept as
// read could never be saved, exported or put in the host's state again.
std::string ValidName(const std::string& name)
{
    // The repair can lengthen a name, since one bad byte becomes the three bytes of U+FFFD. Length
    // limits therefore have to be applied to the result of this function and not to the raw
    // attribute.
    if (utf8::is_valid(name.begin(), name.end()))
        return name;
    std::string repaired;
    utf8::replace_invalid(name.begin(), name.end(), std::back_inserter(repaired));
    MIDI_FILE_ERROR(" MIDI configuration name that is not UTF-8 read as ", repaired);
    return repaired;
}

std::string NameAttribute(const XmlNode* node, std::string_view attribute)
{
    return ValidName(TextAttribute(node, attribute));
}

// Looks at direct children, not deeper ones, and skips comments and text nodes. The result is null
// when there is no match, and callers use that as "element absent".
const XmlNode* FirstChild(const XmlNode* node, const char* name)
{
    for (const XmlNode* c = node->first_node(); c != nullptr; c = c->next_sibling())
        if (c->type() == rapidxml::node_element && IsXmlNodeNamed(c, name))
            return c;
    return nullptr;
}

// The callback cannot end the walk: a return inside it moves on to the next matching child. That
// is why the limits on configurations and assignments are kept with counters that go on counting
// past the bound.
template <typename F>
void ForEachChild(const XmlNode* node, const char* name, F&& f)
{
    for (const XmlNode* c = node->first_node(); c != nullptr; c = c->next_sibling())
        if (c->type() == rapidxml::node_element && IsXmlNodeNamed(c, name))
            f(c);
}

int32_t TakeoverFromKeyword(std::string_view keyword)
{
    // The position in this table is the stored takeover value: "none" gives 0, "scale" 2 and
    // "global" 5. Reordering or inserting words would change the meaning of existing files. The
    // comparison is exact, including case.
    static constexpr std::array<const char*, 6> kKeywords = {"none", "hook", "scale", "legacy_relative", "knob",
                                                             "global"};
    for (std::size_t i = 0; i < kKeywords.size(); ++i)
        if (keyword == kKeywords[i])
            return static_cast<int32_t>(i);
    return -1;
}

std::string Decimal(float value)
{
    // "%f" prints six decimals. The longest finite float takes 47 characters (sign, 39 digits,
    // point, six decimals), so the buffer cannot cut a value short.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return buffer;
}

void AddAttribute(XmlDoc& doc, XmlNode* node, std::string_view name, std::string_view value)
{
    AppendXmlAttribute(doc, node, name, value);
}

// One "midiconfig" in user form (assigned CCs) or full form (editable CCs,
// then editable NRPNs, then editable RPNs).
void WriteConfig(XmlDoc& doc, XmlNode* parent, const MidiAssignmentConfig& config, bool fullForm)
{
    XmlNode* node = AppendXmlNode(doc, "midiconfig", parent);
    AddAttribute(doc, node, "name", config.GetName());
    AddAttribute(doc, node, "factory", config.factory ? "1" : "0");
    // Walking channels and controllers in order, and looking each one up, makes the file
    // independent of the map's own order. The walk starts at controller 0, so marker entries
    // stored at controller -1 are not written.
    for (int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel)
        for (int32_t cc = 0; cc < MidiAssignmentConfig::kNbControllersPerChannel; ++cc)
        {
            auto it = config.GetCCAssignments().find(MidiAssignmentConfig::ControllerIndex(cc, channel));
            if (it == config.GetCCAssignments().end())
                continue;
            const MidiAssignmentConfig::CcAssignment& a = it->second;
            // The two forms keep different entries. The full form writes each editable entry even
            // when its parameter is -1, so an emptied slot is recorded; the user form writes each
            // entry that has a parameter, editable or not.
            if (fullForm ? !a.editable : a.paramId == -1)
                continue;
            XmlNode* e = AppendXmlNode(doc, "assignment", node);
            AddAttribute(doc, e, "controller", std::to_string(cc));
            AddAttribute(doc, e, "paramid", std::to_string(a.paramId));
            if (a.isRelative != 0)
                AddAttribute(doc, e, "isrelative", "1");
            // Both ends of the range are left out when they equal what the reader assumes for an
            // absent attribute: 0.0 for "min" and 1.0 for "max", which are steps 0 and 127 here.
            // Changing the defaults on one side alone would shift the ranges of saved files.
            if (a.min != 0)
                AddAttribute(doc, e, "min", Decimal(MidiAssignmentConfig::FromCcStep(a.min)));
            if (a.max != 127)
                AddAttribute(doc, e, "max", Decimal(MidiAssignmentConfig::FromCcStep(a.max)));
            AddAttribute(doc, e, "channel", std::to_string(channel));
            if (fullForm)
                AddAttribute(doc, e, "editable", "1");
        }
    if (!fullForm)
        return;
    // The user form has returned by now, so RPN and NRPN entries appear in full-form files alone.
    // NRPNs come first, then RPNs.
    for (bool nrpn : {true, false})
    {
        // By key, so the file does not depend on the hash order.
        std::vector<std::pair<uint32_t, MidiAssignmentConfig::RpnAssignment>> rows(
            config.GetRPNAssignments(nrpn).begin(), config.GetRPNAssignments(nrpn).end());
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [key, a] : rows)
        {
            if (!a.editable)
                continue;
            XmlNode* e = AppendXmlNode(doc, "assignment", node);
            // The key packs channel and number as channel x 16384 + number. For key 32773 the
            // remainder is number 5 and the quotient, written below as the channel, is 2.
            AddAttribute(doc, e, nrpn ? "nrpn" : "rpn", std::to_string(key % MidiAssignmentConfig::kNbRpnNumbers));
            AddAttribute(doc, e, "paramid", std::to_string(a.paramId));
            if (a.min != 0)
                AddAttribute(doc, e, "min", Decimal(MidiAssignmentConfig::FromRpnStep(a.min)));
            // 16383 is the top step of a 14-bit RPN value, matching the reader's default of 1.0
            // just as 127 does for a CC.
            if (a.max != 16383)
                AddAttribute(doc, e, "max", Decimal(MidiAssignmentConfig::FromRpnStep(a.max)));
            AddAttribute(doc, e, "channel", std::to_string(key / MidiAssignmentConfig::kNbRpnNumbers));
            AddAttribute(doc, e, "editable", "1");
        }
    }
}

// The printed document goes to a temporary file beside the target, which is
// then renamed over it: the target is either the old file or the new one.
bool WriteDocumentAtomically(const std::string& path, const std::unique_ptr<XmlDoc>& doc)
{
    // The whole document is printed to memory before the disk is touched, so an exception while
    // printing leaves neither a temporary file nor a changed target.
    const std::string printed = XmlNodeToString(doc.get());
    const fs::path target(path);
    std::error_code ec;
    // The result of creating the folder is not looked at here: if the folder could not be made,
    // opening the temporary file fails and the function returns false.
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    // Appending with += extends the file name, giving "plugin.prefmidi.xml.saving" in the same
    // folder. A path joined with / would point below the target. Staying in one folder also keeps
    // source and target on the same volume, which a rename needs.
    fs::path temporary = target;
    temporary += ".saving";
    {
        // The extra block closes the stream before the rename, because Windows refuses to rename a
        // file that is still open for writing.
        std::ofstream out(temporary, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!out.is_open())
            return false;
        out.write(printed.data(), static_cast<std::streamsize>(printed.size()));
        // The data may still sit in the stream's buffer after write, so a full disk may show up
        // only at the flush. Testing good() before it could let a truncated file replace the old
        // one.
        out.flush();
        if (!out.good())
        {
            // Closed by hand because the stream's destructor would run only after the remove, and
            // an open file cannot be deleted on Windows.
            out.close();
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, target, ec);
    if (ec)
    {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

// The root handed back through the parameter belongs to the returned document, so the caller must
// keep the document as long as it adds nodes. Callers also test the root for null before using it.
std::unique_ptr<XmlDoc> NewDocument(XmlNode*& root)
{
    auto doc = std::make_unique<XmlDoc>();
    root = CreateXmlDocument(doc);
    return doc;
}

// The root of a configuration file no larger than the bound; null (logged)
// when the file is larger, missing or not well-formed.
const XmlNode* LoadConfigurationFile(const std::string& path, std::unique_ptr<XmlDoc>& doc, std::string& text)
{
    const XmlNode* root = nullptr;
    std::error_code ec;
    // On failure file_size returns the largest possible value and sets ec, so a missing file fails
    // the comparison and is not opened. The && makes sure the size is read before ec is tested.
    // The returned node lives inside doc and text, which the caller owns and must keep while
    // reading.
    if (fs::file_size(fs::path(path), ec) <= MidiConfigManager::kMaxDocumentBytes && !ec)
        root = LoadXmlRootNode(path, doc, text);
    if (root == nullptr)
        CLog::Log(kFilesChannel, kLogError, " Error on opening XML file : filename_plug_prefmidi = ", path);
    return root;
}

} // namespace

MidiConfigPaths MidiConfigManager::DefaultPaths(const std::string& resourcesFolder, const std::string& sharedFolder,
                                                const std::string& productDisplayName, const std::string& userFolder)
{
    MidiConfigPaths paths;
    if (!resourcesFolder.empty())
    {
        std::string resources = resourcesFolder;
        // Backslashes are unified first because the search for the last separator and the test of
        // the final character below look for '/' alone.
        std::replace(resources.begin(), resources.end(), '\\', '/');
        // Without a user's folder the user's files go to "tmp" in the folder
        // of the resources path (the resources folder itself when the path
        // ends with a separator), where earlier versions kept them.
        const std::size_t slash = resources.find_last_of('/');
        // For "C:\App\Resources" the parent is "C:/App", so the user's file is
        // "C:/App/tmp/plugin.prefmidi.xml" and the factory file
        // "C:/App/Resources/plugin.prefmidi.xml". A bare "Resources" without a separator gives
        // "./tmp" for the user's files.
        const std::string parent = slash == std::string::npos ? std::string(".") : resources.substr(0, slash);
        const std::string folder = resources.back() == '/' ? resources : resources + "/";
        paths.factoryPreferences = folder + "plugin.prefmidi.xml";
        paths.userPreferences = parent + "/tmp/plugin.prefmidi.xml";
        paths.userControllers = parent + "/tmp/controllers.prefmidi.xml";
    }
    if (!userFolder.empty())
    {
        // The locations computed above move to the "installed" fields before they are overwritten.
        // They stay readable as a fallback when the user has no file yet, while saving goes to the
        // user's folder. This block must therefore follow the one for the resources folder.
        paths.installedUserPreferences = paths.userPreferences;
        paths.installedUserControllers = paths.userControllers;
        const fs::path user = fs::path(userFolder) / "tmp";
        paths.userPreferences = (user / "plugin.prefmidi.xml").generic_string();
        paths.userControllers = (user / "controllers.prefmidi.xml").generic_string();
    }
    // Both parts are needed, since the file is named after the product. Otherwise the path stays
    // unset and the controller load skips the shared file.
    if (!sharedFolder.empty() && !productDisplayName.empty())
        paths.sharedControllers = (fs::path(sharedFolder) / "controllers" / (productDisplayName + ".xml")).generic_string();
    return paths;
}

// ------------------------------------------------------------------- reading

void MidiConfigManager::GetMidiConfigsFromXmlDocument(ConfigList& list, const XmlNode* node,
                                                      const NameResolver& resolver) const
{
    // Records are appended to the list, so one list can collect several documents. The counter is
    // local to the call, which makes the limit apply to each document and not to the whole list.
    std::size_t configs = 0;
    ForEachChild(node, "midiconfig", [&](const XmlNode* cfg) {
        if (FindXmlAttribute(cfg, "name") == nullptr)
            return;
        // The counter keeps rising past the limit so that the message is logged once, at limit +
        // 1, however many further configurations follow. The assignment counter below works the
        // same way.
        if (++configs > kMaxConfigsPerDocument)
        {
            if (configs == kMaxConfigsPerDocument + 1)
                MIDI_FILE_ERROR(" Too many MIDI configurations: only the first ", kMaxConfigsPerDocument,
                                " are read.");
            return;
        }
        MidiAssignmentConfig record;
        const std::string name = NameAttribute(cfg, "name");
        if (name.size() >= MidiAssignmentConfig::kNameCapacity)
            MIDI_FILE_ERROR(" MIDI configuration name cut to ", MidiAssignmentConfig::kNameCapacity - 1,
                            " characters: ", name.substr(0, MidiAssignmentConfig::kNameCapacity - 1));
        // A malformed flag counts as off here, through value_or(0), whereas a malformed number in
        // an assignment drops that assignment.
        record.SetName(name, IntAttribute(cfg, "factory", 0).value_or(0) > 0);
        record.readOnly = IntAttribute(cfg, "readonly", 0).value_or(0) > 0;
        record.editable = IntAttribute(cfg, "editable", 0).value_or(0) > 0;

        // A first pass counts the entries of each kind so the record can reserve room before it is
        // filled. The counts serve that purpose alone; the second pass decides for itself what
        // each assignment is.
        std::size_t cc = 0, rpn = 0, nrpn = 0;
        ForEachChild(cfg, "assignment", [&](const XmlNode* a) {
            if (FindXmlAttribute(a, "controller") != nullptr)
                ++cc;
            else if (FindXmlAttribute(a, "rpn") != nullptr)
                ++rpn;
            else if (FindXmlAttribute(a, "nrpn") != nullptr)
                ++nrpn;
        });
        const std::size_t bound = kMaxAssignmentsPerConfig;
        // Each count is capped at the assignment limit, so a file with a huge number of elements
        // cannot force a huge reservation for entries that the second pass would refuse to read.
        record.Reserve(std::min(cc, bound), std::min(rpn, bound), std::min(nrpn, bound));

        std::size_t assignments = 0;
        ForEachChild(cfg, "assignment", [&](const XmlNode* a) {
            if (++assignments > kMaxAssignmentsPerConfig)
            {
                if (assignments == kMaxAssignmentsPerConfig + 1)
                    MIDI_FILE_ERROR(" Too many assignments in MIDI configuration ", name, ": only the first ",
                                    kMaxAssignmentsPerConfig, " are read.");
                return;
            }
            const auto controller = IntAttribute(a, "controller", -1);
            const auto rpnNumber = IntAttribute(a, "rpn", -1);
            const auto nrpnNumber = IntAttribute(a, "nrpn", -1);
            const auto channel = IntAttribute(a, "channel", -1);
            auto paramId = IntAttribute(a, "paramid", -1);
            const auto min = DecimalAttribute(a, "min", 0.0);
            const auto max = DecimalAttribute(a, "max", 1.0);
            const auto relative = IntAttribute(a, "isrelative", 0);
            const auto ignore = IntAttribute(a, "ignore", 0);
            const auto editableEntry = IntAttribute(a, "editable", 0);
            const auto nonExclusive = IntAttribute(a, "non-exclusive-param-assignment", 0);
            const auto sendByAction = IntAttribute(a, "sendrpnbyaction", 0);
            // An absent attribute has its default by now, so an empty optional means the text was
            // there and unreadable. All values are parsed before the record is touched, so a bad
            // assignment leaves nothing half stored.
            if (!controller || !rpnNumber || !nrpnNumber || !channel || !paramId || !min || !max || !relative ||
                !ignore || !editableEntry || !nonExclusive || !sendByAction)
            {
                MIDI_FILE_ERROR(" Malformed number in an assignment of MIDI configuration ", name, ": skipped.");
                return;
            }
            bool onlyIfChanged = false;
            if (const XmlAttribute* o = FindXmlAttribute(a, "onlyifchanged"))
            {
                // Caught here so that one bad flag costs one assignment. Left to travel up, the
                // exception would end the load of the whole file.
                try
                {
                    onlyIfChanged = ParseXmlBool(Value(o), "assignment", "onlyifchanged");
                }
                catch (const std::exception&)
                {
                    MIDI_FILE_ERROR(" Malformed 'onlyifchanged' in MIDI configuration ", name, ": skipped.");
                    return;
                }
            }
            // "nrpn" wins when both attributes are present. The same flag later selects the table
            // that the entry goes into.
            const bool isNrpn = FindXmlAttribute(a, "nrpn") != nullptr;
            const int64_t number = isNrpn ? *nrpnNumber : *rpnNumber;
            const bool hasParam = FindXmlAttribute(a, "param") != nullptr;
            if (hasParam && FindXmlAttribute(a, "paramid") != nullptr)
            {
                MIDI_FILE_ERROR(" Can't have both 'param' and 'paramid' attributes.");
                return;
            }
            if (hasParam)
            {
                // User preference files, imports and state text are read with an empty resolver,
                // so parameter names work only where the caller supplies one, as the controller
                // files can. -1 from the resolver means that the name is unknown.
                if (!resolver)
                {
                    MIDI_FILE_ERROR("Can't use a param name in that context. Please use paramid instead.");
                    return;
                }
                const std::string paramName = TextAttribute(a, "param");
                paramId = resolver(paramName);
                if (*paramId == -1)
                {
                    MIDI_FILE_ERROR("Can't load param name ", paramName);
                    return;
                }
            }
            int32_t takeover = kTakeoverNone;
            if (const XmlAttribute* t = FindXmlAttribute(a, "takeover"))
            {
                // An unknown keyword drops the assignment instead of falling back to "none"; an
                // absent attribute does mean no takeover.
                takeover = TakeoverFromKeyword(Value(t));
                if (takeover < 0)
                {
                    MIDI_FILE_ERROR(" Unknown takeover mode :", Value(t));
                    return;
                }
            }
            if (*controller >= 0 && number >= 0)
            {
                MIDI_FILE_ERROR(" Error : We cannot have CC and RPN/NRPN assigned to the same param");
                return;
            }
            // Without a controller and without an RPN/NRPN number the
            // assignment is a marker at controller -1 of its channel, under
            // the key channel x 130 - 1: kept for a missing channel or
            // channel 0, whose keys no MIDI message uses. On channel n > 0
            // that key is channel n-1's pitch bend, which the marker would
            // replace and make drive its parameter.
            if (*controller < 0 && number < 0 && *channel > 0 && *channel < MidiAssignmentConfig::kNbChannels)
            {
                MIDI_FILE_ERROR(" Error : assignment without a controller or an RPN/NRPN number on channel ", *channel,
                                " in MIDI configuration ", name, ": it would replace the pitch bend of channel ",
                                *channel - 1, ": skipped.");
                return;
            }
            // What no MIDI message can address, or what would address the
            // entry of another controller, is refused.
            if (*controller < -1 || *controller >= MidiAssignmentConfig::kNbControllersPerChannel)
            {
                MIDI_FILE_ERROR(" Error : controller ", *controller, " out of range (0..129): skipped.");
                return;
            }
            if (*channel < -1 || *channel >= MidiAssignmentConfig::kNbChannels)
            {
                MIDI_FILE_ERROR(" Error : channel ", *channel, " out of range (0..15): skipped.");
                return;
            }
            if (number >= MidiAssignmentConfig::kNbRpnNumbers || number < -1)
            {
                MIDI_FILE_ERROR(" Error : RPN/NRPN ", number, " out of range (0..16383): skipped.");
                return;
            }
            // The values are still 64-bit here, and the limits must be tested before the casts
            // below. Cast first, a paramid of 4294967297 would turn into 1 and drive another
            // parameter.
            if (*paramId < INT32_MIN || *paramId > INT32_MAX)
            {
                MIDI_FILE_ERROR(" Error : paramid ", *paramId, " out of range: skipped.");
                return;
            }
            // This must come before the clamping: every comparison with NaN is false, so
            // std::clamp would hand a NaN back unchanged.
            if (!std::isfinite(*min) || !std::isfinite(*max))
            {
                MIDI_FILE_ERROR(" Error : range of an assignment is not a number: skipped.");
                return;
            }
            // Unlike the checks above, a finite end outside 0..1 is corrected rather than refused:
            // 1.5 is logged and stored as 1.0, and the assignment stays.
            auto clampRange = [&](double v, const char* which) {
                if (v >= 0.0 && v <= 1.0)
                    return static_cast<float>(v);
                MIDI_FILE_ERROR(" Error : ", which, " ", v, " outside 0..1: limited.");
                return static_cast<float>(std::clamp(v, 0.0, 1.0));
            };
            const float lo = clampRange(*min, "min");
            const float hi = clampRange(*max, "max");
            // This message and the next are warnings: the assignment is still stored.
            if (*controller == 0 || *controller == 32)
                MIDI_FILE_ERROR(" Error : CC ", *controller,
                                " is used internally for playlist/song selection. Please use another CC");
            if (*controller >= 120)
                MIDI_FILE_ERROR(" Error : CC >= 120 are used internally for VST3 Program Changes. Please use another "
                                "CC.");
            const auto pid = static_cast<int32_t>(*paramId);
            const auto ch = static_cast<int32_t>(*channel);
            // An RPN or NRPN entry is finished in this block and returns, so everything after it
            // deals with a controller or a marker. A channel is required here because it is part
            // of the entry's key.
            if (*controller < 0 && number >= 0)
            {
                const auto n = static_cast<int32_t>(number);
                if (ch < 0)
                {
                    MIDI_FILE_ERROR(" Error : RPN/NRPN ", n, " without a channel: skipped.");
                    return;
                }
                record.AssignRPN(n, ch, pid, *sendByAction != 0, isNrpn);
                record.SetRPNMinMax(n, ch, lo, hi, isNrpn);
                record.SetRPNEditable(n, ch, *editableEntry != 0, isNrpn);
                record.SetRPNNonExclusive(n, ch, *nonExclusive != 0, isNrpn);
                return;
            }
            // No MIDI reaches channel -1 and no writer gives it back: an
            // assignment there would only take its parameter from a real one.
            // A marker is the exception: it is meant to be found there.
            if (ch < 0 && *controller >= 0)
            {
                MIDI_FILE_ERROR(" Error : CC ", *controller, " without a channel: skipped.");
                return;
            }
            const auto c = static_cast<int32_t>(*controller);
            // "ignore" and "isrelative" take effect only when they are exactly 1, while "editable"
            // and the non-exclusive flag take any value other than 0. The entry is assigned first
            // and the following calls set its details under the same controller and channel.
            record.AssignCC(c, ch, pid, *ignore == 1, onlyIfChanged);
            record.SetMinMax(c, ch, lo, hi);
            record.SetRelative(c, ch, *relative == 1);
            record.SetTakeoverMode(c, ch, takeover);
            record.SetEditable(c, ch, *editableEntry != 0);
            record.SetNonExclusive(c, ch, *nonExclusive != 0);
        });
        // The record is added even when some or all of its assignments were refused, so a
        // configuration with bad entries still appears under its name.
        list.push_back(std::move(record));
    });
}

bool MidiConfigManager::LoadMIDIConfigs(const std::string& path, bool fallback, const NameResolver& resolver,
                                        bool userFile)
{
    // The two flags select four kinds of load: neither is the factory preferences, userFile alone
    // the user's preferences, fallback alone the factory controller file, and both the user's
    // controller file. Parsing gathers all records first and storing starts afterwards, so an
    // exception while reading the main file or its includes changes no stored configuration.
    try
    {
        std::unique_ptr<XmlDoc> doc;
        std::string text;
        const XmlNode* root = LoadConfigurationFile(path, doc, text);
        if (root == nullptr)
            return false;
        ConfigList configs;
        GetMidiConfigsFromXmlDocument(configs, root, resolver);
        const fs::path folder = fs::path(path).parent_path();
        // Included and shared files: kept alive with their text while read.
        auto readMore = [&](const std::string& other) {
            std::unique_ptr<XmlDoc> d;
            std::string t;
            std::error_code e;
            if (fs::file_size(fs::path(other), e) > kMaxDocumentBytes || e)
                return;
            if (const XmlNode* r = LoadXmlRootNode(other, d, t))
                GetMidiConfigsFromXmlDocument(configs, r, resolver);
        };
        ForEachChild(root, "include", [&](const XmlNode* inc) {
            const std::string relative = GetRequiredXmlAttribute(inc, "controllers");
            // The include path is taken relative to the folder of the file that names it, not to
            // the working directory.
            readMore((folder / relative).generic_string());
        });
        // The shared file comes last in the list. Where records are stored by replacement, its
        // configurations therefore win over ones of the same name from the main file or its
        // includes.
        if (fallback && !mPaths.sharedControllers.empty())
        {
            std::string shared = mPaths.sharedControllers;
            std::replace(shared.begin(), shared.end(), '\\', '/');
            std::error_code ec;
            if (fs::exists(fs::path(shared), ec))
                readMore(shared);
        }
        const bool factoryLoad = !fallback && !userFile;
        for (MidiAssignmentConfig& record : configs)
        {
            if (factoryLoad)
            {
                record.factory = true;
                // Older naming is mapped before the check against the known families, and the view
                // below is taken after the renaming because it refers to the record's current
                // name.
                if (record.GetName() == "Default")
                    record.SetName(FactoryMidiConfigNames::kGeneric, true);
                const std::string_view name = record.GetName();
                if (std::find_if(kFamilies.begin(), kFamilies.end(), [&](const char* f) { return name == f; }) ==
                    kFamilies.end())
                {
                    CLog::Log(kFilesChannel, kLogError, "The factory midi config ", name,
                              " is not recognized as one of the expected layout");
                    return false;
                }
            }
            if (fallback)
                record.factory = true;
            // The identity is built once name and factory flag have their final values. Controller
            // configurations are all marked as factory, so among them the name alone tells two
            // apart.
            const ConfigId id{std::string(record.GetName()), record.factory};
            if (fallback)
            {
                // The user's controller file is merged into the entries already loaded, whereas
                // the factory one replaces them. The factory file therefore has to be loaded
                // first.
                if (userFile)
                    MergeConfig(id, record, true);
                else
                    AddOrReplaceConfig(id, record, true);
            }
            else if (!(userFile && id == ConfigId{FactoryMidiConfigNames::kEmpty, true}))
            {
                AddOrReplaceConfig(id, record, false);
            }
        }
        // After a factory load the empty configuration exists even when the file does not define
        // it, so other code can select it by name.
        if (factoryLoad && !ConfigExists({FactoryMidiConfigNames::kEmpty, true}))
        {
            MidiAssignmentConfig empty;
            empty.SetName(FactoryMidiConfigNames::kEmpty, true);
            AddOrReplaceConfig({FactoryMidiConfigNames::kEmpty, true}, empty, false);
        }
        if (fallback && userFile)
        {
            // The merged list entry becomes the working copy. The name stays
            // the same, so the old working copy is not written back over the
            // merged entry, and the selection has not changed.
            const std::string name = mFallbackName;
            SetCurrentFallbackMidiConfigName(name);
        }
        else
        {
            // The default is applied after all records are stored, so it can name a configuration
            // from this same file. In a factory load the element is ignored: neither branch below
            // applies.
            if (const XmlNode* d = FirstChild(root, "defaultmidiconfig"))
            {
                const ConfigId id{NameAttribute(d, "name"), IntAttribute(d, "factory", 0).value_or(0) > 0};
                if (fallback)
                {
                    SetCurrentFallbackMidiConfigName(id.name);
                }
                else if (userFile)
                {
                    mDefaultConfigId = id;
                    SetCurrentMidiConfigName(id);
                }
            }
            ForEachChild(root, "defaultconfigcontrollers", [&](const XmlNode* d) {
                const std::string controller = GetRequiredXmlAttribute(d, "midicontrollername");
                std::string config = ValidName(GetRequiredXmlAttribute(d, "config"));
                // The name is cut to the same length limit as a configuration's own name, so a
                // long reference can still match the cut name of the configuration it means.
                config.resize(MidiAssignmentConfig::FittingLength(config, MidiAssignmentConfig::kNameCapacity - 1));
                mControllerDefaults[static_cast<std::size_t>(GetControllerIndexFromName(controller))] = config;
            });
        }
        WorkingCopiesChanged();
        return true;
    }
    catch (const std::exception& e)
    {
        CLog::Log("description", kLogError, "[XML] Error on parse midi config file ", path, " ", e.what());
    }
    catch (...)
    {
        CLog::Log("description", kLogError, "[XML] Error on parse midi config file ", path);
    }
    // Also needed after a failure, because the exception may have come after some records were
    // stored or the selection was changed.
    WorkingCopiesChanged();
    return false;
}

bool MidiConfigManager::LoadMIDIConfigs(const std::string& path, bool factory)
{
    // The factory flag turns into its opposite, userFile. The empty resolver means that these
    // files must identify parameters by "paramid"; an assignment that uses "param" is refused.
    const bool ok = LoadMIDIConfigs(path, false, NameResolver{}, !factory);
    // Only a factory failure gets this extra message; for a user file the reasons logged further
    // down stand alone.
    if (!ok && factory)
        CLog::Log(kFilesChannel, kLogError, "Failed to load factory MIDI Config on file ", path);
    return ok;
}

bool MidiConfigManager::LoadFallbackMIDIConfigs(const std::string& path, const NameResolver& resolver, bool userFile)
{
    const bool ok = LoadMIDIConfigs(path, true, resolver, userFile);
    if (!ok)
        CLog::Log(kFilesChannel, kLogError, "Failed to load controller MIDI Config on file ", path);
    return ok;
}

bool MidiConfigManager::LoadPreferences(bool loadFactory)
{
    bool ok = true;
    std::error_code ec;
    // Factory before user: the user's file then adds to the factory configurations, and its
    // default can select one of them. A file that does not exist is no failure, so with nothing to
    // read the result is true.
    if (loadFactory && !mPaths.factoryPreferences.empty() && fs::exists(fs::path(mPaths.factoryPreferences), ec))
        ok = LoadMIDIConfigs(mPaths.factoryPreferences, true) && ok;
    const std::string user = mPaths.UserPreferencesToRead();
    // The call stands before "&& ok" so that it runs even when the factory load failed. Swapping
    // the operands would skip the user's file in that case.
    if (!user.empty())
        ok = LoadMIDIConfigs(user, false) && ok;
    return ok;
}

namespace {
// The user's own file when it exists, else the installed one when that does.
std::string FirstExisting(const std::string& own, const std::string& installed)
{
    std::error_code ec;
    // Own path first: once the user has saved, the installed copy is no longer read. Before the
    // first save the installed file supplies the settings while saving already targets the user's
    // path.
    for (const std::string* path : {&own, &installed})
        if (!path->empty() && fs::exists(fs::path(*path), ec))
            return *path;
    return {};
}
} // namespace

std::string MidiConfigPaths::UserPreferencesToRead() const
{
    return FirstExisting(userPreferences, installedUserPreferences);
}

std::string MidiConfigPaths::UserControllersToRead() const
{
    return FirstExisting(userControllers, installedUserControllers);
}

// ------------------------------------------------------------------- writing

bool MidiConfigManager::WriteConfigs(const std::string& path, bool fallback)
{
    try
    {
        XmlNode* root = nullptr;
        std::unique_ptr<XmlDoc> doc = NewDocument(root);
        if (root == nullptr)
        {
            CLog::Log(kFilesChannel, kLogError, " Error on opening XML document.");
            return false;
        }
        // The tree is built completely before the file is written, so a failure while building
        // leaves the previous file as it was.
        AddAttribute(*doc, root, "version", "2");
        if (!fallback)
        {
            XmlNode* d = AppendXmlNode(*doc, "defaultmidiconfig", root);
            AddAttribute(*doc, d, "deprecated", "1");
            AddAttribute(*doc, d, "name", mDefaultConfigId.name);
            AddAttribute(*doc, d, "factory", mDefaultConfigId.factory ? "1" : "0");
            for (std::size_t i = 0; i < kSupportedControllers.size(); ++i)
            {
                // Controllers without a default get no element, and the reader leaves their entry
                // as it is. Position i must mean the same controller in both arrays, since the
                // name written comes from one and the configuration from the other.
                if (mControllerDefaults[i].empty())
                    continue;
                XmlNode* c = AppendXmlNode(*doc, "defaultconfigcontrollers", root);
                AddAttribute(*doc, c, "midicontrollername", kSupportedControllers[i]);
                AddAttribute(*doc, c, "config", mControllerDefaults[i]);
            }
            // Factory configurations are left out, so the user's file does not hold copies of them
            // that would hide a changed factory file.
            for (const MidiAssignmentConfig& c : mConfigs)
                if (!c.factory)
                    WriteConfig(*doc, root, c, false);
        }
        else
        {
            // Controller configurations are all written, in the full form, which limits each one
            // to its editable entries. The rest comes back from the factory controller file when
            // the user's file is merged over it.
            for (const MidiAssignmentConfig& c : mFallbackConfigs)
                WriteConfig(*doc, root, c, true);
        }
        if (!WriteDocumentAtomically(path, doc))
        {
            CLog::Log(kFilesChannel, kLogError, " Failed to save midi config pref on file ", path);
            return false;
        }
        return true;
    }
    catch (const std::exception& e)
    {
        CLog::Log("description", kLogError, "[XML] Error on write midi config file ", path, " ", e.what());
    }
    return false;
}

bool MidiConfigManager::SaveMIDIConfigs(const std::string& path, bool fallback)
{
    // Controller edits live in the working copy, while WriteConfigs writes the stored list, so
    // they are committed first. For user configurations nothing is committed here: unsaved edits
    // stay out of the file unless the caller commits them, as SaveConfigToFile does.
    if (fallback)
        CommitWorkingConfig(true);
    return WriteConfigs(path, fallback);
}

bool MidiConfigManager::SaveAllMIDIConfigs()
{
    // Both results are stored before they are combined. Written as one && expression, a failed
    // first save would skip the second.
    const bool user = SaveMIDIConfigs(mPaths.userPreferences, false);
    const bool controllers = SaveMIDIConfigs(mPaths.userControllers, true);
    return user && controllers;
}

bool MidiConfigManager::SaveConfigToFile(const MidiAssignmentConfig& config, const std::string& path, bool fallback)
{
    const MidiAssignmentConfig copy = config; // the reload below may replace what `config` refers to
    std::error_code ec;
    // An existing file is read back first, so configurations it holds that are not yet in the list
    // survive the rewrite. The copy is stored after that and so wins over the file's version of
    // the same name.
    if (fs::exists(fs::path(path), ec))
        LoadMIDIConfigs(path, copy.factory);
    const ConfigId id{std::string(copy.GetName()), copy.factory};
    // Asked before the configuration is added, since afterwards the answer would be true each
    // time. The function's result tells whether an entry of this identity was there already, not
    // whether the write succeeded.
    const bool existed = ConfigExists(id);
    AddOrReplaceConfig(id, copy, fallback);
    // The configuration becomes the current one before the commit, so the working copy that is
    // committed belongs to it and not to the one selected earlier.
    SetCurrentMidiConfigName(id);
    CommitWorkingConfig(false);
    SaveMIDIConfigs(path, false);
    return existed;
}

bool MidiConfigManager::SaveConfigToPreferences(const MidiAssignmentConfig& config, bool factoryFile)
{
    return SaveConfigToFile(config, factoryFile ? mPaths.factoryPreferences : mPaths.userPreferences, factoryFile);
}

bool MidiConfigManager::ExportCurrentMIDIConfigOnFile(const std::string& path, const std::string& name)
{
    try
    {
        XmlNode* root = nullptr;
        std::unique_ptr<XmlDoc> doc = NewDocument(root);
        if (root == nullptr)
        {
            CLog::Log(kFilesChannel, kLogError, " Error on opening XML document.");
            return false;
        }
        // The export takes the working copy, unsaved edits included. Renaming is done on a copy,
        // so the current configuration and the selection keep their name. The file gets the user
        // form: assigned CCs, with no RPN or NRPN entries.
        MidiAssignmentConfig copy = mCurrent;
        copy.SetName(name, false);
        WriteConfig(*doc, root, copy, false);
        if (!WriteDocumentAtomically(path, doc))
        {
            CLog::Log(kFilesChannel, kLogError, " Failed to save midi config pref on file ", path);
            return false;
        }
        return true;
    }
    catch (const std::exception& e)
    {
        CLog::Log("description", kLogError, "[XML] Error on write midi config file ", path, " ", e.what());
    }
    return false;
}

bool MidiConfigManager::ImportMIDIConfigFromFile(const std::string& path, std::string& name)
{
    try
    {
        std::unique_ptr<XmlDoc> doc;
        std::string text;
        const XmlNode* root = LoadConfigurationFile(path, doc, text);
        if (root == nullptr)
            return false;
        ConfigList configs;
        GetMidiConfigsFromXmlDocument(configs, root, NameResolver{});
        for (MidiAssignmentConfig& record : configs)
        {
            // What is imported is a user configuration of a name not taken
            // by one (nor by the configuration of the kind the file gives):
            // it is renamed, never stored over another.
            const bool fileFactory = record.factory;
            // Each record is stored before the next is checked, so two configurations of the same
            // name in one file also get different names: "Lead" and then "Lead_1".
            auto taken = [&](const std::string& n) {
                return ConfigExists({n, false}) || ConfigExists({n, fileFactory});
            };
            constexpr std::size_t kLongest = MidiAssignmentConfig::kNameCapacity - 1;
            std::string candidate(record.GetName());
            // "_1" is appended repeatedly, not counted up: with "Lead" and "Lead_1" taken the
            // result is "Lead_1_1". The loop stops at a free name or when two more characters no
            // longer fit.
            while (taken(candidate) && candidate.size() + 2 <= kLongest)
                candidate += "_1";
            // No room left for "_1": the name is cut to make room for "_n".
            const std::string base = candidate;
            // This runs only if the name is still taken at full length. The base is cut by as much
            // as the suffix needs, two characters for "_9" and three for "_10", so the length
            // limit holds. Each n gives a different name, so the search ends once a free one is
            // met.
            for (int n = 1; taken(candidate); ++n)
            {
                const std::string suffix = "_" + std::to_string(n);
                candidate = base.substr(0, MidiAssignmentConfig::FittingLength(base, kLongest - suffix.size())) + suffix;
            }
            record.SetName(candidate, false);
            // Read back from the record, so the caller gets the name as it was stored.
            name = std::string(record.GetName());
            AddOrReplaceConfig({name, false}, record, false);
        }
        // With several configurations no single name describes the import, so the caller gets an
        // empty one. If the file held none, the name passed in stays unchanged and the result is
        // still true.
        if (configs.size() > 1)
            name.clear();
        return true;
    }
    catch (const std::exception& e)
    {
        CLog::Log("description", kLogError, "[XML] Error on parse midi config file ", path, " ", e.what());
    }
    return false;
}

// ---------------------------------------------------------------- state text

std::string MidiConfigManager::GetCurrentConfigAsXml() const
{
    XmlNode* root = nullptr;
    std::unique_ptr<XmlDoc> doc = NewDocument(root);
    // An empty text signals failure, and SetCurrentConfigFromXml refuses an empty text, so a
    // failed capture does not change the configuration when it is given back.
    if (root == nullptr)
        return {};
    WriteConfig(*doc, root, mCurrent, false);
    return XmlNodeToString(doc.get());
}

bool MidiConfigManager::SetCurrentConfigFromXml(const std::string& text)
{
    // Tested before parsing, so the cost of an oversized text is not paid. Each early return in
    // this function leaves the current configuration and the selection untouched.
    if (text.size() > kMaxDocumentBytes)
    {
        CLog::Log(kFilesChannel, kLogError, " MIDI configuration text of ", text.size(), " bytes refused.");
        return false;
    }
    if (text.empty())
        return false;
    std::unique_ptr<XmlDocument> parsed = ParseXmlString(text, false);
    if (parsed == nullptr || parsed->mRoot == nullptr)
        return false;
    ConfigList configs;
    GetMidiConfigsFromXmlDocument(configs, parsed->mRoot, NameResolver{});
    if (configs.empty())
        return false;
    // Only the first configuration counts; further ones in the text are read and dropped. The
    // identity is copied before the record is moved from below.
    MidiAssignmentConfig& first = configs.front();
    const ConfigId id{std::string(first.GetName()), first.factory};
    const int32_t index = FindConfigIndex(id, mConfigs);
    bool same = false;
    if (index >= 0)
    {
        const MidiAssignmentConfig& stored = mConfigs[static_cast<std::size_t>(index)];
        // Equal sizes plus a match for every stored key prove that the two maps are equal; without
        // the size test, extra entries in the text would go unnoticed. CC entries alone are
        // compared, and those are what GetCurrentConfigAsXml writes. Ranges are compared as stored
        // steps, not as decimals.
        same = stored.GetCCAssignments().size() == first.GetCCAssignments().size();
        for (const auto& [key, a] : stored.GetCCAssignments())
        {
            if (!same)
                break;
            auto it = first.GetCCAssignments().find(key);
            same = it != first.GetCCAssignments().end() && it->second.paramId == a.paramId &&
                   it->second.isRelative == a.isRelative && it->second.min == a.min && it->second.max == a.max &&
                   it->second.takeover == a.takeover && it->second.ignore == a.ignore &&
                   it->second.editable == a.editable && it->second.nonExclusive == a.nonExclusive;
        }
    }
    if (same)
    {
        // The text matches the stored configuration, so that one is simply selected and is not
        // marked as modified.
        SetCurrentMidiConfigName(id);
    }
    else
    {
        // Takeover states belong to the configuration being left. They are reset when the name
        // changes and kept when the text is an edited version of the configuration already in use.
        // The test must come before mCurrentName is overwritten.
        if (id.name != mCurrentName)
            ResetAllTakeoverStates();
        mCurrentName = id.name;
        // The text differs from the stored configuration or names none, so it becomes the working
        // copy and is marked modified. The stored list is not changed. The factory flag is cleared
        // even when the text sets it, since edited content is no longer the factory's.
        mCurrent = std::move(first);
        mCurrent.factory = false;
        mCurrent.modified = true;
        WorkingCopiesChanged();
    }
    // Listeners are told in both cases, after the state is complete, so a list that rebuilds
    // itself on this call reads the new configuration.
    NotifyConfigChanged();
    return true;
}

} // namespace Korvane::JuceKorvaneLib
