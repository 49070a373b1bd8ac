#pragma once
// The parameter description that NKS hosts ask for: display attributes per
// parameter and the navigation pages, checked and encoded as a msgpack
// document; plus the pure rules that build them from parameter descriptors.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Korvane::WrapperLib::Nks {

struct ParamAttributes
{
    uint8_t type = 0;   // 0..4
    uint8_t style = 0;  // 0..7
    uint32_t valueCount = 0;
    std::vector<std::string> displayValues;
};

struct Section
{
    std::string name;
    std::vector<std::pair<uint32_t, std::string>> parameters;  // (id, name)
};

struct Group
{
    std::string name;
    std::vector<Section> sections;
};

struct Navigation
{
    std::vector<Section> performanceMode;
    std::vector<Group> groups;
};

struct Metadata
{
    uint32_t version = 1;
    std::map<uint32_t, ParamAttributes> attributes;
    Navigation navigation;
};

struct WriteResult
{
    int32_t code = 0;  // 0 success, 2 invalid metadata, 8 encoding error
    std::string message;
    std::vector<char> bytes;
};

// Checks the metadata, then encodes it.
WriteResult Write(const Metadata& metadata);

// The display value of one item of a waveform or shape list.
std::string WaveDisplayValue(const std::string& itemText);

// A parameter as the navigation builder sees it.
struct ParamInfo
{
    uint32_t index = 0;
    std::string displayName;
    std::string group;    // empty: "Master"
    std::string section;  // empty: "Main"
};
// Groups and sections in order of first appearance; "Master" first among
// the groups, "Main" first among a group's sections.
std::vector<Group> BuildGroups(const std::vector<ParamInfo>& params);
// The short name of a parameter inside its group and section.
std::string ShortParamName(const std::string& displayName, const std::string& group, const std::string& section);

// The attributes a parameter gets, if any.
struct AttributeInput
{
    double minimum = 0.0;
    double maximum = 1.0;
    bool isList = false;
    std::string name;
    std::string displayName;
    std::vector<std::string> items;
};
bool MakeAttributes(const AttributeInput& input, ParamAttributes& out);

} // namespace Korvane::WrapperLib::Nks
