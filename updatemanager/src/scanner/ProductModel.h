#pragma once
// A product's key and its local record, and the version comparison of the
// update manager.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <boost/property_tree/ptree.hpp>

namespace Korvane::UpdateManager {

// (id, type): the id is a decimal product id or a SKU, the type the kind of
// product ("soft" unless told). Ordered by id, then type, bytewise.
using ProductKey = std::pair<std::string, std::string>;

struct ProductModel
{
    std::string id;
    std::string type;
    std::string name;
    std::string installedVersion = "not_installed";
    std::vector<std::string> uninstallers;
    bool uninstallerFound = false;
    std::string uninstallerMinVersion;
    uint64_t uninstallerIndex = 0;
    std::string destinationFolder;
    bool getResources = true;
    bool macArmPatchNeeded = false;
    boost::property_tree::ptree properties;
    std::string prefsPath;

    ProductKey Key() const { return {id, type}; }

    // Recomputes uninstallerFound and uninstallerIndex from the listed paths.
    void UpdateUninstallerState();
};

// The dotted version text as one number: four parts of 16 bits each, from the
// most significant; 0 when the text has fewer than two parts or a part that is
// not a decimal number up to 65535.
uint64_t VersionToNumber(const std::string& text);

} // namespace Korvane::UpdateManager
