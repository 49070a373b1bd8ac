#pragma once
// The "copyselector" action: a row of copy icons driven through a two-click
// copy and paste. The first click selects the source and emits "TrigCopy",
// the second selects the destination, opens one undo transaction and emits
// "TrigPaste"; the actions that copy report back through "PasteDone". The
// selector publishes the clicked index in a discrete parameter and lights
// one selection parameter per icon (all linked icons together when the
// destination is linked).
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class IUndoSystem;

// What the copy selector needs of its icon widgets.
class ICopyIcon
{
public:
    virtual ~ICopyIcon() = default;
    // 1-based position of the icon in its row.
    virtual int32_t GetCopyIndex() const = 0;
    // 0 .. 3; status 3 keeps the icon visible.
    virtual int32_t GetCopyStatus() const = 0;
    virtual void SetPasteMode(bool on) = 0;
    virtual void StartHighlight() = 0;
};

class CopySelector : public ISmartComponentListener, public DeclarativeUI::IViewControlled, public Signals,
                     public Slots
{
public:
    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    CopySelector(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int>& ids, std::size_t nbComponents, bool showOnCopy, IUndoSystem* undo);
    ~CopySelector() override = default;

    using ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(SmartComponent* component) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void UpdateViewFromModel(int paramId) override;

    void AddIcon(SmartComponent* icon);
    void SelectCopyIndex(int64_t n);
    void PasteDone();

    // The icon texts: idle, the source while armed, the other icons while armed.
    void SetTexts(std::string copy, std::string copied, std::string paste)
    {
        mCopyText = std::move(copy);
        mCopiedText = std::move(copied);
        mPasteText = std::move(paste);
    }
    void SetTransactionName(std::string name) { mTransactionName = std::move(name); }
    void SetResetToFirstIndex(bool reset) { mResetToFirstIndex = reset; }

    int32_t GetState() const { return mState; }
    int64_t GetCopyIndex() const { return mCopyIndex; }
    bool IsTransactionOpen() const { return mTransactionOpen; }
    const std::vector<bool>& GetLinkBits() const { return mLinkBits; }
    std::size_t GetIconCount() const { return mIcons.size(); }

private:
    static ICopyIcon* IconOf(SmartComponent* component) { return dynamic_cast<ICopyIcon*>(component); }
    bool LinkBit(int64_t n) const
    {
        return n >= 1 && static_cast<std::size_t>(n - 1) < mLinkBits.size() && mLinkBits[static_cast<std::size_t>(n - 1)];
    }
    void FinishPaste();
    void RefreshIcons();

    std::vector<int> mParamIds;
    int64_t mCopyIndex = 0;
    int32_t mState = 0;
    std::vector<SmartComponent*> mIcons;
    std::string mCopyText;
    std::string mCopiedText;
    std::string mPasteText;
    std::size_t mNbComponents;
    std::vector<bool> mLinkBits;
    bool mTransactionOpen = false;
    std::string mTransactionName;
    bool mShowOnCopy;
    bool mResetToFirstIndex = true;
    IUndoSystem* mUndo;
    boost::signals2::signal<void()> mTrigCopy;
    boost::signals2::signal<void()> mTrigPaste;
};

}  // namespace Korvane::JuceKorvaneLib
