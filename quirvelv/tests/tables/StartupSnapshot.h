#pragma once
// What the start-up constants read as while another unit of the program is
// still being initialised (StartupSnapshot.cpp takes it then).
#include <cstddef>
#include <string>
#include <vector>

struct StartupSnapshot
{
    std::vector<std::string> shadowNames;
    std::string presetIdStatement;
    std::vector<std::string> browserPieces;
    std::string presetListHead;
    std::string lastFilterType;
    std::size_t statementCount = 0;
    std::size_t productRows = 0;
    std::string ownProductDisplayName;
    std::size_t variationEntries = 0;
    std::size_t formerFolders = 0;
    std::size_t resultNames = 0;
    std::size_t unitAbbreviations = 0;
    // role lists built from other constants
    std::vector<std::string> highlightContainerRoles;
    std::vector<std::string> highlightMenuRoles;
    std::vector<std::string> dispatcherRoles;
    std::vector<std::string> polyVisualizerRoles;
    std::vector<std::string> positionVariables;
};

// Taken during the static initialisation of its own unit.
const StartupSnapshot& SnapshotTakenAtStartup();
// The same values read now.
StartupSnapshot TakeSnapshot();
