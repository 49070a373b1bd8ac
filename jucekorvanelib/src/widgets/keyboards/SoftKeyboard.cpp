/*
 * Builds a row of button keys from a white and a black template and turns mouse presses on them
 * into parameter values, where 0 is a released key and 1/127 to 1 is a velocity. Key j is tied to
 * the parameter at index mStartOffset + j, so changing the offset slides the keys along the
 * parameter list. The keys are laid out once, after the attributes are read and the children
 * loaded; later size changes only scale their container. Presses, slides and releases share
 * mGestures, while lighting is driven by parameter values through UpdateViewFromModel and
 * SetStartNoteOffset.
 */
#include "jucekorvanelib/widgets/keyboards/SoftKeyboard.h"

#include <algorithm>
#include <cmath>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr float kSoftStep = 0.007874016f;  // 1 / 127

// The floor of one step keeps a press at the very top of a key from producing 0, which would mean
// a release.
float Clamped(float v)
{
    return std::clamp(v, kSoftStep, 1.0f);
}

}  // namespace

SoftKeyboard::SoftKeyboard(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<int>& paramIds, int keyCount)
    : SmartComponent(name), ISmartComponentListener(name), IViewControlled(generator, paramIds, this), mKeyCount(keyCount)
{
    RegisterSlot<void(int)>("SetStartNoteOffset", [this](int offset) { SetStartNoteOffset(offset); });
}

SoftKeyboard::~SoftKeyboard()
{
    // The listener is taken off while the keys still exist, before the container that holds them
    // is released.
    for (IButton* key : mKeys)
        key->RemoveListener(this);
    mKeys.clear();
    mContainer.reset();
}

SoftKeyboard* SoftKeyboard::Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    const XmlNode* style = shared.GetStyle(node);
    const auto& k = shared.mNumericConstants;
    const int keys = GetRequiredAttributeValue<int>("nb-keys", node, style, k, title, 2147483647);
    // The number of parameters may differ from the number of keys; a larger one leaves room for
    // the start offset to move. The ids are consecutive: a main id of 40 with 3 handled gives 40,
    // 41 and 42.
    const int handled = GetAttributeValue<int>("nb-keys-handled", node, style, keys, k, 2147483647);
    std::vector<int> ids;
    for (int i = 0; i < handled; ++i)
        ids.push_back(params.mainId + i);
    // The presence of this attribute alone selects the older form, which makes its own templates
    // from images.
    if (FindAttribute("white-pressed", node, nullptr) != nullptr) {
        CLog::Log("gui", kLogWarning,
                  "Using old XML description for <soft-keyboard/>, you might consider moving to the new description "
                  "with templates.");
        return new SoftKeyboardWithImages(title, shared.mControllerGenerator, ids, keys);
    }
    return new SoftKeyboard(title, shared.mControllerGenerator, ids, keys);
}

void SoftKeyboard::ReadWidgetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared)
{
    SmartComponent::ReadWidgetAttributes(node, style, shared);
    const auto& k = shared.mNumericConstants;
    mFirstNote = GetRequiredAttributeValue<int>("first-midi-note", node, style, k, GetName(), 2147483647);
    mFirstActiveNote = GetAttributeValue<int>("first-active-midi-note", node, style, mFirstNote, k, 2147483647);
    mStartOffset = GetAttributeValue<int>("start-note-offset", node, style, 0, k, 2147483647);
    mStretch = GetBoolAttribute("stretch", node, style, true, k);
}

IButton* SoftKeyboard::GetKey(int index) const
{
    return index >= 0 && index < static_cast<int>(mKeys.size()) ? mKeys[static_cast<std::size_t>(index)] : nullptr;
}

