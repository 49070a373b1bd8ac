/*
 * Keeps a sorted list of the connected units, shows one of them as the combobox text and lets the
 * user switch through a popup menu. Lists come in through SetConnections, at start-up from the
 * host and later through RefreshFromNotification; mSelection is an index into that list. A menu
 * choice goes from ShowDropDown through the menu runner to OnMenuResult, which tells the host. The
 * menu answers asynchronously, so its result is checked against destruction of the selector and
 * changes of the list.
 */
#include "ui/DeviceSelectorComponent.h"

#include <algorithm>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "MultiInstanceManagerImpl.h"
#include "jucekorvanelib/Utils/BasicShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::HwVstTools {

std::unique_ptr<DeviceSelectorComponent> DeviceSelectorComponent::Create(const XmlNode* node, const std::string& name,
                                                                         JuceKorvaneLib::BasicShared& shared,
                                                                         IDeviceSelectorHost& instance)
{
    auto selector = std::make_unique<DeviceSelectorComponent>(name, instance);
    // Without a node the selector keeps its default look and header text.
    if (node == nullptr)
        return selector;
    auto* context = dynamic_cast<JuceKorvaneLib::DeclarativeUI::SShared*>(&shared);
    if (context != nullptr)
        SetComboboxViewAttributes(*selector, node, *context);
    // The element's own attribute wins over the one from its style.
    const XmlAttribute* header = node->first_attribute("header-name");
    // Else from the predefined style the element names.
    if (header == nullptr && context != nullptr)
        if (const XmlNode* style = context->GetStyle(node))
            header = style->first_attribute("header-name");
    if (header != nullptr)
    {
        const std::string text = shared.ResolveText(
            std::string_view(header->value(), header->value_size()), shared.mStringConstants);
        // A text that resolves to nothing leaves the default header in place.
        if (!text.empty())
            selector->mHeaderText = text;
    }
    return selector;
}

DeviceSelectorComponent::DeviceSelectorComponent(const std::string& name, IDeviceSelectorHost& instance)
    : ComboboxView(name), mInstance(instance), mMenuRunner(DefaultMenuRunner())
{
}

DeviceSelectorComponent::~DeviceSelectorComponent() = default;

DeviceSelectorComponent::MenuRunner DeviceSelectorComponent::DefaultMenuRunner()
{
    return [](juce::PopupMenu& menu, juce::Component* anchor, std::function<void(int)> done) {
        // showMenuAsync returns at once; done runs later, with 0 when the menu is dismissed.
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(anchor),
                           [done = std::move(done)](int result) { done(result); });
    };
}

void DeviceSelectorComponent::mouseDown(const juce::MouseEvent& event)
{
    ComboboxView::mouseDown(event);
    ShowDropDown();
}

void DeviceSelectorComponent::InitAfterAllGUILoaded()
{
    SetConnections(mInstance.GetConnections());
    // With no unit in sight the refill shows nothing: the selector reads
    // "No Device" rather than blank until a unit appears.
    if (mEntries.empty())
        ShowLabel(mNoDeviceText);
}

bool DeviceSelectorComponent::RegisterSignalImpl(const std::string& name)
{
    if (name == kClickOnItemSignal)
    {
        // Created once, on first request; while it is null RefreshText emits nothing.
        if (!mClickOnItem)
            mClickOnItem = std::make_unique<boost::signals2::signal<void(int)>>();
        RegisterSignal<void(int)>(kClickOnItemSignal, mClickOnItem.get());
        return true;
    }
    return ComboboxView::RegisterSignalImpl(name);
}

bool DeviceSelectorComponent::RegisterSlotImpl(const std::string& name)
{
    if (name == kOpenDropDownSlot)
    {
        RegisterSlot<void()>(kOpenDropDownSlot, std::function<void()>([this] { ShowDropDown(); }));
        return true;
    }
    return ComboboxView::RegisterSlotImpl(name);
}

void DeviceSelectorComponent::SetConnections(const ConnectionTable& table)
{
    mEntries.clear();
    for (const auto& [id, connection] : table)
        mEntries.push_back({id, connection ? connection->name : std::string()});
    // Groups the entries by the numeric value of their connection type. The sort is stable, so
    // units of the same type stay in the order of the table: types 2, 1, 2 become 1, 2, 2 with the
    // two 2s unswapped.
    std::stable_sort(mEntries.begin(), mEntries.end(), [](const Entry& a, const Entry& b) {
        return static_cast<int>(a.id.type) < static_cast<int>(b.id.type);
    });
    RefreshText();
}

void DeviceSelectorComponent::ShowConnection(const Pansync::ConnectionId& id)
{
    if (mEntries.empty())
    {
        ShowLabel(mNoDeviceText);
        return;
    }
    const auto it = std::find_if(mEntries.begin(), mEntries.end(), [&](const Entry& e) { return e.id == id; });
    // An unknown id falls back to the first entry. Neither the host nor the click signal is told
    // from here.
    mSelection = it == mEntries.end() ? 0u : static_cast<uint32_t>(it - mEntries.begin());
    ShowLabel(GetEntryLabel(mSelection));
}

