/*
 * Reads the look of the source pop-up from the GUI description, then fills, places and colours its
 * knobs for the destination that owns it. RefreshEntries rebuilds mEntries from the derived
 * editor's list, ShowBesideOwner computes the grid, and PlaceKnob binds knob i to entry i, so one
 * index links entries, knobs and drop zones. A drag starts in BeginDragOver, which may assign the
 * source temporarily; EndDragOver undoes that and DropOnOwner keeps it. mPendingAssignment,
 * mDragHovering and mDragInEditor carry the drag state between these calls and steer the layout.
 * The knobs are collected in UpdateAfterChildrenLoading, which has to run before a layout can use
 * them.
 */
#include "jucekorvanelib/widgets/modulation/SourceEditorBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/modulation/ModulationDragAndDrop.h"
#include "jucekorvanelib/widgets/modulation/ModulationSupport.h"
#include "jucekorvanelib/widgets/modulation/SidechainDropZone.h"
#include "jucekorvanelib/widgets/sliders/features/WithModulationDisplay.h"
#include "jucekorvanelib/widgets/sliders/views/SoftKnob.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kAttributesSource = "Korvane::JuceKorvaneLib::SourceEditorAttributes::SourceEditorAttributes";
constexpr uint8_t kDimmedAlpha = 51;
// Lets DestinationsAt return a reference even for an index nobody registered.
const std::vector<ModulationDragDest*> kNoDestinations;

// An expression giving 2.7 becomes source 2; a negative result or one above 255 throws.
uint8_t ReadSourceIndex(const std::string& text, SShared& shared)
{
    return ModulationSupport::EvaluateIndex<uint8_t>(text, shared, "[SourceEditorBase] ");
}

}  // namespace

// nbSrc must already be final: the lists below are checked against it, and a mismatch throws, so
// the editor is not built.
SourceEditorAttributes::SourceEditorAttributes(const XmlNode* node, SShared& shared, uint32_t nbSrc)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    constexpr int kMax = SmartComponent::kMaxSize;
    mKnobSize = GetAttributeValue<int>("knob-size", node, style, mKnobSize, constants, kMax);
    mSidechainKnobSize = GetAttributeValue<int>("sidechain-knob-size", node, style, mSidechainKnobSize, constants, kMax);
    mSpaceBetweenKnobs = GetAttributeValue<int>("space-between-knobs", node, style, mSpaceBetweenKnobs, constants, kMax);
    mMaxKnobPerRow = GetAttributeValue<uint8_t>("max-knob-per-row", node, style, mMaxKnobPerRow, constants, 255);
    mBgMargin = GetAttributeValue<int>("bg-margin", node, style, mBgMargin, constants, kMax);
    mMargin = GetAttributeValue<int>("margin", node, style, mMargin, constants, kMax);
    mSidechainZoneBgColour = AColour::GetColourAttribute("sidechain-zone-bg-color", node, style,
                                                         mSidechainZoneBgColour, shared);

    const std::vector<uint32_t> colours = DeclarativeUI::GetColourListAttribute("src-colors", node, style, shared, ",");
    // RefreshEntries indexes the colours by any source below the source count, so the list has to
    // be exact: three sources with two colours throw.
    if (colours.size() != nbSrc)
        throw CException(std::string("[SourceEditorBase] must define a color for each source through the attribute ") +
                             "src-colors",
                         kAttributesSource, __LINE__);
    for (const uint32_t c : colours)
        mSrcColours.push_back(juce::Colour(c));

    // Leaving the tooltips out altogether is accepted; SetKnobTooltip then returns without
    // touching the knob.
    GetStringListAttribute(shared, mSrcTooltips, "src-tooltips", node, style, ",");
    if (!mSrcTooltips.empty() && mSrcTooltips.size() != nbSrc)
        throw CException("[SourceEditorBase] must define a tooltip for each source through the attribute "
                         "src-tooltips, or none",
                         kAttributesSource, __LINE__);

    std::vector<std::string> displayed;
    GetStringListAttribute(shared, displayed, "src-displayed", node, style, ",");
    for (const std::string& d : displayed) {
        const uint8_t s = ReadSourceIndex(d, shared);
        // A displayed source outside the sources would be listed with no
        // colour nor parameter: refused with the description.
        if (s >= nbSrc)
            throw CException("[SourceEditorBase] src-displayed: source index " + std::to_string(s) + " out of range",
                             kAttributesSource, __LINE__);
        mSrcDisplayed.push_back(s);
    }
    // With nothing listed, the sources are displayed in index order. The bound of 256 keeps the
    // cast to uint8_t from wrapping back to source 0.
    if (displayed.empty())
        for (uint32_t s = 0; s < nbSrc && s < 256; ++s)
            mSrcDisplayed.push_back(static_cast<uint8_t>(s));

    mTooltipExtraInfoColour = AColour::GetColourAttribute("tooltip-extra-info-color", node, style,
                                                          mTooltipExtraInfoColour, shared);
    // Sized before the list is read, so every index that passes the range check below has an
    // element to set.
    mSrcBipolar.assign(nbSrc, false);
    std::vector<std::string> bipolar;
    GetStringListAttribute(shared, bipolar, "src-bipolar", node, style, ",");
    for (const std::string& b : bipolar) {
        const uint8_t s = ReadSourceIndex(b, shared);
        if (s >= nbSrc)
            throw CException("[SourceEditorBase] source index " + std::to_string(s) + " out of range",
                             kAttributesSource, __LINE__);
        mSrcBipolar[s] = true;
    }
    mSubsystem = GetBoolAttribute("subsystem", node, style, false, constants);
}

