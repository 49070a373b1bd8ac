#pragma once
// The "qrv_fx_type_forcer" action: "Delay", "Reverb" and "Multi Comp" may sit
// in one effect slot at a time. On every change of a slot's type it tells
// each slot's type selector, through "Fx1SetDisabled" .. "Fx3SetDisabled"
// (item index, 1 disabled / 0 enabled), which of the three items it must
// grey out: an item held by a slot is disabled in the two others.
#include <array>
#include <cstdint>
#include <string>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class QuirvelFXTypeContrainer : public DeclarativeUI::IViewControlledWithParamList,
                                public ISmartComponentListener,
                                public Signals
{
public:
    static constexpr std::size_t kSlots = 3;

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    // `list` binds "Fx1Type", "Fx2Type" and "Fx3Type" by title.
    QuirvelFXTypeContrainer(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                            const DeclarativeUI::ParamList& list);
    ~QuirvelFXTypeContrainer() override = default;

    void UpdateViewFromModel(int paramId) override;

    int32_t GetDelayIndex() const { return mDelay; }
    int32_t GetReverbIndex() const { return mReverb; }
    int32_t GetMultiCompIndex() const { return mMultiComp; }

    // One per slot: (item index, disabled).
    std::array<boost::signals2::signal<void(int, int)>, kSlots> mSetDisabled;

private:
    void FindItems();
    int32_t TypeIndexOf(std::size_t slot);

    int32_t mDelay = -1;
    int32_t mReverb = -1;
    int32_t mMultiComp = -1;
};

}  // namespace Korvane::JuceKorvaneLib
