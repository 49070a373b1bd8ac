#pragma once
// The image keyboard ("keyboard"): one key widget per note, drawn from a
// folder of key images whose file names carry the note and the key's x
// ("key_<up|down>_<note>_bounds_<x start>_<x end>[_<top|bottom>]"). A press
// writes the key's velocity / 127 into the key's parameter inside one edit
// gesture and the release writes 0; dragging across keys glides from note to
// note, releasing each before the next sounds. Keys follow their parameters,
// so notes held elsewhere light them. Perspective keyboards draw each key in
// two parts, a top and a bottom image.
#include <map>
#include <string>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/buttons/ButtonControlled.h"
#include "jucekorvanelib/widgets/keyboards/IKeyboard.h"

namespace Korvane::JuceKorvaneLib {

// One key (or the bottom part of one): a parameter button that plays its
// note. It does not toggle itself: its state follows its parameter.
class KeyboardKey : public ButtonControlled
{
public:
    KeyboardKey(const std::string& name, unsigned note, DeclarativeUI::IParameterControllerGenerator* generator,
                int paramId);
    ~KeyboardKey() override;

    unsigned GetNote() const { return mNote; }
    // Writes velocity / 127 (0 releases) inside one edit gesture.
    void SendVelocity(int velocity);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    unsigned mNote{};
};

class Keyboard : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener, public IKeyboard
{
public:
    struct Settings
    {
        std::string imagePath;  // "img-path", constants resolved, "__SIZE__" kept
        int firstParamId = -1;
        int firstNote = 0;
        int keyCount = 0;
        float keyXScale = 1.0f;
        bool transparency = false;
        bool adjustSpacing = false;
        int minimalSpacing = 0;
        int dragMargin = 10;
        bool only200pImages = true;
    };

    struct KeyInfo
    {
        std::string downPath, downBottomPath;
        int downX = 0;
        std::string upPath, upBottomPath;
        int upX = 0;
        KeyboardKey* key = nullptr;
        KeyboardKey* bottomKey = nullptr;
        int xOn = 0, xOff = 0, widthOn = 0, heightOn = 0, widthOff = 0, heightOff = 0;
    };

    // One mouse gesture, by the note where the mouse went down.
    struct Gesture
    {
        int sounding = -1;
        int x = -1;
        int y = -1;
    };

    // Scans the image folder; throws CException on a badly named image and
    // when the notes found do not match the element.
    Keyboard(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, const Settings& settings);
    ~Keyboard() override;

    // The creation of the element "keyboard".
    static Keyboard* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    void NoteOnMouse(int inKeyNum, int velocity, int inParentKey);
    void NoteOffMouse(int inParentKey);

    // ---- SmartComponent ----
    void InitAsynchronouslyAtTheEnd() override;
    void UpdateChildrenBounds() override;

    // ---- listener of the keys ----
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onToggleStateChanged(DeclarativeUI::SmartComponent* component) override;

    // ---- IKeyboard ----
    int ComputeVelocity(bool black, bool plain, int y, int height) override;

    // ---- read by tests and benchmarks ----
    const std::map<int, KeyInfo>& GetKeyInfos() const { return mKeys; }
    const std::map<int, Gesture>& GetGestures() const { return mGestures; }
    KeyboardKey* GetKey(int note) const;
    KeyboardKey* GetBottomKey(int note) const;
    bool IsTwoPart() const { return mTwoPart; }
    int GetFirstKeyOffset() const { return mFirstKeyOffset; }
    // The folder the images were read from, and the prefix of the stored paths.
    const std::string& GetImageFolder() const { return mFolder; }
    const std::string& GetImagePrefix() const { return mPrefix; }

private:
    void ScanKeyImages();
    void CreateKeys();
    void PlaceKey(KeyboardKey* key, int x, int index);
    void LayoutTwoPartKeys();
    void UpdateKeySizes();
    void SwitchDragNote(int originNote, int current, int newNote, const juce::MouseEvent& e, KeyboardKey& newKey);
    void ApplyKeyGeometry(KeyInfo& info);

    DeclarativeUI::IParameterControllerGenerator* mGenerator{};
    std::map<int, KeyInfo> mKeys;
    std::map<int, Gesture> mGestures;
    int mFirstParamId{};
    int mFirstNote{};
    int mKeyCount{};
    int mFirstKeyOffset = 0;
    bool mTransparency{};
    bool mAdjustSpacing{};
    int mMinimalSpacing{};
    float mKeyXScale{};
    bool mTwoPart = false;
    int mDragMargin{};
    bool mOnly200pImages{};
    std::string mImagePath;
    std::string mFolder;
    std::string mPrefix;
};

}  // namespace Korvane::JuceKorvaneLib