// SourceEditorAttributes receives mNbSrc, so the base that fills it must be constructed earlier.
// The order of the bases in the class declaration decides that, not the order written here.
SourceEditorBase::SourceEditorBase(const std::string& name, const XmlNode* node, SShared& shared)
    : ModulationEditorAttributes(node, shared, name),
      ModulationPopUp(name),
      SourceEditorAttributes(node, shared, mNbSrc),
      ISmartComponentListener(name + "_Listener"),
      mShared(&shared)
{
    shared.mComponentListeners[name + "_Listener"] = this;
    RegisterSignal<void(int, int)>("SrcAssignedToCurrentDst", &mSrcAssignedToCurrentDst);
    RegisterSignal<void(int)>("OneAmountIsHovered", &mOneAmountIsHovered);
    RegisterSignal<void(int, int)>("SrcIsEdited", &mSrcIsEdited);
    RegisterSignal<void(int, int)>("EditedModAmountId", &mEditedModAmountId);
    RegisterSignal<void(int, int)>("EditedModAmountDestId", &mEditedModAmountDestId);
    RegisterSignal<void(int)>("EditedModAmountSrc", &mEditedModAmountSrc);
    // The index comes from whoever fires the slot, so this slot and the two after it ignore one
    // out of range instead of throwing.
    RegisterSlot<void(int, int)>("SetSrcIsBipolar", std::function<void(int, int)>([this](int source, int bipolar) {
                                     if (source >= 0 && static_cast<uint32_t>(source) < mNbSrc)
                                         mSrcBipolar[static_cast<std::size_t>(source)] = bipolar != 0;
                                 }));
    RegisterSlot<void(const std::string&, int)>(
        "SetSrcTooltip", std::function<void(const std::string&, int)>([this](const std::string& text, int source) {
            // Bounded by the tooltip list rather than mNbSrc, because that list may be empty; the
            // text is then dropped.
            if (source >= 0 && static_cast<std::size_t>(source) < mSrcTooltips.size())
                mSrcTooltips[static_cast<std::size_t>(source)] = text;
        }));
    RegisterSlot<void(const std::string&, int)>(
        "SetSrcColor", std::function<void(const std::string&, int)>([this](const std::string& text, int source) {
            if (source < 0 || static_cast<uint32_t>(source) >= mNbSrc ||
                static_cast<std::size_t>(source) >= mSrcColours.size())
                return;
            // The assignment happens only once ParseColour has returned, so a text it rejects is
            // logged and the previous colour stays.
            try {
                mSrcColours[static_cast<std::size_t>(source)] = AColour::ParseColour(*mShared, text);
            } catch (const std::exception& e) {
                CLog::Log("gui", kLogError, "[SourceEditorBase] SetSrcColor: ", e.what());
            }
        }));
    // A source without a listener stays null here, which is why Hide and DropOnOwner test the
    // pointer before calling it.
    mListeners.assign(mNbSrc, nullptr);
}

SourceEditorBase::~SourceEditorBase() = default;

// Only the pointer is kept, and a later call for the same source replaces it. A listener that goes
// away before the editor must be cleared with null.
void SourceEditorBase::SetListener(uint32_t sourceIndex, Listener* listener)
{
    const uint8_t s = static_cast<uint8_t>(sourceIndex);
    if (s >= mNbSrc)
        throw CException("[SourceEditorBase] SetListener called with an invalid source index",
                         "Korvane::JuceKorvaneLib::SourceEditorBase::SetListener", __LINE__);
    mListeners[s] = listener;
}

// Logs rather than throws, so one bad record costs that record and not the whole refresh; `where`
// tells the log which step met it.
bool SourceEditorBase::CheckSource(uint32_t source, const char* where) const
{
    if (source < mNbSrc)
        return true;
    CLog::Log("gui", kLogError, "[SourceEditorBase] ", GetComponentName(), " ", where, ": source index ", source,
              " out of range (", mNbSrc, " sources)");
    return false;
}

