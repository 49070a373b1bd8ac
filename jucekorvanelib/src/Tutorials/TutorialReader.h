#pragma once
// The reader of the tutorial files: every ".xml" file below the tutorial
// folder is one tutorial. It checks each file and leaves out (with a log
// line on "gui") every file that fails a check; the tutorial action holds
// what it read.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/Tutorials/TutorialModel.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class SShared;
}

namespace Korvane::JuceKorvaneLib::TutorialReader {

using CategoryGroups = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The ".xml" files (exact case) below the folder, in all its subfolders;
// empty when the folder is empty, missing or no folder. Backslashes in the
// folder's text are taken as separators.
std::vector<TutoFileEntry> ListTutorialFiles(const std::string& folder);

// Reads every file, ordered by name then by path, into `tutorials` (the
// ones that pass all checks), the parameter ids the "set" elements name,
// the has-categories flag (set, never cleared: true when a file holds a
// "category") and the news tutorial's name (the last file that says so).
// Errors the checks do not cover (required attributes, bad "offset-y" or
// "is-news-tuto", unknown parameter names) leave the reader.
void GetTutosAndParams(std::vector<TutoFileEntry> files, std::vector<Tutorial>& tutorials, bool& hasCategories,
                       std::vector<int32_t>& paramIds, std::string& newsTutoName, DeclarativeUI::SShared& shared);

// Adds the values, parameter ids and signals of a "set" element to screen.
void ReadSetElement(const XmlNode* element, std::vector<int32_t>& paramIds, DeclarativeUI::SShared& shared,
                    TutoScreen& screen);

// One entry per category in the order categories first occur, each with its
// tutorials' names in list order.
CategoryGroups GroupTutosByCategory(const std::vector<Tutorial>& tutorials);

// The name the list and the step box show: the first "_"-separated piece,
// or the second when the first reads as an integer ("03_Filter_Basics" and
// "Filter_Basics" both show "Filter"); a name whose only piece is a number
// shows that number.
std::string GetTutoDisplayName(const std::string& name);

// Index of the first tutorial of that exact name; -1 (logged) when none.
int32_t GetTutoIdFromName(const std::vector<Tutorial>& tutorials, const std::string& name);

}  // namespace Korvane::JuceKorvaneLib::TutorialReader
