#include "jucekorvanelib/widgets/nativeview/NativeViewContainer.h"

#include <X11/Xlib.h>

namespace Korvane::JuceKorvaneLib {

namespace {

// A connection of our own to the display, for the host window's background:
// the toolkit's connection is not reachable from here.
Display* OwnDisplay()
{
    static Display* display = [] {
        XInitThreads();
        return XOpenDisplay(nullptr);
    }();
    return display;
}

void MakeBackgroundBlack(unsigned long window)
{
    Display* d = OwnDisplay();
    if (d == nullptr || window == 0)
        return;
    XSetWindowBackground(d, static_cast<Window>(window), BlackPixel(d, DefaultScreen(d)));
    XClearWindow(d, static_cast<Window>(window));
    XFlush(d);
}

}  // namespace

// The toolkit's XEmbed host, drawn black under its window.
class NativeViewContainer::NativeViewComponent::Host : public juce::XEmbedComponent
{
public:
    Host() : juce::XEmbedComponent(false, false) { setOpaque(true); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};

NativeViewContainer::NativeViewComponent::PeerDetector::PeerDetector(NativeViewComponent& owner)
    : juce::ComponentMovementWatcher(&owner), mOwner(owner)
{
}

NativeViewContainer::NativeViewComponent::NativeViewComponent(const std::string& name) : mPeerDetector(*this)
{
    setName(name);
    setOpaque(true);
}

NativeViewContainer::NativeViewComponent::~NativeViewComponent()
{
    mHost.reset();
}

juce::XEmbedComponent* NativeViewContainer::NativeViewComponent::GetHost() const
{
    return mHost.get();
}

unsigned long NativeViewContainer::NativeViewComponent::GetHostedWindow() const
{
    return mHost != nullptr ? mHost->getHostWindowID() : 0;
}

void NativeViewContainer::NativeViewComponent::resized()
{
    if (mHost != nullptr) {
        mHost->setBounds(getLocalBounds());
        mHost->updateEmbeddedBounds();
    }
}

void NativeViewContainer::NativeViewComponent::PeerChanged()
{
    juce::ComponentPeer* peer = getPeer();
    if (peer == mHostPeer && (peer == nullptr) == (mHost == nullptr))
        return;
    // The old window leaves with its link; the foreign view goes back to the
    // root window until it attaches to the new one.
    mHost.reset();
    mHostPeer = peer;
    if (peer == nullptr)
        return;
    mHost = std::make_unique<Host>();
    mHost->setBounds(getLocalBounds());
    addAndMakeVisible(*mHost);
    // The toolkit makes the window on its own connection: ours sees it once
    // the toolkit has sent its requests, after this message.
    juce::Component::SafePointer<juce::XEmbedComponent> host(mHost.get());
    juce::MessageManager::callAsync([host] {
        if (host != nullptr)
            MakeBackgroundBlack(host->getHostWindowID());
    });
}

NativeViewContainer::NativeViewContainer(const std::string& name) : SmartComponent(name) {}

NativeViewContainer::~NativeViewContainer()
{
    if (mNativeView != nullptr)
        removeChildComponent(mNativeView.get());
    mNativeView.reset();
}

void* NativeViewContainer::GetNativeViewHandle()
{
    if (mNativeView == nullptr) {
        mNativeView = std::make_unique<NativeViewComponent>(GetComponentName() + "_NativeViewHandler");
        mNativeView->setBounds(0, 0, getWidth(), getHeight());
        addAndMakeVisible(*mNativeView);
        mNativeView->PeerChanged();
    }
    return reinterpret_cast<void*>(mNativeView->GetHostedWindow());
}

void NativeViewContainer::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    if (mNativeView != nullptr)
        mNativeView->setBounds(0, 0, getWidth(), getHeight());
}

}  // namespace Korvane::JuceKorvaneLib
