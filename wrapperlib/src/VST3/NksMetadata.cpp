#include "wrapperlib/VST3/NksMetadata.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>

#include <msgpack.hpp>

#include "wrapperlib/VST3/NksNames.h"

namespace Korvane::WrapperLib::Nks {

namespace {

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

template <typename... Args>
std::string Format(const char* format, Args... args)
{
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), format, args...);
    return buffer;
}

bool HasValidId(const Section& s)
{
    return !s.parameters.empty();
}

// Style/type pairs a host can show: a continuous type takes the plain
// styles, a discrete type the list styles.
bool StyleFits(uint8_t type, uint8_t style)
{
    switch (type)
    {
    case 0:
    case 1:
        return style <= 5;
    case 2:
        return style == 0 || style == 7;
    default:
        return true;
    }
}

std::string Validate(const Metadata& m)
{
    for (const auto& [id, a] : m.attributes)
    {
        const auto iid = static_cast<int>(id);
        if (!StyleFits(a.type, a.style))
            return Format("Parameter Descriptive Information: Attributes for parameter id '%d' define an incompatible "
                          "style '%d' for the given parameter type '%d'",
                          iid, a.style, a.type);
        if (a.style == 6 && a.displayValues.empty())
            return Format("Parameter Descriptive Information: Attribute for parameter id '%d' defines style '%d' but "
                          "no display values",
                          iid, a.style);
        const bool discrete = a.type >= 2;
        if (discrete && a.displayValues.empty() && a.valueCount == 0)
            return Format("Parameter Descriptive Information: Attributes for parameter id '%d' define it as a discrete "
                          "parameter type, but 'display values' is empty and 'value count' is set to `0`",
                          iid);
        if (discrete && !a.displayValues.empty() && a.valueCount != a.displayValues.size())
            return Format("Parameter Descriptive Information: Attributes for parameter id '%d' define a 'value count' "
                          "'%d' that does not match the defined 'display values' size '%d'",
                          iid, static_cast<int>(a.valueCount), static_cast<int>(a.displayValues.size()));
        if (a.type >= 3 && a.valueCount < 3)
            return Format("Parameter Descriptive Information: Attributes for parameter id '%d' define a 'value count' "
                          "'%d' below the minimum of 3",
                          iid, static_cast<int>(a.valueCount));
        if (a.valueCount > 128)
            return Format("Parameter Descriptive Information: Attributes for parameter id '%d' define a 'value count' "
                          "'%d' above the maximum of 128",
                          iid, static_cast<int>(a.valueCount));
    }
    const Navigation& n = m.navigation;
    if (n.performanceMode.empty())
        return "Parameter navigation: The Performance Mode is undefined";
    for (std::size_t s = 0; s < n.performanceMode.size(); ++s)
    {
        const Section& section = n.performanceMode[s];
        if (section.name.empty())
            return Format("Parameter navigation: Undefined name for section at index '%d' (0-based) in Performance Mode",
                          static_cast<int>(s));
        if (!HasValidId(section))
            return Format("Parameter navigation: Section '%s' in Performance Mode does not define any parameter with a "
                          "valid id",
                          section.name.c_str());
    }
    for (std::size_t g = 0; g < n.groups.size(); ++g)
    {
        const Group& group = n.groups[g];
        if (group.name.empty())
            return Format("Parameter navigation: Undefined name for group at index '%d' (0-based)", static_cast<int>(g));
        for (std::size_t s = 0; s < group.sections.size(); ++s)
        {
            const Section& section = group.sections[s];
            if (section.name.empty())
                return Format("Parameter navigation: Undefined name for section at index '%d' (0-based) of group '%s'",
                              static_cast<int>(s), group.name.c_str());
            if (!HasValidId(section))
                return Format("Parameter navigation: Section '%s' in group '%s' does not define any parameter with a "
                              "valid id",
                              section.name.c_str(), group.name.c_str());
        }
    }
    return {};
}

using Packer = msgpack::packer<msgpack::sbuffer>;

void PackString(Packer& p, const std::string& s)
{
    p.pack_str(static_cast<uint32_t>(s.size()));
    p.pack_str_body(s.data(), static_cast<uint32_t>(s.size()));
}

void PackSection(Packer& p, const Section& s)
{
    p.pack_map(2);
    PackString(p, "name");
    PackString(p, s.name);
    PackString(p, "parameters");
    p.pack_array(static_cast<uint32_t>(s.parameters.size()));
    for (const auto& [id, name] : s.parameters)
    {
        p.pack_map(2);
        PackString(p, "id");
        p.pack_uint32(id);
        PackString(p, "name");
        PackString(p, name);
    }
}

} // namespace

