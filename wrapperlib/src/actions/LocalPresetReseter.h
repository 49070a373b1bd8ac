#pragma once
// Puts a group of float parameters back to the values of a small local
// preset file whenever the current preset changes, so that the group keeps
// its own settings across preset loads; a reset-enable parameter switches
// the behaviour on (0.5 and above) and off.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "wrapperlib/actions/IParamAction.h"
#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class SShared;
}

namespace Korvane::WrapperLib {

class LocalPresetReseter : public IParamAction, public JuceKorvaneLib::IPresetManager::IListener
{
public:
    static std::unique_ptr<LocalPresetReseter> Create(const XmlNode* node, const std::string& elementName,
                                                      IActionController* controller,
                                                      JuceKorvaneLib::DeclarativeUI::SShared& context);

    LocalPresetReseter(IActionController* controller, std::vector<uint32_t> paramIds, std::string path,
                       int32_t resetEnableId);
    ~LocalPresetReseter() override;

    void OnPresetManagerChanged() override {}
    // Resets the group when the state allows it (see the .cpp).
    void OnCurrentPresetChanged() override;
    // Reads the file and sets the group's values (source 2).
    void LoadLocalPreset();

    const std::string& GetPath() const noexcept { return mPath; }
    const std::vector<uint32_t>& GetParamIds() const noexcept { return mParamIds; }

protected:
    const char* GetActionName() const override { return "LocalPresetReseter"; }
    void OnParamChanged(uint32_t, const ParamValue&, int32_t) override {}

private:
    std::vector<uint32_t> mParamIds;
    std::string mPath;
    int32_t mResetEnableId = -1;
    bool mListening = false;
};

} // namespace Korvane::WrapperLib
