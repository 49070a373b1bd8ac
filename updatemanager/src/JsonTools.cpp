#include "updatemanager/JsonTools.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>

#include "updatemanager/Constants.h"

namespace Korvane::UpdateManager {

namespace pt = boost::property_tree;

int JsonNestingDepth(const std::string& text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
            deepest = std::max(deepest, ++depth);
        else if ((c == '}' || c == ']') && depth > 0)
            --depth;
    }
    return deepest;
}

void ReadJsonBounded(const std::string& text, pt::ptree& tree, const std::string& source)
{
    if (JsonNestingDepth(text) > kMaxJsonDepth)
        throw pt::json_parser_error("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels", source, 0);
    std::istringstream in(text);
    pt::read_json(in, tree);
}

void ReadJsonFileBounded(const std::string& path, pt::ptree& tree)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw pt::json_parser_error("cannot open file", path, 0);
    std::ostringstream text;
    text << in.rdbuf();
    ReadJsonBounded(text.str(), tree, path);
}

bool ParseUInt64(const std::string& text, uint64_t& out)
{
    if (text.empty())
        return false;
    const char* b = text.data();
    const char* e = b + text.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

bool ParseInt64(const std::string& text, int64_t& out)
{
    if (text.empty())
        return false;
    const char* b = text.data();
    const char* e = b + text.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

bool ReadInt64(const pt::ptree& tree, const std::string& path, int64_t& out)
{
    auto v = tree.get_optional<std::string>(path);
    return v && ParseInt64(*v, out);
}

bool ReadUInt64(const pt::ptree& tree, const std::string& path, uint64_t& out)
{
    auto v = tree.get_optional<std::string>(path);
    return v && ParseUInt64(*v, out);
}

} // namespace Korvane::UpdateManager