WriteResult Write(const Metadata& m)
{
    WriteResult result;
    if (std::string error = Validate(m); !error.empty())
    {
        result.code = 2;
        result.message = std::move(error);
        return result;
    }
    try
    {
        msgpack::sbuffer buffer;
        Packer p(buffer);
        p.pack_map(3);
        PackString(p, "version");
        p.pack_uint32(m.version);
        PackString(p, "parameter_descriptive_info");
        p.pack_map(static_cast<uint32_t>(m.attributes.size()));
        for (const auto& [id, a] : m.attributes)
        {
            p.pack_uint32(id);
            p.pack_map(4);
            PackString(p, "type");
            p.pack_uint8(a.type);
            PackString(p, "style");
            p.pack_uint8(a.style);
            PackString(p, "value_count");
            p.pack_uint32(a.valueCount);
            PackString(p, "display_values");
            p.pack_array(static_cast<uint32_t>(a.displayValues.size()));
            for (const std::string& v : a.displayValues)
                PackString(p, v);
        }
        PackString(p, "parameter_navigation");
        p.pack_map(2);
        PackString(p, "performance_mode");
        p.pack_array(static_cast<uint32_t>(m.navigation.performanceMode.size()));
        for (const Section& s : m.navigation.performanceMode)
            PackSection(p, s);
        PackString(p, "groups");
        p.pack_array(static_cast<uint32_t>(m.navigation.groups.size()));
        for (const Group& g : m.navigation.groups)
        {
            p.pack_map(2);
            PackString(p, "name");
            PackString(p, g.name);
            PackString(p, "sections");
            p.pack_array(static_cast<uint32_t>(g.sections.size()));
            for (const Section& s : g.sections)
                PackSection(p, s);
        }
        result.bytes.assign(buffer.data(), buffer.data() + buffer.size());
    }
    catch (const std::exception& e)
    {
        result.code = 8;
        result.message = Format("Error on writing metadata: %s", e.what());
    }
    return result;
}

std::string WaveDisplayValue(const std::string& itemText)
{
    const std::string t = Lower(itemText);
    if (Contains(t, "rand"))
        return "Rand";
    if (Contains(t, "noise"))
        return NKSWaveformNames[NksWaveform::kNoise];
    if (Contains(t, "square"))
        return NKSWaveformNames[NksWaveform::kSquare];
    if (Contains(t, "saw") && Contains(t, "up"))
        return NKSWaveformNames[NksWaveform::kSaw];
    if (Contains(t, "saw") && Contains(t, "down"))
        return NKSWaveformNames[NksWaveform::kSaw2];
    if (Contains(t, "saw"))
        return NKSWaveformNames[NksWaveform::kSaw3];
    if (Contains(t, "sine"))
        return NKSWaveformNames[NksWaveform::kSine];
    if (Contains(t, "tri"))
        return NKSWaveformNames[NksWaveform::kTriangle];
    if (Contains(t, "s & h") || Contains(t, "s&h") || Contains(t, "snh"))
        return "S&H";
    return NKSWaveformNames[NksWaveform::kDefault];
}

bool MakeAttributes(const AttributeInput& in, ParamAttributes& out)
{
    if ((std::isnan(in.minimum) || in.minimum < 0.0) && in.maximum == -in.minimum)
    {
        out = ParamAttributes{1, 0, 0, {}};
        return true;
    }
    if (!in.isList && Contains(Lower(in.displayName), "on/off"))
    {
        out = ParamAttributes{2, 0, 2, {"Off", "On"}};
        return true;
    }
    const std::string name = Lower(in.name);
    if (in.isList && in.items.size() >= 3 && (Contains(name, "wave") || Contains(name, "shape")))
    {
        out = ParamAttributes{3, 6, static_cast<uint32_t>(in.items.size()), {}};
        for (const std::string& item : in.items)
            out.displayValues.push_back(WaveDisplayValue(item));
        return true;
    }
    return false;
}

namespace {

std::string TrimSpaces(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Removes a prefix when what stays is not empty and does not begin with a digit.
void StripPrefix(std::string& text, const std::string& prefix)
{
    if (prefix.empty() || text.compare(0, prefix.size(), prefix) != 0)
        return;
    const std::string rest = TrimSpaces(text.substr(prefix.size()));
    if (rest.empty() || std::isdigit(static_cast<unsigned char>(rest.front())) != 0)
        return;
    text = text.substr(prefix.size());
}

std::string BaseGroup(const std::string& group)
{
    std::size_t end = group.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(group[end - 1])) != 0)
        --end;
    return group.substr(0, end);
}

std::string SectionName(const std::string& group, const std::string& section)
{
    std::string s = section;
    if (!group.empty() && s.compare(0, group.size(), group) == 0)
        s = s.substr(group.size());
    return s;
}

} // namespace

std::string ShortParamName(const std::string& displayName, const std::string& group, const std::string& section)
{
    const std::string base = BaseGroup(group);
    std::string name = displayName;
    StripPrefix(name, group + " " + section);
    StripPrefix(name, base + " " + section);
    StripPrefix(name, section);
    StripPrefix(name, group);
    StripPrefix(name, base);
    return TrimSpaces(name);
}

std::vector<Group> BuildGroups(const std::vector<ParamInfo>& params)
{
    std::vector<Group> groups;
    for (const ParamInfo& p : params)
    {
        const std::string group = p.group.empty() ? "Master" : p.group;
        const std::string rawSection = p.section.empty() ? "Main" : p.section;
        std::string section = SectionName(group, rawSection);
        if (TrimSpaces(section).empty())
            section = rawSection;
        section = TrimSpaces(section);
        auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.name == group; });
        if (g == groups.end())
        {
            g = group == "Master" ? groups.insert(groups.begin(), Group{group, {}})
                                  : groups.insert(groups.end(), Group{group, {}});
        }
        auto s = std::find_if(g->sections.begin(), g->sections.end(),
                              [&](const Section& x) { return x.name == section; });
        if (s == g->sections.end())
        {
            s = section == "Main" ? g->sections.insert(g->sections.begin(), Section{section, {}})
                                  : g->sections.insert(g->sections.end(), Section{section, {}});
        }
        s->parameters.emplace_back(p.index, ShortParamName(p.displayName, group, section));
    }
    return groups;
}

} // namespace Korvane::WrapperLib::Nks
