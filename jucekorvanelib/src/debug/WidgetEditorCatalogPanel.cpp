/*
 * Shows widget templates as clickable tiles, first by category and then by the templates of one
 * category. LoadTemplates reads the store and builds one tile per entry in store order, so the
 * index range computed for a page applies directly to mTiles. Category 0 stands for the list of
 * categories; clicks change the category or page and then call ShowPage, which lays out the tiles
 * in range and hides the rest. A tile is set up by BuildParts, ApplyLook and LayoutParts, in that
 * order. Tiles refer to entries of the store and must therefore go before it does.
 */
#include "jucekorvanelib/debug/WidgetEditorCatalogPanel.h"

#include <algorithm>

#include "basictools/CException.h"
#include "jucekorvanelib/debug/WidgetPreviewer.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "platform/PathConversion.h"

namespace Korvane::JuceKorvaneLib::Debug {

using DeclarativeUI::SmartComponent;

namespace {

constexpr const char* kCatalogErrorSource = "jucekorvanelib/src/debug/WidgetEditorPanel";

// Throws for a missing component as well as for one that is not a button, so the pointers set in
// Init are not null.
Button* FindButton(const WidgetEditorPanel& panel, const std::string& title)
{
    auto* button = dynamic_cast<Button*>(panel.FindComponent(title));
    if (button == nullptr)
        throw CException("Component \"" + title + "\" not found.", kCatalogErrorSource, __LINE__);
    return button;
}

} // namespace

// ------------------------------------------------------------------ tile

WidgetTemplateComponent::WidgetTemplateComponent(const WidgetTemplate& entry)
    : SmartComponent("Widget Template Component"),
      ISmartComponentListener("Widget Template Component Listener"),
      mEntry(entry)
{
    SetColours(kBackground, kGradientStop, kBorder);
    // The tile is its own listener; this is how its mouse enter and exit methods get called.
    AddListener(this);
}

WidgetTemplateComponent::~WidgetTemplateComponent()
{
    RemoveListener(this);
    // The previewer builds into mPreview, so it goes first. The parts are then taken out of the
    // table of children before their owning pointers delete them.
    mPreviewer.reset();
    ReleaseParts();
}

void WidgetTemplateComponent::ReleaseParts()
{
    // The parts are in the table of children without belonging to it.
    for (SmartComponent* part : {mTitle.get(), mPreview.get()})
        if (part != nullptr)
            RemoveChild(part);
}

// Keeps five sevenths of each channel's distance to 255 and cuts off the fraction. For 0x3C, which
// is 60, that is 255 - 195 * 0.714 = 115.7, so 115 or 0x73; the background 0x553C3A45 becomes
// 0x5573727A. A channel at 255 stays there, and none can exceed 255 and spill into the next one.
uint32_t WidgetTemplateComponent::Lighter(uint32_t argb)
{
    auto channel = [argb](int shift) {
        const auto c = static_cast<int>((argb >> shift) & 0xFFu);
        const auto lighter = static_cast<uint32_t>(255.0f - static_cast<float>(255 - c) * 0.71428573f);
        return lighter << shift;
    };
    return (argb & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

void WidgetTemplateComponent::SetColours(uint32_t background, uint32_t gradientStop, uint32_t border)
{
    GetBackground().SetColour(juce::Colour(background));
    // The whole list of stops is replaced by a single one, so repeated hovering does not pile up
    // stops.
    GetBackground().OwnGradient().colours = {{1.0f, gradientStop}};
    SetBorderColour(juce::Colour(border));
    repaint();
}

// Can be called again on the same tile: the old previewer and the table entries go before the
// assignments below delete the old parts, so nothing keeps pointing at them. A new call of
// ApplyLook is then needed, as it creates the previewer.
void WidgetTemplateComponent::BuildParts()
{
    mPreviewer.reset();
    ReleaseParts();
    mTitle = std::make_unique<SmartComponent>("Widget Template Title Component");
    mPreview = std::make_unique<SmartComponent>("Widget Template Preview Component");

    SetColours(kBackground, kGradientStop, kBorder);
    GetBackground().SetGradientOn(true);
    SetBorderEnabled(true);
    GetBorder().SetScaledThickness(1.5f);
    SetRoundedCorners(AllSides);
    SetScaledCornerSize(2.0f);

    for (SmartComponent* part : {mTitle.get(), mPreview.get()}) {
        part->setVisible(true);
        // Each part is registered twice: as a JUCE child, which gets it drawn, and in the tile's
        // own table of children, which ReleaseParts clears.
        addAndMakeVisible(part);
        AddSmartChild(part);
    }
}

void WidgetTemplateComponent::ApplyLook(IPresetManager* presetManager)
{
    // Every click on a tile reaches the tile.
    mPreview->setInterceptsMouseClicks(false, false);
    mTitle->setInterceptsMouseClicks(false, false);
    // Needs the preview component from BuildParts, and LayoutParts does nothing until this
    // previewer exists.
    mPreviewer = std::make_unique<WidgetPreviewer>(presetManager, mPreview.get());

    if (auto colour = AColour::StringToColour("AAAAAA"))
        mTitle->SetTextColour(*colour);
    try {
        const juce::Font font = AFont::GetInstance().GetFont("BarlowCondensed-Medium.ttf");
        mTitle->SetFont(font, false);
    } catch (const std::exception&) {
        // Without the font file the title keeps the default font.
    }
    mTitle->GetTextDrawable().SetCase(TextDrawable::Upper);
    mTitle->GetTextDrawable().SetScaledFontSize(16.0f);
}

// The tile needs its final size beforehand, since the bounds of both parts are derived from it.
void WidgetTemplateComponent::LayoutParts()
{
    if (mTitle == nullptr || mPreviewer == nullptr)
        return;
    mPreviewer->Render(mEntry.texts.component, mEntry.texts.styles, {});
    mTitle->SetText(mEntry.name);
    mPreview->setBounds(0, 0, getWidth(), getHeight());
    // Centres a title 120 wide: in a tile 200 wide it starts at 40 and ends at 160.
    mTitle->setBounds(getWidth() / 2 - 60, 0, 120, 30);
    mTitle->repaint();
    mPreview->repaint();
    repaint();
}

void WidgetTemplateComponent::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    // The lighter colours are worked out from the constants and not from the current colours, so
    // entering twice without an exit does not brighten the tile further.
    if (component == this)
        SetColours(Lighter(kBackground), Lighter(kGradientStop), Lighter(kBorder));
}

void WidgetTemplateComponent::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == this)
        SetColours(kBackground, kGradientStop, kBorder);
}

