#pragma once
// The preset files the database knows of, as a scan compares them with the
// files on disk: stored path -> (stored save time, key_id).
#include <string>
#include <unordered_map>

namespace Korvane::JuceKorvaneLib {

struct StoredStamp
{
    std::string saveTime;
    std::string keyId;
};
using PathsAndStamps = std::unordered_map<std::string, StoredStamp>;

}  // namespace Korvane::JuceKorvaneLib