// Finds the children by name, numbered from 1 up to mSrcLimit. A missing number is skipped and the
// lists close up, so with "Amount 1" and "Amount 3" alone the latter is at index 1.
void SourceEditorBase::UpdateAfterChildrenLoading()
{
    ModulationPopUp::UpdateAfterChildrenLoading();
    const std::string name = GetComponentName();
    mBackground = GetChild(name + " Background", true);
    if (mBackground != nullptr) {
        ADrawable& d = mBackground->GetCurrentDrawable();
        // Thickness and corner are saved once as base values. ShowBesideOwner multiplies them by
        // the scale at each layout, so repeated layouts do not compound the scaling.
        mBackgroundBorder = 0.0f;
        if (d.HasVisibleBorder()) {
            mBackgroundBorder = d.GetBorder().GetScaledThickness();
            // Lifts a very thin border, say 0.03, to 0.1. Zero stays zero, and the layout then
            // leaves the thickness alone.
            if (mBackgroundBorder > 0.0f && mBackgroundBorder < 0.1f)
                mBackgroundBorder = 0.1f;
        }
        mBackgroundCorner = d.GetScaledCornerSize();
    } else {
        // Without a background there is no frame to leave room for, so the window is exactly as
        // large as its content.
        mBgMargin = 0;
    }
    // PlaceKnob gives a knob and its zone the same x and y, so the zone's parent has to share the
    // knobs' coordinate origin.
    SmartComponent& zoneParent = mBackground != nullptr ? *mBackground : *this;
    for (uint32_t n = 1; n <= mSrcLimit; ++n) {
        const std::string k = std::to_string(n);
        if (auto* amount = dynamic_cast<SoftKnob*>(GetChild(name + " Amount " + k, true))) {
            mAmountKnobs.push_back(amount);
            amount->AddListener(this);
        }
        if (auto* sidechain = dynamic_cast<SoftKnob*>(GetChild(name + " Sidechain " + k, true))) {
            mSidechainKnobs.push_back(sidechain);
            sidechain->AddListener(this);
            mDropZones.push_back(new SidechainDropZone(name + "Drop Amount " + k, this, zoneParent));
        }
        if (SmartComponent* placeholder = GetChild(name + " Fixed Modulation Placeholder " + k, true))
            mPlaceholders.push_back(placeholder);
    }
}

// When true, one index is valid for an amount knob, its sidechain knob and its zone. An editor
// with amount knobs but no sidechain knobs gets false and the plain layout; three empty lists also
// match.
bool SourceEditorBase::KnobListsMatch() const
{
    return mAmountKnobs.size() == mSidechainKnobs.size() && mSidechainKnobs.size() == mDropZones.size();
}

bool SourceEditorBase::IsModulationActive(uint8_t, uint32_t)
{
    return true;
}

// Searches the entries of the last refresh, so RefreshEntries must have run for the current owner
// first.
bool SourceEditorBase::IsSourceFree(uint8_t source)
{
    return std::none_of(mEntries.begin(), mEntries.end(),
                        [source](const ModulationDisplayEntry& e) { return e.entry.sourceIndex == source; });
}

std::string SourceEditorBase::GetSourceTooltip(uint8_t source, uint32_t, uint32_t)
{
    return source < mSrcTooltips.size() ? mSrcTooltips[source] : std::string();
}

bool SourceEditorBase::IsSidechainActive(uint8_t, uint32_t)
{
    return true;
}

// An owner that is null or not a ModulationDragDest makes the cast null, and nothing is shown.
void SourceEditorBase::ShowModulationOnDestination(const ModulationDisplayEntry& e)
{
    if (auto* dest = dynamic_cast<ModulationDragDest*>(mOwner))
        dest->ShowModulation(e.entry.amountParamId,
                             e.entry.hasSwitch ? std::optional<uint32_t>(e.entry.switchParamId) : std::nullopt,
                             e.sourceColour, IsBipolarSource(e.entry.sourceIndex));
}

void SourceEditorBase::HideModulationOnDestination()
{
    if (auto* dest = dynamic_cast<ModulationDragDest*>(mOwner))
        dest->HideModulation();
}

// Reaches every widget registered under the index, not just the owner, and passes no switch
// parameter. A source without a colour is shown in white.
void SourceEditorBase::ShowDestModulation(uint32_t destination, uint8_t source, uint32_t amountParamId)
{
    const juce::Colour colour = source < mSrcColours.size() ? mSrcColours[source] : juce::Colour(0xFFFFFFFFu);
    for (ModulationDragDest* dest : DestinationsAt(destination))
        dest->ShowModulation(amountParamId, std::nullopt, colour, IsBipolarSource(source));
}

void SourceEditorBase::HideDestModulation(uint32_t destination)
{
    for (ModulationDragDest* dest : DestinationsAt(destination))
        dest->HideModulation();
}

// Several widgets may share one index. Each call appends without looking for duplicates, so
// registering a widget twice makes it receive each call twice.
void SourceEditorBase::RegisterDestination(uint32_t index, ModulationDragDest* destination)
{
    mDestinationsByIndex[index].push_back(destination);
}

// The reference points into the map, so nothing may be registered under the same index while a
// caller loops over the result.
const std::vector<ModulationDragDest*>& SourceEditorBase::DestinationsAt(uint32_t index) const
{
    const auto it = mDestinationsByIndex.find(index);
    return it == mDestinationsByIndex.end() ? kNoDestinations : it->second;
}

// Rebuilds the list from scratch, which invalidates references to earlier entries. A rejected
// record leaves no gap: the entries after it move down by one index, and the knobs follow.
void SourceEditorBase::RefreshEntries()
{
    mEntries.clear();
    for (const ModulationEntry& m : ListModulations(mOwnerIndex)) {
        // A derived editor's record naming a source the editor does not have
        // has no colour nor listener: left out.
        if (!CheckSource(m.sourceIndex, "listed modulation"))
            continue;
        ModulationDisplayEntry d;
        d.entry = m;
        d.sourceColour = mSrcColours[m.sourceIndex];
        // Opaque blue fills in when the entry has no sidechain or its sidechain source lies
        // outside the colour list.
        d.sidechainColour = m.hasSidechain && m.sidechainSourceIndex < mSrcColours.size()
                                ? mSrcColours[m.sidechainSourceIndex]
                                : juce::Colour(0xff0000ffu);
        // Marks the entry created by the drag in progress, recognised by its amount parameter;
        // PlaceKnob gives such an entry no drop zone.
        d.pending = mPendingAssignment.second && mPendingAssignment.first == m.amountParamId;
        mEntries.push_back(d);
    }
    // A zone compares its data with the entries when a source enters it, so the data must move
    // along whenever the entries change index.
    if (KnobListsMatch())
        for (std::size_t i = 0; i < mEntries.size() && i < mDropZones.size(); ++i)
            mDropZones[i]->SetSidechainData(mEntries[i].entry.sidechainData);
}

