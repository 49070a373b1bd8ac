#pragma once
// A plug-in controller whose main slot reads its actions file the way the
// product's does: the slot's actions keep a ControllerActionHost that this
// controller owns, and the readers bind their parameter controllers through
// it. The actions go before the host, in the destructor.
#include <memory>
#include <string>

#include "wrapperlib/actions/ControllerActionHost.h"

namespace Korvane::WrapperLib::testsupport {

template <class Base>
class WithSlotActions : public Base
{
public:
    ~WithSlotActions() override { this->GetMainSlot().ReleaseActions(); }

    IActionController* GetActionController() override { return &Host(); }
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator>
    CreateActionsControllerGenerator() override
    {
        return Host().CreateControllerGenerator();
    }
    ControllerActionHost& Host()
    {
        if (!mHost)
            mHost = std::make_unique<ControllerActionHost>(*this);
        return *mHost;
    }
    // Reads the actions file at that path into the main slot.
    bool LoadActions(const std::string& path)
    {
        this->GetMainSlot().SetActionsFilePath(path);
        return this->GetMainSlot().ParseActionsFile();
    }
    // The actions leave the parameters before the controller goes.
    void DropActions() { this->GetMainSlot().ReleaseActions(); }

private:
    std::unique_ptr<ControllerActionHost> mHost;
};

} // namespace Korvane::WrapperLib::testsupport
