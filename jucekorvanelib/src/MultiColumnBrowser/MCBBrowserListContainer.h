#pragma once
// One column of a browser (element "MCBBrowserlistcontainer"): a scrolling
// view whose content holds the rows of one tree level. Rows are clones of the
// column's item template made lazily, a window of three screens around the
// visible or requested position; the column keeps the selected and the
// current (pre-selected) row and reports their texts by signal. It owns its
// rows and separators.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/MultiColumnBrowser/IMCBBrowserItem.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBSeparator.h"
#include "jucekorvanelib/widgets/layout/Flex.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"

namespace Korvane::JuceKorvaneLib {

class IMCBBrowser;

class MCBBrowserListContainer : public ZoomableComponent
{
public:
    static constexpr int64_t kNone = -1;

    // "number-of-column" below 1 fails the build.
    static MCBBrowserListContainer* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    MCBBrowserListContainer(const std::string& name, DeclarativeUI::SShared* shared);
    ~MCBBrowserListContainer() override;

    // A column of that name with this one's size, attributes, columns and
    // declared bounds (templates are given by the browser).
    std::unique_ptr<MCBBrowserListContainer> Clone(const std::string& name) const;

    void SetBrowser(IMCBBrowser* browser) { mBrowser = browser; }
    IMCBBrowser* GetBrowser() const { return mBrowser; }
    void SetListIndex(int64_t index) { mListIndex = index; }
    uint64_t GetListIndex() const { return static_cast<uint64_t>(mListIndex); }
    uint64_t GetColumnCount() const { return mColumns; }
    void SetColumnCount(uint64_t columns) { mColumns = columns; }
    void SetItemTemplate(std::unique_ptr<IMCBBrowserItem> item) { mItemTemplate = std::move(item); }
    IMCBBrowserItem* GetItemTemplate() const { return mItemTemplate.get(); }
    void SetRowSeparatorTemplate(std::unique_ptr<MCBSeparator> s) { mRowSeparatorTemplate = std::move(s); }
    void SetColumnSeparatorTemplate(std::unique_ptr<MCBSeparator> s) { mColumnSeparatorTemplate = std::move(s); }
    const MCBSeparator* GetRowSeparatorTemplate() const { return mRowSeparatorTemplate.get(); }
    const MCBSeparator* GetColumnSeparatorTemplate() const { return mColumnSeparatorTemplate.get(); }
    // A copy of the declared separator as this list's row or column separator.
    void TakeSeparatorFrom(const MCBSeparator& declared);
    DeclarativeUI::Flex* GetContent() const { return mContent; }

    // The column's rows rebuilt for `count` nodes; -3 (as unsigned) means one
    // row less than now.
    void SetItemCount(uint64_t count);
    void EnsureItemsAround(uint64_t first);
    void SelectIndex(int64_t index, bool alsoCurrent);
    void SetCurrentIndex(int64_t index);
    void ScrollToCurrent(bool centre, bool upwards);
    void RepaintItems();
    int GetItemHeight() const;
    int GetSeparatorHeight() const;
    void ApplyItemsActiveColor(const std::string& colour);

    int64_t GetSelectedIndex() const { return mSelected; }
    int64_t GetCurrentIndex() const { return mCurrent; }
    uint64_t GetItemCount() const { return mItems.size(); }
    // The row's item, null while it is not created.
    IMCBBrowserItem* GetItem(uint64_t index) const;
    uint64_t GetCreatedItemCount() const;
    const std::vector<std::unique_ptr<MCBSeparator>>& GetSeparators() const { return mSeparators; }

    // ---- component ----
    void Hide() override;
    void AutoScrollAt(int x, int y, int border, int maximumSpeed) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    bool RegisterSlotImpl(const std::string& name) override;
    bool RegisterSignalImpl(const std::string& name) override;
    void VisibleAreaChanged(const juce::Rectangle<int>& area) override;

private:
    void CreateItem(const std::string& name, uint64_t index, bool readOnly, bool leaf, bool deleteAllowed);
    void CreateSeparator(uint64_t afterIndex);
    void ClearRows();
    int RowHeight() const;
    float Scale() const;

    DeclarativeUI::Flex* mContent = nullptr;
    IMCBBrowser* mBrowser = nullptr;
    DeclarativeUI::SShared* mShared = nullptr;
    std::unique_ptr<IMCBBrowserItem> mItemTemplate;
    std::unique_ptr<MCBSeparator> mRowSeparatorTemplate;
    std::unique_ptr<MCBSeparator> mColumnSeparatorTemplate;
    uint64_t mColumns = 1;
    int64_t mSelected = kNone;
    int64_t mCurrent = kNone;
    int64_t mListIndex = kNone;
    std::vector<std::unique_ptr<IMCBBrowserItem>> mItems;
    std::vector<std::unique_ptr<MCBSeparator>> mSeparators;
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> mPreSelectedItemText;
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> mSelectedItemText;
};

}  // namespace Korvane::JuceKorvaneLib
