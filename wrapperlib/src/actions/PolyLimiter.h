#pragma once
// Keeps the number of voices the engine is asked to play within a maximum
// that depends on the instrument of a slot and on whether it plays alone or
// in a multi. It watches the polyphony, unison and their on/off parameters
// and computes the effective values that the engine receives in place of the
// user's values; it shows the resulting voice count on a display parameter
// and writes the voice budget and CPU ceiling into reserved parameters.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wrapperlib/actions/ActionReading.h"
#include "wrapperlib/actions/IParamAction.h"

namespace Korvane::WrapperLib {

struct ScaledParamValue
{
    std::string name;
    float value = 0.0f;
};

struct PolyLimiterSettings
{
    std::string polyParam;
    std::string polyOnParam;
    std::string unisonParam;
    std::string unisonOnParam;
    std::string outputParam;
    int32_t maxVoices = 0;
    int32_t budget = 0;
    float maxAllowedCpu = 0.0f;
    bool polyOnInverted = false;
    std::vector<ScaledParamValue> presetParams;
};

class PolyLimiter : public IParamAction
{
public:
    // Product id -> [single, multi] settings.
    using SettingsMap = std::map<uint32_t, std::array<PolyLimiterSettings, 2>>;
    // Kinds of the reserved internal parameters the limiter writes.
    static constexpr uint32_t kReservedPolyLimiter = 16;
    static constexpr uint32_t kReservedPolyBudget = 17;
    static constexpr uint32_t kReservedPolyMaxAllowedCpu = 18;

    PolyLimiter(uint32_t slotId, SettingsMap settings, IActionController* controller,
                const std::string& displayParamName);
    ~PolyLimiter() override;

    static std::unique_ptr<PolyLimiter> Create(const XmlNode* node, uint32_t defaultSlot,
                                               IActionController* controller, ActionReading::SShared& context);
    // Voice count of an item: 1 for "mono" or "legato", the number that
    // begins at its first digit, else its engine value + 1.
    static int32_t VoiceCount(const std::string& itemText, int32_t engineValue);

    // Binds the watched parameters of that instrument's settings (0: none).
    void SetInstrument(uint32_t productId, bool multi);
    // The value the engine receives for a watched parameter, none for others.
    std::optional<float> GetEffectiveValue(uint32_t id) const;
    // The effective poly, unison and unison-on of the bound parameters, in
    // that order, by slot-qualified id.
    std::vector<std::pair<uint32_t, float>> GetEffectiveValues() const;

    uint32_t GetSlotId() const noexcept { return mSlotId; }
    float GetEffectivePoly() const noexcept { return mEffectivePoly; }
    float GetEffectiveUnison() const noexcept { return mEffectiveUnison; }
    float GetEffectiveUnisonOn() const noexcept { return mEffectiveUnisonOn; }
    int32_t GetMaxVoices() const noexcept { return mMaxVoices; }
    const std::vector<int32_t>& GetPolyTable() const noexcept { return mPolyTable; }
    const SettingsMap& GetSettings() const noexcept { return mSettings; }

protected:
    const char* GetActionName() const override { return "PolyLimiter"; }
    void OnParamChanged(uint32_t id, const ParamValue& value, int32_t source) override;

private:
    struct Binding
    {
        uint32_t id = 0;
        bool bound = false;
    };

    std::optional<uint32_t> LookUp(uint32_t slot, const std::string& name);
    void BindParam(uint32_t slot, const std::string& name, Binding& binding, std::vector<int32_t>& table,
                   bool internalOnly, bool registerListener);
    void BindSwitch(uint32_t slot, const std::string& name, Binding& binding);
    void UnbindAll();
    void ApplyLimits();
    void ShowVoices(int32_t count);
    void ResendParam(uint32_t id);
    void SetReserved(uint32_t kind, float value);
    float CurrentValue(uint32_t id);

    uint32_t mSlotId;
    Binding mDisplay;
    std::vector<int32_t> mDisplayTable;
    int32_t mSourceId = -1;
    SettingsMap mSettings;
    Binding mPoly;
    std::vector<int32_t> mPolyTable;
    Binding mPolyOn;
    float mEffectivePoly = 0.0f;
    float mEffectiveUnison = 0.0f;
    float mEffectiveUnisonOn = 0.0f;
    bool mPolyOnInverted = false;
    Binding mUnison;
    std::vector<int32_t> mUnisonTable;
    Binding mUnisonOn;
    Binding mOutput;
    std::vector<int32_t> mOutputTable;
    int32_t mMaxVoices = 0;
};

// The main slot's poly limiters by slot id. A limiter for a slot id beyond
// the table is refused (destroyed, with a log line).
class PolyLimiterTable
{
public:
    explicit PolyLimiterTable(std::size_t size = 1) : mLimiters(size) {}
    bool Store(std::unique_ptr<PolyLimiter> limiter, uint32_t slotId);
    PolyLimiter* Get(uint32_t slotId) const
    {
        return slotId < mLimiters.size() ? mLimiters[slotId].get() : nullptr;
    }
    std::size_t Size() const noexcept { return mLimiters.size(); }

private:
    std::vector<std::unique_ptr<PolyLimiter>> mLimiters;
};

} // namespace Korvane::WrapperLib
