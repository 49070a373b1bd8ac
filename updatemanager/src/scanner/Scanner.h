#pragma once
// The product scanner: reads the scanner definition (products, shared
// defaults called macros, scan rules per product) and answers a product's
// local model with its installed version found now.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "updatemanager/scanner/ProductModel.h"
#include "updatemanager/scanner/VersionFinders.h"

namespace Korvane::UpdateManager {

class Scanner
{
public:
    explicit Scanner(std::string platformName);

    bool LoadScannerDefinition(const std::string& path);
    ProductModel ScanProduct(const ProductKey& key);

    const std::vector<ProductModel>& Products() const { return products; }
    bool IsLoaded() const { return loaded; }
    const ProductKey& SelfKey() const { return selfKey; }
    const std::string& DefinitionVersion() const { return definitionVersion; }
    // Finders of a key (nullptr when it has none).
    const VersionFinderSet* FinderSet(const ProductKey& key) const;

    // Steps of loading, public for the tests of their texts.
    ProductKey ReadProductKey(const boost::property_tree::ptree& entry, const boost::property_tree::ptree& macro) const;
    std::string ReadPlatformString(const std::string& member, const boost::property_tree::ptree& entry,
                                   const boost::property_tree::ptree& macro, const ProductModel& model) const;

private:
    void AddScannerProduct(const boost::property_tree::ptree& entry);
    void AddScanRule(VersionFinderSet& set, const boost::property_tree::ptree& rule, const ProductModel& model);

    std::string platform;
    std::vector<ProductModel> products;
    std::map<ProductKey, VersionFinderSet> finderSets;
    bool loaded = false;
    ProductKey selfKey;
    std::string definitionVersion;
    std::map<std::string, boost::property_tree::ptree> macros;
};

// Replaces "<name>", "<sku>", "<product_id>", "<type>" and "<p>" for a
// top-level property p of the model; other placeholders stay as written.
// Inserted text is never expanded again.
std::string ExpandProductPlaceholders(const std::string& text, const ProductModel& model);

} // namespace Korvane::UpdateManager
