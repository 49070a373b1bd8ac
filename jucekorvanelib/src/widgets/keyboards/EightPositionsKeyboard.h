#pragma once
// The perspective keyboard ("eight-positions-keyboard"): each key has up to
// eight images, its positions, chosen by whether the key is down, whether
// the black key just left of it is down and whether the white key left of it
// is down (pressing a key changes what shows of its right neighbour). White
// keys may have an upper and a lower part. The keys are laid out at their
// images' pixel size in a container scaled as a whole to the keyboard's
// width. Playing writes velocity / 127 into the key's parameter, as the
// image keyboard does; on black keys the velocity counts over the visible
// height of the key only.
#include <array>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/buttons/ButtonControlled.h"
#include "jucekorvanelib/widgets/keyboards/IKeyboard.h"

namespace Korvane::JuceKorvaneLib {

class EightPositionsKeyboardKey : public ButtonControlled
{
public:
    EightPositionsKeyboardKey(const std::string& name, unsigned note,
                              DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    ~EightPositionsKeyboardKey() override;

    unsigned GetNote() const { return mNote; }
    void SendVelocity(int velocity);
    // The path of a position with the current size folder in place of
    // "__SIZE__"; empty (and logged) outside the list.
    std::string GetKeyPositionImagePath(int position) const;
    // The index of the position the key's state and its neighbours' give.
    int ComputePositionIndex() const
    {
        return (GetToggleState() ? 1 : 0) + (mLeftBlackDown ? 2 : 0) + (mLeftWhiteDown ? 4 : 0);
    }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void PaintContent(juce::Graphics& g) override;

    int mPositionIndex = 0;
    bool mLeftWhiteDown = false;
    bool mLeftBlackDown = false;
    std::vector<std::string> mPositionPaths;
    juce::Image mCurrentImage;
    bool mHasImage = false;

private:
    unsigned mNote{};
};

class EightPositionsKeyboard : public DeclarativeUI::SmartComponent,
                               public DeclarativeUI::ISmartComponentListener,
                               public IKeyboard
{
public:
    static constexpr int kPositions = 8;

    struct Settings
    {
        std::string imagePath;
        int firstParamId = -1;
        int firstNote = 0;
        int keyCount = 0;
        float keyXScale = 1.0f;
        bool transparency = false;
        int blackKeyHeight = -1;  // -1: none given
    };

    struct PositionInfo
    {
        std::array<std::string, kPositions> lowerPaths, upperPaths;
        std::array<int, kPositions> x{}, width{}, lowerHeight{}, upperHeight{};
        EightPositionsKeyboardKey* lower = nullptr;
        EightPositionsKeyboardKey* upper = nullptr;
    };

    struct Gesture
    {
        int sounding = -1;
        int x = -1;
        int y = -1;
    };

    EightPositionsKeyboard(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const Settings& settings);
    ~EightPositionsKeyboard() override;

    // The creation of the element "eight-positions-keyboard".
    static EightPositionsKeyboard* Create(const XmlNode* node, const std::string& title,
                                          DeclarativeUI::SShared& shared);

    void FillMapKeysInfos(const std::string& folder, int keyCount, int firstNote);
    void NoteOnMouse(int inKeyNum, int velocity, int inParentKey);
    void NoteOffMouse(int inParentKey);

    // ---- SmartComponent ----
    void UpdateAfterChildrenLoading() override;
    void InitAsynchronouslyAtTheEnd() override;
    void UpdateChildrenBounds() override;
    void RefreshLayout() override;

    // ---- listener of the keys ----
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onToggleStateChanged(DeclarativeUI::SmartComponent* component) override;

    // ---- IKeyboard ----
    int ComputeVelocity(bool black, bool plain, int y, int height) override;

    // ---- read by tests ----
    const std::map<int, PositionInfo>& GetKeyInfos() const { return mKeys; }
    EightPositionsKeyboardKey* GetUpperKey(int note) const;
    EightPositionsKeyboardKey* GetLowerKey(int note) const;
    DeclarativeUI::SmartComponent& GetContainer() { return mContainer; }
    int GetContentWidth() const { return mContentWidth; }
    float GetContentScale() const { return mContentScale; }
    float GetBlackKeyHeightRatio() const { return mBlackRatio; }

private:
    void SetKeyBounds(int note);
    void UpdateKeyLayout();
    void SetNeighbourFlag(int note, bool white, bool down);
    void LoadPositionImage(EightPositionsKeyboardKey& key);
    void MeasureBlackRatio(const juce::Image& image);

    DeclarativeUI::IParameterControllerGenerator* mGenerator{};
    std::map<int, PositionInfo> mKeys;
    std::unordered_map<int, Gesture> mGestures;
    int mFirstParamId{};
    int mFirstNote{};
    int mKeyCount{};
    bool mTransparency{};
    float mContentScale = 1.0f;
    float mKeyXScale{};
    int mContentWidth = -1;
    DeclarativeUI::SmartComponent mContainer;
    float mBlackRatio = 1.0f;
    bool mBlackRatioMeasured = false;
    int mBlackKeyHeight{};
    std::string mImagePath;
};

}  // namespace Korvane::JuceKorvaneLib
