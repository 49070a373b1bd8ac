// The console's editor simulation: mouse events, clicks and signals sent to
// the components of the built editor by their names, and the drawing of
// repaint zones. Message thread only, like every command.
#include <cctype>
#include <iostream>
#include <memory>

#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/widgets/userpresets/PlaylistsMenu.h"
#include "wrapperlib/Remote/RemoteController.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledComponent.h"
#include "jucekorvanelib/widgets/text/TextBox.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

using JuceKorvaneLib::MakeSimulatedMouseEvent;
using JuceKorvaneLib::SimulatedMouseParams;
using JuceKorvaneLib::DeclarativeUI::SignalConnector;
using JuceKorvaneLib::DeclarativeUI::SmartComponent;

namespace {

std::string WrongCount(const std::string& command)
{
    return "Error: incorrect number of arguments in command '" + command + "'.\n";
}

// The hover look on or off; repainted when the component repaints on mouse
// activity.
void SetHover(SmartComponent& component, bool on)
{
    component.SetHoverState(on);
    if (component.IsRepaintingOnMouseActivity())
        component.repaint();
}

// The zero event of a simulated action on a component. The component is the
// event's own: mouse handlers that ask the event for its screen position (the
// sliders, the rulers, the zoomable views) need one.
juce::MouseEvent SimulatedEventOn(SmartComponent& component)
{
    SimulatedMouseParams params;
    params.eventComponent = &component;
    return MakeSimulatedMouseEvent(params);
}

// A whole decimal integer (an optional sign, then digits only).
bool ReadIndex(const std::string& token, int& index)
{
    if (token.empty())
        return false;
    std::size_t start = token[0] == '-' || token[0] == '+' ? 1 : 0;
    if (start == token.size())
        return false;
    for (std::size_t i = start; i < token.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(token[i])))
            return false;
    try {
        index = std::stoi(token);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace

SmartComponent* RemoteController::FindComponent(const std::string& name) const
{
    JuceKorvaneLib::DeclarativeUI::UIBuilder* builder = mHost ? mHost->GetUIBuilder() : nullptr;
    if (builder == nullptr)
        return nullptr;
    const auto& components = builder->GetShared().mComponents;
    const auto it = components.find(name);
    return it != components.end() ? it->second : nullptr;
}

std::string RemoteController::SimulateClick(SmartComponent* component)
{
    if (component == nullptr)
        return "Error: Component doesn't exists ";
    SetHover(*component, true);
    component->mouseDown(SimulatedEventOn(*component));
    component->mouseUp(SimulatedEventOn(*component));
    SetHover(*component, false);
    return "MouseClick " + component->GetComponentName();
}

std::string RemoteController::Mouse(const Tokens& tokens)
{
    if (tokens.size() != 4)
        return WrongCount("mouse");
    SmartComponent* component = FindComponent(tokens[3]);
    if (component == nullptr)
        return "Error: Component doesn't exist " + tokens[3];
    const std::string& action = tokens[1];
    if (action == "down")
        component->mouseDown(SimulatedEventOn(*component));
    else if (action == "up")
        component->mouseUp(SimulatedEventOn(*component));
    else if (action == "hover")
        SetHover(*component, tokens[2] == "true");
    else
        return "Error:  Action not found " + action;
    return "Simulated " + action;
}

std::string RemoteController::Click(const Tokens& tokens)
{
    if (mHost == nullptr || mHost->GetUIBuilder() == nullptr)
        return "Error: UIBuilder not ready yet";
    const std::string& form = tokens[1];
    if (form == "playlist") {
        if (tokens.size() != 3)
            return "Error: incorrect number of arguments in command 'playlist'";
        if (tokens[2].size() > 1)
            return "Error, should be a number between 0-9";
        int index = 0;
        if (!ReadIndex(tokens[2], index))
            return "Error: Wrong index";
        auto* menu = dynamic_cast<JuceKorvaneLib::PlaylistsMenu*>(FindComponent("Playlist Titles"));
        if (menu == nullptr)
            return "Error: Couldn't get [Playlist Titles] (playlistsmenu) component ";
        menu->SelectPlaylistAt(index);
        return "Selected playlist " + std::to_string(index);
    }
    if (form == "smartfilled")
        return ClickSmartFilledItem(tokens);
    if (form == "smartfilledchild")
        return ClickSmartFilledChild(tokens);
    if (form == "textbox") {
        if (tokens.size() != 4)
            return WrongCount("textbox");
        auto* box = dynamic_cast<JuceKorvaneLib::TextBox*>(FindComponent(tokens[2]));
        if (box == nullptr)
            return "Error: Component " + tokens[2] + " doesn't exists";
        box->SetText(tokens[3]);
        return tokens[2];
    }
    if (tokens.size() != 2)
        return WrongCount("click");
    return SimulateClick(FindComponent(form));
}

// The items of a filled list, by their place in the list.
std::string RemoteController::ClickSmartFilledItem(const Tokens& tokens)
{
    if (tokens.size() != 4)
        return WrongCount("smartfilled");
    auto* list = dynamic_cast<JuceKorvaneLib::SmartFilledComponent*>(FindComponent(tokens[2]));
    if (list == nullptr)
        return "Error: Component " + tokens[2] + " doesn't exists";
    int index = 0;
    if (!ReadIndex(tokens[3], index))
        return "Error: Wrong index" + tokens[3];
    SmartComponent* item = index >= 0 ? list->GetItemButton(static_cast<std::size_t>(index)) : nullptr;
    return SimulateClick(item);
}

std::string RemoteController::ClickSmartFilledChild(const Tokens& tokens)
{
    if (tokens.size() != 4)
        return WrongCount("smartfilledchild");
    auto* list = dynamic_cast<JuceKorvaneLib::SmartFilledComponent*>(FindComponent(tokens[2]));
    if (list == nullptr)
        return "Error: Component " + tokens[2] + " doesn't exists";
    int index = 0;
    if (!ReadIndex(tokens[3], index))
        return "Error: Wrong index " + tokens[3];
    SmartComponent* item = index >= 0 ? list->GetItemButton(static_cast<std::size_t>(index)) : nullptr;
    if (item == nullptr)
        return "Error: Component not found";
    // The item's first child (its delete cross, its editor); none: no click.
    SmartComponent* child = nullptr;
    for (juce::Component* c : item->getChildren())
        if ((child = dynamic_cast<SmartComponent*>(c)) != nullptr)
            break;
    return SimulateClick(child);
}

std::string RemoteController::Signal(const Tokens& tokens)
{
    if (tokens.size() != 3)
        return WrongCount("signal");
    return SendSignal(tokens[1], tokens[2]);
}

std::string RemoteController::SendSignal(const std::string& slotName, const std::string& componentName)
{
    const std::string error = "Error while sending signal : " + componentName;
    JuceKorvaneLib::DeclarativeUI::UIBuilder* builder = mHost ? mHost->GetUIBuilder() : nullptr;
    if (builder == nullptr)
        return "Error: BaseController or UIBuilder not ready yet";
    JuceKorvaneLib::DeclarativeUI::Slots* target = nullptr;
    try {
        target = builder->GetShared().GetSlots(componentName);
    } catch (const CException& e) {
        CLog::ModuleOut() << error << " - " << e.what() << std::endl;
        return error;
    }
    if (target == nullptr)
        return error;
    SignalConnector connector(this, target);
    if (!connector.Connect(kPreActionSignal, slotName)) {
        KLOG_LOC("gui", kLogError, "RemoteController - Couldn't connect signal ", kPreActionSignal);
        KLOG_LOC("gui", kLogError, "RemoteController - Couldn't send signal to : ", componentName);
        return "Error";
    }
    // The slot may rebuild the editor and free its own component: its table's
    // life token tells.
    const std::weak_ptr<void> targetLife = target->GetLifeToken();
    if (mPreAction)
        (*mPreAction)();
    // An adapter connection is recorded under the slot's bare name.
    const bool adapter = !slotName.empty() && slotName.back() == ')';
    const std::string bareName = adapter ? slotName.substr(0, slotName.find('(')) : slotName;
    // A freed table ended the connection itself (it is tracked by the life
    // token); only a living one is asked.
    if (!targetLife.expired())
        connector.Disconnect(kPreActionSignal, bareName);
    return slotName + componentName;
}

std::string RemoteController::DebugRepaint(const Tokens& tokens)
{
    const bool on = tokens[1] == "1";
    if (JuceKorvaneLib::DeclarativeUI::ViewComp* view = mHost ? mHost->GetRootView() : nullptr) {
        // Turning the zones off repaints the whole view, which wipes them.
        if (view->GetRepaintDebug() && !on)
            view->repaint();
        view->SetRepaintDebug(on);
    }
    return {};
}

} // namespace Korvane::WrapperLib
