#pragma once
// The build context of a screen description: the constant tables of the
// base, every component and action by name, the owners of their signal and
// slot tables, the actions it owns, and what screens need of the outside.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/Utils/BasicShared.h"
#include "wrapperlib/Midi/Controllers/ISysexAction.h"

namespace Korvane::WrapperLib {

class IMappingController;
class OutputHWManager;
class SysexComponent;

struct SysexShared : public JuceKorvaneLib::BasicShared
{
    // A parameter name to its id in slot 0; -1 when there is none.
    using ParamResolver = std::function<int32_t(const std::string&)>;

    SysexShared() = default;
    SysexShared(OutputHWManager* manager, IMappingController* controller, SysexComponent* root)
        : outputManager(manager), controller(controller), rootComponent(root)
    {
    }
    ~SysexShared() override;

    // "[SYXML] '<name>' not found in components and actions." for a name
    // that nothing bears.
    JuceKorvaneLib::DeclarativeUI::Signals* GetSignals(const std::string& name) override;
    JuceKorvaneLib::DeclarativeUI::Slots* GetSlots(const std::string& name) override;

    // Registers by name; false, with nothing changed, when the name is
    // already taken by one of its kind.
    bool AddComponent(SysexComponent* component);
    bool AddAction(ISysexAction* action);

    // The id of a parameter name, -1 without a resolver or a parameter.
    int32_t ResolveParam(const std::string& name) const { return paramResolver ? paramResolver(name) : -1; }

    std::map<std::string, SysexComponent*> components;
    std::map<std::string, ISysexAction*> actions;
    std::map<std::string, JuceKorvaneLib::DeclarativeUI::Signals*> signalOwners;
    std::map<std::string, JuceKorvaneLib::DeclarativeUI::Slots*> slotOwners;
    std::vector<std::unique_ptr<ISysexAction>> ownedActions;
    OutputHWManager* outputManager = nullptr;
    // The plug-in controller, handed to the screens and buttons that follow
    // its parameters; none outside a controller.
    IMappingController* controller = nullptr;
    SysexComponent* rootComponent = nullptr;
    ParamResolver paramResolver;
};

} // namespace Korvane::WrapperLib
