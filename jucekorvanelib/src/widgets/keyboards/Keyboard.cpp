/*
 * Builds a playable keyboard from a folder of images whose file names give note, state, part and x
 * position, and turns mouse presses into parameter values. The constructor scans the folder and
 * checks it against the XML. InitAsynchronouslyAtTheEnd then creates the keys, stacks them and
 * sizes them to the keyboard's height. A click or drag goes through NoteOnMouse and NoteOffMouse,
 * which write to the key's parameter, and a changed toggle state comes back through
 * onToggleStateChanged to swap the key's bounds. mKeys holds the keys by note, and mGestures holds
 * what sounds for each press, under the note where it began.
 */
#include "jucekorvanelib/widgets/keyboards/Keyboard.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <vector>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/widgets/keyboards/KeyImageFolder.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kSource = "widgets/Keyboard";
constexpr const char* kNameForm = "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND ";
constexpr const char* kTopForm = "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND_top ";
constexpr float kVelocityStep = 0.007874016f;  // 1 / 127

// The lower bound matters: a press at the very top of a key gives 1/127 and not 0, since 0 is what
// NoteOffMouse sends as a release.
float ClampVelocity(float v)
{
    return std::clamp(v, kVelocityStep, 1.0f);
}

// Drops the fraction: 0.5 gives 63.5 and so 63, and 1.0 gives 127.
int TruncVelocity(float v)
{
    return static_cast<int>(v * 127.0f);
}

}  // namespace

// ------------------------------------------------------------ key

KeyboardKey::KeyboardKey(const std::string& name, unsigned note, DeclarativeUI::IParameterControllerGenerator* generator,
                         int paramId)
    : ButtonControlled(name, true, generator, paramId), mNote(note)
{
    // A key without a controller passes this test and is later ignored by SendVelocity.
    if (DeclarativeUI::IParameterController* c = FirstController(); c != nullptr && c->IsDiscrete())
        throw CException("Do not use a discrete parameter for Keyboard keys - it makes the top part of the keys "
                         "inactive due to a velocity < 0.5",
                         "Korvane::JuceKorvaneLib::KeyboardKey::KeyboardKey", 29);
    SetClickOnMouseDown(true);
    SetScaleMode(2);
}

KeyboardKey::~KeyboardKey() = default;

// Writes velocity / 127 to the parameter, so 127 gives about 1.0 and 0 releases the note. The
// begin and end calls enclose this single write and not the time the key is held, so press and
// release are two separate gestures.
void KeyboardKey::SendVelocity(int velocity)
{
    const float value = static_cast<float>(velocity) * kVelocityStep;
    DeclarativeUI::IParameterController* c = FirstController();
    if (c == nullptr)
        return;
    CLog::Log("gui_event", kLogNotice, "Keyboard key clicked, param:", c->GetName(), " velocity:", value);
    c->BeginGesture();
    SetParamValueOnAll(value, true);
    c->EndGesture();
}

// Goes straight to SmartComponent and bypasses any handling in ButtonControlled. The value is
// written by SendVelocity, from the keyboard's listener methods, because it depends on where the
// key was hit.
void KeyboardKey::mouseDown(const juce::MouseEvent& e)
{
    DeclarativeUI::SmartComponent::mouseDown(e);
}

void KeyboardKey::mouseUp(const juce::MouseEvent& e)
{
    DeclarativeUI::SmartComponent::mouseUp(e);
}

// ------------------------------------------------------------ creation

