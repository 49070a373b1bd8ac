#pragma once
// A list of the store's packs as tiles: one tile of the filled list per pack
// of the store's pack list it is bound to by its name (the store controller
// binds "Sound Banks List", "My Library List", "Sound Banks Promos List",
// "Free Banks List", "Store Cart List" and the preset browser's "Home Store
// Preview Banks List"); its own slot "FilterBanks" narrows it to the packs
// whose name holds a text. A tile draws the drawables declared in the element's
// graphics ("Sound Bank Name", "Sound Bank Count", "Sound Bank Baseline",
// "Sound Bank Icon", "Sound Bank New Icon", the price drawables and the
// "Sound Bank Play" mark shown while the pointer is over the tile) and
// carries its own controls, made from the list's hidden template children
// (the list's name followed by " Action Template", " Busy Template",
// " Delete Template", " Download Template", " Downloaded Template" and
// " Status Bar Template"): an action button labelled by the pack's status,
// a busy spinner, a delete button (the cart's), a download toggle, a
// downloaded mark and a progress ring. A click on a tile's action button is
// the tile's action, on its download toggle the pack's installation, on its
// delete button (in the cart) the pack's removal; a click elsewhere on a
// tile selects the pack in its list, which opens the pack's page.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "jucekorvanelib/SoundStore/SoundStoreController.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledComponent.h"

class XmlNode;

namespace Korvane::JuceKorvaneLib {

class CircularStatusBar;
class EditableButton;
class Spinner;

class PurchasablePacksFilter : public SmartFilledComponent, public IPackTileView
{
public:
    // A tile's button: it knows its tile's item and what it does. The whole
    // of its bounds takes clicks.
    class IndexedButton : public Button
    {
    public:
        enum Kind : uint32_t
        {
            kAction = 0,
            kDelete = 1,
            kDownload = 2,
        };
        IndexedButton(const std::string& name, bool toggle, uint64_t index, uint32_t kind)
            : Button(name, toggle), mIndex(index), mKind(kind)
        {
        }
        uint64_t GetIndex() const { return mIndex; }
        uint32_t GetKind() const { return mKind; }
        bool hitTest(int, int) override { return true; }

    private:
        uint64_t mIndex;
        uint32_t mKind;
    };

    // What a status shows on a tile's action button (empty label: none).
    struct TileLook
    {
        std::string label;
        bool enabled = true;
        bool busy = false;
    };
    static TileLook TileStatusLook(int32_t status);

    // The texts that follow a tile's name in the names of its controls.
    static constexpr const char* kAction = " action";
    static constexpr const char* kBusy = " busy";
    static constexpr const char* kDelete = " delete";
    static constexpr const char* kDownload = " download";
    static constexpr const char* kDownloaded = " downloaded";
    static constexpr const char* kProgress = " progress";
    static constexpr uint32_t kPlayShown = 0xffffffffu;

    // "purchasablepacksfilter": the filled list's attributes,
    // "notification-color" and "preset-count-color-as-baseline"; throws
    // CException without a store controller.
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);
    PurchasablePacksFilter(const std::string& name, SoundStoreController& controller, const Options& options,
                           uint32_t notificationColour, bool countUsesBaselineColour);
    ~PurchasablePacksFilter() override;

    // The store's list it shows (null until the store binds it).
    PurchasablePacksController* GetPacksList() const { return dynamic_cast<PurchasablePacksController*>(mController); }
    std::vector<std::string> GetTileNames() const { return GetAllNames(); }
    // The kind of its list; -1 while unbound.
    int32_t GetListKind() const { return GetPacksList() != nullptr ? GetPacksList()->GetListKind() : -1; }

    // ---- what the store's list forwards, by pack name ----
    void SetPackTileState(const std::string& name, int32_t status) override;
    void SetPackTileProgress(const std::string& name, float progress) override { SetTileProgress(name, progress); }
    void RefreshPackTile(const std::string& name) override;
    void RefillPackTile(const std::string& name) override { RefreshPack(name); }

    // ---- what the store pushes into the tiles ----
    // The action button shows the status (refresh: the price area again).
    void SetTileState(EditableButton& tile, int32_t status, const std::string& name, bool refresh);
    // The download toggle and the downloaded mark follow the pack.
    void RefreshTileDownloadState(EditableButton& tile);
    // The ring of the first tile of that pack shows the progress; 0 hides it.
    void SetTileProgress(const std::string& name, float progress);
    // Fills the tile of that pack again (its status or download changed).
    void RefreshPack(const std::string& name);
    // Every tile's download toggle and downloaded mark.
    void RefreshDownloadStates();

    // ---- the tiles as the store view and the tests see them ----
    EditableButton* GetTile(size_t index) const;
    // The first tile showing that pack.
    EditableButton* FindTile(const std::string& name) const;
    // A control of a tile (kAction, kBusy, ...), else null.
    DeclarativeUI::SmartComponent* GetTileControl(size_t index, const char* control) const;
    float GetTileProgress(const std::string& name) const;
    // Bounds in this component.
    juce::Rectangle<int> GetTileBounds(size_t index) const;
    juce::Rectangle<int> GetTileButtonBounds(size_t index) const;
    juce::Rectangle<int> GetTileDownloadBounds(size_t index) const;
    // The label the tile's action button shows now (empty when it shows none).
    std::string GetTileButtonLabel(size_t index) const;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    // The setup of a laid-out tile: its controls, made once.
    void PlaceItemExtras(size_t index) override;
    // The fill of a tile from its pack.
    void UpdateItemExtras(EditableButton& tile, const std::string& name, bool selected, bool matching) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

private:
    int32_t TileStatus(const PurchasablePackShortInfo& info) const;
    void FillPriceArea(EditableButton& tile);
    void AttachControl(EditableButton& tile, DeclarativeUI::SmartComponent* control, bool listened);
    // The list's size now against the size its element declares: what the
    // places of its drawables and templates are multiplied by in a tile.
    float GeometryScale() const;

    SoundStoreController& mStoreController;
    uint32_t mBaselineColour = kNoColour;
    uint32_t mNotificationColour;
    bool mCountUsesBaselineColour;
    Button* mActionTemplate = nullptr;
    Spinner* mBusyTemplate = nullptr;
    Button* mDeleteTemplate = nullptr;
    int mDeleteTemplateParentWidth = 0;
    Button* mDownloadTemplate = nullptr;
    DeclarativeUI::SmartComponent* mDownloadedTemplate = nullptr;
    CircularStatusBar* mStatusBarTemplate = nullptr;
    std::unordered_map<std::string, int32_t> mProductIds;
    // Where the element places each of its drawables, in the units of the
    // page (those of a tile).
    std::map<std::string, juce::Rectangle<float>> mDrawableBounds;
};

} // namespace Korvane::JuceKorvaneLib
