/*
 * Draws a piano keyboard whose keys swap between up to eight bitmaps, and turns mouse presses and
 * drags into velocities written to one parameter per note. The constructor scans an image folder
 * into mKeys, a table of paths and x offsets per note, and InitAsynchronouslyAtTheEnd later builds
 * the key components from it inside mContainer. Keys are laid out in image pixels, and a single
 * transform on the container fits them to the widget. A toggle on one key also refreshes its
 * right-hand neighbour, because the image shown can depend on what is held to its left. mGestures
 * records, under the note where the mouse went down, which note is sounding now, so that drags and
 * releases stop the right one.
 */
#include "jucekorvanelib/widgets/keyboards/EightPositionsKeyboard.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/graphics/BuilderMacroNames.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/widgets/keyboards/KeyImageFolder.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kEightSource = "widgets/EightPositionsKeyboard";
constexpr const char* kEightNameForm =
    "EightPositionsKeyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND ";
constexpr float kStep = 0.007874016f;  // 1 / 127

// The lower clamp keeps a press at the very top of a key from becoming 0, the value NoteOffMouse
// sends for a release. Results run from 1 to 127 and the fraction is cut off: 0.5 gives 63.5,
// hence 63.
int Velocity(float v)
{
    return static_cast<int>(std::clamp(v, kStep, 1.0f) * 127.0f);
}

}  // namespace

// ------------------------------------------------------------ key

EightPositionsKeyboardKey::EightPositionsKeyboardKey(const std::string& name, unsigned note,
                                                     DeclarativeUI::IParameterControllerGenerator* generator,
                                                     int paramId)
    : ButtonControlled(name, true, generator, paramId), mNote(note)
{
    if (DeclarativeUI::IParameterController* c = FirstController(); c != nullptr && c->IsDiscrete())
        throw CException("Do not use a discrete parameter for EightPositionsKeyboard keys - it makes the top part of "
                         "the keys inactive due to a velocity < 0.5",
                         "Korvane::JuceKorvaneLib::EightPositionsKeyboardKey::EightPositionsKeyboardKey", 29);
    SetClickOnMouseDown(true);
    SetScaleMode(2);
}

EightPositionsKeyboardKey::~EightPositionsKeyboardKey() = default;

void EightPositionsKeyboardKey::SendVelocity(int velocity)
{
    // Maps 0 to 127 onto the parameter's 0 to 1 range: 64 becomes about 0.504, and 0 stays 0 for a
    // release.
    const float value = static_cast<float>(velocity) * kStep;
    DeclarativeUI::IParameterController* c = FirstController();
    if (c == nullptr)
        return;
    CLog::Log("gui_event", kLogNotice, "EightPositionsKeyboard key clicked, param:", c->GetName(), " velocity:", value);
    // The gesture opens and closes around this single write, so it doesn't stay open while the key
    // is held. The release makes a separate call with velocity 0 and its own gesture.
    c->BeginGesture();
    SetParamValueOnAll(value, true);
    c->EndGesture();
}

std::string EightPositionsKeyboardKey::GetKeyPositionImagePath(int position) const
{
    // Position here is zero-based, unlike the numbers in the file names, which start at 1. A bad
    // index is logged and gives an empty path, which LoadPositionImage treats as having no image.
    if (position < 0 || position >= static_cast<int>(mPositionPaths.size())) {
        CLog::LogWithLocation("EightPositionsKeyboard", 75, "GetKeyPositionImagePath", "internal", kLogError,
                              "[EightPositionsKeyboard] Trying to access an element at an invalid position, "
                              "mPositionPaths size : ",
                              mPositionPaths.size(), " , position : ", position);
        return {};
    }
    const std::string& path = mPositionPaths[static_cast<std::size_t>(position)];
    if (path.empty())
        CLog::LogWithLocation("EightPositionsKeyboard", 83, "GetKeyPositionImagePath", "internal", kLogError,
                              "[EightPositionsKeyboard] Position path is an empty string");
    // Stored paths carry a placeholder where the size folder goes. Filling it in at each lookup
    // lets the same key follow a change of image size without another folder scan.
    return ReplaceAll(path, BuilderMacroNames::kSize, KorvaneImageManager::GetInstance().GetCurrentSize());
}

