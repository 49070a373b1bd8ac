#include "ui/QuirvelChord.h"

#include <cmath>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "ui/ProductScreenNames.h"

namespace Korvane::Quirvel {

using JuceKorvaneLib::AColour;
using JuceKorvaneLib::Button;
using JuceKorvaneLib::DeclarativeUI::ParamList;
using JuceKorvaneLib::DeclarativeUI::SShared;

namespace {

constexpr int kWhiteKeys[7] = {0, 2, 4, 5, 7, 9, 11};
// The black keys and the white key each sits to the right of.
constexpr int kBlackKeys[5][2] = {{1, 0}, {3, 1}, {6, 3}, {8, 4}, {10, 5}};

int FloorDiv(int a, int b)
{
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int Mod12(int a)
{
    return ((a % 12) + 12) % 12;
}

}  // namespace

const std::vector<std::string>& QuirvelChord::RoleNames()
{
    static const std::vector<std::string> names(ProductScreenNames::kChordParams.begin(),
                                                ProductScreenNames::kChordParams.end());
    return names;
}

int QuirvelChord::Round(float v)
{
    return static_cast<int>(v < 0.0f ? v - 0.5f : v + 0.5f);
}

QuirvelChord::QuirvelChord(const std::string& name,
                           JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                           const ParamList& params)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, params.WithParamNames(RoleNames())),
      ISmartComponentListener(name)
{
}

QuirvelChord::~QuirvelChord() = default;

QuirvelChord* QuirvelChord::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    ParamList given(JuceKorvaneLib::DeclarativeUI::GetParametersAttributes(node, name, shared));
    // Every role is required; the ids are put in role order.
    ParamList list;
    list.generator = given.generator;
    for (const std::string& role : RoleNames()) {
        std::size_t found = given.names.size();
        for (std::size_t i = 0; i < given.names.size() && i < given.ids.size(); ++i)
            if (given.names[i] == role) {
                found = i;
                break;
            }
        if (found == given.names.size())
            throw CException(name + " : " + role + " required but not found.", "QuirvelChord", 285);
        list.names.push_back(role);
        list.ids.push_back(given.ids[found]);
    }
    auto chord = std::make_unique<QuirvelChord>(name, shared.mControllerGenerator, list);
    chord->mShared = &shared;
    chord->mKeysColour = AColour::GetColourAttribute("keys-color", node, style, chord->mKeysColour, shared);
    chord->mRootKeyColour = AColour::GetColourAttribute("root-key-color", node, style, chord->mKeysColour, shared);
    chord->mOctavesActive =
        AColour::GetColourAttribute("octaves-active-color", node, style, chord->mOctavesActive, shared);
    chord->mOctavesInactive =
        AColour::GetColourAttribute("octaves-inactive-color", node, style, chord->mOctavesInactive, shared);
    return chord.release();
}

Button* QuirvelChord::GetOctaveButton(int octave) const
{
    const int i = octave - kLowestOctave;
    return i >= 0 && i < kOctaveCount ? mOctaveButtons[static_cast<std::size_t>(i)] : nullptr;
}

void QuirvelChord::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    if (mShared != nullptr)
        for (int k = kLowestOctave; k < kLowestOctave + kOctaveCount; ++k) {
            const auto it = mShared->mComponents.find("Octave_" + std::to_string(k));
            mOctaveButtons[static_cast<std::size_t>(k - kLowestOctave)] =
                it != mShared->mComponents.end() ? dynamic_cast<Button*>(it->second) : nullptr;
        }
    LayOutKeys();
}

void QuirvelChord::LayOutKeys()
{
    const int w = getWidth(), h = getHeight();
    const int b = (w - 136) / 7, half = b / 2;
    const int whiteY = h / 2 - half, blackY = whiteY - b - 6;
    mKeySize = b;
    for (int i = 0; i < 7; ++i) {
        Key& key = mKeys[static_cast<std::size_t>(kWhiteKeys[i])];
        key.x = 50 + i * (b + 6);
        key.y = whiteY;
    }
    for (const auto& black : kBlackKeys) {
        Key& key = mKeys[static_cast<std::size_t>(black[0])];
        key.x = 50 + half + black[1] * (b + 6);
        key.y = blackY;
    }
}