Keyboard::Keyboard(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const Settings& s)
    : SmartComponent(name),
      ISmartComponentListener(name + "_Listener"),
      mGenerator(generator),
      mFirstParamId(s.firstParamId),
      mFirstNote(s.firstNote),
      mKeyCount(s.keyCount),
      mTransparency(s.transparency),
      mAdjustSpacing(s.adjustSpacing),
      mMinimalSpacing(s.minimalSpacing),
      mKeyXScale(s.keyXScale),
      mDragMargin(s.dragMargin),
      mOnly200pImages(s.only200pImages),
      mImagePath(s.imagePath)
{
    // An empty marker asks for the folder itself. If it isn't found, mFolder stays empty, the scan
    // finds no key, and the count test below throws for any keyboard meant to have keys.
    const KeyImageFolder found = FindKeyImageFolder(mImagePath, "");
    mFolder = found.folder;
    // Listing uses the folder of the current size. The paths handed to the keys either point into
    // that same folder or keep the image path as written, including a size placeholder if it has
    // one.
    mPrefix = mOnly200pImages ? found.folder : found.root + mImagePath;
    ScanKeyImages();
    const int found_notes = static_cast<int>(mKeys.size());
    // The scan keeps only notes inside the range given in the XML, so an equal count means that no
    // note of the range is missing. CreateKeys depends on this when it numbers the parameters by
    // counting.
    if (found_notes != mKeyCount)
        throw CException("Nb keys in xml (" + std::to_string(mKeyCount) + ") is different of nb resources files (" +
                             std::to_string(found_notes) + ")",
                         kSource, 112);
    if (!mKeys.empty() && mKeys.begin()->first != mFirstNote)
        throw CException("Midi Note found in xml (" + std::to_string(mFirstNote) + ") is not in the file (" +
                             std::to_string(mKeys.begin()->first) + ")",
                         kSource, 114);
}

// The base classes are torn down after this body, so the keys are detached while the listener is
// still whole. A key pointer may be null if the keys were not created.
Keyboard::~Keyboard()
{
    for (auto& [note, info] : mKeys) {
        if (info.key != nullptr)
            info.key->RemoveListener(this);
        if (info.bottomKey != nullptr)
            info.bottomKey->RemoveListener(this);
    }
}

Keyboard* Keyboard::Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    const XmlNode* style = shared.GetStyle(node);
    const auto& k = shared.mNumericConstants;
    const auto required = [&](const char* name, int line) -> std::string {
        const XmlAttribute* a = FindAttribute(name, node, nullptr);
        if (a == nullptr)
            throw CException(std::string("Attribute (") + name + ") required not defined", kSource, line);
        return std::string(a->value(), a->value_size());
    };
    // Takes a literal decimal number only. Unlike the optional attributes below, it is not given
    // the table of numeric constants.
    const auto plainInt = [&](const char* name, int line) {
        const std::string text = required(name, line);
        const std::optional<int> v = ParseKeyImageInt(text);
        if (!v)
            throw CException(std::string("Attribute (") + name + ") is not a decimal number: " + text, kSource, line);
        return *v;
    };
    // Three attributes must be present: img-path, midi-first and nb-keys. The others fall back to
    // the defaults given here, and drag-margin and only-200p-images are also looked up with the
    // element's style.
    Settings s;
    s.imagePath = shared.ResolveText(required("img-path", 639), shared.mStringConstants);
    s.firstNote = plainInt("midi-first", 642);
    s.keyCount = plainInt("nb-keys", 645);
    s.firstParamId = params.mainId;
    s.keyXScale = GetAttributeValue<float>("scale-keys-pos-x", node, nullptr, 1.0f, k, 3.40282347e38f);
    s.transparency = GetAttributeValue<int>("transparency", node, nullptr, 0, k, INT_MAX) > 0;
    s.adjustSpacing = GetAttributeValue<int>("adjust-spacing", node, nullptr, 0, k, INT_MAX) > 0;
    s.minimalSpacing = GetAttributeValue<int>("minimal-spacing", node, nullptr, 0, k, INT_MAX);
    s.dragMargin = static_cast<int>(GetAttributeValue<double>("drag-margin", node, style, 10.0, k, 1e9));
    s.only200pImages = GetBoolAttribute("only-200p-images", node, style, true, k);
    // Allocated with new and returned as a raw pointer, so the caller takes over the keyboard.
    return new Keyboard(title, shared.mControllerGenerator, s);
}

