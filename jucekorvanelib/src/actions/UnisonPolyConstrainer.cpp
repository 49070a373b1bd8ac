/*
 * Converts the ids and list texts of one action into voice counts, then answers each parameter
 * change by updating its cached state and recomputing the polyphony limit. Changes enter through
 * UpdateViewFromModel, which records what changed and may put back a remembered polyphony, and
 * they end in ApplyConstraint, which lowers the parameter and signals each menu entry. The sorted
 * polyphony list is the shared scale: its positions serve as parameter steps and as menu indices.
 * Nothing is constrained or restored while the preset manager reports a load.
 */
#include "jucekorvanelib/actions/UnisonPolyConstrainer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/actions/ActionParamList.h"
#include "basictools/CException.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kUnisonPolyConstrainerSource = "jucekorvanelib/src/actions/UnisonPolyConstrainer";
// Positions in the id list, so their order is part of the XML contract. A role past the end of a
// shorter list gets id -1 from ParamAt and counts as absent.
constexpr std::size_t kPolyMode = 0;
constexpr std::size_t kUnisonVoices = 1;
constexpr std::size_t kPolyphony = 2;
constexpr std::size_t kUnisonSwitch = 3;

// A whole text of decimal digits with an optional sign.
bool ReadInt(const std::string& text, int32_t& out)
{
    if (text.empty())
        return false;
    // strtol sets errno only on failure, so a stale value would reject a good number. The explicit
    // range test matters where long is wider than 32 bits, and out stays untouched on failure.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}
}  // namespace

ISmartComponentListener* UnisonPolyConstrainer::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const std::vector<int32_t> ids = Actions::ReadParamAttributes(node, shared, title).List();
    const bool invert = Actions::OwnBool(node, "invert-poly-mode", false, shared);
    std::vector<int32_t> polyList{1, 2, 3, 4, 5, 6, 7, 8, 16, 32};
    if (auto text = Actions::OwnValue(node, "poly-voices")) {
        std::vector<std::string> items;
        SplitString(*text, items, ",");
        std::vector<int32_t> read;
        for (const std::string& item : items)
            read.push_back(Actions::PlainInt(item));
        if (!read.empty())
            polyList = std::move(read);
    }
    // ApplyConstraint takes the last entry as the maximum and compares neighbours, so both need
    // ascending order.
    std::sort(polyList.begin(), polyList.end());
    return new UnisonPolyConstrainer(title, shared.mControllerGenerator, ids, invert, std::move(polyList),
                                     shared.mPresetManager);
}

UnisonPolyConstrainer::UnisonPolyConstrainer(const std::string& title,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             const std::vector<int>& ids, bool invertPolyMode,
                                             std::vector<int32_t> polyList, IPresetManager* presetManager)
    : ISmartComponentListener(title),
      IViewControlled(generator, ids, nullptr),
      mPresetManager(presetManager),
      mParamIds(ids),
      mInvertPolyMode(invertPolyMode),
      mPolyList(std::move(polyList))
{
    // Registered before the early return, so the signal exists even without a unison voices
    // parameter. In that case the count stays 1 and the limit is the full maximum.
    RegisterSignal<void(int, int)>("DisableItem", &mDisableItem);
    if (ParamAt(kUnisonVoices) < 0)
        return;
    DeclarativeUI::IParameterController* unison = GetParameterController(ParamAt(kUnisonVoices));
    if (!unison->IsDiscrete())
        throw CException("[UnisonPolyConstrainer] Unison voices parameter must be discrete.", kUnisonPolyConstrainerSource, __LINE__);
    // One text per discrete value lets the parameter's value index address mUnisonList directly.
    const std::vector<std::string>& texts = unison->GetItemList();
    if (static_cast<int>(texts.size()) != unison->GetNbValues())
        throw CException("[UnisonPolyConstrainer] Unison voices list must have as many elements as unison voices "
                         "parameters discrete values.",
                         kUnisonPolyConstrainerSource, __LINE__);
    for (const std::string& text : texts) {
        int32_t count = 0;
        if (!ReadInt(text, count))
            throw CException("[UnisonPolyConstrainer] Error converting unison voices parameter list to number, "
                             "ensure strings can be cast to integers.",
                             kUnisonPolyConstrainerSource, __LINE__);
        // The limit divides by the count: a count below 1 has no meaning.
        if (count < 1)
            throw CException("[UnisonPolyConstrainer] Unison voices must be at least 1, found: " + text + ".",
                             kUnisonPolyConstrainerSource, __LINE__);
        mUnisonList.push_back(count);
    }
}

bool UnisonPolyConstrainer::IsLoading() const
{
    return mPresetManager != nullptr && mPresetManager->IsPresetLoading();
}

