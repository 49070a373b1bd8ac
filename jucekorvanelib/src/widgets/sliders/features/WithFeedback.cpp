/*
 * Adds two overlays fed by further parameters of the slider. WithFeedback follows the parameter
 * titled "feedback": UpdateViewFromModel turns each update into a single value or, with a history,
 * into a band of minimum, maximum and average in mBand, and PaintContent draws it while mAssigned
 * is set. A band value of -1 means that no sample has arrived yet. WithSecondaryParam sends shift
 * or right button gestures to the parameter titled "secondary" and can draw its marker too. In
 * both classes SetAttributes must run first, because it looks up the parameter indices the other
 * methods use.
 */
#include "jucekorvanelib/widgets/sliders/features/WithFeedback.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "basictools/CException.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureSupport.h"

namespace Korvane::JuceKorvaneLib {

WithFeedback::WithFeedback() = default;
WithFeedback::~WithFeedback() = default;
WithSecondaryParam::WithSecondaryParam() = default;
WithSecondaryParam::~WithSecondaryParam() = default;

namespace {

constexpr const char* kFeedbackSource = "jucekorvanelib/src/widgets/sliders/features/WithFeedback";
constexpr const char* kSecondarySource = "jucekorvanelib/src/widgets/sliders/features/WithSecondaryParam";
// White with alpha 0, so an overlay in this colour leaves no trace.
constexpr juce::uint32 kNoOverlay = 0x00ffffffu;

// The recencies count as well: when new samples push an extreme further back, the band differs
// although its values are the same. The comparison is exact, so the smallest change leads to a
// repaint.
bool SameBand(const FeedbackBand& a, const FeedbackBand& b)
{
    return a.min == b.min && a.max == b.max && a.value == b.value && a.minRecency == b.minRecency &&
           a.maxRecency == b.maxRecency;
}

}  // namespace

// ------------------------------------------------------------------ WithFeedback

FeedbackDataType WithFeedback::ParseDataType(const std::string& text, const std::string& name)
{
    // Only these exact lower-case words are accepted; other text, including an empty one, throws
    // with the given name in front of the message.
    if (text == "float")
        return FeedbackDataType::Float;
    if (text == "byte")
        return FeedbackDataType::Byte;
    throw CException(name + ": feedback-data-type unknown: " + text, kFeedbackSource, 26);
}

void WithFeedback::DescribeAttributes(AttributeDescriptionMap& m)
{
    using FeatureSupport::AddField;
    using T = AttributeType;
    AddField<WithFeedback>(m, "feedback-hide-main-param", &WithFeedback::mHideMainParam, T::Bool, false);
    AddField<WithFeedback>(m, "feedback-color", &WithFeedback::mFeedbackColor, T::Colour, juce::Colour(0xffff0000u));
    AddField<WithFeedback>(m, "feedback-reverse", &WithFeedback::mFeedbackReverse, T::Bool, false);
    AddField<WithFeedback>(m, "feedback-display-span", &WithFeedback::mDisplaySpan, T::Bool, false);
    AddField<WithFeedback>(m, "feedback-history-size", &WithFeedback::mHistorySize, T::UInt, uint64_t{0});
    AddField<WithFeedback>(m, "feedback-smooth-window", &WithFeedback::mSmoothWindow, T::UInt, 0u);
    // Described by hand rather than with AddField, because the enum travels as an int (0 float, 1
    // byte) and its text has to pass through ParseDataType.
    AttributeDescription type;
    type.type = T::Int;
    type.defaultValue = AttributeValue(0);
    type.getter = [](const AttributesHolder& h) -> AttributeValue {
        return AttributeValue(static_cast<int>(dynamic_cast<const WithFeedback&>(h).mDataType));
    };
    type.setter = [](AttributesHolder& h, const AttributeValue& v) {
        WithFeedback& f = dynamic_cast<WithFeedback&>(h);
        // Every number other than 1 becomes Float. The reference casts here and in the getter
        // throw std::bad_cast if the holder is not a WithFeedback.
        const FeedbackDataType type = static_cast<int>(v) == 1 ? FeedbackDataType::Byte : FeedbackDataType::Float;
        if (type != f.mDataType)
            f.mDataType = type;
    };
    type.parser = [](const std::string& text, const std::string& context) -> AttributeValue {
        return AttributeValue(static_cast<int>(ParseDataType(text, context)));
    };
    m.AddAttribute("feedback-data-type", std::move(type));
    AddField<WithFeedback>(m, "feedback-data-offset", &WithFeedback::mDataOffset, T::UInt, uint64_t{0});
    AddField<WithFeedback>(m, "feedback-data-size", &WithFeedback::mDataSize, T::UInt, uint64_t{0});
    AddField<WithFeedback>(m, "feedback-over-modulation", &WithFeedback::mOverModulation, T::Bool, false);
    AddField<WithFeedback>(m, "use-assign-param-as-data", &WithFeedback::mUseAssignParamAsData, T::Bool, false);
    AddField<WithFeedback>(m, "hide-slider-if-not-assigned", &WithFeedback::mHideSliderIfNotAssigned, T::Bool, false);
}

void WithFeedback::SetAttributes(const XmlNode* node, const std::string& name, SShared& shared,
                                 const SliderParameters& params)
{
    ISlider* s = GetSlider();
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    const auto boolean = [&](const char* n, bool def) { return GetBoolAttribute(n, node, style, def, constants); };
    constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();
    if (const XmlAttribute* a = FindAttribute("feedback-color", node, style))
        mFeedbackColor = AColour::GetColourFromAttribute(a, shared);
    mOverModulation = boolean("feedback-over-modulation", mOverModulation);
    mFeedbackReverse = boolean("feedback-reverse", mFeedbackReverse);
    mHideMainParam = boolean("feedback-hide-main-param", mHideMainParam);
    mDisplaySpan = boolean("feedback-display-span", mDisplaySpan);
    mSmoothSpan = boolean("feedback-smooth-span", mSmoothSpan);
    mFeedbackParamIdx = FeatureSupport::FindTitle(params, "feedback");
    mAssignedParamIdx = FeatureSupport::FindTitle(params, "assigned");
    mSmoothWindow = GetAttributeValue<uint32_t>("feedback-smooth-window", node, style, mSmoothWindow, constants,
                                                std::numeric_limits<uint32_t>::max());
    // Without the attribute the type goes back to float, whatever mDataType held before; the other
    // settings keep their current value in that case.
    std::string type = "float";
    if (const XmlAttribute* a = FindAttribute("feedback-data-type", node, style))
        type = shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
    mDataType = ParseDataType(type, name);
    mDataOffset = GetAttributeValue<uint64_t>("feedback-data-offset", node, style, mDataOffset, constants, kU64Max);
    mCurrentDataOffset = mDataOffset;
    mDataSize = GetAttributeValue<uint64_t>("feedback-data-size", node, style, mDataSize, constants, kU64Max);
    mUseAssignParamAsData = boolean("use-assign-param-as-data", mUseAssignParamAsData);
    mHideSliderIfNotAssigned = boolean("hide-slider-if-not-assigned", mHideSliderIfNotAssigned);
    // A float sample takes 4 bytes, so a size of 10 is rejected. A size of 0 passes and is
    // replaced below by the rest of the block.
    if (mDataType == FeedbackDataType::Float && mDataSize % 4 != 0)
        throw CException(name + ": feedback-data-size must be a multiple of 4 for float data-type. Got " +
                             std::to_string(mDataSize) + " bytes.",
                         kFeedbackSource, 55);
    mHistorySize = GetAttributeValue<uint64_t>("feedback-history-size", node, style, mHistorySize, constants, kU64Max);
    // The block can only be checked when the slider already has an entry for the feedback
    // parameter; otherwise the sizes stay as read.
    if (mFeedbackParamIdx >= 0 && mFeedbackParamIdx < static_cast<int>(s->GetEntries().size())) {
        IParameterController* c = s->GetParameterControllerAt(static_cast<std::size_t>(mFeedbackParamIdx));
        if (c->IsData()) {
            const uint64_t count = static_cast<uint64_t>(std::max<int32_t>(c->GetData().size, 0));
            // For a block of 64 bytes, offset 16 and size 52 end at 68 and throw, while size 48
            // just fits.
            if (mCurrentDataOffset + mDataSize > count)
                throw CException(name + ": bad data size. Param has size " + std::to_string(count) +
                                     ", feedback-data-offset is " + std::to_string(mCurrentDataOffset) +
                                     ", feedback-data-size is " + std::to_string(mDataSize) +
                                     "(total: " + std::to_string(mCurrentDataOffset + mDataSize) + ").",
                                 kFeedbackSource, 66);
            // A 64 byte block with offset 16 leaves 48, used for whichever of the two sizes is 0.
            // A data parameter thereby gets a history even without the attribute, which matters
            // because a history size of 0 selects the single value path when updating and
            // painting.
            const uint64_t rest = count - mCurrentDataOffset;
            if (mHistorySize == 0)
                mHistorySize = rest;
            if (mDataSize == 0)
                mDataSize = rest;
        }
    }
    // The value -1 lies outside the 0 to 1 range of normal values, so PaintContent can tell "no
    // sample yet" from a real 0.
    mBand.min = mBand.max = mBand.value = -1.0f;
    // The two slots are opposites: a positive number shows the feedback here and hides it in the
    // next one. Each repaints by itself, since SetAssigned returns early when the state is
    // unchanged.
    s->RegisterSlot<void(int)>("ShowHideFeedback", std::function<void(int)>([this](int v) {
                                   SetAssigned(v > 0);
                                   GetSlider()->repaint();
                               }));
    s->RegisterSlot<void(int)>("HideShowFeedback", std::function<void(int)>([this](int v) {
                                   SetAssigned(v <= 0);
                                   GetSlider()->repaint();
                               }));
    // A text that is not a hexadecimal colour is logged and changes nothing;
    // a colour equal to the current one does not repaint.
    auto changed = std::make_shared<bool>(false);
    // Both functions outlive this call, so the flag they share is on the heap. The comparison has
    // to come before the assignment, or it would always find the colours equal.
    s->RegisterColourSlot(
        "SetFeedbackColor",
        [this, changed](juce::Colour c) {
            *changed = c != mFeedbackColor;
            mFeedbackColor = c;
        },
        [changed] { return *changed; });
}

// Resets the band together with the samples, because PaintContent looks only at the band to decide
// whether there is something to draw. The recencies may stay stale, as they are not used while the
// value is -1.
void WithFeedback::ClearHistory()
{
    mHistory.clear();
    mBand.min = mBand.max = mBand.value = -1.0f;
}

// Acts on a change only, so repeated updates with the same state neither clear the history nor
// repaint.
void WithFeedback::SetAssigned(bool assigned)
{
    if (assigned == mAssigned)
        return;
    mAssigned = assigned;
    // Samples from before the loss must not mix with those that arrive after the next assignment.
    if (!assigned && mHistorySize > 0)
        ClearHistory();
    // The slider's display state is left alone unless the main parameter is to be hidden.
    if (mHideMainParam)
        GetSlider()->mDisplayState = assigned ? 2 : 0;
    GetSlider()->repaint();
}

// Returns a view into the block, not a copy, so it is valid only as long as the block's data. A
// window that does not fit gives the whole block: with offset 16 and size 8, a block of 20 bytes
// comes back in full. A negative size counts as 0.
DataView WithFeedback::Window(const DataView& block) const
{
    const uint64_t count = static_cast<uint64_t>(std::max<int32_t>(block.size, 0));
    if (mCurrentDataOffset + mDataSize <= count)
        return {block.data + mCurrentDataOffset, static_cast<int32_t>(mDataSize)};
    return block;
}

void WithFeedback::UpdateViewFromModel(int paramId)
{
    ISlider* s = GetSlider();
    const int entries = static_cast<int>(s->GetEntries().size());
    if (mFeedbackParamIdx >= 0 && mFeedbackParamIdx < entries && paramId == s->GetParamIdFromIdx(mFeedbackParamIdx)) {
        IParameterController* c = s->GetParameterControllerAt(static_cast<std::size_t>(mFeedbackParamIdx));
        // Without a history the value is followed even while unassigned. PaintContent reads the
        // parameter itself on this path, so here mBand.value serves only to detect a change.
        if (mHistorySize == 0) {
            float v = FeatureSupport::ValueAt(*s, mFeedbackParamIdx);
            if (mFeedbackReverse)
                v = 1.0f - v;
            if (!FeatureSupport::SameValue(v, mBand.value)) {
                // Needs the old value as well as the new one, so it comes before the assignment.
                s->RepaintValueChange(mBand.value, v);
                mBand.value = v;
            }
        } else if (mAssigned) {
            if (c->IsData()) {
                const DataView window = Window(c->GetData());
                std::vector<float> samples;
                if (window.data != nullptr && window.size > 0) {
                    if (mDataType == FeedbackDataType::Float) {
                        // The division drops trailing bytes that do not fill a float, and memcpy
                        // avoids relying on the alignment of the block.
                        const std::size_t n = static_cast<std::size_t>(window.size) / 4;
                        samples.resize(n);
                        std::memcpy(samples.data(), window.data, n * 4);
                    } else {
                        // The factor is 1 / 255, which maps a byte of 255 to about 1.
                        for (int32_t i = 0; i < window.size; ++i)
                            samples.push_back(static_cast<float>(window.data[i]) * 0.003921569f);
                    }
                }
                // A window larger than the history keeps its newest samples.
                if (samples.size() > mHistorySize)
                    samples.erase(samples.begin(),
                                  samples.begin() + static_cast<std::ptrdiff_t>(samples.size() - mHistorySize));
                // Cannot wrap below zero, because the samples were just cut to the history size.
                // With a history of 100 and 30 new samples, 70 old ones may stay; if 90 are held,
                // the oldest 20 go.
                const std::size_t keep = static_cast<std::size_t>(mHistorySize) - samples.size();
                if (mHistory.size() > keep)
                    mHistory.erase(mHistory.begin(),
                                   mHistory.begin() + static_cast<std::ptrdiff_t>(mHistory.size() - keep));
                mHistory.insert(mHistory.end(), samples.begin(), samples.end());
            } else {
                // The slider's value in its own direction; the feedback's
                // reverse applies to the band below.
                if (mHistory.size() >= mHistorySize)
                    mHistory.erase(mHistory.begin());
                mHistory.push_back(FeatureSupport::ValueAt(*s, mFeedbackParamIdx));
            }
            FeedbackBand band{0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
            if (!mHistory.empty()) {
                const std::size_t n = mHistory.size();
                // The start values assume samples within 0 to 1. Scanning from the newest
                // backwards with strict comparisons means that among equal extremes the most
                // recent one gives the position.
                float lo = 1.0f;
                float hi = 0.0f;
                std::size_t loAt = n - 1;
                std::size_t hiAt = n - 1;
                for (std::size_t k = n; k-- > 0;) {
                    if (mHistory[k] < lo)
                        lo = mHistory[k], loAt = k;
                    if (mHistory[k] > hi)
                        hi = mHistory[k], hiAt = k;
                }
                // Slots not yet filled count as the oldest, so the newest sample has recency 1
                // from the start. With a history of 10 and 4 samples, index 3 gives (3 + 6 + 1) /
                // 10 = 1 and index 0 gives 0.7.
                const float missing = static_cast<float>(mHistorySize - n);
                const float size = static_cast<float>(mHistorySize);
                band.min = lo;
                band.max = hi;
                band.minRecency = (static_cast<float>(loAt) + missing + 1.0f) / size;
                band.maxRecency = (static_cast<float>(hiAt) + missing + 1.0f) / size;
                // Averages the newest mSmoothWindow samples: 10 samples and a window of 4 start at
                // index 6. A window of 0, or one larger than the number of samples, averages them
                // all.
                const std::size_t from = mSmoothWindow > 0 && n >= mSmoothWindow ? n - mSmoothWindow : 0;
                float sum = 0.0f;
                for (std::size_t k = from; k < n; ++k)
                    sum += mHistory[k];
                band.value = sum / static_cast<float>(n - from);
                // Each field is mirrored in place and keeps its recency: a minimum of 0.2 becomes
                // 0.8 and a maximum of 0.6 becomes 0.4, so band.min is then the larger number.
                if (mFeedbackReverse) {
                    band.min = 1.0f - band.min;
                    band.max = 1.0f - band.max;
                    band.value = 1.0f - band.value;
                }
            }
            if (!SameBand(band, mBand)) {
                // The old band is saved because the repaint call takes both states, and mBand
                // already holds the new one by then.
                const FeedbackBand old = mBand;
                mBand = band;
                s->RepaintValuesChange(old, band);
            }
        }
    }
    // A separate test rather than an else, so one parameter can serve as both feedback and
    // assignment.
    if (mAssignedParamIdx >= 0 && mAssignedParamIdx < entries && paramId == s->GetParamIdFromIdx(mAssignedParamIdx)) {
        IParameterController* c = s->GetParameterControllerAt(static_cast<std::size_t>(mAssignedParamIdx));
        bool assigned = false;
        // Expects the assigned parameter to hold a data block, in which a non-zero byte at
        // mDestIndex means assigned. Otherwise the parameter is a switch that is on above 0.5.
        if (mUseAssignParamAsData) {
            // A destination index outside the block reads as not assigned.
            const DataView block = c->GetData();
            assigned = block.data != nullptr && mDestIndex < static_cast<std::size_t>(std::max<int32_t>(block.size, 0)) &&
                       block.data[mDestIndex] != 0;
        } else {
            assigned = FeatureSupport::ValueAt(*s, mAssignedParamIdx) > 0.5f;
        }
        SetAssigned(assigned);
        // Checked on every update, even when the assignment did not change, so a slider whose
        // visibility was altered elsewhere is brought back in line.
        if (mHideSliderIfNotAssigned) {
            if (assigned && !s->isVisible())
                s->Show();
            else if (!assigned && s->isVisible())
                s->Hide();
        }
    }
}

void WithFeedback::DrawSingle(juce::Graphics& g, float v, int feedbackId)
{
    ISlider* s = GetSlider();
    if (mDisplaySpan) {
        // A bipolar parameter grows from the middle: v = 0.3 gives start 0.5 and a length of -0.2,
        // so the length may be negative.
        const float start = s->IsBipolar(feedbackId) ? 0.5f : 0.0f;
        s->PaintValueRange(g, start, v - start, mFeedbackColor, juce::Colour(kNoOverlay), false);
    } else {
        s->PaintValueMarker(g, v, mFeedbackColor, juce::Colour(kNoOverlay), feedbackId);
    }
}

void WithFeedback::PaintContent(juce::Graphics& g)
{
    ISlider* s = GetSlider();
    if (mFeedbackParamIdx < 0 || mFeedbackParamIdx >= static_cast<int>(s->GetEntries().size()) || !mAssigned)
        return;
    const int id = s->GetParamIdFromIdx(mFeedbackParamIdx);
    // A disabled slider draws the feedback at its own painted value and ignores the feedback
    // parameter's.
    if (!s->isEnabled()) {
        DrawSingle(g, FeatureSupport::PaintedValue(*s), id);
        return;
    }
    if (mHistorySize == 0) {
        float v = FeatureSupport::ValueAt(*s, mFeedbackParamIdx);
        DrawSingle(g, mFeedbackReverse ? 1.0f - v : v, id);
        return;
    }
    if (mBand.value != -1.0f) {
        if (mDisplaySpan) {
            const float start = s->IsBipolar(id) ? 0.5f : 0.0f;
            // The band up to the maximum goes first and the solid range up to the average is
            // painted over it, leaving the part between average and maximum visible as the band.
            // The start takes the place of the minimum.
            if (mSmoothSpan && mBand.value < mBand.max)
                s->PaintValueBand(g, {start, mBand.max, mBand.value, mBand.minRecency, mBand.maxRecency},
                                  mFeedbackColor, juce::Colour(kNoOverlay), mFeedbackParamIdx);
            s->PaintValueRange(g, start, mBand.value - start, mFeedbackColor, juce::Colour(kNoOverlay), false);
        } else {
            s->PaintValueBand(g, mBand, mFeedbackColor, juce::Colour(kNoOverlay), mFeedbackParamIdx);
        }
        return;
    }
    // No sample yet: the last sample of the current window; an empty window
    // draws nothing.
    IParameterController* c = s->GetParameterControllerAt(static_cast<std::size_t>(mFeedbackParamIdx));
    const DataView window = Window(c->GetData());
    float v = 0.0f;
    if (mDataType == FeedbackDataType::Float) {
        if (window.data == nullptr || window.size < 4)
            return;
        // Takes the last complete float: 10 bytes hold two, so the copy starts at byte 4. The size
        // check above keeps this offset from going negative.
        std::memcpy(&v, window.data + ((window.size / 4) - 1) * 4, 4);
    } else {
        if (window.data == nullptr || window.size < 1)
            return;
        v = static_cast<float>(window.data[window.size - 1]) / 255.0f;
    }
    DrawSingle(g, mFeedbackReverse ? 1.0f - v : v, id);
}

// ------------------------------------------------------------------ WithSecondaryParam

void WithSecondaryParam::DescribeAttributes(AttributeDescriptionMap& m)
{
    using FeatureSupport::AddField;
    AddField<WithSecondaryParam>(m, "show-both-params", &WithSecondaryParam::mShowBothParams, AttributeType::Bool,
                                 false);
    AddField<WithSecondaryParam>(m, "secondary-color", &WithSecondaryParam::mSecondaryColor, AttributeType::Colour,
                                 juce::Colour(0xffffffffu));
    AddField<WithSecondaryParam>(m, "hide-secondary-tooltip", &WithSecondaryParam::mHideSecondaryTooltip,
                                 AttributeType::Bool, false);
}

void WithSecondaryParam::SetAttributes(const XmlNode* node, const std::string& name, SShared& shared,
                                       const SliderParameters& params)
{
    mSecondaryParamIdx = FeatureSupport::FindTitle(params, "secondary");
    // The other methods use this index without checking it, so a slider without the parameter must
    // fail here.
    if (mSecondaryParamIdx < 0)
        throw CException("(" + name + ") WithSecondaryParam requires a multiple-param with title \"secondary\" ",
                         kSecondarySource, 16);
    const XmlNode* style = shared.GetStyle(node);
    mHideSecondaryTooltip =
        GetBoolAttribute("hide-secondary-tooltip", node, style, mHideSecondaryTooltip, shared.mNumericConstants);
    mShowBothParams = GetBoolAttribute("show-both-params", node, style, mShowBothParams, shared.mNumericConstants);
    if (const XmlAttribute* a = FindAttribute("secondary-color", node, style))
        mSecondaryColor = AColour::GetColourFromAttribute(a, shared);
}

// Redirects a gesture by rewriting paramId and returns false in every case. Events for a parameter
// other than the slider's first one pass through unchanged.
bool WithSecondaryParam::HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId)
{
    ISlider* s = GetSlider();
    if (paramId != s->GetParamIdFromIdx(0))
        return false;
    const bool m = e.mods.isShiftDown() || e.mods.isRightButtonDown();
    if (kind == ISlider::kMouseDown && m) {
        mSecondaryActive = true;
        if (!mShowBothParams)
            s->SetParamIdxToPaint(mSecondaryParamIdx);
    }
    // Read after a press has set the flag and before a release clears it, so the press, the drags
    // and the release all reach the secondary parameter, even if shift is let go on the way.
    const bool wasActive = mSecondaryActive;
    if (kind == ISlider::kMouseUp) {
        if (mSecondaryActive && !mShowBothParams)
            s->SetParamIdxToPaint(0);
        mSecondaryActive = false;
    }
    // A double click with the modifier is redirected even when no secondary gesture is active.
    if (wasActive || (m && (kind == ISlider::kMouseUp || kind == ISlider::kMouseDoubleClick)))
        paramId = s->GetParamIdFromIdx(mSecondaryParamIdx);
    return false;
}

// Holding ctrl, or dragging another parameter, leaves the choice to the slider's default
// sensitivity.
float WithSecondaryParam::GetDragSensitivity(const juce::MouseEvent& e, int paramId)
{
    ISlider* s = GetSlider();
    if (paramId == s->GetParamIdFromIdx(mSecondaryParamIdx) && !e.mods.isCtrlDown())
        return s->mSensitivity;
    return ISlider::kUseDefaultSensitivity;
}

// Needed only when both parameters are shown; otherwise HandleMouseEvent switches the slider's own
// painting to the secondary parameter during the gesture.
void WithSecondaryParam::PaintContent(juce::Graphics& g)
{
    if (!mShowBothParams)
        return;
    ISlider* s = GetSlider();
    const int id = s->GetParamIdFromIdx(mSecondaryParamIdx);
    s->PaintValueMarker(g, FeatureSupport::ValueAt(*s, mSecondaryParamIdx), mSecondaryColor,
                        juce::Colour(s->GetMidiAssignable(id).GetMidiAssignmentColour()), id);
}

void WithSecondaryParam::UpdateViewFromModel(int paramId)
{
    ISlider* s = GetSlider();
    if (!mShowBothParams || paramId != s->GetParamIdFromIdx(mSecondaryParamIdx))
        return;
    const float v = FeatureSupport::ValueAt(*s, mSecondaryParamIdx);
    // The last value is remembered so that an unchanged one causes no repaint, and it is handed
    // over as the old position before being replaced.
    if (!FeatureSupport::SameValue(v, mLastSecondaryValue)) {
        s->RepaintValueChange(mLastSecondaryValue, v);
        mLastSecondaryValue = v;
    }
}

// Appends to the list and leaves existing records in place; the record is highlighted while a
// secondary gesture is running.
void WithSecondaryParam::GetParamDisplayInfos(std::vector<TooltipContent>& list)
{
    if (mHideSecondaryTooltip)
        return;
    ISlider* s = GetSlider();
    TooltipContent record;
    record.paramId = s->GetParamIdFromIdx(mSecondaryParamIdx);
    record.displayName = s->GetParamDisplayName(record.paramId);
    record.valueText = s->GetParamValueText(record.paramId);
    record.colour = 0x00ffffffu;
    record.highlighted = mSecondaryActive;
    list.push_back(record);
}

}  // namespace Korvane::JuceKorvaneLib