// Splits names at underscores. With a scale of 1, "key_up_60_bounds_120_180_top" gives note 60,
// the up image of the upper part and x 120; the sixth piece is never read. Names with fewer than
// five pieces are skipped as unrelated files, but a longer name that breaks the form throws.
void Keyboard::ScanKeyImages()
{
    mKeys.clear();
    if (mFolder.empty())
        return;
    for (const std::string& file : ListKeyImageFiles(mFolder)) {
        const std::string stem = std::filesystem::path(file).stem().string();
        std::vector<std::string> t;
        SplitString(stem, t, "_", false);
        if (t.size() < 5)
            continue;
        const std::string path = JoinKeyImagePath(mPrefix, file);
        // Empties mKeys before throwing, so no half-filled map remains. It never returns, which is
        // why the optionals may be dereferenced after the tests that call it.
        const auto fail = [&](const char* form, int line) {
            mKeys.clear();
            throw CException(form + path, kSource, line);
        };
        if (t[0] != "key" || t[3] != "bounds")
            fail(kNameForm, 367);
        const bool up = t[1] == "up";
        if (!up && t[1] != "down")
            fail(kNameForm, 362);
        const std::optional<int> note = ParseKeyImageInt(t[2]);
        const std::optional<int> xStart = ParseKeyImageInt(t[4]);
        if (!note || !xStart)
            fail(kNameForm, 367);
        bool bottom = false;
        // The part is the seventh piece. Shorter names count as the upper part, which is also the
        // whole key on a keyboard with one part.
        if (t.size() >= 7) {
            if (t[6] == "bottom")
                bottom = true;
            else if (t[6] != "top")
                fail(kTopForm, up ? 340 : 354);
            if (up)
                mTwoPart = true;
        }
        if (*note < mFirstNote || *note >= mFirstNote + mKeyCount)
            continue;
        KeyInfo& info = mKeys[*note];
        // The scaled position is cut to a whole pixel: 121 at a scale of 0.5 gives 60. Both parts
        // of a note share upX and downX, so the last file in sorted order decides them.
        const int x = static_cast<int>(static_cast<float>(*xStart) * mKeyXScale);
        if (up) {
            (bottom ? info.upBottomPath : info.upPath) = path;
            info.upX = x;
        } else {
            (bottom ? info.downBottomPath : info.downPath) = path;
            info.downX = x;
        }
    }
}

// ------------------------------------------------------------ keys

KeyboardKey* Keyboard::GetKey(int note) const
{
    const auto it = mKeys.find(note);
    return it == mKeys.end() ? nullptr : it->second.key;
}

KeyboardKey* Keyboard::GetBottomKey(int note) const
{
    const auto it = mKeys.find(note);
    return it == mKeys.end() ? nullptr : it->second.bottomKey;
}

// Can rebuild the keys from scratch. The pointers are cleared before the children are deleted, so
// none is left dangling, and CreateKeys can count on null for keys it has not reached.
void Keyboard::InitAsynchronouslyAtTheEnd()
{
    for (auto& [note, info] : mKeys) {
        info.key = nullptr;
        info.bottomKey = nullptr;
    }
    DeleteAllChildren();
    CreateKeys();
    // The first key's smaller x becomes the origin and is subtracted from all positions. That
    // leaves it at 0, so a second run subtracts nothing more.
    if (const auto first = mKeys.find(mFirstNote); first != mKeys.end())
        mFirstKeyOffset = std::min(first->second.downX, first->second.upX);
    if (mTwoPart) {
        LayoutTwoPartKeys();
    } else {
        int i = 0;
        for (auto& [note, info] : mKeys) {
            info.downX -= mFirstKeyOffset;
            info.upX -= mFirstKeyOffset;
            PlaceKey(info.key, info.upX, i);
            ++i;
        }
        // Fills the on and off sizes before the keys read their parameters below; ApplyKeyGeometry
        // needs them if a toggle state changes.
        UpdateChildrenBounds();
    }
    // The keys show what their parameters hold already.
    for (auto& [note, info] : mKeys)
        if (info.key != nullptr)
            info.key->UpdateViewFromModel(-1);
}

