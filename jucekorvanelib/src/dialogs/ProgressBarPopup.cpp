/*
 * Implements a message popup with a progress bar, whose Cancel button records the cancellation,
 * runs the owner's callback and closes the popup. Create builds it from the XML node, and the
 * parts are looked up and the button is wired once the children are loaded.
 */
#include "jucekorvanelib/dialogs/ProgressBarPopup.h"

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/widgets/panels/StatusBars.h"

namespace Korvane::JuceKorvaneLib {

ProgressBarPopup::ProgressBarPopup(const std::string& name) : ATopLevelComponent(name, kConstructionFlags) {}

ProgressBarPopup::~ProgressBarPopup() = default;

ProgressBarPopup* ProgressBarPopup::Create(const XmlNode* node, const std::string& name,
                                           DeclarativeUI::SShared& shared)
{
    auto popup = std::make_unique<ProgressBarPopup>(name);
    popup->SetTopLevelAttributes(node, name, shared);
    return popup.release();
}

void ProgressBarPopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    InitPopupComponents();
    // The bar is found under the popup's own name plus a suffix, such as "ProgressBarPopup
    // ProgressBar". The cast gives null for a child of another class too, so that case also
    // throws.
    mProgressBar = dynamic_cast<IStatusBar*>(GetChild(GetComponentName() + " ProgressBar", true));
    if (mProgressBar == nullptr)
        throw CException("Missing mandatory ProgressBar in ProgressBarPopup", __FILE__, __LINE__);
    SetupButton(0, "Cancel",
                [this] {
                    // Set before the callback runs, so the callback already finds IsCancelled()
                    // true.
                    mCancelled = true;
                    if (mCancelCallback)
                        mCancelCallback();
                    CloseComponent();
                    return true;
                },
                false);
}

void ProgressBarPopup::UpdateChildrenBounds()
{
    if (mResizing)
        return;
    ATopLevelComponent::UpdateChildrenBounds();
    UpdateBaseHeight();
}

void ProgressBarPopup::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    OnButtonClicked(component);
}

void ProgressBarPopup::SetProgress(float progress)
{
    // Until the children are loaded there is no bar, and the value is dropped.
    if (mProgressBar != nullptr)
        mProgressBar->SetProgress(static_cast<double>(progress), true);
}

}  // namespace Korvane::JuceKorvaneLib
