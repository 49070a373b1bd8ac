#pragma once
// Two actions that turn parameter values into one signal for the editor:
//
// "qrv_fx_rates": "FxIsSynced"(0 free, 1 synced, 2 synced delay) tells
// whether the rate of the effect in a slot follows the tempo, from the
// slot's type and its phaser, delay and flanger presets.
//
// "qrv_osc_filter_reso_enable": "EnableReso"(1 / 0) tells whether the
// oscillator's filter engines have a resonance control, from the engine and
// the filter types of the multi and surgeon filters.
//
// Both emit on every change of a bound parameter.
#include <cstdint>
#include <string>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class QuirvelFXSyncedRates : public DeclarativeUI::IViewControlledWithParamList,
                             public ISmartComponentListener,
                             public Signals
{
public:
    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    // `list` binds "FxType", "FxPresetPhaser", "FxPresetDelay" and
    // "FxPresetFlanger" by title.
    QuirvelFXSyncedRates(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                         const DeclarativeUI::ParamList& list);
    ~QuirvelFXSyncedRates() override;

    void UpdateViewFromModel(int paramId) override;

    boost::signals2::signal<void(int)> mFxIsSynced;

private:
    int32_t IndexAt(std::size_t role);

    int32_t mPhaser = -1;
    int32_t mDelay = -1;
    int32_t mFlanger = -1;
};

class QuirvelOscDisableReso : public DeclarativeUI::IViewControlledWithParamList,
                              public ISmartComponentListener,
                              public Signals
{
public:
    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    // `list` binds "OscType", "MultiFilter_Type" and "SurgeonFilter_Type" by
    // title.
    QuirvelOscDisableReso(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                          const DeclarativeUI::ParamList& list);
    ~QuirvelOscDisableReso() override;

    void UpdateViewFromModel(int paramId) override;

    boost::signals2::signal<void(int)> mEnableReso;

private:
    int32_t IndexAt(std::size_t role);

    int32_t mMultiFilter = -1;
    int32_t mSurgeonFilter = -1;
};

}  // namespace Korvane::JuceKorvaneLib
