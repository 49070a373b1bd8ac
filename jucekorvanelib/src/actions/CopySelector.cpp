#include "jucekorvanelib/actions/CopySelector.h"

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "jucekorvanelib/actions/ActionParamList.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kCopySelectorSource = "jucekorvanelib/src/actions/CopySelector";

}  // namespace

ISmartComponentListener* CopySelector::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const std::vector<int> ids = Actions::ReadParamAttributes(node, shared, title).List();
    const auto nbText = Actions::OwnValue(node, "nb-components");
    const int32_t nb = nbText ? std::atoi(nbText->c_str()) : 6;
    const std::size_t n = static_cast<std::size_t>(std::max(nb, 0));
    // The index parameter, one selection and one link parameter per icon at most.
    if (ids.empty())
        throw CException("[Copy Selector] " + title + ": the copy index parameter is missing.", kCopySelectorSource, __LINE__);
    if (ids.size() > 2 * n + 1)
        throw CException("[Copy Selector] " + title + ": " + std::to_string(ids.size()) +
                             " parameters for " + std::to_string(n) + " components (at most " +
                             std::to_string(2 * n + 1) + ").",
                         kCopySelectorSource, __LINE__);
    const auto showText = Actions::OwnValue(node, "show-on-copy");
    const bool showOnCopy = showText && std::atoi(showText->c_str()) == 1;
    std::unique_ptr<CopySelector> selector(
        new CopySelector(title, shared.mControllerGenerator, ids, n, showOnCopy, shared.mUndoSystem));
    if (auto name = Actions::OwnValue(node, "transaction_name"))
        selector->SetTransactionName(*name);
    const auto copy = Actions::OwnValue(node, "copy-text");
    const auto copied = Actions::OwnValue(node, "copied-text");
    const auto paste = Actions::OwnValue(node, "paste-text");
    if (copy && copied && paste)
        selector->SetTexts(*copy, *copied, *paste);
    for (const XmlNode* child : DeclarativeUI::ElementChildren(node)) {
        if (DeclarativeUI::NodeNameOf(child) != "component")
            continue;
        const auto name = Actions::OwnValue(child, "name");
        if (!name)
            throw CException("[Copy Selector] A component has no name attribute.", kCopySelectorSource, __LINE__);
        SmartComponent* component = Actions::FindComponent(shared, *name);
        if (component == nullptr)
            throw CException("[Copy Selector] Component " + *name + " does not exist.", kCopySelectorSource, __LINE__);
        ICopyIcon* icon = IconOf(component);
        if (icon == nullptr)
            throw CException("[Copy Selector] Component " + *name + " is not an CopyIcon.", kCopySelectorSource, __LINE__);
        if (icon->GetCopyIndex() < 1 || static_cast<std::size_t>(icon->GetCopyIndex()) > n)
            throw CException("[Copy Selector] Component " + *name + " has the index " +
                                 std::to_string(icon->GetCopyIndex()) + " outside 1 .. " + std::to_string(n) + ".",
                             kCopySelectorSource, __LINE__);
        selector->AddIcon(component);
    }
    selector->SetResetToFirstIndex(Actions::OwnBool(node, "reset-to-first-index", true, shared));
    return selector.release();
}

CopySelector::CopySelector(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<int>& ids, std::size_t nbComponents, bool showOnCopy, IUndoSystem* undo)
    : ISmartComponentListener(title),
      IViewControlled(generator, ids, nullptr),
      mParamIds(ids),
      mNbComponents(nbComponents),
      mLinkBits(nbComponents, false),
      mShowOnCopy(showOnCopy),
      mUndo(undo)
{
    RegisterSlot<void()>("PasteDone", [this] { PasteDone(); });
    RegisterSignal<void()>("TrigCopy", &mTrigCopy);
    RegisterSignal<void()>("TrigPaste", &mTrigPaste);
}

void CopySelector::AddIcon(SmartComponent* icon)
{
    mIcons.push_back(icon);
    icon->AddListener(this);
    icon->SetDrawableName(mCopyText);
}

