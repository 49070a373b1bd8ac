#pragma once
// The widget editor's template catalog: square tiles with a live preview and
// a title, eight to a page; first one tile per category folder, then the
// templates of the folder picked. Picking a template hands its texts to the
// component and style editor and shows that panel.
#include <memory>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/debug/WidgetEditor.h"
#include "jucekorvanelib/debug/WidgetTemplateStore.h"

namespace Korvane::JuceKorvaneLib {
class Button;
}

namespace Korvane::JuceKorvaneLib::Debug {

class WidgetPreviewer;

// One tile: the entry's preview over the whole tile and its name on top.
class WidgetTemplateComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr uint32_t kBackground = 0x553C3A45u;
    static constexpr uint32_t kGradientStop = 0x22FFFFFFu;
    static constexpr uint32_t kBorder = 0x33CCCCCCu;

    explicit WidgetTemplateComponent(const WidgetTemplate& entry);
    ~WidgetTemplateComponent() override;

    void BuildParts();
    void ApplyLook(IPresetManager* presetManager);
    void LayoutParts();

    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // The hover colour of a tile colour: every colour channel a little
    // nearer to white, alpha kept.
    static uint32_t Lighter(uint32_t argb);

    const WidgetTemplate& GetEntry() const { return mEntry; }
    DeclarativeUI::SmartComponent* GetTitleComponent() const { return mTitle.get(); }
    DeclarativeUI::SmartComponent* GetPreviewComponent() const { return mPreview.get(); }

private:
    void ReleaseParts();
    void SetColours(uint32_t background, uint32_t gradientStop, uint32_t border);

    const WidgetTemplate& mEntry;
    std::unique_ptr<DeclarativeUI::SmartComponent> mTitle;
    std::unique_ptr<DeclarativeUI::SmartComponent> mPreview;
    // Destroyed before the preview component it builds into.
    std::unique_ptr<WidgetPreviewer> mPreviewer;
};

class WidgetEditorCatalogPanel : public WidgetEditorPanel, private juce::ComponentListener
{
public:
    WidgetEditorCatalogPanel(IPresetManager* presetManager, DeclarativeUI::SmartComponent* panel,
                             WidgetEditor& editor);
    ~WidgetEditorCatalogPanel() override;

    void Init(DeclarativeUI::SShared& shared) override;
    // The first showing reads the templates; later ones show the current page.
    void Show(bool visible) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    void LoadTemplates();
    void ShowPage();

    const WidgetTemplateStore* GetStore() const { return mStore.get(); }
    // One tile per store entry, in store order.
    const std::vector<std::unique_ptr<WidgetTemplateComponent>>& GetTiles() const { return mTiles; }
    DeclarativeUI::SmartComponent* GetContainer() const { return mContainer; }
    unsigned GetCategory() const { return mCategory; }
    unsigned GetPage() const { return mPage; }
    unsigned GetPageCount() const { return mPageCount; }
    unsigned GetItemCount() const { return mItemCount; }

private:
    // A new width of the tile area lays the page out again at that width.
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;

    int mLaidOutWidth = -1;
    unsigned mCategory = 0;
    unsigned mPage = 0;
    unsigned mPageCount = 0;
    unsigned mItemCount = 0;
    std::unique_ptr<WidgetTemplateStore> mStore;
    std::vector<std::unique_ptr<WidgetTemplateComponent>> mTiles;
    DeclarativeUI::SmartComponent* mContainer = nullptr;
    Button* mPrevious = nullptr;
    Button* mNext = nullptr;
    Button* mBack = nullptr;
};

} // namespace Korvane::JuceKorvaneLib::Debug