// ------------------------------------------------------------------ catalog

WidgetEditorCatalogPanel::WidgetEditorCatalogPanel(IPresetManager* presetManager, SmartComponent* panel,
                                                   WidgetEditor& editor)
    : WidgetEditorPanel(presetManager, panel, editor)
{
}

WidgetEditorCatalogPanel::~WidgetEditorCatalogPanel()
{
    // The container is looked up in LoadTemplates, so it is still null if the catalog was never
    // shown.
    if (mContainer != nullptr)
        mContainer->removeComponentListener(this);
    for (Button* button : {mPrevious, mNext, mBack})
        if (button != nullptr)
            button->RemoveListener(this);
    // The container's table points at the tiles but mTiles owns them, so each one is taken out of
    // the table before it is deleted.
    for (auto& tile : mTiles) {
        tile->RemoveListener(this);
        if (mContainer != nullptr)
            mContainer->RemoveChild(tile.get());
    }
    mTiles.clear();
}

// Must run before the catalog is shown, because ShowPage uses the three buttons without a null
// check. The tile container is not looked up until the templates are loaded.
void WidgetEditorCatalogPanel::Init(DeclarativeUI::SShared& shared)
{
    WidgetEditorPanel::Init(shared);
    mPrevious = FindButton(*this, "catalog-templates-previous-button");
    mNext = FindButton(*this, "catalog-templates-next-button");
    mBack = FindButton(*this, "catalog-templates-back-button");
    for (Button* button : {mPrevious, mNext, mBack})
        button->AddListener(this);
}

void WidgetEditorCatalogPanel::Show(bool visible)
{
    WidgetEditorPanel::Show(visible);
    if (!visible)
        return;
    if (mStore == nullptr)
        LoadTemplates();
    else
        ShowPage();
}

