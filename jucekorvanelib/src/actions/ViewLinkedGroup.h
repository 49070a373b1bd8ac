#pragma once
// The "view_linked_group" action: parameters sorted at run time into groups
// (0: not linked); when one parameter of a group changes, the others of that
// group take the same value (copy mode) or move by the same amount (offset
// mode). Linking can be suspended by a slot or while a modifier key is held.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class ViewLinkedGroup : public ISmartComponentListener, public DeclarativeUI::IViewControlled, public Slots
{
public:
    enum Mode : int32_t { kCopy = 0, kOffset = 1 };
    enum SuspendModifier : int32_t { kNoKey = 0, kAlt = 1, kCtrlCmd = 2, kShift = 3 };

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    ViewLinkedGroup(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<int32_t>& paramIds);
    ~ViewLinkedGroup() override = default;

    void UpdateViewFromModel(int paramId) override;

    // Offset mode: records every parameter's current value as its baseline.
    void SetOffsetMode();
    void SetSuspendModifier(int32_t modifier) { mSuspendModifier = modifier; }
    // The modifier keys held now; the toolkit's current keys unless replaced
    // (tests hold keys without a keyboard).
    static void SetModifierSource(std::function<juce::ModifierKeys()> source);

    int32_t GetMode() const { return mMode; }
    int32_t GetSuspendModifier() const { return mSuspendModifier; }
    const std::vector<std::pair<int32_t, int32_t>>& GetLinks() const { return mLinks; }
    bool IsSuspended() const { return mSuspended; }

private:
    bool ModifierHeld() const;
    float* Baseline(int32_t paramId);

    int32_t mMode = kCopy;
    std::vector<std::pair<int32_t, int32_t>> mLinks;
    std::vector<std::pair<int32_t, float>> mBaselines;
    bool mUpdating = false;
    int32_t mSuspendModifier = kNoKey;
    bool mSuspended = false;
};

}  // namespace Korvane::JuceKorvaneLib