void Keyboard::CreateKeys()
{
    int i = 0;
    // The images are loaded now: the keys' hit tests read their pixels.
    const auto setImages = [](KeyboardKey& key, const std::string& down, const std::string& up) {
        // On shows the down image and off the up image. The hover states use the same files, so
        // pointing at a key does not change its look.
        key.ReloadImage("img-on", down);
        key.ReloadImage("img-hover-on", down);
        key.ReloadImage("img-off", up);
        key.ReloadImage("img-hover-off", up);
    };
    try {
        for (auto& [note, info] : mKeys) {
            const std::string name = GetName() + "_" + std::to_string(note);
            // Parameters follow note order: with first note 36 and first parameter 100, note 40
            // gets 104. A lower part gets the same id as its upper part, so both follow one value.
            info.key = new KeyboardKey(name, static_cast<unsigned>(note), mGenerator, mFirstParamId + i);
            setImages(*info.key, info.downPath, info.upPath);
            if (mTwoPart && !info.downBottomPath.empty()) {
                info.bottomKey =
                    new KeyboardKey(name + "_Bottom", static_cast<unsigned>(note), mGenerator, mFirstParamId + i);
                setImages(*info.bottomKey, info.downBottomPath, info.upBottomPath);
            }
            ++i;
        }
    } catch (...) {
        // The keys made so far are no children yet.
        for (auto& [note, info] : mKeys) {
            // Entries not reached yet are null, and deleting null does nothing.
            delete info.key;
            delete info.bottomKey;
            info.key = nullptr;
            info.bottomKey = nullptr;
        }
        throw;
    }
}

void Keyboard::PlaceKey(KeyboardKey* key, int x, int index)
{
    if (key == nullptr)
        return;
    key->AddListener(this);
    key->setVisible(true);
    // In JUCE, -1 inserts in front of the other children and 0 behind them. With transparency and
    // four keys, the order from back to front is 3, 2, 0, 1, so the overlap runs from the middle
    // outwards. Without it, a key goes behind those placed earlier.
    addChildComponent(key, mTransparency && index < mKeyCount / 2 ? -1 : 0);
    int w = 0, h = 0;
    key->GetImageSize("img-off", w, h);
    // The image's own size is provisional; UpdateKeySizes fits it to the keyboard's height later
    // but keeps the x set here.
    key->setBounds(x, 0, w, h);
    AddSmartChild(key);
}

// Gives both parts the same place and then restacks them. Each toFront call puts a key above all
// others, so the last call wins, and walking in from both ends leaves the middle keys on top.
void Keyboard::LayoutTwoPartKeys()
{
    int i = 0;
    for (auto& [note, info] : mKeys) {
        info.downX -= mFirstKeyOffset;
        info.upX -= mFirstKeyOffset;
        PlaceKey(info.key, info.upX, i);
        PlaceKey(info.bottomKey, info.upX, i);
        ++i;
    }
    const int n = mKeyCount;
    const int f = mFirstNote;
    const auto front = [](KeyboardKey* key) {
        // Lookups beyond either end give null and are skipped. The false argument raises the key
        // without taking keyboard focus.
        if (key != nullptr)
            key->toFront(false);
    };
    for (int j = 0; j < n / 2; ++j) {
        front(GetKey(f + j + 1));
        front(GetKey(f + n - 2 - j));
        front(GetBottomKey(f + j));
        front(GetBottomKey(f + n - 1 - j));
        // Neighbouring white keys, such as E and F, have no black key between them. The lower part
        // of E was just raised above the upper part of F, so F's upper part is raised once more;
        // the next test does the same from the right end.
        if (IsWhiteNote(f + j) && IsWhiteNote(f + j + 1))
            front(GetKey(f + j + 1));
        if (IsWhiteNote(f + n - 1 - j) && IsWhiteNote(f + n - 2 - j))
            front(GetKey(f + n - 2 - j));
    }
    // With an odd count the loop does not reach the middle key's lower part: for five keys it
    // raises those at 0, 1, 3 and 4, and this raises 2.
    if (IsWhiteNote(f + n / 2))
        front(GetBottomKey(f + n / 2));
    UpdateChildrenBounds();
}