void UnisonPolyConstrainer::WritePolyIndex(std::size_t index)
{
    if (ParamAt(kPolyphony) < 0)
        return;
    // Maps the index to the 0 to 1 range: index 7 of ten entries gives 7/9, about 0.78. A single
    // entry is handled apart because the divisor would be zero.
    const float value = mPolyList.size() == 1
                            ? 0.0f
                            : static_cast<float>(index) / static_cast<float>(mPolyList.size() - 1);
    SetParamValue(ParamAt(kPolyphony), value, false);
}

void UnisonPolyConstrainer::ApplyConstraint(bool force)
{
    // Without force, the limit is applied only in poly mode and outside a preset load.
    if (!force && !(mPolyMode && !IsLoading()))
        return;
    // Integer division rounds down. With the default list and 3 voices, 32 / 3 gives 10, which
    // lies between 8 and 16, so index becomes 7 and allowed 8. With 1 voice the limit is 32, no
    // pair encloses it, and the last entry stays selected.
    const int32_t limit = mPolyList.back() / mUnisonVoices;
    std::size_t index = mPolyList.size() - 1;
    int32_t allowed = limit;
    for (std::size_t i = 0; i + 1 < mPolyList.size(); ++i) {
        if (mPolyList[i] <= limit && limit < mPolyList[i + 1]) {
            index = i;
            allowed = mPolyList[i];
            break;
        }
    }
    if (mUnisonActive && mCurrentPoly > allowed) {
        mSavedPoly = mCurrentPoly;
        mCurrentPoly = allowed;
        WritePolyIndex(index);
    }
    // Every entry is signalled on each run, zeros included, so entries disabled earlier are
    // enabled again. In the 3-voice example, 16 and 32 are disabled.
    for (std::size_t j = 0; j < mPolyList.size(); ++j)
        mDisableItem(static_cast<int>(j), mUnisonActive && j > index ? 1 : 0);
}

void UnisonPolyConstrainer::UpdateViewFromModel(int paramId)
{
    // Absent roles also have id -1, so a negative id would match one of them below.
    if (paramId < 0)
        return;
    auto controller = [this](std::size_t role) { return GetParameterController(ParamAt(role)); };
    auto index = [](DeclarativeUI::IParameterController* c) {
        return c->GetValueIndex();
    };
    if (paramId == ParamAt(kPolyMode)) {
        const float v = controller(kPolyMode)->GetValue();
        // The two directions use different thresholds: 0.3 turns poly mode on either way, while
        // 0.7 does so only when not inverted.
        mPolyMode = mInvertPolyMode ? v < 0.5f : v > 0.0f;
        ApplyConstraint(false);
    } else if (paramId == ParamAt(kPolyphony)) {
        const auto i = static_cast<std::size_t>(index(controller(kPolyphony)));
        // A polyphony change replaces the remembered value too, leaving nothing to restore until
        // the limit lowers it again. The index is clamped to the last entry.
        mCurrentPoly = mSavedPoly = mPolyList[std::min(i, mPolyList.size() - 1)];
        mRestoreBlocked = false;
        ApplyConstraint(false);
    } else if (paramId == ParamAt(kUnisonVoices) || paramId == ParamAt(kUnisonSwitch)) {
        const bool loading = IsLoading();
        if (paramId == ParamAt(kUnisonVoices)) {
            const auto i = static_cast<std::size_t>(index(controller(kUnisonVoices)));
            if (i < mUnisonList.size())
                mUnisonVoices = mUnisonList[i];
            // The voice count and the switch both set this flag, so whichever changed last
            // decides.
            mUnisonActive = mUnisonVoices != 1;
        } else {
            mUnisonActive = controller(kUnisonSwitch)->GetValue() > 0.5f;
        }
        // The restore runs before the limit is reapplied, and needs a polyphony update to have
        // arrived first, since mRestoreBlocked starts out true. Equal saved and current values
        // mean that nothing was lowered.
        if (!mUnisonActive && !loading && !mRestoreBlocked && mSavedPoly != mCurrentPoly) {
            mCurrentPoly = mSavedPoly;
            const auto found = std::find(mPolyList.begin(), mPolyList.end(), mSavedPoly);
            WritePolyIndex(found != mPolyList.end() ? static_cast<std::size_t>(found - mPolyList.begin())
                                                    : mPolyList.size() - 1);
        }
        // Outside a load, unison changes force the update even when poly mode is off; during one,
        // the unforced call returns at once.
        ApplyConstraint(!loading);
    } else {
        ApplyConstraint(false);
    }
}

}  // namespace Korvane::JuceKorvaneLib
