#pragma once
// The editor widget that shows the unit this instance uses and lets the user
// pick another one among the units the process reaches: a combobox view
// showing one line of text ("<product>-<suffix> (<type>)"), and a pop-up
// menu of every visible unit on a mouse press or through the slot
// "OpenDropDown". USB units come first, then network units, then local ones.
#include <boost/signals2/signal.hpp>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/widgets/combobox/ComboboxView.h"
#include "HwLink.h"
#include "basictools/XmlTools.h"
#include "ui/UpdateController.h"

namespace Korvane::JuceKorvaneLib {
class BasicShared;
}

namespace Korvane::HwVstTools {

// The instance the selector belongs to, as far as the selector uses it.
class IDeviceSelectorHost
{
public:
    virtual ~IDeviceSelectorHost() = default;
    // The multi-instance manager's table of visible units.
    virtual ConnectionTable GetConnections() = 0;
    // The instance's firmware update controller (null: none).
    virtual Brindle::IUpdateController* GetUpdateController() = 0;
    // Keeps the unit as the instance's current connection id.
    virtual void SetCurrentConnection(const Pansync::ConnectionId& id) = 0;
    // Lets go of the present unit: its connection's state becomes 3 and the
    // unsync timer starts at 10 ms, unless that timer already runs.
    virtual void ReleaseLink() = 0;
};

class DeviceSelectorComponent : public JuceKorvaneLib::ComboboxView
{
public:
    static constexpr const char* kNoDeviceText = "No Device";
    static constexpr const char* kRecoverySerial = "Zorvik61_RECOVERY";
    static constexpr const char* kClickOnItemSignal = "ClickOnItem";
    static constexpr const char* kOpenDropDownSlot = "OpenDropDown";

    struct Entry
    {
        Pansync::ConnectionId id;
        std::string product;
    };

    // Shows a built menu at the anchor and hands the chosen item id (0:
    // dismissed) to `done`. The default shows the toolkit's menu
    // asynchronously (the message loop keeps running); tests answer it.
    using MenuRunner =
        std::function<void(juce::PopupMenu& menu, juce::Component* anchor, std::function<void(int)> done)>;

    // From a "device-selector" element: its combobox view attributes, and
    // its header text from "header-name" (on the element or its predefined
    // style), resolved.
    static std::unique_ptr<DeviceSelectorComponent> Create(const XmlNode* node, const std::string& name,
                                                           JuceKorvaneLib::BasicShared& shared,
                                                           IDeviceSelectorHost& instance);

    DeviceSelectorComponent(const std::string& name, IDeviceSelectorHost& instance);
    ~DeviceSelectorComponent() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void InitAfterAllGUILoaded() override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    void SetConnections(const ConnectionTable& table);
    void ShowConnection(const Pansync::ConnectionId& id);
    void RefreshText();
    std::string GetEntrySuffix(uint32_t index) const;
    std::string GetEntryLabel(uint32_t index) const;
    void ShowDropDown();

    // The instance's refresh after a change of the visible units.
    void RefreshFromNotification(const ConnectionTable& table, const Pansync::ConnectionId& current);

    // Ids of units whose firmware some instance is updating.
    void SetConnectionUpdating(const Pansync::ConnectionId& id, bool updating);

    void SetMenuRunner(MenuRunner runner) { mMenuRunner = std::move(runner); }
    static MenuRunner DefaultMenuRunner();

    const std::vector<Entry>& GetEntries() const { return mEntries; }
    uint32_t GetSelection() const { return mSelection; }
    const std::string& GetDisplayedText() const { return mDisplayedText; }
    const std::string& GetHeaderText() const { return mHeaderText; }
    void SetHeaderText(const std::string& text) { mHeaderText = text; }

protected:
    void PaintOverlay(juce::Graphics&) override {}

private:
    void ShowLabel(const std::string& text);
    void OnMenuResult(int result);

    std::list<Pansync::ConnectionId> mUpdating;
    IDeviceSelectorHost& mInstance;
    std::vector<Entry> mEntries;
    uint32_t mSelection = 0;
    std::string mNoDeviceText = kNoDeviceText;
    std::string mHeaderText;
    std::atomic<bool> mListChanged{false};
    std::unique_ptr<boost::signals2::signal<void(int)>> mClickOnItem;
    std::string mDisplayedText;
    MenuRunner mMenuRunner;
    // Expires with the selector: a menu answered later finds it gone.
    std::shared_ptr<int> mLifeToken = std::make_shared<int>(0);
};

// The selector's host over a plug-in instance's hardware link and the
// process-wide multi-instance manager.
class LinkDeviceSelectorHost : public IDeviceSelectorHost
{
public:
    LinkDeviceSelectorHost(HwLink& link, std::function<Brindle::IUpdateController*()> updateController)
        : mLink(link), mUpdateController(std::move(updateController))
    {
    }
    ConnectionTable GetConnections() override;
    Brindle::IUpdateController* GetUpdateController() override
    {
        return mUpdateController ? mUpdateController() : nullptr;
    }
    void SetCurrentConnection(const Pansync::ConnectionId& id) override { mLink.SetCurrentConnection(id); }
    void ReleaseLink() override { mLink.ReleaseLink(); }

private:
    HwLink& mLink;
    std::function<Brindle::IUpdateController*()> mUpdateController;
};

} // namespace Korvane::HwVstTools