void EightPositionsKeyboardKey::mouseDown(const juce::MouseEvent& e)
{
    DeclarativeUI::SmartComponent::mouseDown(e);
}

void EightPositionsKeyboardKey::mouseUp(const juce::MouseEvent& e)
{
    DeclarativeUI::SmartComponent::mouseUp(e);
}

bool EightPositionsKeyboardKey::hitTest(int x, int y)
{
    CLog::Log("gui_event", kLogNotice, "Down  on component ", GetName());
    // With no bitmap to test against, the whole rectangle is clickable unless the background is
    // fully transparent.
    if (!mHasImage || !mCurrentImage.isValid())
        return GetBackground().GetColour().getAlpha() != 0;
    if (getWidth() <= 0 || getHeight() <= 0)
        return false;
    // Converts from component to image pixels, matching the stretch done in PaintContent. With a
    // 60-pixel image on a key 30 wide, x = 10 reads image column 20. Change both together, or
    // clicks will stop matching what is drawn.
    const int px = static_cast<int>(static_cast<float>(mCurrentImage.getWidth()) / static_cast<float>(getWidth()) *
                                    static_cast<float>(x));
    const int py = static_cast<int>(static_cast<float>(mCurrentImage.getHeight()) / static_cast<float>(getHeight()) *
                                    static_cast<float>(y));
    if (px < 0 || py < 0 || px >= mCurrentImage.getWidth() || py >= mCurrentImage.getHeight())
        return false;
    // Key rectangles can overlap, so faint pixels must let the click fall through to the key
    // behind. Alpha 64 and above counts as part of the key.
    return mCurrentImage.getPixelAt(px, py).getAlpha() > 63;
}