void Keyboard::UpdateChildrenBounds()
{
    // The base class runs first because UpdateKeySizes reads the x positions from the keys
    // afterwards.
    SmartComponent::UpdateChildrenBounds();
    UpdateKeySizes();
}

// Scales each image to the full keyboard height and keeps its proportions: a 40 by 200 image on a
// keyboard 100 high becomes 20 by 100. Down and up images are measured separately, since their
// widths may differ. With adjust-spacing, a second stage then evens out the gaps between white
// keys.
void Keyboard::UpdateKeySizes()
{
    const float kbH = static_cast<float>(getHeight());
    for (auto& [note, info] : mKeys) {
        KeyboardKey* key = info.key;
        if (key == nullptr || key->getWidth() <= 0)
            continue;
        info.xOn = info.xOff = key->getX();
        int w = 0, h = 0;
        if (key->GetImageSize("img-on", w, h) && h > 0) {
            const float f = kbH / static_cast<float>(h);
            info.widthOn = static_cast<int>(static_cast<float>(w) * f);
            info.heightOn = static_cast<int>(static_cast<float>(h) * f);
        }
        if (key->GetImageSize("img-off", w, h) && h > 0) {
            const float f = kbH / static_cast<float>(h);
            info.widthOff = static_cast<int>(static_cast<float>(w) * f);
            info.heightOff = static_cast<int>(static_cast<float>(h) * f);
        }
        key->setBounds(info.xOff, 0, info.widthOff, info.heightOff);
        if (info.bottomKey != nullptr)
            info.bottomKey->setBounds(info.xOff, 0, info.widthOff, info.heightOff);
    }
    if (!mAdjustSpacing)
        return;
    // The white key left of a white note: one semitone down from C and F,
    // two from the others.
    const auto previousWhite = [](int note) {
        const int pc = ((note % 12) + 12) % 12;
        return note - (pc == 0 || pc == 5 ? 1 : 2);
    };
    // Gives the distance from the right edge of the previous white key to this one: x 50 after a
    // key at 20 with width 28 gives 2. A negative result means overlap. Black notes and whites
    // without a left neighbour in the map give nothing.
    const auto gapOf = [&](int note, KeyInfo*& prev) -> std::optional<int> {
        if (IsBlackNote(note))
            return std::nullopt;
        const auto it = mKeys.find(previousWhite(note));
        if (it == mKeys.end() || it->second.key == nullptr)
            return std::nullopt;
        prev = &it->second;
        return mKeys.at(note).xOn - (prev->xOn + prev->widthOn);
    };
    int smallest = 1000;
    for (auto& [note, info] : mKeys) {
        KeyInfo* prev = nullptr;
        if (info.key != nullptr)
            if (const auto gap = gapOf(note, prev))
                smallest = std::min(smallest, *gap);
    }
    // The smallest gap found becomes the common one, unless minimal-spacing asks for more.
    const int target = std::max(smallest, mMinimalSpacing);
    for (auto& [note, info] : mKeys) {
        KeyInfo* prev = nullptr;
        if (info.key == nullptr)
            continue;
        const auto gap = gapOf(note, prev);
        if (!gap || *gap == target)
            continue;
        // Only widths change, never x. With a target of 2, a gap of 4 widens the left key by 2;
        // with a target of 3, a gap of 2 narrows it by 1. A white key is the left neighbour of
        // just one other, so it is adjusted once and the gaps still to be read are unaffected.
        prev->widthOn += *gap - target;
        prev->widthOff += *gap - target;
        prev->key->setBounds(prev->xOff, 0, prev->widthOff, prev->heightOff);
        if (prev->bottomKey != nullptr)
            prev->bottomKey->setBounds(prev->xOff, 0, prev->widthOff, prev->heightOff);
    }
}

