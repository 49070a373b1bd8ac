#pragma once
// A list of the store's packs as tiles: each tile shows the pack's name, its
// number of presets, its baseline and an action button labelled by the
// pack's status, with a ring of the download's progress while one runs.
// Which packs it shows comes from its "list-kind" attribute (0 every pack,
// 1 owned, 2 promotions, 3 packs at their regular price, 4 the cart, 5 free
// packs) and the search text of the slot "FilterBanks". A click on a tile's
// button is the tile's action; a click on its download mark installs the
// pack; a click elsewhere on a tile opens the pack's page.
#include <map>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/SoundStore/SoundStoreController.h"

class XmlNode;

namespace Korvane::JuceKorvaneLib {

class PurchasablePacksFilter : public DeclarativeUI::SmartComponent
{
public:
    struct Options
    {
        int32_t listKind = SoundStoreController::kListAll;
        int tileWidth = 160;
        int tileHeight = 120;
        int padding = 8;
        uint32_t tileColour = 0xff23262b;
        uint32_t textColour = 0xffe8e8e8;
        uint32_t baselineColour = 0xff9aa0a6;
        uint32_t accentColour = 0xff3aa0ff;
    };
    // What a status shows on a tile's button (empty label: no button).
    struct TileLook
    {
        std::string label;
        bool enabled = true;
        bool busy = false;
    };
    static TileLook TileStatusLook(int32_t status);

    // "purchasablepacksfilter"; throws CException without a store controller.
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);
    PurchasablePacksFilter(const std::string& name, SoundStoreController& controller, const Options& options);
    ~PurchasablePacksFilter() override;

    // Reads the packs of the list again from the store.
    void Refresh();
    void SetSearchText(const std::string& text);
    const std::vector<std::string>& GetTileNames() const { return mNames; }
    void SetTileProgress(const std::string& name, float progress);
    float GetTileProgress(const std::string& name) const;
    // The bounds of a tile and of its button, in this component.
    juce::Rectangle<int> GetTileBounds(size_t index) const;
    juce::Rectangle<int> GetTileButtonBounds(size_t index) const;
    // Its download mark: a click there installs the pack.
    juce::Rectangle<int> GetTileDownloadBounds(size_t index) const;
    // The label a tile's button shows now (empty when it shows none).
    std::string GetTileButtonLabel(size_t index) const;
    int32_t GetListKind() const { return mOptions.listKind; }

    void PaintContent(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    int32_t TileStatus(const PurchasablePackShortInfo& info) const;

    SoundStoreController& mController;
    Options mOptions;
    std::string mSearch;
    std::vector<std::string> mNames;
    std::map<std::string, float> mProgress;
};

} // namespace Korvane::JuceKorvaneLib