void DeviceSelectorComponent::RefreshText()
{
    if (mEntries.empty())
        return;
    // The list may have shrunk: index 2 with two entries left becomes 0.
    if (mSelection >= mEntries.size())
        mSelection = 0;
    // Sent on list refills as well as on menu choices, so listeners hear the index even when
    // nobody clicked.
    if (mClickOnItem)
        (*mClickOnItem)(static_cast<int>(mSelection));
    ShowLabel(GetEntryLabel(mSelection));
}

std::string DeviceSelectorComponent::GetEntrySuffix(uint32_t index) const
{
    if (index >= mEntries.size())
        return mNoDeviceText;
    const std::string& serial = mEntries[index].id.serialNumber;
    if (serial == kRecoverySerial)
        return "LOADER";
    // Below four characters size() - 4 would wrap around, and substr would throw; "AB" is returned
    // whole, while "QV123456" gives "3456".
    if (serial.size() < 4)
        return serial;
    return serial.substr(serial.size() - 4);
}

std::string DeviceSelectorComponent::GetEntryLabel(uint32_t index) const
{
    const std::string product = index < mEntries.size() ? mEntries[index].product : std::string();
    const Pansync::ConnectionType type =
        index < mEntries.size() ? mEntries[index].id.type : Pansync::ConnectionType::None;
    return product + "-" + GetEntrySuffix(index) + " (" + MultiInstanceManagerImpl::ConnectionTypeText(type) + ")";
}

void DeviceSelectorComponent::ShowDropDown()
{
    // From here on the flag tells whether the list has changed since this menu was built.
    mListChanged = false;
    juce::PopupMenu menu;
    menu.addSectionHeader(juce::String::fromUTF8(mHeaderText.c_str()));
    const Brindle::IUpdateController* update = mInstance.GetUpdateController();
    const bool selfUpdating = update != nullptr && update->GetMode() == Brindle::IUpdateController::kModeUpdating;
    for (uint32_t i = 0; i < mEntries.size(); ++i)
    {
        const bool updating = std::find(mUpdating.begin(), mUpdating.end(), mEntries[i].id) != mUpdating.end();
        // Ids start at 1 because JUCE reserves 0 for a dismissed menu: entry 2 gets id 3, and
        // OnMenuResult turns 3 back into 2. The selector's own update greys out all entries, a
        // unit's update just that unit.
        menu.addItem(static_cast<int>(i) + 1, juce::String::fromUTF8(GetEntryLabel(i).c_str()),
                     !selfUpdating && !updating, i == mSelection);
    }
    // The nearest look-and-feel set on the selector or one of its parents.
    menu.setLookAndFeel(&getLookAndFeel());
    // The menu can outlive the selector; the weak token is tested before the captured this is
    // used.
    std::weak_ptr<int> alive = mLifeToken;
    mMenuRunner(menu, this, [this, alive](int result) {
        if (!alive.expired())
            OnMenuResult(result);
    });
}

void DeviceSelectorComponent::OnMenuResult(int result)
{
    // After a list change the menu's numbers belong to the old entries and could name another
    // unit, so the choice is dropped.
    if (result <= 0 || mListChanged.load())
        return;
    const auto index = static_cast<uint32_t>(result - 1);
    // Choosing the unit already selected does nothing.
    if (index >= mEntries.size() || index == mSelection)
        return;
    mSelection = index;
    // The host learns of the new connection before RefreshText signals the click listeners, and
    // the link is released last.
    mInstance.SetCurrentConnection(mEntries[index].id);
    RefreshText();
    mInstance.ReleaseLink();
}

void DeviceSelectorComponent::RefreshFromNotification(const ConnectionTable& table,
                                                      const Pansync::ConnectionId& current)
{
    // Set before the entries change, so that a menu still open has its result ignored.
    mListChanged = true;
    SetConnections(table);
    // SetConnections keeps the old index, which may now point at another unit; this moves the
    // selection to the current one. It also shows the no-device text for an empty table, where
    // RefreshText returns early.
    ShowConnection(current);
}

void DeviceSelectorComponent::SetConnectionUpdating(const Pansync::ConnectionId& id, bool updating)
{
    // Removing first keeps an id in the list at most once, so one call with false clears it
    // however often true was reported. An open menu keeps the state it was built with.
    mUpdating.remove(id);
    if (updating)
        mUpdating.push_back(id);
}

void DeviceSelectorComponent::ShowLabel(const std::string& text)
{
    mDisplayedText = text;
    SetDisplayedText(text);
}

ConnectionTable LinkDeviceSelectorHost::GetConnections()
{
    return MultiInstanceManagerImpl::GetInstance().GetConnections();
}

} // namespace Korvane::HwVstTools
