#pragma once
// The chord editor: one octave of twelve round keys (the white row below,
// the black row above), the chord's notes as up to seven semitone offsets
// from the root, its length and the octave shown, all kept in parameters. A
// press on a key adds the note to the chord or takes it out; the octave
// buttons "Octave_-5" .. "Octave_5" of the page are coloured where the chord
// has notes in another octave.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {
class Button;
namespace DeclarativeUI {
class SShared;
}
}  // namespace Korvane::JuceKorvaneLib

namespace Korvane::Quirvel {

class QuirvelChord : public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                     public JuceKorvaneLib::DeclarativeUI::IViewControlledWithParamList,
                     public JuceKorvaneLib::DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr std::size_t kOffsetCount = 7;
    static constexpr std::size_t kOctaveRole = 7;
    static constexpr std::size_t kLengthRole = 8;
    static constexpr int kLowestOctave = -5;
    static constexpr int kOctaveCount = 11;

    struct Key
    {
        bool inChord = false;
        int32_t x = 0, y = 0;
        int32_t noteIndex = -1;
    };

    QuirvelChord(const std::string& name, JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                 const JuceKorvaneLib::DeclarativeUI::ParamList& params);
    ~QuirvelChord() override;

    static QuirvelChord* Create(const XmlNode* node, const std::string& name,
                                JuceKorvaneLib::DeclarativeUI::SShared& shared);
    // "ChordOffset_0" .. "ChordOffset_6", "Chord_Octave_Selected", "Chord_Length".
    static const std::vector<std::string>& RoleNames();
    // Rounded to the nearest integer, halves away from zero.
    static int Round(float v);

    void UpdateViewFromModel(int paramId) override;
    void InitAfterAllGUILoaded() override;
    void PaintContent(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

    // The key layout from the current size (done once, when the GUI is
    // loaded).
    void LayOutKeys();

    const std::array<Key, 12>& GetKeys() const { return mKeys; }
    int GetKeySize() const { return mKeySize; }
    int GetOffset(std::size_t i) const { return mOffsets[i]; }
    int GetShownOctave() const { return mOctave; }
    int GetLength() const { return mLength; }
    JuceKorvaneLib::Button* GetOctaveButton(int octave) const;
    juce::Colour GetKeysColour() const { return mKeysColour; }
    juce::Colour GetRootKeyColour() const { return mRootKeyColour; }
    juce::Colour GetOctavesActiveColour() const { return mOctavesActive; }
    juce::Colour GetOctavesInactiveColour() const { return mOctavesInactive; }

private:
    void Write(std::size_t role, float value);
    void ColourOctaveButton(JuceKorvaneLib::Button* button, juce::Colour colour);

    std::array<int32_t, kOffsetCount> mOffsets{};
    int32_t mOctave = 0;
    int32_t mLength = 2;
    std::array<JuceKorvaneLib::Button*, kOctaveCount> mOctaveButtons{};
    std::array<Key, 12> mKeys{};
    int32_t mKeySize = 0;
    juce::Colour mKeysColour{0xffffffffu};
    juce::Colour mRootKeyColour{0xffffffffu};
    juce::Colour mOctavesActive{0xffffffffu};
    juce::Colour mOctavesInactive{0xff808080u};
    JuceKorvaneLib::DeclarativeUI::SShared* mShared = nullptr;
};

}  // namespace Korvane::Quirvel