// Dimming keeps the hue and lowers the alpha to 51 of 255, one fifth. Layouts run often during a
// drag, so the knob is repainted only when a colour really changes.
void SourceEditorBase::ColourKnob(SoftKnob* knob, juce::Colour colour, bool dimmed)
{
    if (knob == nullptr)
        return;
    const juce::Colour c = dimmed ? colour.withAlpha(kDimmedAlpha) : colour;
    ADrawable& d = knob->GetCurrentDrawable();
    const bool changed = d.GetForeground().GetColour() != c || d.GetBorder().GetColour() != c;
    d.GetForeground().SetColour(c);
    d.SetBorderColour(c);
    if (changed)
        knob->repaint();
}

// Composes the source name, " SC" for a sidechain, and an "@" in the source's colour. An amount
// also gets the range it sweeps on the owner's first visible slider. Needs current entries and a
// knob already bound to its parameter.
void SourceEditorBase::SetKnobTooltip(std::size_t index, bool sidechain)
{
    if (mSrcTooltips.empty() || index >= mEntries.size())
        return;
    SoftKnob* knob = sidechain ? (index < mSidechainKnobs.size() ? mSidechainKnobs[index] : nullptr)
                               : (index < mAmountKnobs.size() ? mAmountKnobs[index] : nullptr);
    if (knob == nullptr)
        return;
    const ModulationDisplayEntry& e = mEntries[index];
    const uint8_t source = sidechain ? e.entry.sidechainSourceIndex : e.entry.sourceIndex;
    const uint32_t param = sidechain ? e.entry.sidechainAmountParamId : e.entry.amountParamId;
    // The name and " SC" keep the attributed string's own font and colour,
    // which the tooltip replaces by its text font and colour.
    juce::AttributedString text;
    text.append(GetSourceTooltip(source, mOwnerIndex, param));
    if (sidechain)
        text.append(" SC");
    text.append(" @", sidechain ? e.sidechainColour : e.sourceColour);
    if (!sidechain)
        if (auto* dest = dynamic_cast<ModulationDragDest*>(mOwner))
            if (ISlider* slider = dest->FirstVisibleModulationSlider();
                slider != nullptr && slider->GetParameterControllerAt(0) != nullptr) {
                // A slider bound to nothing has no value texts to give (its
                // text raises the binding's error): the tooltip keeps its head.
                float v = slider->GetParameterControllerAt(0)->GetValue();
                // A reversed slider runs the other way, so 0.2 is taken as 0.8 before the range is
                // worked out.
                if (slider->mReverse)
                    v = 1.0f - v;
                // The amount as the knob shows it: through its own mapping,
                // else its parameter's.
                IParameterController* c = knob->GetParameterControllerAt(0);
                const float a =
                    c != nullptr ? knob->GetParamMapping(knob->GetParamIdFromIdx(std::size_t{0}), true).ToPlain(c->GetValue())
                                 : 0.0f;
                // For a value of 0.6, an amount of 0.3 gives 0.6 to 0.9 and -0.3 gives 0.3 to 0.6;
                // a bipolar source gives 0.3 to 0.9 with either sign. The ends are limited to 0..1
                // when their texts are fetched, so 1.2 reads as 1.
                float low = v, high = v + std::fabs(a);
                if (IsBipolarSource(e.entry.sourceIndex)) {
                    low = v - std::fabs(a);
                } else if (a < 0.0f) {
                    low = v - std::fabs(a);
                    high = v;
                }
                const juce::Colour info = mTooltipExtraInfoColour;
                // A run given only a colour keeps the previous run's font:
                // the value texts name the default font so that the high end
                // does not come out in the icon font.
                text.append("\n" + slider->GetValueText(juce::jlimit(0.0f, 1.0f, low)), juce::Font(), info);
                // The glyph is 38 high at scale 1 and follows the scale; the lower limit keeps the
                // font height above zero.
                const float h = juce::jlimit(0.1f, 10000.0f, 38.0f * GetScaleFactor());
                text.append(juce::String::charToString(static_cast<juce::juce_wchar>(0xEB4F)),
                            ModulationSupport::IconFont(h), info);
                text.append(slider->GetValueText(juce::jlimit(0.0f, 1.0f, high)), juce::Font(), info);
            }
    // Only the attributed template: a plain template would take precedence
    // and drop the colours and the glyph's font.
    knob->mRichTooltip = text;
}