void SoftKeyboard::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mContainer = std::make_unique<SmartComponent>(GetName() + "_KeysContainer");
    // The container keeps this size for good, as the key positions inside it are computed for it.
    // UpdateChildrenBounds only changes its transform.
    mContainer->setBounds(0, 0, getWidth(), getHeight());
    addAndMakeVisible(*mContainer);
    mContainer->toFront(false);
    mWhiteTemplate = GetRequiredChildAs<IButton>(GetName() + " White Key Template", false);
    mBlackTemplate = GetRequiredChildAs<IButton>(GetName() + " Black Key Template", false);
    int whites = 0;
    for (int n = mFirstNote; n < mFirstNote + mKeyCount; ++n)
        whites += IsWhiteNote(n) ? 1 : 0;
    const int d = mWhiteTemplate->getWidth();
    const int bw = mBlackTemplate->getWidth();
    const int W = getWidth();
    // The width left over by the white keys is shared among the gaps between them. A single white
    // key has no gap, hence the guard against dividing by zero. Seven keys of 20 in a width of 143
    // leave 3 pixels for 6 gaps, so e is 0.5, f is 0 and frac is 0.5.
    const float e = whites < 2 ? 0.0f : static_cast<float>(W - d * whites) / static_cast<float>(whites - 1);
    const int f = static_cast<int>(e);
    const float frac = e - static_cast<float>(f);
    const int whiteStep = d + f;
    // Centres a black key on the middle of the gap after a white one. With d 20, f 0 and a black
    // width of 12 the offset is 14, so the key spans 14 to 26 around the joint at 20.
    const int blackOffset = d + (f - bw) / 2;
    // Without stretching, the fractions of a pixel dropped from the gaps are gathered and half of
    // them becomes a left margin: 6 gaps of 0.5 give 1.5, cut to 1.
    int whiteX = mStretch ? 0 : static_cast<int>(static_cast<float>(whites - 1) * frac * 0.5f);
    int blackX = 0;
    float sum = 0.0f;
    for (int j = 0; j < mKeyCount; ++j) {
        const bool black = IsBlackKey(j);
        // When stretching, the dropped fractions add up in sum, and a white key takes one extra
        // pixel whenever a whole one is due. In the example of 143 pixels the third, fifth and
        // seventh white keys become 21 wide and the row ends exactly at 143.
        const int widen = mStretch && !black && sum >= 1.0f ? 1 : 0;
        auto* key = new IButton(GetName() + "_Key" + std::to_string(j));
        key->setVisible(true);
        mContainer->addChildComponent(key, -1);
        // The key takes the template's size, drawable attributes and
        // effects, then draws in the container's own pass.
        key->CopyLookFrom(black ? *mBlackTemplate : *mWhiteTemplate);
        key->mMonostable = true;
        key->AddListener(this);
        key->SetRenderContext(nullptr);
        // The height, width and y read here are those just copied from the template, so the copy
        // has to come first.
        key->setBounds(black ? blackX : whiteX, key->getY(), key->getWidth() + widen, key->getHeight());
        mKeyIndex[key] = j;
        mKeys.push_back(key);
        mContainer->AddSmartChild(key);
        if (!black) {
            // Each white key sets the place of a black key that may follow it, and its extra pixel
            // shifts everything to its right.
            blackX = whiteX + widen + blackOffset;
            whiteX = whiteX + widen + whiteStep;
            sum = sum + frac - static_cast<float>(widen);
        }
    }
    // Keys were added in note order, so without this pass the white key after a black one would
    // cover part of it.
    for (int j = 0; j < mKeyCount; ++j)
        if (IsBlackKey(j))
            mKeys[static_cast<std::size_t>(j)]->toFront(false);
    mWhiteTemplate->setVisible(false);
    mBlackTemplate->setVisible(false);
}

void SoftKeyboard::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    // Scales the finished layout instead of computing it again: keys laid out for a width of 400
    // are drawn at 1.5 times when the keyboard is 600 wide. An empty container is skipped to avoid
    // dividing by zero.
    if (mContainer != nullptr && mContainer->getWidth() > 0 && mContainer->getHeight() > 0)
        mContainer->setTransform(juce::AffineTransform::scale(
            static_cast<float>(getWidth()) / static_cast<float>(mContainer->getWidth()),
            static_cast<float>(getHeight()) / static_cast<float>(mContainer->getHeight())));
}

