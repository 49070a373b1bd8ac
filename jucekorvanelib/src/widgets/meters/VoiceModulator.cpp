/*
 * Lights child components in the active colour as parameters change, and puts them out on a later
 * update or a timer tick. UpdateAfterChildrenLoading must size mLit first, since updates do
 * nothing while it is empty. UpdateViewFromModel then picks a child and calls Light or PutOut;
 * Light starts the timer whose OnTick clears the lit children.
 */
#include "jucekorvanelib/widgets/meters/VoiceModulator.h"

#include <cmath>
#include <memory>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

VoiceModulator* VoiceModulator::Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    // With an id list the parameter's id selects the child; otherwise its value does.
    const bool multi = !params.ids.empty();
    const std::vector<int32_t> ids = params.List();
    auto modulator = std::make_unique<VoiceModulator>(title, shared.mControllerGenerator,
                                                      std::vector<int>(ids.begin(), ids.end()), multi);
    if (const XmlAttribute* a = node->first_attribute("active-color"))
        modulator->SetActiveColour(AColour::GetColourFromAttribute(a, shared));
    return modulator.release();
}

VoiceModulator::VoiceModulator(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               const std::vector<int>& ids, bool multi)
    : SmartComponent(name), IViewControlled(generator, ids, this), mBaseId(ids.empty() ? 0 : ids.front()), mMulti(multi)
{
}

VoiceModulator::~VoiceModulator()
{
    StopTicking();
}

void VoiceModulator::UpdateAfterChildrenLoading()
{
    mLit.assign(GetChildCount(), false);
}

void VoiceModulator::Light(int k)
{
    SmartComponent* child = GetChildAt(static_cast<std::size_t>(k));
    if (child == nullptr)
        return;
    StopTicking();
    mSavedColour = child->GetForeground().GetColour();
    child->GetForeground().SetColour(mActiveColour);
    child->repaint();
    repaint();
    mLit[static_cast<std::size_t>(k)] = true;
    mCurrent = k;
    StartTicking(kOutMs);
}

void VoiceModulator::PutOut(int k)
{
    // mSavedColour means something only for a lit child; without the mLit test, a child that was
    // never lit would be given another's colour.
    if (k < 0 || static_cast<std::size_t>(k) >= mLit.size() || !mLit[static_cast<std::size_t>(k)])
        return;
    mLit[static_cast<std::size_t>(k)] = false;
    if (SmartComponent* child = GetChildAt(static_cast<std::size_t>(k)))
    {
        child->GetForeground().SetColour(mSavedColour);
        child->repaint();
    }
}

void VoiceModulator::PutAllOut()
{
    for (std::size_t k = 0; k < mLit.size(); ++k)
        PutOut(static_cast<int>(k));
}

void VoiceModulator::UpdateViewFromModel(int paramId)
{
    if (!isVisible() || !isShowing())
        return;
    const int N = static_cast<int>(std::min(mLit.size(), GetChildCount()));
    // Without children there is nothing to light.
    if (N == 0)
        return;
    DeclarativeUI::IParameterController* p = GetParameterController(paramId);
    if (p == nullptr)
        return;
    const float v = p->GetValue();
    if (!mMulti)
    {
        // With N at 5, a value of 0.5 gives child 2 and 1.0 gives child 4. PutAllOut has to come
        // before Light: if the same child were still lit, Light would save the active colour as
        // its own.
        const int k = static_cast<int>(std::round(static_cast<double>(N - 1) * v)) % N;
        PutAllOut();
        Light(k < 0 ? k + N : k);
        return;
    }
    // With N at 4 and mBaseId at 10, id 13 gives child 3 and id 14 wraps to child 0.
    int k = (paramId - mBaseId) % N;
    if (k < 0)
        k += N;
    // Only a value of exactly 1 lights a child. A further update for mCurrent, even 0, starts the
    // 300 ms over, so a short pulse stays visible.
    if (v == 1.0f && !mLit[static_cast<std::size_t>(k)])
        Light(k);
    else if (k == mCurrent)
        StartTicking(kOutMs);
    else
        PutOut(k);
}

void VoiceModulator::OnTick()
{
    StopTicking();
    PutAllOut();
}

}  // namespace Korvane::JuceKorvaneLib