void CopySelector::SelectCopyIndex(int64_t n)
{
    DeclarativeUI::IParameterController* index = GetParameterController(mParamIds.front());
    const int32_t c = index->GetNbValues() - 1;
    index->SetValueFromGui(c > 0 ? static_cast<float>(n) / static_cast<float>(c) : 0.0f, true);
    mCopyIndex = n;
    const bool linked = mState == 1 && LinkBit(n);
    for (std::size_t i = 1; i <= mIcons.size() && i < mParamIds.size(); ++i) {
        float value = static_cast<int64_t>(i) == n ? 1.0f : 0.0f;
        if (linked)
            value = LinkBit(static_cast<int64_t>(i)) ? 1.0f : 0.0f;
        GetParameterController(mParamIds[i])->SetValueFromGui(value, true);
    }
}

void CopySelector::onSmartComponentClicked(SmartComponent* component)
{
    ICopyIcon* icon = IconOf(component);
    if (icon == nullptr)
        return;
    const int32_t n = icon->GetCopyIndex();
    if (n < 1 || static_cast<std::size_t>(n) > mNbComponents) {
        CLog::Log("gui", kLogError, "[Copy Selector] ", GetListenerName(), ": icon index ", n, " outside 1 .. ",
                  mNbComponents);
        return;
    }
    SelectCopyIndex(n);
    if (mState == 0) {
        mTrigCopy();
        mState = 1;
        if (mShowOnCopy)
            for (SmartComponent* c : mIcons)
                c->Show();
        icon->StartHighlight();
        RefreshIcons();
        return;
    }
    if (mTransactionOpen) {
        // Another destination while our transaction is still open: the paste
        // joins it, and "PasteDone" still closes it.
    } else if (mUndo == nullptr || mUndo->IsInTransaction()) {
        mTransactionOpen = false;
    } else {
        mTransactionOpen = true;
        std::string name = mTransactionName;
        if (name.empty()) {
            name = GetListenerName();
        } else if (const std::size_t at = name.find('@'); at != std::string::npos) {
            name.replace(at, 1, std::to_string(n));
        }
        mUndo->BeginTransaction(name, true);
    }
    mTrigPaste();
}

void CopySelector::PasteDone()
{
    if (mUndo != nullptr && mTransactionOpen) {
        mUndo->EndTransaction(false);
        mTransactionOpen = false;
    }
    FinishPaste();
}

void CopySelector::FinishPaste()
{
    const int64_t n = mCopyIndex;
    // Before any icon was chosen there is nothing to highlight.
    if (n >= 1) {
        const bool linked = LinkBit(n);
        for (std::size_t i = 0; i < mIcons.size(); ++i) {
            ICopyIcon* icon = IconOf(mIcons[i]);
            const bool chosen = linked ? LinkBit(static_cast<int64_t>(i) + 1) : static_cast<int64_t>(i) + 1 == n;
            if (chosen)
                icon->StartHighlight();
            else if (mShowOnCopy && icon->GetCopyStatus() != 3)
                mIcons[i]->Hide();
        }
    }
    mState = 0;
    if (mResetToFirstIndex)
        SelectCopyIndex(0);
    RefreshIcons();
}

void CopySelector::RefreshIcons()
{
    for (SmartComponent* component : mIcons) {
        ICopyIcon* icon = IconOf(component);
        icon->SetPasteMode(mState == 1);
        if (mState == 0)
            component->SetDrawableName(mCopyText);
        else
            component->SetDrawableName(icon->GetCopyIndex() == mCopyIndex ? mCopiedText : mPasteText);
        component->repaint();
    }
}

void CopySelector::UpdateViewFromModel(int paramId)
{
    for (std::size_t k = mNbComponents + 1; k < mParamIds.size(); ++k)
        if (mParamIds[k] == paramId)
            mLinkBits[k - mNbComponents - 1] = GetParameterController(paramId)->GetValue() > 0.0f;
}

void CopySelector::onSmartComponentDeleted(SmartComponent*)
{
    mIcons.clear();
}

}  // namespace Korvane::JuceKorvaneLib
