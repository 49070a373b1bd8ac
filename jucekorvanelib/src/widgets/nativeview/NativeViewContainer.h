#pragma once
// A container that offers a native X11 window filling its area, into which a
// foreign view (a hosted instrument's editor, attached with the VST3
// platform type "X11EmbedWindowID") reparents itself. The window is the host
// window of the toolkit's XEmbed component; it is black wherever the foreign
// view does not draw, and a new one is made whenever the container moves to
// another top-level window. It has no element of its own: the slot view
// handler derives from it.
#include <memory>
#include <string>

#include <juce_gui_extra/juce_gui_extra.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class NativeViewContainer : public DeclarativeUI::SmartComponent
{
public:
    // The VST3 platform type of the handle.
    static constexpr const char* kPlatformType = "X11EmbedWindowID";

    // Hosts an XEmbed host window while it sits in a native window.
    class NativeViewComponent : public juce::Component
    {
    public:
        explicit NativeViewComponent(const std::string& name);
        ~NativeViewComponent() override;

        // The X11 id of the hosted window; 0 while there is none.
        unsigned long GetHostedWindow() const;
        // The toolkit component whose window is hosted; null while none.
        juce::XEmbedComponent* GetHost() const;
        void resized() override;
        // Makes a new host window when the component reached another native
        // window, drops it when it left every window.
        void PeerChanged();

    private:
        class Host;
        class PeerDetector : public juce::ComponentMovementWatcher
        {
        public:
            explicit PeerDetector(NativeViewComponent& owner);
            void componentMovedOrResized(bool, bool) override {}
            void componentPeerChanged() override { mOwner.PeerChanged(); }
            void componentVisibilityChanged() override {}
            using juce::ComponentMovementWatcher::componentMovedOrResized;
            using juce::ComponentMovementWatcher::componentVisibilityChanged;

        private:
            NativeViewComponent& mOwner;
        };

        std::unique_ptr<Host> mHost;
        juce::ComponentPeer* mHostPeer = nullptr;
        PeerDetector mPeerDetector;
    };

    explicit NativeViewContainer(const std::string& name);
    ~NativeViewContainer() override;

    // The X11 window (as a handle) a foreign view attaches to. The first call
    // creates the native view component "<name>_NativeViewHandler"; null
    // while the container is not in a native window.
    void* GetNativeViewHandle();
    NativeViewComponent* GetNativeViewComponent() const { return mNativeView.get(); }

    void UpdateChildrenBounds() override;

private:
    std::unique_ptr<NativeViewComponent> mNativeView;
};

}  // namespace Korvane::JuceKorvaneLib