void EightPositionsKeyboardKey::PaintContent(juce::Graphics& g)
{
    if (mHasImage && mCurrentImage.isValid())
        g.drawImage(mCurrentImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

// ------------------------------------------------------------ keyboard

EightPositionsKeyboard::EightPositionsKeyboard(const std::string& name,
                                               DeclarativeUI::IParameterControllerGenerator* generator,
                                               const Settings& s)
    : SmartComponent(name),
      ISmartComponentListener(name + "_Listener"),
      mGenerator(generator),
      mFirstParamId(s.firstParamId),
      mFirstNote(s.firstNote),
      mKeyCount(s.keyCount),
      mTransparency(s.transparency),
      mKeyXScale(s.keyXScale),
      mContainer(name + "_Transformed"),
      mBlackKeyHeight(s.blackKeyHeight),
      mImagePath(s.imagePath)
{
    // This stage gathers paths and offsets and creates no key component, so GetUpperKey and
    // GetLowerKey return null until InitAsynchronouslyAtTheEnd has run.
    const KeyImageFolder found = FindKeyImageFolder(mImagePath, "info.txt");
    FillMapKeysInfos(found.folder, mKeyCount, mFirstNote);
    const int notes = static_cast<int>(mKeys.size());
    // mKeys holds distinct notes inside the requested range, so a size equal to mKeyCount means
    // that no note lacks a folder. An image folder that isn't found leaves the map empty and ends
    // here too, unless zero keys were asked for.
    if (notes != mKeyCount)
        throw CException("Nb keys in xml (" + std::to_string(mKeyCount) + ") is different of nb resources files (" +
                             std::to_string(notes) + ")",
                         kEightSource, 196);
    if (!mKeys.empty() && mKeys.begin()->first != mFirstNote)
        throw CException("Midi Note found in xml (" + std::to_string(mFirstNote) + ") is not in the file (" +
                             std::to_string(mKeys.begin()->first) + ")",
                         kEightSource, 200);
}

EightPositionsKeyboard::~EightPositionsKeyboard()
{
    // The keys hold this object as a listener, so they are detached while they still exist. The
    // container deletes them just after, and the pointers in mKeys are dangling from then on.
    for (auto& [note, info] : mKeys) {
        if (info.upper != nullptr)
            info.upper->RemoveListener(this);
        if (info.lower != nullptr)
            info.lower->RemoveListener(this);
    }
    mContainer.DeleteAllChildren();
}

EightPositionsKeyboard* EightPositionsKeyboard::Create(const XmlNode* node, const std::string& title,
                                                       DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    const auto& k = shared.mNumericConstants;
    const auto required = [&](const char* name, int line) -> std::string {
        const XmlAttribute* a = FindAttribute(name, node, nullptr);
        if (a == nullptr)
            throw CException(std::string("Attribute (") + name + ") required not defined", kEightSource, line);
        return std::string(a->value(), a->value_size());
    };
    // Parses plain text and does not go through the numeric constants, unlike the optional
    // attributes below. A missing attribute and an unreadable number both throw, with the
    // attribute named in the message.
    const auto plainInt = [&](const char* name, int line) {
        const std::string text = required(name, line);
        const std::optional<int> v = ParseKeyImageInt(text);
        if (!v)
            throw CException(std::string("Attribute (") + name + ") is not a decimal number: " + text, kEightSource,
                             line);
        return *v;
    };
    Settings s;
    s.imagePath = shared.ResolveText(required("img-path", 661), shared.mStringConstants);
    s.firstNote = plainInt("midi-first", 664);
    s.keyCount = plainInt("nb-keys", 667);
    s.firstParamId = params.mainId;
    s.keyXScale = GetAttributeValue<float>("scale-keys-pos-x", node, nullptr, 1.0f, k, 3.40282347e38f);
    s.transparency = GetAttributeValue<int>("transparency", node, nullptr, 0, k, INT_MAX) > 0;
    // The default of -1 means no height was given. UpdateAfterChildrenLoading then leaves the
    // ratio alone, and it is measured from the bitmap at the first click on a black key.
    s.blackKeyHeight = GetAttributeValue<int>("black-key-height", node, nullptr, -1, k, INT_MAX);
    return new EightPositionsKeyboard(title, shared.mControllerGenerator, s);
}

void EightPositionsKeyboard::FillMapKeysInfos(const std::string& folder, int keyCount, int firstNote)
{
    mKeys.clear();
    if (folder.empty())
        return;
    const std::string size = KorvaneImageManager::GetInstance().GetCurrentSize();
    for (const std::string& sub : ListKeyImageFolders(folder)) {
        std::vector<std::string> t;
        // The folder name is cut at underscores, with the note in the second part: "key_60" holds
        // the images of note 60. Further parts are ignored, so two folders for the same note fill
        // the same entry.
        SplitString(sub, t, "_", false);
        const std::string subPath = JoinKeyImagePath(folder, sub);
        if (t.empty() || t[0] != "key") {
            CLog::LogWithLocation("EightPositionsKeyboard", 380, "FillMapKeysInfos", "gui", kLogError,
                                  "Folder found in EightPositionsKeyboard path is not a key : ", sub);
            // Ends the whole scan instead of skipping one folder. Notes already read are kept, and
            // if a needed one was still to come, the constructor's count check throws.
            break;
        }
        // Empties the table before throwing so that no half-filled set of keys is left. It never
        // returns, which is why the code after each call can dereference the optionals.
        const auto fail = [&](const std::string& path) {
            mKeys.clear();
            throw CException(kEightNameForm + path, kEightSource, 414);
        };
        // A key folder names its note: "key" alone would index nothing.
        const std::optional<int> note = t.size() >= 2 ? ParseKeyImageInt(t[1]) : std::nullopt;
        if (!note)
            fail(subPath);
        // Folders outside the range are passed over, so one image set can serve smaller keyboards.
        // With a first note of 36 and 25 keys, notes 36 to 60 are kept.
        if (*note < firstNote || *note >= firstNote + keyCount)
            continue;
        // The entry is created before any file is read, so even an empty key folder counts towards
        // the number of keys.
        PositionInfo& info = mKeys[*note];
        for (const std::string& file : ListKeyImageFiles(subPath)) {
            const std::string path = JoinKeyImagePath(subPath, file);
            std::vector<std::string> p;
            SplitString(std::filesystem::path(file).stem().string(), p, "_", false);
            bool lower = false;
            std::optional<int> position, x;
            // Two name forms are accepted. "lower_pos_3_x_120" gives the lower part of the key at
            // position 3, x = 120, while "pos_3_x_120" gives the upper part. In the longer form, a
            // first word other than "lower" also means upper.
            if (p.size() >= 5 && p[1] == "pos" && p[3] == "x") {
                lower = p[0] == "lower";
                position = ParseKeyImageInt(p[2]);
                x = ParseKeyImageInt(p[4]);
            } else if (p.size() >= 4 && p[0] == "pos" && p[2] == "x") {
                position = ParseKeyImageInt(p[1]);
                x = ParseKeyImageInt(p[3]);
            }
            // Positions are numbered 1 to 8: any other number would index
            // past the position table.
            if (!position || !x || *position < 1 || *position > kPositions)
                fail(path);
            // Swaps the current size folder for the placeholder that GetKeyPositionImagePath fills
            // in later. The slashes on both sides restrict the match to a whole folder name, so
            // the same text inside a file name is left alone.
            const std::string stored =
                size.empty() ? path
                             : ReplaceAll(path, "/" + size + "/", std::string("/") + BuilderMacroNames::kSize + "/");
            const auto index = static_cast<std::size_t>(*position - 1);
            (lower ? info.lowerPaths : info.upperPaths)[index] = stored;
            // The offset is shared by the upper and lower images of a position. If their file
            // names disagree, the file listed last decides.
            info.x[index] = *x;
        }
    }
    (void)keyCount;
}

// ------------------------------------------------------------ keys

EightPositionsKeyboardKey* EightPositionsKeyboard::GetUpperKey(int note) const
{
    const auto it = mKeys.find(note);
    return it == mKeys.end() ? nullptr : it->second.upper;
}

EightPositionsKeyboardKey* EightPositionsKeyboard::GetLowerKey(int note) const
{
    const auto it = mKeys.find(note);
    return it == mKeys.end() ? nullptr : it->second.lower;
}

void EightPositionsKeyboard::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // A height given in the XML takes priority: marking the ratio as measured stops the bitmap
    // scan at the first click. A black key height of 80 in a widget 200 high gives 0.4.
    if (mBlackKeyHeight >= 0 && getHeight() > 0) {
        mBlackRatio = static_cast<float>(mBlackKeyHeight) / static_cast<float>(getHeight());
        mBlackRatioMeasured = true;
    }
}

void EightPositionsKeyboard::InitAsynchronouslyAtTheEnd()
{
    // Listeners are removed and pointers cleared before the children are deleted, which lets this
    // method run again without touching freed keys.
    for (auto& [note, info] : mKeys) {
        if (info.upper != nullptr)
            info.upper->RemoveListener(this);
        if (info.lower != nullptr)
            info.lower->RemoveListener(this);
        info.upper = info.lower = nullptr;
    }
    DeleteAllChildren();
    mContainer.DeleteAllChildren();
    KorvaneImageManager& images = KorvaneImageManager::GetInstance();
    const std::string size = images.GetCurrentSize();
    const auto sizeOf = [&](const std::string& stored, int& w, int& h) {
        return images.GetImageSize(ReplaceAll(stored, BuilderMacroNames::kSize, size), w, h, true);
    };
    int i = 0;
    try {
        for (auto& [note, info] : mKeys) {
            const std::string name = GetName() + "_" + std::to_string(note) + "_";
            // Only white notes with a lower image for position 1 get a second component. Both
            // parts use the same parameter id, so they follow one value. Ids rise with the order
            // of mKeys: if the first is 10, the third key uses 12.
            if (IsWhiteNote(note) && !info.lowerPaths[0].empty())
                info.lower = new EightPositionsKeyboardKey(name + "Lower", static_cast<unsigned>(note), mGenerator,
                                                           mFirstParamId + i);
            info.upper = new EightPositionsKeyboardKey(name + "Upper", static_cast<unsigned>(note), mGenerator,
                                                       mFirstParamId + i);
            // Stops at the first missing position. This keeps mPositionPaths free of gaps, so its
            // index matches the index used for x, width and height.
            for (int p = 0; p < kPositions && !info.upperPaths[static_cast<std::size_t>(p)].empty(); ++p) {
                const auto up = static_cast<std::size_t>(p);
                info.upper->mPositionPaths.push_back(info.upperPaths[up]);
                int w = 0, h = 0;
                if (sizeOf(info.upperPaths[up], w, h)) {
                    info.width[up] = w;
                    info.upperHeight[up] = h;
                    // Tracks the right edge of the furthest image over all positions, in image
                    // pixels: x = 500 with a width of 40 gives 540. UpdateKeyLayout divides by
                    // this total to find the scale.
                    mContentWidth = std::max(mContentWidth, info.x[up] + w);
                }
                if (!info.lowerPaths[up].empty() && info.lower != nullptr) {
                    info.lower->mPositionPaths.push_back(info.lowerPaths[up]);
                    if (sizeOf(info.lowerPaths[up], w, h)) {
                        info.width[up] = w;
                        info.lowerHeight[up] = h;
                    }
                }
            }
            ++i;
        }
    } catch (...) {
        // The container doesn't own the keys yet, so they must be deleted by hand here. Clearing
        // the pointers keeps the destructor from using them after the exception is passed on.
        for (auto& [note, info] : mKeys) {
            delete info.upper;
            delete info.lower;
            info.upper = info.lower = nullptr;
        }
        throw;
    }
    addAndMakeVisible(mContainer);
    mContainer.toFront(false);
    i = 0;
    for (auto& [note, info] : mKeys) {
        // In JUCE, -1 adds a child in front of its siblings and 0 puts it behind them. With
        // transparency on and 25 keys, the first 12 are added in front and the other 13 behind.
        const int z = mTransparency && i < mKeyCount / 2 ? -1 : 0;
        for (EightPositionsKeyboardKey* key : {info.upper, info.lower}) {
            if (key == nullptr)
                continue;
            key->AddListener(this);
            key->setVisible(true);
            mContainer.addChildComponent(key, z);
            // One call places both parts of the note, so it isn't repeated for the lower one.
            if (key == info.upper)
                SetKeyBounds(note);
            mContainer.AddSmartChild(key);
        }
        ++i;
    }
    const float scale = GetScaleFactor();
    mContainer.setBounds(0, 0, std::max(mContentWidth, 0), static_cast<int>(static_cast<float>(getHeight()) / scale));
    UpdateKeyLayout();
    const int n = mKeyCount;
    const int f = mFirstNote;
    const auto front = [](EightPositionsKeyboardKey* key) {
        if (key != nullptr)
            key->toFront(false);
    };
    // Works from both ends towards the middle. Each toFront puts a key above those raised earlier,
    // so keys nearer the centre end up on top. Reordering these calls changes which key is drawn
    // over, and clicked before, its neighbour.
    for (int j = 0; j < n / 2; ++j) {
        front(GetUpperKey(f + j + 1));
        front(GetUpperKey(f + n - 2 - j));
        front(GetLowerKey(f + j));
        front(GetLowerKey(f + n - 1 - j));
        // Where two white notes touch, with no black key between them, the upper part of the inner
        // one is raised again, above the lower part of its neighbour raised just before. Notes 40
        // and 41 are such a pair.
        if (IsWhiteNote(f + j) && IsWhiteNote(f + j + 1))
            front(GetUpperKey(f + j + 1));
        if (IsWhiteNote(f + n - 1 - j) && IsWhiteNote(f + n - 2 - j))
            front(GetUpperKey(f + n - 2 - j));
    }
    // With an odd count the loop never reaches the lower part of the centre key. For 25 keys from
    // 36 it stops at 47 on one side and 49 on the other, leaving 48.
    if (IsWhiteNote(f + n / 2))
        front(GetLowerKey(f + n / 2));
    SetScaleMode(1);
    // The keys show what their parameters hold already.
    for (auto& [note, info] : mKeys)
        if (info.upper != nullptr)
            info.upper->UpdateViewFromModel(-1);
}

void EightPositionsKeyboard::LoadPositionImage(EightPositionsKeyboardKey& key)
{
    const std::string path = key.GetKeyPositionImagePath(key.mPositionIndex);
    // The old image is dropped first, so a failed load leaves the key blank instead of showing the
    // wrong position. SetKeyBounds tries again on its next call because mHasImage is still false.
    key.mHasImage = false;
    key.mCurrentImage = {};
    if (!path.empty()) {
        KorvaneImageManager& images = KorvaneImageManager::GetInstance();
        std::string cacheKey;
        if (images.LoadImage(path, cacheKey, false, true)) {
            // A cache entry can exist without a usable image, so it is reloaded before being read.
            if (!images.GetCachedImage(cacheKey).isValid())
                images.ReloadImage(cacheKey);
            key.mCurrentImage = images.GetCachedImage(cacheKey);
            key.mHasImage = key.mCurrentImage.isValid();
        }
    }
    key.repaint();
}

void EightPositionsKeyboard::SetKeyBounds(int note)
{
    const auto it = mKeys.find(note);
    if (it == mKeys.end() || it->second.upper == nullptr)
        return;
    PositionInfo& info = it->second;
    for (EightPositionsKeyboardKey* key : {info.upper, info.lower}) {
        if (key == nullptr)
            continue;
        const int index = key->ComputePositionIndex();
        // This runs on each toggle, so the bitmap is loaded again only if the position changed or
        // no image is held.
        if (index != key->mPositionIndex || !key->mHasImage) {
            key->mPositionIndex = index;
            LoadPositionImage(*key);
        }
    }
    // The clamp just keeps the array index legal. When the position is out of range, valid is
    // false and both parts shrink to nothing, which also makes onSmartComponentClicked ignore
    // them.
    const auto p = static_cast<std::size_t>(std::clamp(info.upper->mPositionIndex, 0, kPositions - 1));
    const bool valid = info.upper->mPositionIndex >= 0 && info.upper->mPositionIndex < kPositions;
    const int x = valid ? info.x[p] : 0;
    const int w = valid ? info.width[p] : 0;
    info.upper->setBounds(x, 0, w, valid ? info.upperHeight[p] : 0);
    if (info.lower != nullptr)
        info.lower->setBounds(x, 0, w, valid ? info.lowerHeight[p] : 0);
}

void EightPositionsKeyboard::UpdateKeyLayout()
{
    // Zero means that no image has been measured yet. Resizes can arrive before the keys are
    // built, and the division below would fail.
    if (mContentWidth <= 0)
        return;
    // Every key loads its image again: the image manager's size folder may
    // have changed since the last layout.
    for (auto& [note, info] : mKeys) {
        SetKeyBounds(note);
        for (EightPositionsKeyboardKey* key : {info.upper, info.lower})
            if (key != nullptr)
                LoadPositionImage(*key);
    }
    mContentScale = static_cast<float>(getWidth()) / static_cast<float>(mContentWidth);
    // The factor applies to both axes. A widget 1080 wide over 540 pixels of content gives 2, then
    // multiplied by mKeyXScale. The keys keep their image-pixel bounds, so mouse code must apply
    // the same factor when it converts points.
    const float s = mContentScale * mKeyXScale;
    mContainer.setTransform(juce::AffineTransform::scale(s));
    mContainer.repaint();
    repaint();
}

void EightPositionsKeyboard::UpdateChildrenBounds()
{
    UpdateKeyLayout();
}

void EightPositionsKeyboard::RefreshLayout()
{
    UpdateKeyLayout();
}

void EightPositionsKeyboard::SetNeighbourFlag(int note, bool white, bool down)
{
    const auto it = mKeys.find(note);
    if (it == mKeys.end())
        return;
    // Both parts get the flag before the bounds are worked out, so they choose their image from
    // the same state. A note beyond the end of the keyboard has no entry and is ignored.
    for (EightPositionsKeyboardKey* key : {it->second.upper, it->second.lower})
        if (key != nullptr)
            (white ? key->mLeftWhiteDown : key->mLeftBlackDown) = down;
    SetKeyBounds(note);
}

void EightPositionsKeyboard::onToggleStateChanged(DeclarativeUI::SmartComponent* component)
{
    auto* key = dynamic_cast<EightPositionsKeyboardKey*>(component);
    if (key == nullptr)
        return;
    const int n = static_cast<int>(key->GetNote());
    SetKeyBounds(n);
    const bool down = key->GetToggleState();
    if (IsBlackNote(n)) {
        SetNeighbourFlag(n + 1, false, down);
    } else {
        // Finds the next white key to the right, stepping over a black one. From 60 it is 62,
        // since 61 is black; from 64 it is 65. A black key such as 61 informs 62 in the branch
        // above.
        const int m = IsBlackNote(n + 1) ? n + 2 : n + 1;
        SetNeighbourFlag(m, true, down);
    }
}

// ------------------------------------------------------------ playing

void EightPositionsKeyboard::MeasureBlackRatio(const juce::Image& image)
{
    // Set before the image is checked, so the scan is made once even if it finds nothing. The
    // ratio then stays 1, which leaves velocities unchanged.
    mBlackRatioMeasured = true;
    mBlackRatio = 1.0f;
    if (!image.isValid())
        return;
    bool seenOpaque = false;
    // Looks for the first fully transparent row below the visible part of the key, starting at row
    // 10. In an image 200 high, a first clear row at 120 gives 0.6. Clear rows above the key are
    // passed over, since nothing opaque has been seen yet.
    for (int row = 10; row < image.getHeight(); ++row) {
        bool clear = true;
        for (int x = 0; x < image.getWidth() && clear; ++x)
            clear = image.getPixelAt(x, row).getAlpha() == 0;
        if (!clear) {
            seenOpaque = true;
        } else if (seenOpaque) {
            mBlackRatio = static_cast<float>(row) / static_cast<float>(image.getHeight());
            return;
        }
    }
}

int EightPositionsKeyboard::ComputeVelocity(bool black, bool plain, int y, int height)
{
    float v = static_cast<float>(y) / static_cast<float>(height);
    // Stretches the visible part of a black key over the full velocity range. With a ratio of 0.6,
    // y = 60 of 200 gives 0.3 / 0.6 = 0.5, hence 63.
    if (black && !plain)
        v /= mBlackRatio;
    return Velocity(v);
}

void EightPositionsKeyboard::NoteOnMouse(int inKeyNum, int velocity, int inParentKey)
{
    EightPositionsKeyboardKey* key = GetUpperKey(inKeyNum);
    if (key == nullptr) {
        CLog::LogWithLocation("EightPositionsKeyboard", 565, "NoteOnMouse", "midi", kLogError,
                              "Midi Note sent not enabled on EightPositionsKeyboard\n[LOG] ## inKeyNum = ", inKeyNum,
                              "\n[LOG] ## inParentKey = ", inParentKey);
        return;
    }
    // Filed under the key that was pressed first, not the one now sounding, because JUCE keeps
    // sending a drag to the component where it began.
    mGestures[inParentKey].sounding = inKeyNum;
    key->SendVelocity(velocity);
}

void EightPositionsKeyboard::NoteOffMouse(int inParentKey)
{
    const auto it = mGestures.find(inParentKey);
    // With no gesture on record, -1 stands for no note; the lookup then normally finds no key, and
    // the call is logged and dropped. The entry itself is kept, because a drag reuses it for the
    // next note.
    const int sounding = it == mGestures.end() ? -1 : it->second.sounding;
    EightPositionsKeyboardKey* key = GetUpperKey(sounding);
    if (key == nullptr) {
        CLog::LogWithLocation("EightPositionsKeyboard", 578, "NoteOffMouse", "midi", kLogError,
                              "Midi Note sent not enabled on EightPositionsKeyboard\n[LOG] ## key = ", sounding);
        return;
    }
    key->SendVelocity(0);
}

void EightPositionsKeyboard::onSmartComponentClicked(DeclarativeUI::SmartComponent* component,
                                                     const juce::MouseEvent& e)
{
    auto* key = dynamic_cast<EightPositionsKeyboardKey*>(component);
    if (key == nullptr || key->getHeight() <= 0)
        return;
    const int n = static_cast<int>(key->GetNote());
    const bool black = IsBlackNote(n);
    // Must come before the velocity below, which divides by this ratio.
    if (black && !mBlackRatioMeasured)
        MeasureBlackRatio(key->mCurrentImage);
    const float v = e.position.y / static_cast<float>(key->getHeight());
    NoteOnMouse(n, Velocity(black ? v / mBlackRatio : v), n);
    Gesture& g = mGestures[n];
    // Kept in container coordinates so that points from different keys can be compared: a click 5
    // pixels into a key at x = 100 is stored as 105.
    g.x = key->getX() + e.x;
    g.y = key->getY() + e.y;
}

void EightPositionsKeyboard::onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component,
                                                     const juce::MouseEvent&)
{
    auto* key = dynamic_cast<EightPositionsKeyboardKey*>(component);
    if (key == nullptr)
        return;
    const int n = static_cast<int>(key->GetNote());
    // Silences the note the drag ended on, which may not be n. The entry has to be erased
    // afterwards, as NoteOffMouse reads it.
    NoteOffMouse(n);
    mGestures.erase(n);
}