void SourceEditorBase::PlaceKnob(std::size_t item, int x, int y, int knobW, int scH)
{
    if (item >= mEntries.size()) {
        // Items past the entries stand for placeholders, counting visible ones only. With three
        // entries, item 4 leaves p at 1 and so takes the second visible placeholder.
        std::size_t p = item - mEntries.size();
        for (SmartComponent* placeholder : mPlaceholders) {
            if (!placeholder->isVisible())
                continue;
            if (p-- == 0) {
                placeholder->setBounds(x, y, knobW, knobW);
                break;
            }
        }
        return;
    }
    ModulationDisplayEntry& e = mEntries[item];
    // While a drag is inside the editor, LayoutDragInEditor places the zones itself. A pending
    // entry is left out because its modulation lasts only if the source is dropped.
    if (KnobListsMatch() && !mDragInEditor && !e.pending && item < mDropZones.size())
        mDropZones[item]->Place(e, x, y);
    // During a temporary assignment the other knobs count as inactive, so only the new modulation
    // keeps its full colour.
    const bool active = IsModulationActive(e.entry.sourceIndex, mOwnerIndex) &&
                        !(mPendingAssignment.second && mPendingAssignment.first != e.entry.amountParamId);
    if (item < mAmountKnobs.size()) {
        SoftKnob* knob = mAmountKnobs[item];
        knob->setBounds(x, y, knobW, knobW);
        // Rebinding comes before the tooltip, which reads the amount through the controller the
        // knob holds at that moment.
        ModulationSupport::Rebind(*knob, 0, static_cast<int>(e.entry.amountParamId));
        knob->setVisible(true);
        SetKnobTooltip(item, false);
        ColourKnob(knob, e.sourceColour, !active);
    }
    if (item < mSidechainKnobs.size()) {
        SoftKnob* sc = mSidechainKnobs[item];
        if (!e.entry.hasSidechain) {
            sc->setVisible(false);
        } else {
            // Centred directly under the amount knob: with knobW 40 and scH 30 it lies 5 to the
            // right of x and 40 below y.
            sc->setBounds(x + (knobW - scH) / 2, y + knobW, scH, scH);
            ModulationSupport::Rebind(*sc, 0, static_cast<int>(e.entry.sidechainAmountParamId));
            // Dimmed when either the modulation or its sidechain is inactive, since a sidechain
            // has no effect of its own without the modulation.
            ColourKnob(sc, e.sidechainColour, !(active && IsSidechainActive(e.entry.sourceIndex, mOwnerIndex)));
            SetKnobTooltip(item, true);
            sc->setVisible(true);
        }
    }
}

// Lays the entries out without moving the window or closing the gap left by the removed temporary
// assignment, so the targets stay put under the mouse. Expects KnobListsMatch, as one index is
// used for knobs and zones alike.
void SourceEditorBase::LayoutDragInEditor(int knobW, int scH)
{
    std::size_t t = mEntries.size();
    // The first knob still bound to something other than its entry marks the gap. Knobs bound to
    // A, B, C with entries A, C give t = 1: A keeps place 0 and C keeps place 2, now drawn by knob
    // 1. With no difference, t stays just past the last entry.
    for (std::size_t i = 0; i < mEntries.size() && i < mAmountKnobs.size(); ++i)
        if (mAmountKnobs[i]->GetParamIdFromIdx(std::size_t{0}) != static_cast<int>(mEntries[i].entry.amountParamId)) {
            t = i;
            break;
        }
    if (t < mAmountKnobs.size()) {
        mAmountKnobs[t]->setVisible(false);
        mDropZones[t]->setVisible(false);
    }
    if (mDropZones.size() > mEntries.size() && mEntries.size() < mAmountKnobs.size()) {
        mAmountKnobs[mEntries.size()]->setVisible(false);
        mDropZones[mEntries.size()]->setVisible(false);
    }
    // All positions are copied first, because PlaceKnob moves knobs whose old places later entries
    // still need.
    std::vector<juce::Point<int>> at;
    for (SoftKnob* k : mAmountKnobs)
        at.push_back(k->getPosition());
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        const std::size_t from = i < t ? i : i + 1;
        if (from >= at.size())
            break;
        PlaceKnob(i, at[from].x, at[from].y, knobW, scH);
        const ModulationDisplayEntry& e = mEntries[i];
        if (i < mDropZones.size() &&
            (!e.entry.hasSidechain ||
             (mPendingSidechain.second && mPendingSidechain.first == e.entry.sidechainAmountParamId)))
            mDropZones[i]->Place(e, at[from].x, at[from].y);
        // An entry that has a sidechain is not offered another, so both its knobs are dimmed. This
        // must follow PlaceKnob, which has just set their colours.
        const bool dim = e.entry.hasSidechain;
        if (i < mAmountKnobs.size())
            ColourKnob(mAmountKnobs[i], e.sourceColour, dim);
        if (i < mSidechainKnobs.size())
            ColourKnob(mSidechainKnobs[i], e.sidechainColour, dim);
    }
}

