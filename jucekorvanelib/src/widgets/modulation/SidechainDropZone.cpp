/*
 * Builds a zone holding one circular disc, styled from the source editor, and turns drag callbacks
 * into temporary sidechain assignments on that editor. Place decides at each layout whether the
 * zone shows and which modulation it stands for. Entering asks the editor for an assignment and
 * stores it in the editor's mPendingSidechain; leaving removes it, while a drop keeps it by
 * clearing only the flag. That record lives in the editor, so its zones share a single pending
 * sidechain.
 */
#include "jucekorvanelib/widgets/modulation/SidechainDropZone.h"

#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr uint8_t kOverAlpha = 128;
}

SidechainDropZone::SidechainDropZone(const std::string& name, SourceEditorBase* editor, SmartComponent& parent)
    : SmartComponent(name), mEditor(editor)
{
    // Read before the first setVisible(true), whose override sizes the disc from this value and
    // paints it with mBackgroundColour.
    mSidechainKnobSize = editor->mSidechainKnobSize;
    mBackgroundColour = editor->mSidechainZoneBgColour;
    // The zone and its disc draw in the editor's rendering context (its
    // scale and repaints).
    RootRenderContext* context = editor->GetRenderContext();
    SetRenderContext(context);
    mDisc = new SmartComponent(name + " Zone");
    mDisc->SetRenderContext(context);
    mDisc->setVisible(true);
    addAndMakeVisible(mDisc);
    AddSmartChild(mDisc);
    const float scale = editor->GetScaleFactor();
    // One amount knob wide, and an amount knob plus a sidechain knob high: sizes 40 and 30 at
    // scale 1.5 give 60 by 105.
    setBounds(0, 0, static_cast<int>(scale * static_cast<float>(editor->mKnobSize)),
              static_cast<int>(scale * static_cast<float>(editor->mKnobSize + editor->mSidechainKnobSize)));
    setVisible(true);
    parent.addAndMakeVisible(this);
    parent.AddSmartChild(this);
    // Hidden until a drag hovers the editor's destination.
    setVisible(false);
}

SidechainDropZone::~SidechainDropZone() = default;

void SidechainDropZone::Place(const ModulationDisplayEntry& e, int x, int y)
{
    const float scale = mEditor->GetScaleFactor();
    const bool shown = mEditor->mDragHovering && !e.entry.hasSidechain;
    const int knob = static_cast<int>(scale * static_cast<float>(mEditor->mKnobSize));
    setBounds(x, y, knob, knob + static_cast<int>(scale * static_cast<float>(mEditor->mSidechainKnobSize)));
    mModulationSource = e.entry.sourceIndex;
    setVisible(shown);
    mDisc->setVisible(shown);
    // Has to follow setVisible, which resets the border to the background colour whenever it shows
    // the disc.
    if (mEditor->mDraggedSource < mEditor->mSrcColours.size())
        mDisc->GetCurrentDrawable().SetBorderColour(mEditor->mSrcColours[mEditor->mDraggedSource]);
    repaint();
}

// Each showing restyles and repositions the disc, so it follows the current scale and loses an
// earlier tint; hiding leaves it untouched. The null test covers a call made before the disc
// exists.
void SidechainDropZone::setVisible(bool visible)
{
    SmartComponent::setVisible(visible);
    if (!visible || mDisc == nullptr)
        return;
    const float d = (mEditor != nullptr ? mEditor->GetScaleFactor() : 1.0f) * static_cast<float>(mSidechainKnobSize);
    ADrawable& disc = mDisc->GetCurrentDrawable();
    disc.SetBackgroundColour(mBackgroundColour);
    disc.SetRoundedCorners(ADrawable::AllSides);
    // Half the diameter: the disc is a circle.
    disc.SetScaledCornerSize(d * 0.5f);
    disc.GetBorder().SetScaledThickness(d * 0.05f);
    disc.SetBorderColour(mBackgroundColour);
    disc.SetBorderEnabled(true);
    const int di = static_cast<int>(d);
    // Centred across the width and resting on the bottom edge: a 60 by 105 zone with a diameter of
    // 45 puts the disc at x 7, y 60.
    mDisc->setBounds((getWidth() - di) / 2, getHeight() - di, di, di);
}

bool SidechainDropZone::isInterestedInDragSource(const SourceDetails& details)
{
    auto* source = dynamic_cast<IDragSource*>(details.sourceComponent.get());
    return source != nullptr && mEditor != nullptr && source->IsSubsystem() == mEditor->mSubsystem;
}

void SidechainDropZone::itemDragEnter(const SourceDetails& details)
{
    auto* source = dynamic_cast<IDragSource*>(details.sourceComponent.get());
    if (source == nullptr || mEditor == nullptr)
        return;
    const uint8_t k = source->GetSourceIndex();
    // A dragged index outside the editor's sources names no sidechain value.
    if (k >= mEditor->mNbSrc) {
        CLog::Log("gui", kLogError, "[SidechainDropZone] ", GetComponentName(), ": dragged source index ",
                  static_cast<int>(k), " out of range (", mEditor->mNbSrc, " sources)");
        return;
    }
    // Searches for a sidechain this modulation already has. With a non-zero byte 4 in the zone's
    // data, that byte and the first four must match as well; with zero, any sidechain on the same
    // source counts.
    bool already = false;
    for (const ModulationDisplayEntry& e : mEditor->GetDisplayEntries()) {
        if (e.entry.sourceIndex != mModulationSource || !e.entry.hasSidechain)
            continue;
        if (mSidechainData[4] != 0 &&
            (e.entry.sidechainData[4] != mSidechainData[4] ||
             !std::equal(mSidechainData.begin(), mSidechainData.begin() + 4, e.entry.sidechainData.begin())))
            continue;
        already = true;
        break;
    }
    if (!already) {
        // From here the editor's dragged source is the modulation's source, not the one under the
        // mouse, and Place takes its border colour from it.
        mEditor->mDraggedSource = mModulationSource;
        mEditor->mPendingSidechain =
            mEditor->AssignSidechainTemporarily(mModulationSource, mEditor->GetOwnerIndex(), k, mSidechainData);
    }
    if (k < mEditor->mSrcColours.size()) {
        mDisc->GetCurrentDrawable().SetBackgroundColour(mEditor->mSrcColours[k].withAlpha(kOverAlpha));
        mDisc->repaint();
    }
}

void SidechainDropZone::itemDragExit(const SourceDetails&)
{
    if (mEditor == nullptr)
        return;
    if (mEditor->mPendingSidechain.second) {
        mEditor->RemoveTemporarySidechain(mEditor->mPendingSidechain.first, mSidechainData);
        mEditor->mPendingSidechain.second = false;
    }
    mDisc->GetCurrentDrawable().SetBackgroundColour(mBackgroundColour);
    mDisc->repaint();
}

void SidechainDropZone::itemDropped(const SourceDetails&)
{
    if (mEditor == nullptr)
        return;
    // The layout runs first because Place may still show zones in the hovering state;
    // RestoreAfterDrop then hides them. Clearing the flag last keeps the sidechain, since
    // itemDragExit removes only a flagged one.
    mEditor->ShowBesideOwner();
    mEditor->mDragHovering = false;
    mEditor->RestoreAfterDrop();
    mEditor->mPendingSidechain.second = false;
}

}  // namespace Korvane::JuceKorvaneLib
