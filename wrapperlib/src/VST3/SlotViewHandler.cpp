/*
 * Hosts a plug-in's view inside a native container and acts as its frame. The container dictates
 * the size: layout changes are passed on to the view, and the view's own resize requests are
 * answered with the container's size. mView is set only between a successful attach and the
 * detach.
 */
#include "wrapperlib/VST3/SlotViewHandler.h"

namespace Korvane::WrapperLib {

SlotViewHandler::SlotViewHandler(const std::string& name) : NativeViewContainer(name) {}

SlotViewHandler::~SlotViewHandler()
{
    DetachView();
}

void SlotViewHandler::DetachView()
{
    if (mView == nullptr)
        return;
    Steinberg::IPlugView* view = mView;
    // Cleared first, so a resizeView call made during removal no longer matches and is refused.
    mView = nullptr;
    view->setFrame(nullptr);
    view->removed();
}

bool SlotViewHandler::AttachView(SlotViewHandler& handler, Steinberg::IPlugView* view)
{
    if (view == nullptr || view->setFrame(&handler) != Steinberg::kResultOk)
        return false;
    if (view->attached(handler.GetNativeViewHandle(), kPlatformType) != Steinberg::kResultOk)
    {
        // Takes the frame back, so a view that failed to attach keeps no pointer to this handler.
        view->setFrame(nullptr);
        return false;
    }
    handler.mView = view;
    handler.SizeViewToHandler();
    return true;
}

void SlotViewHandler::SizeViewToHandler()
{
    if (mView == nullptr)
        return;
    Steinberg::ViewRect rect(0, 0, getWidth(), getHeight());
    // A view may call resizeView from within onSize; the flag stops that from calling onSize again
    // without end.
    mInResize = true;
    mView->onSize(&rect);
    mInResize = false;
}

void SlotViewHandler::UpdateChildrenBounds()
{
    NativeViewContainer::UpdateChildrenBounds();
    if (NativeViewComponent* child = GetNativeViewComponent())
        child->setBounds(getLocalBounds());
    SizeViewToHandler();
}

Steinberg::tresult PLUGIN_API SlotViewHandler::resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr || view != mView)
        return Steinberg::kInvalidArgument;
    // The requested size is not read; the view is told the container's bounds instead.
    if (!mInResize)
        SizeViewToHandler();
    return Steinberg::kResultOk;
}

void SlotViewHandler::InitAfterAllGUILoaded()
{
    if (mChildrenNotified)
        return;
    mChildrenNotified = true;
    for (juce::Component* child : getChildren())
        if (auto* smart = dynamic_cast<SmartComponent*>(child))
            smart->InitAfterAllGUILoaded();
}

void SlotViewHandler::InitAsynchronouslyAtTheEnd()
{
    // Marks the children as notified, so a later InitAfterAllGUILoaded does nothing.
    mChildrenNotified = true;
    for (juce::Component* child : getChildren())
        if (auto* smart = dynamic_cast<SmartComponent*>(child))
            smart->InitAsynchronouslyAtTheEnd();
}

Steinberg::tresult PLUGIN_API SlotViewHandler::queryInterface(const Steinberg::TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, Steinberg::FUnknown::iid, Steinberg::IPlugFrame)
    QUERY_INTERFACE(iid, obj, Steinberg::IPlugFrame::iid, Steinberg::IPlugFrame)
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

} // namespace Korvane::WrapperLib