void QuirvelChord::ColourOctaveButton(Button* button, juce::Colour colour)
{
    if (button == nullptr)
        return;
    button->SetForcedTextColour(colour.getARGB());
    button->SetForcedIconColour(colour.getARGB());
    button->UpdateTextColour(button->GetToggleState());
    button->UpdateIconColour(button->GetToggleState());
}

void QuirvelChord::UpdateViewFromModel(int paramId)
{
    if (paramId == -1)
        return;
    auto value = [this](int id) { return GetParameterController(id)->GetValue(); };
    if (paramId == GetOrderedId(kOctaveRole))
        mOctave = Round(value(paramId) * 10.0f - 5.0f);
    else if (paramId == GetOrderedId(kLengthRole))
        mLength = Round(value(paramId) * 6.0f + 2.0f);
    else
        for (std::size_t k = 0; k < kOffsetCount; ++k)
            if (GetOrderedId(k) == paramId) {
                mOffsets[k] = Round(value(paramId) * 254.0f - 127.0f);
                break;
            }

    for (Key& key : mKeys) {
        key.inChord = false;
        key.noteIndex = -1;
    }
    const int notes = std::min(static_cast<int>(kOffsetCount), mLength - 1);
    for (int i = 0; i < notes; ++i) {
        const int offset = mOffsets[static_cast<std::size_t>(i)];
        if (FloorDiv(offset, 12) == mOctave) {
            Key& key = mKeys[static_cast<std::size_t>(Mod12(offset))];
            key.inChord = true;
            key.noteIndex = i;
        }
    }
    for (Button* button : mOctaveButtons)
        ColourOctaveButton(button, mOctavesInactive);
    for (int i = 0; i < notes; ++i) {
        const int o = FloorDiv(mOffsets[static_cast<std::size_t>(i)], 12);
        if (o >= kLowestOctave && o < kLowestOctave + kOctaveCount && o != mOctave)
            ColourOctaveButton(GetOctaveButton(o), mOctavesActive);
    }
    repaint();
}

void QuirvelChord::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    const float s = GetScaleFactor();
    const float size = static_cast<float>(mKeySize) * s;
    for (std::size_t k = 0; k < mKeys.size(); ++k) {
        const Key& key = mKeys[k];
        const juce::Rectangle<float> r(static_cast<float>(key.x) * s, static_cast<float>(key.y) * s, size, size);
        if (k == 0 && mOctave == 0) {
            g.setColour(mRootKeyColour);
            g.fillEllipse(r);
        } else if (key.inChord) {
            g.setColour(mKeysColour);
            g.fillEllipse(r);
        } else {
            g.setColour(mKeysColour);
            g.drawEllipse(r, s);
        }
    }
}

void QuirvelChord::Write(std::size_t role, float value)
{
    const int id = GetOrderedId(role);
    if (id == -1)
        return;
    GetParameterController(id)->SetValueFromGui(value, true);
}

void QuirvelChord::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    const float s = GetScaleFactor();
    const float mx = e.position.x, my = e.position.y;
    for (int k = 0; k < 12; ++k) {
        const Key& key = mKeys[static_cast<std::size_t>(k)];
        const float x0 = static_cast<float>(key.x) * s, y0 = static_cast<float>(key.y) * s;
        const float x1 = static_cast<float>(key.x + mKeySize) * s, y1 = static_cast<float>(key.y + mKeySize) * s;
        if (mx < x0 || mx > x1 || my < y0 || my > y1)
            continue;
        if (k == 0 && mOctave == 0)
            return;
        const int length = mLength;
        if (key.inChord && length > 2) {
            const int i = key.noteIndex;
            if (i < length - 1)
                for (int j = i; j <= 5; ++j) {
                    mOffsets[static_cast<std::size_t>(j)] = mOffsets[static_cast<std::size_t>(j + 1)];
                    Write(static_cast<std::size_t>(j),
                          static_cast<float>(mOffsets[static_cast<std::size_t>(j)] + 127) / 254.0f);
                }
            Write(kLengthRole, static_cast<float>(length - 1 - 2) / 6.0f);
        } else if (length < 8) {
            Write(kLengthRole, static_cast<float>(length + 1 - 2) / 6.0f);
            // The new length came back through the notification.
            const int slot = mLength - 2;
            if (slot >= 0 && slot < static_cast<int>(kOffsetCount))
                Write(static_cast<std::size_t>(slot), static_cast<float>(k + 12 * mOctave + 127) / 254.0f);
        }
        return;
    }
}

}  // namespace Korvane::Quirvel
