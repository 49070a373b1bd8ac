#pragma once
// Drags a sample or wavetable file out of a multi-column file browser onto
// the editor's drop targets (the unit's storage view, which sends it to the
// unit). The container is an invisible component: while it is selected it
// hears every mouse drag in the editor, and a drag that begins on an item of
// its browser starts a drag-and-drop operation whose description is the
// file's place in the local mirror of the unit's content.
#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {
class IMCBBrowser;
namespace DeclarativeUI {
class SShared;
}
}  // namespace Korvane::JuceKorvaneLib

namespace Korvane::Quirvel {

namespace Hardware {
class LocalPath;
}

class DragDropContainer : public juce::DragAndDropContainer, public JuceKorvaneLib::DeclarativeUI::SmartComponent
{
public:
    // The tag that the drop targets recognise a drag of unit content by.
    static constexpr const char* kSourceTag = "Quirvel::DndSourceDescription::v1";

    DragDropContainer(const std::string& title, std::string browserName,
                      JuceKorvaneLib::DeclarativeUI::SShared* shared);
    ~DragDropContainer() override;

    // "drag-drop-container" with the required "mcb": the browser's name.
    static DragDropContainer* Create(const XmlNode* node, const std::string& title,
                                     JuceKorvaneLib::DeclarativeUI::SShared& shared);
    // The tag and the path's text, as a two-element array.
    static juce::var MakeDndSourceDescription(const Hardware::LocalPath& path);

    // Finds the browser among the build's named components; a name that
    // leads to no browser leaves the container inactive.
    void InitAfterAllGUILoaded() override;
    // Listens to the editor's mouse drags while selected; the selection is
    // told to the listeners and as "IsSelected", not passed to the children.
    // Selecting it refreshes its browser once the browser is on screen.
    void SetSelected(bool selected) override;
    bool IsSelected() const { return mListening; }
    void mouseDrag(const juce::MouseEvent& e) override;
    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details) override;

    // "TransferRequested" (path), "ResetTransfer" (); "SetSelected" (int).
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    const std::string& GetBrowserName() const { return mBrowserName; }
    JuceKorvaneLib::IMCBBrowser* GetBrowser() const { return mBrowser; }

private:
    std::string mBrowserName;
    JuceKorvaneLib::IMCBBrowser* mBrowser = nullptr;
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> mTransferRequested;
    std::unique_ptr<boost::signals2::signal<void()>> mResetTransfer;
    JuceKorvaneLib::DeclarativeUI::SShared* mShared;
    // Registered as a global mouse listener of the desktop.
    bool mListening = false;
};

}  // namespace Korvane::Quirvel