void WidgetEditorCatalogPanel::LoadTemplates()
{
    // The old tiles refer to the old store's entries: they go first.
    for (auto& tile : mTiles) {
        tile->RemoveListener(this);
        if (mContainer != nullptr)
            mContainer->RemoveChild(tile.get());
    }
    mTiles.clear();
    auto store = std::make_unique<WidgetTemplateStore>();
    store->Load(Platform::ToNativePath(WidgetTemplateStore::DefaultRoot()));
    // The new store replaces the old one after loading has finished, so an exception from Load
    // leaves mStore unchanged.
    mStore = std::move(store);

    mContainer = mPanel != nullptr ? mPanel->GetChild("catalog-templates", true) : nullptr;
    if (mContainer == nullptr)
        throw CException("Component \"catalog-templates\" not found.", kCatalogErrorSource, __LINE__);

    for (const WidgetTemplate& entry : mStore->GetEntries()) {
        auto tile = std::make_unique<WidgetTemplateComponent>(entry);
        tile->BuildParts();
        tile->ApplyLook(mPresetManager);
        tile->AddListener(this);
        mTiles.push_back(std::move(tile));
    }
    // From here on a change of the container's width leads to a new layout.
    mContainer->addComponentListener(this);
    mCategory = 0;
    ShowPage();
}

void WidgetEditorCatalogPanel::componentMovedOrResized(juce::Component& component, bool, bool wasResized)
{
    // Moves and changes of height alone are ignored, as is a notice for the width already laid
    // out.
    if (wasResized && &component == mContainer && mContainer->getWidth() != mLaidOutWidth)
        ShowPage();
}

void WidgetEditorCatalogPanel::ShowPage()
{
    // The container can be null although a store is set, namely when the look-up in LoadTemplates
    // threw.
    if (mStore == nullptr || mContainer == nullptr)
        return;
    // Stored before any tile is touched, so a resize notice that arrives during the layout with
    // the same width does not start another one.
    mLaidOutWidth = mContainer->getWidth();
    const CatalogPage page = ComputeCatalogPage(mStore->GetCounts(), mCategory, mPage, mLaidOutWidth);
    mItemCount = page.itemCount;
    mPageCount = page.pageCount;
    for (std::size_t i = 0; i < mTiles.size(); ++i) {
        WidgetTemplateComponent& tile = *mTiles[i];
        tile.setVisible(false);
        mContainer->RemoveChild(&tile);
        // The range is half open: with firstIndex 8 and endIndex 16, tiles 8 to 15 are shown. All
        // other tiles have just been hidden and taken out of the table, which clears away the
        // previous page.
        if (i < page.firstIndex || i >= page.endIndex)
            continue;
        // The size has to be set before LayoutParts, which reads the tile's width and height.
        tile.setBounds(0, 0, page.tileSize, page.tileSize);
        tile.LayoutParts();
        tile.setVisible(true);
        if (tile.getParentComponent() != mContainer)
            mContainer->addAndMakeVisible(tile);
        mContainer->AddSmartChild(&tile);
    }
    mPrevious->setVisible(page.showPrevious);
    mNext->setVisible(page.showNext);
    mBack->setVisible(page.showBack);
    mContainer->UpdateAfterChildrenLoading();
}

void WidgetEditorCatalogPanel::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr)
        return;
    if (component == mPrevious) {
        if (mPage > 0)
            --mPage;
    } else if (component == mNext) {
        if (mPage < mPageCount)
            ++mPage;
    } else if (component == mBack) {
        mCategory = 0;
        mPage = 0;
    } else {
        // The parts of a tile let mouse clicks through, so a click on its title or preview arrives
        // with the tile itself as the component.
        auto it = std::find_if(mTiles.begin(), mTiles.end(),
                               [component](const auto& tile) { return tile.get() == component; });
        if (it == mTiles.end())
            return;
        const WidgetTemplate& entry = (*it)->GetEntry();
        // Inside a category a tile is a template and is handed to the editor. In the list of
        // categories it is a folder: a tile with categoryOpened 3 sets mCategory to 3 and starts
        // at page 0, so that the page number of the old list is not carried over.
        if (mCategory != 0) {
            mEditor.OpenTemplate(entry.texts);
        } else {
            mPage = 0;
            mCategory = entry.categoryOpened;
        }
    }
    ShowPage();
}

} // namespace Korvane::JuceKorvaneLib::Debug