// Refreshes the entries, sizes the window to a grid of knobs followed by placeholders, and sets it
// below the owner or, for lack of room, above. Called again after each change of the drag state;
// with nothing to show it hides the window instead.
void SourceEditorBase::ShowBesideOwner()
{
    std::vector<SmartComponent*> visiblePlaceholders;
    for (SmartComponent* p : mPlaceholders)
        if (p->isVisible())
            visiblePlaceholders.push_back(p);
    if (mSuppressed || (mAmountKnobs.empty() && visiblePlaceholders.empty()))
        return;
    RefreshEntries();
    // Hide notifies the listeners and releases sidechains, so it is called only when the window is
    // really visible.
    if (mEntries.empty() && visiblePlaceholders.empty()) {
        if (isVisible())
            Hide();
        return;
    }
    const float scale = GetScaleFactor();
    const int knobW = static_cast<int>(scale * static_cast<float>(mKnobSize));
    const int scH = static_cast<int>(scale * static_cast<float>(mSidechainKnobSize));
    const int sp = static_cast<int>(scale * static_cast<float>(mSpaceBetweenKnobs));
    const int m = static_cast<int>(scale * static_cast<float>(mMargin));
    const int total = static_cast<uint8_t>(mEntries.size() + visiblePlaceholders.size());
    const int perRow = std::max<int>(1, mMaxKnobPerRow);
    const int n = std::min(perRow, total);
    // Rounds up: seven items at three per row need three rows.
    const int rows = total == 0 ? 0 : (total - 1) / perRow + 1;
    // n knobs stand between n + 1 spaces: margin 5, spacing 4 and three knobs of 40 give 10 + 16 +
    // 120 = 146.
    const int contentW = 2 * m + sp * (n + 1) + n * knobW;
    const auto columnX = [&](int i) { return m + (knobW + sp) * i + sp; };
    const bool pending = mPendingAssignment.second;
    const bool quiet = (mEntries.size() == 1 && pending) || (mEntries.empty() && !pending);
    const bool match = KnobListsMatch();

    // Returning here skips setBounds, so the window keeps the size and place it had when the drag
    // came in from the owner.
    if (mDragInEditor && match && !quiet) {
        LayoutDragInEditor(knobW, scH);
        Show();
        return;
    }

    std::vector<bool> rowHasSidechain(static_cast<std::size_t>(std::max(rows, 1)), false);
    // Entries fill the grid ahead of the placeholders, so entry i lies in row i / n: at three per
    // row, a sidechain on entry 4 reserves room in row 1.
    for (std::size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].entry.hasSidechain && static_cast<int>(i) / n < rows)
            rowHasSidechain[i / static_cast<std::size_t>(n)] = true;
    // Counts the sidechain strips above row r. With sidechains in rows 0 and 2, row 2 has one
    // strip above it; during a hover every row offers zones, so it has two.
    const auto gapBefore = [&](int r) {
        if (mDragHovering && match)
            return r;
        if (!match)
            return 0;
        int g = 0;
        for (int q = 0; q < r; ++q)
            g += rowHasSidechain[static_cast<std::size_t>(q)] ? 1 : 0;
        return g;
    };
    // A quiet hover (the dragged source's own knob alone, or nothing) has no
    // sidechain zone to offer: only the rows holding a sidechain keep room.
    const int sidechainRows =
        match ? static_cast<int>(std::count(rowHasSidechain.begin(), rowHasSidechain.end(), true)) : 0;
    const int gaps = (mDragHovering && match && !quiet) ? rows : sidechainRows;
    // Two rows of 40 with one strip of 30, margin 5 and spacing 4 give 10 + 30 + 12 + 80 = 132.
    const int contentH = 2 * m + gaps * scH + (rows + 1) * sp + rows * knobW;
    const int f = static_cast<int>(scale * static_cast<float>(mBgMargin));
    const juce::Component* parent = getParentComponent();
    const int parentW = parent != nullptr ? parent->getWidth() : contentW + 2 * f;
    const int parentH = parent != nullptr ? parent->getHeight() : contentH + 2 * f;
    // Centres the window on the owner: for x 100, width 60, content 146 and frame 10, the window
    // starts at 47 and is 166 wide, so both centres are at 130. The next line moves it in from the
    // parent's edges.
    int x = mOwnerBounds.getX() - (contentW - mOwnerBounds.getWidth()) / 2 - f;
    x = x < 0 ? 0 : std::min(x, parentW - (contentW + 2 * f));
    // Starting one frame higher brings the content, not the empty frame, up to the owner. Owner y
    // 50, height 60 and frame 10 give j = 100 and a window at 99. If that would pass the parent's
    // bottom, the window goes above and overlaps the owner's top by one pixel.
    const int j = mOwnerBounds.getY() + mOwnerBounds.getHeight() - f;
    const int y = j + contentH + 2 * f > parentH ? mOwnerBounds.getY() - (contentH + 2 * f) + 1 : j - 1;
    setBounds(x, y, contentW + 2 * f, contentH + 2 * f);
    if (mBackground != nullptr) {
        mBackground->setBounds(f, f, contentW, contentH);
        ADrawable& d = mBackground->GetCurrentDrawable();
        if (mBackgroundBorder > 0.0f)
            d.GetBorder().SetScaledThickness(scale * mBackgroundBorder);
        d.SetScaledCornerSize(scale * mBackgroundCorner);
    }
    const int lastRowCount = total % perRow;
    for (int i = 0; i < total; ++i) {
        const int r = i / perRow;
        const int c = i % perRow;
        const int ky = r * (knobW + sp) + scH * gapBefore(r) + m + sp;
        int kx = columnX(c);
        // Centres a last row that is not full. Two items at five per row start at column 2 less
        // half a step, thus 1.5 steps in; at four per row they start at column 1 and need no half
        // step.
        if (total >= perRow && lastRowCount > 0 && r == rows - 1) {
            kx = columnX((perRow - lastRowCount + 1) / 2 + c);
            if ((perRow + lastRowCount) % 2 == 1)
                kx -= (knobW + sp) / 2;
        }
        PlaceKnob(static_cast<std::size_t>(i), kx, ky, knobW, scH);
    }
    // Knobs beyond the entries may still show a modulation from an earlier layout. The zones are
    // indexed with them only when the lists match.
    for (std::size_t i = mEntries.size(); i < mAmountKnobs.size(); ++i) {
        mAmountKnobs[i]->setVisible(false);
        if (match)
            mDropZones[i]->setVisible(false);
    }
    for (std::size_t i = mEntries.size(); i < mSidechainKnobs.size(); ++i)
        mSidechainKnobs[i]->setVisible(false);
    Show();
}