// The upper key's toggle state decides for both parts, so they change size together whichever of
// them reported the change.
void Keyboard::ApplyKeyGeometry(KeyInfo& info)
{
    if (info.key == nullptr)
        return;
    const bool on = info.key->GetToggleState();
    const juce::Rectangle<int> r = on ? juce::Rectangle<int>(info.xOn, 0, info.widthOn, info.heightOn)
                                      : juce::Rectangle<int>(info.xOff, 0, info.widthOff, info.heightOff);
    info.key->setBounds(r);
    if (mTwoPart && info.bottomKey != nullptr)
        info.bottomKey->setBounds(r);
}

// ------------------------------------------------------------ playing

int Keyboard::ComputeVelocity(bool black, bool plain, int y, int height)
{
    float v = static_cast<float>(y) / static_cast<float>(height);
    if (black && !plain)
        v *= 2.0f;
    return TruncVelocity(ClampVelocity(v));
}

// inParentKey is the note where the mouse went down, and inKeyNum is the one to sound. After a
// drag from 60 to 62, the entry for 60 holds 62, so the release can find the right key. An unknown
// note is logged and leaves the gestures alone.
void Keyboard::NoteOnMouse(int inKeyNum, int velocity, int inParentKey)
{
    KeyboardKey* key = GetKey(inKeyNum);
    if (key == nullptr) {
        CLog::LogWithLocation("Keyboard", 485, "Korvane::JuceKorvaneLib::Keyboard::NoteOnMouse", "midi", kLogError,
                              "Midi Note sent not enabled on Keyboard\n[LOG] ## inKeyNum = ", inKeyNum,
                              "\n[LOG] ## inParentKey = ", inParentKey);
        return;
    }
    mGestures[inParentKey].sounding = inKeyNum;
    key->SendVelocity(velocity);
}

// Releases what the gesture is sounding now, which may differ from the key first pressed. Without
// a gesture, the lookup uses -1 and ends in the log if no such key exists.
void Keyboard::NoteOffMouse(int inParentKey)
{
    const auto it = mGestures.find(inParentKey);
    const int sounding = it == mGestures.end() ? -1 : it->second.sounding;
    KeyboardKey* key = GetKey(sounding);
    if (key == nullptr) {
        CLog::LogWithLocation("Keyboard", 500, "Korvane::JuceKorvaneLib::Keyboard::NoteOffMouse", "midi", kLogError,
                              "Midi Note sent not enabled on Keyboard\n[LOG] ## inParentKey = ", inParentKey);
        return;
    }
    key->SendVelocity(0);
    // Two-part keyboards keep the entry, because its x and y must survive the release in the
    // middle of a drag; onSmartComponentMouseUp removes it.
    if (!mTwoPart)
        mGestures.erase(inParentKey);
}

void Keyboard::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    auto* key = dynamic_cast<KeyboardKey*>(component);
    // The height is a divisor below, so a key without one is ignored.
    if (key == nullptr || key->getHeight() <= 0)
        return;
    const int note = static_cast<int>(key->GetNote());
    float v = ClampVelocity(e.position.y / static_cast<float>(key->getHeight()));
    if (IsBlackNote(note))
        v = ClampVelocity(v * 2.0f);
    NoteOnMouse(note, TruncVelocity(v), note);
    if (mTwoPart) {
        Gesture& g = mGestures[note];
        // Stored in the keyboard's coordinates, since a drag may lead to another key.
        g.x = key->getX() + e.x;
        g.y = key->getY() + e.y;
    }
}

