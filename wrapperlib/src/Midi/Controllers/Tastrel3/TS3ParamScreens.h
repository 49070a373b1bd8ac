#pragma once
// The preset edit page of a Tastrel mk3: a few controls, each off (the
// screen shows the preset) or adjusting one of its values, and the
// keyboard's split layout drawn from four keyboard parameters.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "wrapperlib/Interfaces/IMappingController.h"
#include "wrapperlib/Interfaces/IMidiControllerParamListener.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Screens.h"

namespace Korvane::WrapperLib {

// A two-line screen with an active control and a value per control
// (0 off, 1.. what the control adjusts); "HasActiveControl" tells whether
// the active control is on.
class TS3ParamControlScreen : public TS3Screen2L
{
public:
    TS3ParamControlScreen(std::string name, OutputHWManager* manager);

    void InitAfterBuild(SysexShared& shared) override;
    bool HandleEvent(const SysexEvent& event) override;

    virtual int32_t GetActiveControl() const = 0;
    virtual int32_t GetControlCount() const = 0;
    virtual void SetActiveControl(int32_t index) = 0;
    virtual int32_t GetControlValue(int32_t index) const = 0;
    virtual int32_t GetValueCount() const = 0;
    virtual void SetControlValue(int32_t index, int32_t value) = 0;
    virtual bool IsControlOff(int32_t index) const = 0;
    virtual std::string GetControlText(int32_t index) const = 0;
    virtual void SetControlText(int32_t index, const std::string& text) = 0;
    virtual std::string GetValueLabel(int32_t control, int32_t value) const = 0;

protected:
    TS3Line mSavedLine1;
    TS3Line mSavedLine2;
    boost::signals2::signal<void(int)> mHasActiveControl;
};

class TS3EditPresetScreen : public TS3ParamControlScreen, public IMidiControllerParamListener
{
public:
    static constexpr int32_t kControls = 4;
    static constexpr int32_t kValues = 5;
    static constexpr int32_t kKeyboardControl = 3;

    // Follows the four keyboard parameters of `controller` (not owned).
    // Throws "Invalid number of keyboard parameters" for other than four
    // ids and "TS3EditPresetScreen - Unknown keyboard parameter" for an id
    // of -1 or one the controller does not have (or without a controller).
    TS3EditPresetScreen(std::string name, OutputHWManager* manager, IMappingController* controller,
                        const std::vector<int32_t>& keyboardParams);
    ~TS3EditPresetScreen() override;

    void UpdateContent(bool display) override;
    void DisplayImpl() override;

    int32_t GetActiveControl() const override { return mActiveControl; }
    int32_t GetControlCount() const override { return kControls; }
    void SetActiveControl(int32_t index) override;
    int32_t GetControlValue(int32_t index) const override;
    int32_t GetValueCount() const override { return kValues; }
    void SetControlValue(int32_t index, int32_t value) override;
    bool IsControlOff(int32_t index) const override;
    std::string GetControlText(int32_t index) const override;
    void SetControlText(int32_t index, const std::string& text) override;
    std::string GetValueLabel(int32_t control, int32_t value) const override;

    void ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source) override;

    bool IsKeyboardScreenShown() const { return mKeyboardScreenShown; }
    uint8_t GetKeyboardValue(size_t index) const { return mKeyboardValues[index]; }

private:
    IMappingController* mController = nullptr;
    int32_t mActiveControl = 0;
    std::array<int32_t, kControls> mControlValues{};
    std::array<std::string, kControls> mControlTexts;
    bool mKeyboardScreenShown = false;
    std::array<uint8_t, 4> mKeyboardValues{0, 127, 0, 127};
    std::vector<int32_t> mKeyboardParams;
    uint32_t mKeyboardParamColour = 0xFFFFFFFFu;
};

} // namespace Korvane::WrapperLib