// The returned index also addresses mEntries, but callers must check it against their size, as
// there can be more knobs than entries. On -1 the sidechain flag is left unchanged.
int SourceEditorBase::KnobIndexOf(SmartComponent* component, bool& sidechain) const
{
    for (std::size_t i = 0; i < mAmountKnobs.size(); ++i)
        if (mAmountKnobs[i] == component) {
            sidechain = false;
            return static_cast<int>(i);
        }
    for (std::size_t i = 0; i < mSidechainKnobs.size(); ++i)
        if (mSidechainKnobs[i] == component) {
            sidechain = true;
            return static_cast<int>(i);
        }
    return -1;
}

void SourceEditorBase::FireHoverSignals()
{
    for (uint32_t i = 0; i < mSrcLimit; ++i) {
        const bool hovered = (mHoveredSourceSet && i == mHoveredSource) ||
                             (mHoveredSidechainSet && i == mHoveredSidechainSource);
        mSrcAssignedToCurrentDst(hovered ? 1 : 0, static_cast<int>(i));
    }
    mOneAmountIsHovered(1);
}

void SourceEditorBase::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    bool sidechain = false;
    const int i = KnobIndexOf(component, sidechain);
    if (i < 0 || mOwner == nullptr || static_cast<std::size_t>(i) >= mEntries.size())
        return;
    const ModulationDisplayEntry& e = mEntries[static_cast<std::size_t>(i)];
    // The destination is not lit at once: the knob's index is recorded and timerCallback shows the
    // modulation when the hover delay is over, provided the mouse has not left the knob.
    mTimers.Start(kKnobHover, kHoverMs);
    mHoveredKnob = static_cast<uint8_t>(i);
    mHoveredKnobPending = true;
    mHoveredSource = e.entry.sourceIndex;
    mHoveredSourceSet = true;
    mHoveredSidechainSource = e.entry.sidechainSourceIndex;
    mHoveredSidechainSet = !mSidechainKnobs.empty() && e.entry.hasSidechain;
    FireHoverSignals();
    mEditedModAmountId(static_cast<int>(e.entry.amountParamId), static_cast<int>(mOwnerIndex));
    mEditedModAmountDestId(1, static_cast<int>(mOwnerIndex));
    mEditedModAmountSrc(e.entry.sourceIndex);
    SetKnobTooltip(static_cast<std::size_t>(i), false);
}

void SourceEditorBase::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent&)
{
    bool sidechain = false;
    const int i = KnobIndexOf(component, sidechain);
    if (i >= 0)
        SetKnobTooltip(static_cast<std::size_t>(i), false);
}

// Stopping the timer and dropping the pending flag keeps a short pass over a knob from lighting
// the destination after the mouse has gone.
void SourceEditorBase::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    bool sidechain = false;
    if (KnobIndexOf(component, sidechain) < 0)
        return;
    mEditedModAmountDestId(0, static_cast<int>(mOwnerIndex));
    HideModulationOnDestination();
    mTimers.Stop(kKnobHover);
    mHoveredKnobPending = false;
    mHoveredSidechainSet = false;
}

void SourceEditorBase::OnGroupEnter()
{
    Show();
    mTimers.Start(kHoverEnter, kHoverMs);
}

void SourceEditorBase::ReleaseSidechains()
{
    if (mOwner == nullptr)
        return;
    // Works on a copy, because ReleaseSidechain is overridden by derived editors and may lead to
    // mEntries being rebuilt during the loop.
    const std::vector<ModulationDisplayEntry> entries = mEntries;
    for (const ModulationDisplayEntry& e : entries)
        if (e.entry.hasSidechain)
            ReleaseSidechain(e.entry.sourceIndex, mOwnerIndex, e.entry.sidechainData);
}

void SourceEditorBase::OnGroupExit(const juce::MouseEvent& event)
{
    // Moving from the pop-up back onto its owner must not fade it out. Otherwise a running fade-in
    // is stopped first, so that the two fades do not work against each other.
    if (!IsOverOwner(event)) {
        if (mTimers.IsRunning(kFadeIn))
            mTimers.Stop(kFadeIn);
        mTimers.Start(kFadeOut, mFadeOutMs);
    }
    mTimers.Stop(kHoverEnter);
    mTimers.Start(kHoverExit, kHoverMs);
    ReleaseSidechains();
}

