#pragma once
// JSON reading for the update manager: Boost.PropertyTree's reader behind a
// nesting bound, so that a hostile or broken text cannot exhaust the stack.
#include <istream>
#include <string>

#include <boost/property_tree/ptree.hpp>

namespace Korvane::UpdateManager {

// Deepest nesting of objects and arrays in a JSON text (strings skipped).
int JsonNestingDepth(const std::string& text);

// Parses text into tree. Throws boost::property_tree::json_parser_error on a
// syntax error, and also when the nesting is deeper than kMaxJsonDepth.
void ReadJsonBounded(const std::string& text, boost::property_tree::ptree& tree, const std::string& source = "<string>");
// The same for a file; a file that cannot be opened throws json_parser_error.
void ReadJsonFileBounded(const std::string& path, boost::property_tree::ptree& tree);

// Text of a child as a signed or unsigned 64-bit number; false when absent or
// not a whole decimal number in range.
bool ReadInt64(const boost::property_tree::ptree& tree, const std::string& path, int64_t& out);
bool ReadUInt64(const boost::property_tree::ptree& tree, const std::string& path, uint64_t& out);
bool ParseUInt64(const std::string& text, uint64_t& out);
bool ParseInt64(const std::string& text, int64_t& out);

} // namespace Korvane::UpdateManager