void EightPositionsKeyboard::onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component,
                                                       const juce::MouseEvent& e)
{
    auto* origin = dynamic_cast<EightPositionsKeyboardKey*>(component);
    if (origin == nullptr)
        return;
    const int mx = origin->getX() + e.x;
    const int my = origin->getY() + e.y;
    const float s = mContentScale * mKeyXScale;
    // getComponentAt expects points in the keyboard's own space, so the container's scale is
    // applied: x = 300 at a scale of 2 becomes 600. The lookup goes through hitTest, so
    // transparent parts of a key lead to the one behind it.
    const juce::Point<int> at(static_cast<int>(static_cast<float>(mx) * s), static_cast<int>(static_cast<float>(my) * s));
    auto* target = dynamic_cast<EightPositionsKeyboardKey*>(getComponentAt(at));
    const int originNote = static_cast<int>(origin->GetNote());
    const auto it = mGestures.find(originNote);
    if (target == nullptr || it == mGestures.end())
        return;
    const int current = it->second.sounding;
    const int newNote = static_cast<int>(target->GetNote());
    const int gx = it->second.x;
    const int gy = it->second.y;
    bool change = false;
    // The sideways movement since the last change must agree with the direction of the new note.
    // This stops the sound from flipping between overlapping keys when the pointer has barely
    // moved.
    if ((newNote > current && mx > gx) || (newNote < current && mx < gx)) {
        change = true;
    } else {
        const int yInNew = my - target->getY();
        // Otherwise the move can be vertical: down from a black key to a white one, or up from
        // white to black. Keys sit at y = 0 in the container, so this height compares directly
        // with the stored one. Staying on the same note matches neither case.
        if (IsBlackNote(current) && IsWhiteNote(newNote))
            change = yInNew > gy;
        else if (IsWhiteNote(current) && IsBlackNote(newNote))
            change = yInNew < gy;
    }
    if (!change)
        return;
    // The next change is judged from this point, not from where the button went down.
    it->second.x = mx;
    it->second.y = my;
    CLog::Log("gui_event", kLogNotice, "Drag kbd - release note ", current);
    // Release must come before the new note, because NoteOnMouse overwrites the sounding note that
    // NoteOffMouse looks up.
    NoteOffMouse(originNote);
    const float v = static_cast<float>(my - target->getY()) / static_cast<float>(std::max(target->getHeight(), 1));
    const int velocity = Velocity(IsBlackNote(newNote) ? v / mBlackRatio : v);
    CLog::Log("gui_event", kLogNotice, "Drag event from ", originNote, " to ", newNote, "(velo:", velocity, ")");
    NoteOnMouse(newNote, velocity, originNote);
}

}  // namespace Korvane::JuceKorvaneLib
