#pragma once
// The component of the main editor that carries an instrument slot's editor.
// A slot whose editor is a separate view (a hosted view) has that view
// parented into the handler's native window; the handler is the view's frame
// and keeps it at its own size.
#include <string>

#include "jucekorvanelib/widgets/nativeview/NativeViewContainer.h"
#include "pluginterfaces/gui/iplugview.h"

namespace Korvane::WrapperLib {

class SlotViewHandler : public JuceKorvaneLib::NativeViewContainer, public Steinberg::IPlugFrame
{
public:
    static constexpr const char* kName = "Slot View Handler";

    explicit SlotViewHandler(const std::string& name = kName);
    // An attached view loses its frame and is told it is removed.
    ~SlotViewHandler() override;
    SlotViewHandler(const SlotViewHandler&) = delete;
    SlotViewHandler& operator=(const SlotViewHandler&) = delete;

    // Makes the handler the view's frame and parents the view into the
    // handler's native window, then gives it the handler's size. False when
    // the view refuses the frame or the parent (the view is then not kept).
    static bool AttachView(SlotViewHandler& handler, Steinberg::IPlugView* view);
    // Takes the frame away from the attached view and tells it it is
    // removed; nothing without one.
    void DetachView();
    Steinberg::IPlugView* GetView() const noexcept { return mView; }

    // The owned child fills the handler; an attached view gets its size.
    void UpdateChildrenBounds() override;
    // The view's own size requests are answered with the handler's size.
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    // The notifications after a build reach the children: the first one
    // only once, the later one every time.
    void InitAfterAllGUILoaded() override;
    void InitAsynchronouslyAtTheEnd() override;

    // The handler is owned by the component tree: the reference count is
    // not used.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    void SizeViewToHandler();

    Steinberg::IPlugView* mView = nullptr;
    bool mInResize = false;
    bool mChildrenNotified = false;
};

} // namespace Korvane::WrapperLib
