/*
 * Works out a host code from the path of the running executable and turns codes into display
 * names. GetHostType reads the path and passes it to GetHostTypeFromPath, which cuts out the file
 * name and tries the rules in turn until one matches. The code found is an index into the name
 * table, so rules, table and IsLiveHost must agree on the numbering. Nothing is cached: the
 * functions keep no state between calls.
 */
#include "wrapperlib/VST3/HostIdentification.h"

#include <algorithm>
#include <cctype>
#include <locale>

#include "basictools/StringTools.h"
#include "basictools/SystemTools.h"

namespace Korvane::WrapperLib {

// The position of a name is its host code, so an entry inserted or moved shifts the codes after it
// away from the numbers in kRules. The first entry is not what GetHostName answers for code 0;
// that is the executable's file name.
const std::array<std::string_view, kHostCodeCount> kHostNames{
    "Unknown Host",
    "Ableton Live 6",
    "Ableton Live 7",
    "Ableton Live 8",
    "Ableton Live",
    "Adobe Audition",
    "Adobe Premiere",
    "Apple Logic",
    "Ardour",
    "Standalone Korvane",
    "Bitwig Studio",
    "Cakewalk Sonar 8",
    "Cakewalk Sonar",
    "ProTools",
    "DigitalPerformer",
    "FruityLoops",
    "Garage Band",
    "Magix Samplitude",
    "Main Stage",
    "Pyramix",
    "Muse Receptor",
    "Reaper",
    "Steinberg Cubase 4",
    "Steinberg Cubase 5",
    "Steinberg Cubase 5 Bridged",
    "Steinberg Cubase 6",
    "Steinberg Cubase 7",
    "Steinberg Cubase",
    "Steinberg Nuendo 3",
    "Steinberg Nuendo 4",
    "Steinberg Nuendo 5",
    "Steinberg Nuendo",
    "Steinberg Wavelab 5",
    "Steinberg Wavelab 6",
    "Steinberg Wavelab 7",
    "Steinberg Wavelab 8",
    "Steinberg Wavelab",
    "Steinberg TestHost",
    "Studio One",
    "Tracktion 3",
    "Tracktion",
    "WaveBurner",
    "VBVSTScanner",
    "Mixbus",
    "Reason",
    "Komplete Kontrol",
    "Maschine",
    "Waveform",
};

namespace {

// What a rule searches. Path covers the folders as well as the file name, for hosts whose version
// or maker shows only in a folder; FileName keeps a folder name from matching by chance.
enum class Subject
{
    FileName,
    Path,
};

struct HostRule
{
    std::string_view text;
    Subject subject;
    // Index into kHostNames; several rules may share one, as the two that give 12 do.
    uint8_t code;
};

// Tried in order; the first text found answers. Versioned texts come before
// their general forms, and the short texts "FL" and "Sam" come late.
constexpr HostRule kRules[] = {
    {"Live 6.", Subject::FileName, 1},
    {"Live 7.", Subject::FileName, 2},
    {"Live 8.", Subject::FileName, 3},
    {"Live ", Subject::FileName, 4},
    {"Audition", Subject::FileName, 5},
    {"Adobe Premiere", Subject::FileName, 6},
    {"ProTools", Subject::FileName, 13},
    {"SONAR 8", Subject::Path, 11},
    {"SONAR", Subject::FileName, 12},
    {"Cakewalk", Subject::FileName, 12},
    {"Logic", Subject::FileName, 7},
    {"Tracktion 3", Subject::Path, 39},
    {"Tracktion", Subject::FileName, 40},
    {"reaper", Subject::FileName, 21},
    {"Cubase4", Subject::FileName, 22},
    {"Cubase5", Subject::FileName, 23},
    {"Cubase6", Subject::FileName, 25},
    {"Cubase7", Subject::FileName, 26},
    {"Cubase", Subject::FileName, 27},
    {"VSTBridgeApp", Subject::FileName, 24},
    {"Wavelab 5", Subject::Path, 32},
    {"Wavelab 6", Subject::Path, 33},
    {"Wavelab 7", Subject::Path, 34},
    {"Wavelab 8", Subject::Path, 35},
    {"Nuendo", Subject::Path, 31},
    {"Wavelab", Subject::FileName, 36},
    {"TestHost", Subject::FileName, 37},
    {"rm-host", Subject::FileName, 20},
    {"FL", Subject::FileName, 15},
    {"Studio One", Subject::Path, 38},
    {"Digital Performer", Subject::Path, 14},
    {"VST_Scanner", Subject::FileName, 42},
    {"Merging Technologies", Subject::Path, 19},
    {"Sam", Subject::FileName, 17},
    {"Bitwig", Subject::FileName, 10},
    {"Mixbus", Subject::FileName, 43},
    {"Reason", Subject::FileName, 44},
    {"Komplete Kontrol", Subject::FileName, 45},
    {"Maschine", Subject::FileName, 46},
    {"Waveform", Subject::FileName, 47},
    {"Quirvel V", Subject::FileName, 9},
};

// Case-insensitive substring test: both texts compared in upper case (global locale).
bool ContainsNoCase(std::string_view subject, std::string_view text)
{
    // A copy of the global locale, taken once per call so that every character is compared under
    // the same rules.
    const std::locale locale;
    auto upper = [&locale](char c) { return std::toupper(c, locale); };
    auto it = std::search(subject.begin(), subject.end(), text.begin(), text.end(),
                          [&upper](char a, char b) { return upper(a) == upper(b); });
    // An empty text counts as found even in an empty subject, where the search result equals the
    // end. Any other text is not found in an empty subject, so an empty path ends as code 0.
    return it != subject.end() || text.empty();
}

} // namespace

std::string GetHostFileName(std::string_view fullPath)
{
    // The path helpers split at '\': on this system the executable's path
    // uses '/', so both count as separators.
    std::string path(fullPath);
    std::replace(path.begin(), path.end(), '/', '\\');
    return GetFileName(path);
}

// For "/opt/bin/testhost" the file name is "testhost"; no earlier rule matches it or the path, and
// "TestHost" matches without regard to case, giving 37. A new rule must stand before any more
// general one that would match the same host.
uint8_t GetHostTypeFromPath(std::string_view fullPath)
{
    const std::string fileName = GetHostFileName(fullPath);
    for (const HostRule& rule : kRules)
    {
        // The view points into fileName, which must therefore outlive the loop.
        const std::string_view subject = rule.subject == Subject::FileName ? std::string_view(fileName) : fullPath;
        if (ContainsNoCase(subject, rule.text))
            return rule.code;
    }
    return 0;
}

uint8_t GetHostType()
{
    return GetHostTypeFromPath(GetHostFullPath());
}

// The path matters only for code 0. Codes from 48 up lie outside the table and give an empty
// string instead of a read past its end.
std::string GetHostNameFromPath(uint8_t code, std::string_view fullPath)
{
    if (code == 0)
        return GetHostFileName(fullPath);
    return code < kHostCodeCount ? std::string(kHostNames[code]) : std::string();
}

std::string GetHostName(uint8_t code)
{
    // The executable's path is read only for code 0; the other codes need just the table, so an
    // empty path is passed.
    return code == 0 ? GetHostNameFromPath(0, GetHostFullPath()) : GetHostNameFromPath(code, {});
}

// Relies on the table keeping the four entries of this host family together right after code 0; 0
// and 5 are already outside.
bool IsLiveHost(uint8_t code) noexcept
{
    return code >= 1 && code <= 4;
}

} // namespace Korvane::WrapperLib