// The fades belong to the base class. The hover timers fire once: a tick before the due time is
// ignored, and the timer is stopped before its action runs. The knob index is checked again
// because the entries may have shrunk since the mouse entered.
void SourceEditorBase::timerCallback(int id)
{
    if (id == kFadeIn || id == kFadeOut) {
        ModulationPopUp::timerCallback(id);
        return;
    }
    if (!mTimers.Due(id))
        return;
    mTimers.Stop(id);
    if (id == kHoverEnter)
        FireHoverSignals();
    else if (id == kHoverExit)
        mOneAmountIsHovered(0);
    else if (id == kKnobHover && mHoveredKnobPending && mHoveredKnob < mEntries.size())
        ShowModulationOnDestination(mEntries[mHoveredKnob]);
}

// Reports every source at each change, so those no longer edited are cleared and hiding clears
// them all. When showing, mEntries must already be current, which ShowBesideOwner ensures by
// refreshing before it calls Show.
void SourceEditorBase::setVisible(bool shown)
{
    for (uint32_t i = 0; i < mNbSrc; ++i) {
        bool edited = false;
        if (shown)
            for (const ModulationDisplayEntry& e : mEntries)
                edited = edited || e.entry.sourceIndex == i;
        mSrcIsEdited(edited ? 1 : 0, static_cast<int>(i));
    }
    ModulationPopUp::setVisible(shown);
}

void SourceEditorBase::Hide()
{
    setVisible(false);
    // Both drag flags are reset so that the next showing starts from the normal layout instead of
    // the one kept for a drag.
    mDragHovering = false;
    mDragInEditor = false;
    for (Listener* l : mListeners)
        if (l != nullptr)
            l->EditorHidden();
    if (!mSidechainKnobs.empty())
        ReleaseSidechains();
}

void SourceEditorBase::BeginDragOver(ModulationDragDest* owner, uint8_t source)
{
    // The order matters: the owner is taken before RefreshEntries lists the modulations of
    // mOwnerIndex, and the entries are current before IsSourceFree searches them.
    TakeOwner(owner);
    mDragHovering = true;
    mDraggedSource = source;
    RefreshEntries();
    if (IsSourceFree(source)) {
        mPendingAssignment = AssignTemporarily(source, mOwnerIndex);
        // With no assignment made and no drop zones to offer, the window stays as it was. An
        // editor with zones still opens, since the source can become a sidechain of an existing
        // modulation.
        if (!mPendingAssignment.second && !KnobListsMatch())
            return;
    }
    ShowBesideOwner();
}

// The drag leaves the owner either for the editor itself, which then stays open so the source can
// reach a drop zone, or for elsewhere, which closes it. Without matching knob lists there are no
// zones to reach, so it closes in both cases.
void SourceEditorBase::EndDragOver(IDragSource* source)
{
    const bool left = !KnobListsMatch() || source == nullptr || !source->IsMouseOver(this);
    // Undone before the layout, which lists the modulations anew and finds the gap by comparing
    // them with the knobs' old bindings.
    if (mPendingAssignment.second) {
        RemoveTemporaryAssignment(mPendingAssignment.first);
        mPendingAssignment = {0, false};
    }
    mDragInEditor = !left;
    ShowBesideOwner();
    if (left) {
        HideModulationOnDestination();
        Hide();
    }
}

void SourceEditorBase::DropOnOwner(uint8_t source)
{
    mDragHovering = false;
    mDragInEditor = false;
    // Clearing the flag without calling RemoveTemporaryAssignment is what makes the modulation
    // permanent. It precedes the layout so that the other knobs are no longer dimmed; the listener
    // hears of the drop last.
    mPendingAssignment.second = false;
    ShowBesideOwner();
    HideModulationOnDestination();
    if (source < mNbSrc && mListeners[source] != nullptr)
        mListeners[source]->ModulationDropped(mOwnerIndex);
}

void SourceEditorBase::RestoreAfterDrop()
{
    // Matching lists let the single bound on mDropZones cover both knob lists as well.
    if (KnobListsMatch())
        for (std::size_t i = 0; i < mEntries.size() && i < mDropZones.size(); ++i) {
            mDropZones[i]->setVisible(false);
            ColourKnob(mAmountKnobs[i], mEntries[i].sourceColour, false);
            ColourKnob(mSidechainKnobs[i], mEntries[i].sidechainColour, false);
        }
}

// Accepts any IDragSource; the subsystem is compared only by the drop zones. Being a target is
// what brings the editor the exit and drop callbacks below.
bool SourceEditorBase::isInterestedInDragSource(const SourceDetails& details)
{
    return dynamic_cast<IDragSource*>(details.sourceComponent.get()) != nullptr;
}

void SourceEditorBase::itemDragExit(const SourceDetails& details)
{
    auto* source = dynamic_cast<IDragSource*>(details.sourceComponent.get());
    // The exit is also reported when the drag passes to a drop zone inside the editor, so the
    // mouse position decides: still inside changes nothing, back over the owner returns to the
    // normal layout, and anywhere else hides the window.
    if (source == nullptr || source->IsMouseOver(this))
        return;
    if (mOwner != nullptr && source->IsMouseOver(mOwner->GetComponent())) {
        mDragInEditor = false;
        ShowBesideOwner();
    } else {
        Hide();
    }
}

// Reached when the source is released on the editor but on no zone: nothing is assigned, the zones
// are hidden and the knobs regain full colour.
void SourceEditorBase::itemDropped(const SourceDetails&)
{
    mDragInEditor = false;
    RestoreAfterDrop();
    mDragHovering = false;
}

}  // namespace Korvane::JuceKorvaneLib
