/*
 * Turns an element name from a product description into the matching effect screen, comparing the
 * name with one candidate after another. Most types go through Make, which reads the parameter
 * list, constructs the screen and then lets it read its attributes; two types hand the node to a
 * Create function of their own class. Three types have their parameters checked here, and a
 * refused description throws CException, while an unmatched name gives null. A returned screen is
 * a raw pointer that the caller receives from a released owner.
 */
#include "plugincommon/core/gui/effects/EffectScreenFactory.h"

#include <memory>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "plugincommon/core/gui/effects/CurveScreens.h"
#include "plugincommon/core/gui/effects/DelayScreens.h"
#include "plugincommon/core/gui/effects/ModulationScreens.h"
#include "plugincommon/core/gui/effects/MultiBandCompScreen.h"
#include "plugincommon/core/gui/effects/SignalScreens.h"
#include "plugincommon/core/gui/effects/SpatialScreens.h"
#include "plugincommon/core/gui/SourcePanel.h"

namespace Korvane::PluginCommon {

namespace {

template <class Screen>
IFXScreen* Make(const XmlNode* node, const std::string& name, SShared& shared, bool readAttributes = true)
{
    ParamList list(JuceKorvaneLib::DeclarativeUI::GetParametersAttributes(node, name, shared));
    // The unique_ptr owns the screen until release(), so an exception from InitFromXML destroys it
    // instead of leaking it. InitFromXML is virtual and is called here, after construction, so
    // that the override of the concrete screen runs; a call from the base constructor would reach
    // the base version.
    auto screen = std::make_unique<Screen>(name, shared.mControllerGenerator, list);
    if (readAttributes)
        screen->InitFromXML(node, shared);
    return screen.release();
}

// Reads the list once just to count it, so that a wrong count throws before a screen exists; Make
// then reads the list again for the screen itself.
std::size_t CountOf(const XmlNode* node, const std::string& name, SShared& shared)
{
    return JuceKorvaneLib::DeclarativeUI::GetParametersAttributes(node, name, shared).List().size();
}

}  // namespace

JuceKorvaneLib::DeclarativeUI::SmartComponent* CreateEffectScreen(const std::string& elementName, const XmlNode* node,
                                                                  const std::string& name, SShared& shared)
{
    if (elementName == EffectScreenNames::kDelayScreen)
        return Make<DelayScreen>(node, name, shared);
    if (elementName == EffectScreenNames::kPitchShiftDelayScreen)
        return Make<PitchShiftDelayScreen>(node, name, shared);
    if (elementName == EffectScreenNames::kReverbScreen) {
        if (CountOf(node, name, shared) != 4)
            throw CException("[ReverbScreen] reverbscreen should declare 4 parameter (no more no less). If there is "
                             "no decay modulation feedback, the same paramter can be used for eDecayView and "
                             "eDecayCont",
                             "Korvane::PluginCommon::ReverbScreen::Create", 112);
        return Make<ReverbScreen>(node, name, shared);
    }
    if (elementName == EffectScreenNames::kStereoPanScreen)
        return Make<StereoPanScreen>(node, name, shared);
    if (elementName == EffectScreenNames::kUnisonScreen) {
        if (CountOf(node, name, shared) != 5)
            throw CException("UnisonScreen now needs 5 params : Voice View, VoicesControl, DetuneView,  DetuneControl, "
                             "BlendView (in this order)",
                             "plugincommon/core/src/gui/effects/UnisonScreen", 115);
        // The unison screen reads no attributes.
        return Make<UnisonScreen>(node, name, shared, false);
    }
    if (elementName == EffectScreenNames::kFlangerScreen)
        return Make<FlangerScreen>(node, name, shared);
    if (elementName == EffectScreenNames::kMarel6ChorusScreen)
        return Make<Marel6ChorusScreen>(node, name, shared);
    if (elementName == EffectScreenNames::kMultiDistScreen)
        return Make<MultiDistScreen>(node, name, shared);
    if (elementName == EffectScreenNames::kDriveScreen)
        return Make<DriveScreen>(node, name, shared);
    if (elementName == EffectScreenNames::kWaveFolderScreen)
        return Make<WaveFolderScreen>(node, name, shared);
    if (elementName == EffectScreenNames::kBitCrusherScreen)
        return Make<BitCrusherScreen>(node, name, shared);
    if (elementName == EffectScreenNames::kCorroderScreen)
        return Make<CorroderScreen>(node, name, shared);
    if (elementName == EffectScreenNames::kMultiBandCompScreen)
        return MultiBandCompScreen::Create(node, name, shared);
    if (elementName == "source-panel")
        return SourcePanel::Create(node, name, shared);
    if (elementName == EffectScreenNames::kCompressorScreen) {
        // Its ratio is read through the range of "RatioControl", the fourth
        // parameter: a description without it is refused here rather than
        // failing at the first ratio change.
        auto* screen = Make<CompressorScreen>(node, name, shared);
        // The binding is looked up on the finished screen, so this check follows Make, unlike the
        // count checks above. Make has given up ownership by now: the screen must be deleted
        // before the throw, because the caller gets no pointer to free.
        if (screen->GetOrderedId(CompressorScreen::kRatioControl) == -1) {
            delete screen;
            throw CException("CompressorScreen " + name + " needs its RatioControl parameter (the fourth)",
                             "plugincommon/core/src/gui/effects/CompressorScreen", __LINE__);
        }
        return screen;
    }
    return nullptr;
}

}  // namespace Korvane::PluginCommon
