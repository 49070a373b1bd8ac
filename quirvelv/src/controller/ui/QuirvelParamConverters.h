#pragma once
// Actions that keep two descriptions of one setting in step.
//
// "lfo_sync_converter": an LFO's rate type (free, or synced with one of four
// sync filters) against the free/sync switch and sync filter the LFO page
// shows, and the list of all synced rates against the shorter list of the
// rates the chosen sync filter allows.
//
// "filter_type_param_converter": the filter model against the three-way
// filter type.
//
// Both address their parameters by the position the element lists them in;
// a busy flag set while they write makes them ignore the notifications of
// their own writes. They write a parameter only when the converted value
// changes its setting. The filter type converter leaves the filter model
// alone when the filter type already shows that model, and while a preset
// or a state is applied or an undo step replays it writes only an internal
// parameter that presets do not keep.
//
// One drain of the host's automation on the message thread may bring an
// LFO's rate type and its switch or filter together, the first heard while
// the other still holds a value the host has replaced: the LFO sync
// converter follows the last of them it heard once the drain is over, from
// the values the parameters then hold, and so never reports to the host a
// value derived from an older one.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/CoalescedCall.h"
#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "basictools/XmlTools.h"

namespace Korvane {

class LFOSyncConverter : public JuceKorvaneLib::DeclarativeUI::ISmartComponentListener,
                         public JuceKorvaneLib::DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role : std::size_t
    {
        kRateType,
        kRateSyncedAll,
        kRateSyncedSpecific,
        kFreeSync,
        kSyncFilter,
        kRateSyncedAllFeedback,
        kRateSyncedSpecificFeedback,
        kRoleCount
    };
    static const std::vector<std::string>& RoleNames();

    static JuceKorvaneLib::DeclarativeUI::ISmartComponentListener* Create(
        const XmlNode* node, const std::string& title, JuceKorvaneLib::DeclarativeUI::SShared& shared);

    LFOSyncConverter(const std::string& title, JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                     const JuceKorvaneLib::DeclarativeUI::ParamList& list);

    void UpdateViewFromModel(int paramId) override;

    int32_t GetMode() const { return mMode; }

private:
    int IdAt(Role role) const;
    JuceKorvaneLib::DeclarativeUI::IParameterController* At(Role role);
    int32_t IndexOf(Role role);
    float ValueOf(Role role);
    void Write(Role role, float value, bool notify = true);
    void SpecificToAll();
    void Convert(int paramId);

    std::vector<int> mIds;
    bool mBusy = false;
    int32_t mMode = 0;
    float mLastSpecific = 0.0f;
    float mLastAll = 0.0f;
    // The rate type, switch or filter last heard in a drain of the host's
    // automation, converted once the drain is over (-1: none); a failure
    // is logged as that of any update.
    int mAfterBatch = -1;
    JuceKorvaneLib::DeclarativeUI::CoalescedCall mConvertAfterBatch{[this] {
        const int id = mAfterBatch;
        mAfterBatch = -1;
        if (id != -1)
            NotifyViewFromModel(id);
    }};
};

class FilterTypeParamConverter : public JuceKorvaneLib::DeclarativeUI::ISmartComponentListener,
                                 public JuceKorvaneLib::DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role : std::size_t
    {
        kVcfType,
        kFilterType,
        kRoleCount
    };
    static const std::vector<std::string>& RoleNames();

    static JuceKorvaneLib::DeclarativeUI::ISmartComponentListener* Create(
        const XmlNode* node, const std::string& title, JuceKorvaneLib::DeclarativeUI::SShared& shared);

    FilterTypeParamConverter(const std::string& title,
                             JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                             const JuceKorvaneLib::DeclarativeUI::ParamList& list);

    void UpdateViewFromModel(int paramId) override;

private:
    int IdAt(Role role) const;

    std::vector<int> mIds;
    bool mBusy = false;
};

}  // namespace Korvane