int SoftKeyboard::KeyIndexOf(SmartComponent* component) const
{
    const auto it = mKeyIndex.find(component);
    return it == mKeyIndex.end() ? -1 : it->second;
}

void SoftKeyboard::SetValue(int key, float value)
{
    // With an offset of 12, key 3 writes the parameter at index 15. A key that falls on no
    // parameter is silently ignored.
    const int id = GetParamIdFromIdx(mStartOffset + key);
    if (id == -1)
        return;
    SetParamValue(id, value, true);
}

// The lower the point on the key, the higher the velocity: y 60 on a key 120 high gives 63, and
// the result stays within 1 to 127 for a positive height.
int SoftKeyboard::ComputeVelocity(bool, bool, int y, int height)
{
    return static_cast<int>(Clamped(static_cast<float>(y) / static_cast<float>(height)) * 127.0f);
}

void SoftKeyboard::onSmartComponentMouseDown(SmartComponent* component, const juce::MouseEvent& e)
{
    const int j = KeyIndexOf(component);
    if (j < 0 || component->getHeight() <= 0)
        return;
    const float v = Clamped(std::round(e.position.y) / static_cast<float>(component->getHeight()));
    // The entry is filed under the key where the press began, and its value is the key now held,
    // or -1 for none. Presses begun on different keys are thus followed separately.
    mGestures[j] = j;
    // Truncating to a whole step leaves a multiple of 1/127: half way down the key, 63.5 becomes
    // 63/127.
    SetValue(j, static_cast<float>(static_cast<int>(v * 127.0f)) * kSoftStep);
}

void SoftKeyboard::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& e)
{
    const int j = KeyIndexOf(component);
    if (j < 0 || mContainer == nullptr)
        return;
    // Drag events keep coming from the key where the press began, so the point is moved to the
    // container's coordinates to find the key now under it.
    const juce::Point<int> p = e.getEventRelativeTo(mContainer.get()).getPosition();
    int a = -1;
    // Black keys are searched first because they lie over the white ones. They must also pass
    // their own hit test, at the point relative to the key.
    for (const auto& [c, index] : mKeyIndex)
        if (IsBlackKey(index) && c->isVisible() && c->getBounds().contains(p) &&
            c->hitTest(p.x - c->getX(), p.y - c->getY())) {
            a = index;
            break;
        }
    if (a == -1)
        for (const auto& [c, index] : mKeyIndex)
            if (!IsBlackKey(index) && c->isVisible() && c->getBounds().contains(p)) {
                a = index;
                break;
            }
    const auto it = mGestures.find(j);
    if (it == mGestures.end())
        return;
    const int s = it->second;
    // The old key is released before the new one is pressed. Sliding from key 4 to key 5 writes 0
    // to key 4, then a velocity to key 5. Off the keys the entry stays at -1, so coming back plays
    // again.
    if (a != s && s != -1) {
        SetValue(s, 0.0f);
        it->second = -1;
    }
    // Moving within the held key ends here, so its velocity stays the one from when it was
    // entered.
    if (a == -1 || a == it->second)
        return;
    const float h = static_cast<float>(std::max(mKeys[static_cast<std::size_t>(a)]->getHeight(), 1));
    const float v = Clamped(e.position.y / h);
    it->second = a;
    SetValue(a, static_cast<float>(static_cast<int>(v * 127.0f)) * kSoftStep);
}

void SoftKeyboard::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent&)
{
    const int j = KeyIndexOf(component);
    const auto it = mGestures.find(j);
    if (it == mGestures.end())
        return;
    // Releases the key the slide ended on, which need not be the one pressed first. After a slide
    // off the keys there is nothing left to release.
    if (it->second != -1)
        SetValue(it->second, 0.0f);
    mGestures.erase(it);
}

void SoftKeyboard::Light(int key, bool on)
{
    IButton* k = GetKey(key);
    // The toggle state is touched only when it differs, so repeated values cause no further work
    // on the button.
    if (k != nullptr && k->GetToggleState() != on)
        k->SetToggleState(on);
}

