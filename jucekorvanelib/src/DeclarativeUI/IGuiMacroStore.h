#pragma once
// Named values stored per instrument slot outside the editor ("__SKIN__",
// "__LANGUAGE__"), so that a rebuilt editor finds them again. The preset
// manager of the instance is the store (IPresetManager implements this
// interface); the builder, which lies below the preset library, holds it
// through this interface. Without a store the getters answer false and the
// setters do nothing.
#include <cstdint>
#include <string>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class IGuiMacroStore
{
public:
    virtual ~IGuiMacroStore() = default;
    virtual bool GetStringMacro(const std::string& name, std::string& out, uint32_t slot) = 0;
    virtual bool GetDoubleMacro(const std::string& name, double& out, uint32_t slot) = 0;
    virtual void SetStringMacro(const std::string& name, const std::string& value, bool store, uint32_t slot) = 0;
    virtual void SetDoubleMacro(const std::string& name, double value, bool store, uint32_t slot) = 0;
    // The flag raised by the editor code before a rebuild; a build clears it.
    virtual void ClearRebuildPending() {}
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