void Keyboard::onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    auto* key = dynamic_cast<KeyboardKey*>(component);
    if (key == nullptr)
        return;
    const int note = static_cast<int>(key->GetNote());
    NoteOffMouse(note);
    if (mTwoPart)
        mGestures.erase(note);
}

void Keyboard::onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    auto* origin = dynamic_cast<KeyboardKey*>(component);
    if (origin == nullptr)
        return;
    // JUCE keeps sending drag events to the component where the press began, with positions
    // relative to it, so they are converted before looking for the key under the mouse. Off the
    // keys there is no target, and the held note goes on sounding.
    const int mx = origin->getX() + e.x;
    const int my = origin->getY() + e.y;
    auto* target = dynamic_cast<KeyboardKey*>(getComponentAt(juce::Point<int>(mx, my)));
    if (target == nullptr)
        return;
    const int originNote = static_cast<int>(origin->GetNote());
    const auto it = mGestures.find(originNote);
    if (it == mGestures.end())
        return;
    const int current = it->second.sounding;
    const int newNote = static_cast<int>(target->GetNote());
    if (!mTwoPart) {
        if (newNote != current)
            SwitchDragNote(originNote, current, newNote, e, *target);
        return;
    }
    // The margin keeps small movements near a border from switching back and forth. A margin of 10
    // at scale 1.5 gives 15, so after a press at x 100 a higher note needs x above 115.
    const int m = static_cast<int>(std::ceil(static_cast<float>(mDragMargin) * GetScaleFactor()));
    const int gx = it->second.x;
    const int gy = it->second.y;
    bool change = false;
    if ((newNote > current && mx > gx + m) || (newNote < current && mx < gx - m)) {
        change = true;
    } else {
        // Covers vertical slides between black and white keys. Keys are laid out at y 0, so this
        // height compares directly with the stored one: from a black key pressed at 40 with a
        // margin of 15, a white key takes over below 55.
        const int yInNew = my - target->getY();
        if (IsBlackNote(current) && IsWhiteNote(newNote))
            change = yInNew > gy + m;
        else if (IsWhiteNote(current) && IsBlackNote(newNote))
            change = yInNew < gy - m;
    }
    if (!change)
        return;
    // Moves the reference point, so the next change needs the full margin again from here.
    it->second.x = mx;
    it->second.y = my;
    SwitchDragNote(originNote, current, newNote, e, *target);
}

void Keyboard::SwitchDragNote(int originNote, int current, int newNote, const juce::MouseEvent& e,
                              KeyboardKey& newKey)
{
    CLog::Log("gui_event", kLogNotice, "Drag kbd - release note ", current);
    // The release must come first, because NoteOnMouse overwrites the sounding note that it looks
    // up. On one-part keyboards it also erases the gesture, and NoteOnMouse then creates it anew
    // under the same origin.
    NoteOffMouse(originNote);
    // At least 1, so a key without height cannot cause a division by zero.
    const float h = static_cast<float>(std::max(newKey.getHeight(), 1));
    const int velocity = TruncVelocity(ClampVelocity(e.position.y / h));
    CLog::Log("gui_event", kLogNotice, "Drag event from ", originNote, " to ", newNote, "(velo:", velocity, ")");
    NoteOnMouse(newNote, velocity, originNote);
}

void Keyboard::onToggleStateChanged(DeclarativeUI::SmartComponent* component)
{
    auto* key = dynamic_cast<KeyboardKey*>(component);
    if (key == nullptr)
        return;
    const auto it = mKeys.find(static_cast<int>(key->GetNote()));
    // The note alone is not enough: the component must be one of the two keys held for it.
    if (it == mKeys.end() || (it->second.key != key && it->second.bottomKey != key))
        return;
    ApplyKeyGeometry(it->second);
}

}  // namespace Korvane::JuceKorvaneLib