void SoftKeyboard::UpdateViewFromModel(int id)
{
    if (id == -1)
        return;
    // The inverse of the mapping in SetValue; a parameter outside the range of the keys changes
    // nothing on screen.
    const int k = GetParamIdxFromId(id) - mStartOffset;
    if (k < 0 || k >= static_cast<int>(mKeys.size()))
        return;
    Light(k, std::clamp(GetParameterController(id)->GetValue(), 0.0f, 1.0f) > 0.0f);
}

void SoftKeyboard::SetStartNoteOffset(int offset)
{
    if (offset == mStartOffset)
        return;
    mStartOffset = offset;
    const bool anyLit = std::any_of(mKeys.begin(), mKeys.end(), [](IButton* k) { return k->GetToggleState(); });
    if (!anyLit)
        return;
    const int n = static_cast<int>(GetEntries().size());
    for (int i = 0; i < n; ++i) {
        // Lights are worked out again from the parameter values under the new offset: with 12,
        // entry 12 now belongs to key 0 and entry 11 to none.
        const int k = i - offset;
        if (k < 0 || k >= static_cast<int>(mKeys.size()))
            continue;
        const int id = GetParamIdFromIdx(i);
        Light(k, id != -1 && GetParameterController(id)->GetValue() > 0.0f);
    }
}

// ------------------------------------------------------------ older form

SoftKeyboardWithImages::~SoftKeyboardWithImages() = default;

void SoftKeyboardWithImages::ReadWidgetAttributes(const XmlNode* node, const XmlNode* style,
                                                  DeclarativeUI::SShared& shared)
{
    SoftKeyboard::ReadWidgetAttributes(node, style, shared);
    const std::pair<const char*, const char*> images[] = {{"white-pressed", "WhitePressed"},
                                                          {"white-released", "WhiteReleased"},
                                                          {"black-pressed", "BlackPressed"},
                                                          {"black-released", "BlackReleased"}};
    // The images are stored under these keys because the template building below asks for their
    // sizes and paths by the same names.
    for (const auto& [attribute, key] : images)
        ReloadImage(key, shared.GetRequiredAttribute(attribute, node, style, GetName()));
    mWhiteMargin = GetAttributeValue<int>("white-margin", node, style, 0, shared.mNumericConstants, 2147483647);
}

void SoftKeyboardWithImages::UpdateAfterChildrenLoading()
{
    int whites = 0;
    for (int n = GetFirstMidiNote(); n < GetFirstMidiNote() + GetKeyCount(); ++n)
        whites += IsWhiteNote(n) ? 1 : 0;
    int ww = 0, wh = 0, bw = 0, bh = 0;
    GetImageSize("WhiteReleased", ww, wh);
    GetImageSize("BlackReleased", bw, bh);
    // The margin narrows each white key, and the base layout then spreads the freed width over the
    // gaps. For 7 white keys in 700 pixels with a margin of 2, each is 98 wide.
    const int whiteWidth = whites > 0 ? getWidth() / whites - mWhiteMargin : 0;
    // The black key keeps the proportions of the released images. Multiplying before dividing
    // preserves precision in integers: a 30 pixel black image beside a 50 pixel white one gives 30
    // * 98 / 50, or 58.
    const int blackWidth = ww > 0 ? bw * whiteWidth / ww : 0;
    const int blackHeight = wh > 0 ? getHeight() * bh / wh : 0;
    const auto make = [&](const char* suffix, const char* released, const char* pressed, int w, int h) {
        auto* t = new IButton(GetName() + suffix);
        t->ReloadImage("bg-image", GetImagePath(released));
        t->ReloadImage("active-bg-image", GetImagePath(pressed));
        t->setBounds(0, 0, w, h);
        addAndMakeVisible(t);
        AddSmartChild(t);
    };
    make(" White Key Template", "WhiteReleased", "WhitePressed", whiteWidth, getHeight());
    make(" Black Key Template", "BlackReleased", "BlackPressed", blackWidth, blackHeight);
    // This must come last, because the base method looks up the two templates by the names given
    // just above.
    SoftKeyboard::UpdateAfterChildrenLoading();
}

}  // namespace Korvane::JuceKorvaneLib
