#pragma once
// "dispersion_panel": per-voice values of a group of data parameters. Each
// data parameter holds one float per voice (-1..1); a combobox chooses the
// parameter shown, one vertical slider per voice edits its float, three
// buttons reset every voice to 0, export every data parameter to a text
// file and import such a file, and an optional row of LEDs shows one
// feedback parameter per voice.
//
// Declared parameters, in order: the discrete "Dispersion_ParameterSelection"
// of g values, the g data parameters it selects, then optionally one LED
// parameter per voice. The export file holds one line per data parameter:
// "<name> : <v0>, <v1>, ...".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/widgets/sliders/UncontrolledSlider.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
struct ParametersAttributes;
}

class Button;
class Combobox;
class DispersionPanel;
class Led;

// One voice's slider: bipolar, vertical, showing its value with six decimals.
class DispersionSlider : public IUncontrolledSlider
{
public:
    DispersionSlider(const std::string& name, DispersionPanel* owner);
    ~DispersionSlider() override;

    float GetValue() override { return mVoiceValue; }
    // Shows the value and, unless the panel is filling the sliders, writes
    // every voice's value to the selected parameter.
    void SetValue(float value) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

private:
    DispersionPanel* mOwner;
    float mVoiceValue = 0.0f;
};

class DispersionPanel : public DeclarativeUI::SmartComponent,
                        public DeclarativeUI::IViewControlled,
                        public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr const char* kSelectionName = "Dispersion_ParameterSelection";

    // "dispersion_panel": the parameter attributes ("param" and the
    // list) and "nb-voices" (required, not negative).
    static DispersionPanel* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    DispersionPanel(const std::string& name, int nbVoices, const DeclarativeUI::ParametersAttributes& params,
                    DeclarativeUI::IParameterControllerGenerator* generator);
    ~DispersionPanel() override;

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int paramId) override;
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;

    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }
    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;

    // Asks for a file and writes every data parameter to it.
    void ExportValues();
    // Asks for a file and applies its lines.
    void ImportValues();
    // The export text of the data parameters.
    std::string ExportText();
    // Applies the lines of an export text; lines whose values do not
    // convert are skipped with a message. Answers the lines applied.
    int ImportText(const std::string& text);

    // Writes every slider's value to the selected parameter (a slider's
    // change).
    void WriteVoices();
    bool IsUpdating() const { return mUpdating; }
    int GetNbSelectionValues() const { return mNbSelectionValues; }
    const std::vector<DispersionSlider*>& GetSliders() const { return mSliders; }
    const std::vector<Led*>& GetLeds() const { return mLeds; }
    Combobox* GetCombobox() const { return mCombobox; }
    Button* GetResetButton() const { return mReset; }
    Button* GetExportButton() const { return mExport; }
    Button* GetImportButton() const { return mImport; }

private:
    // The position (1..g) of the parameter the combobox selects; 0 when none.
    int SelectedPosition();
    std::vector<float> FloatsOf(int position);
    void SetFloats(int position, const std::vector<float>& floats);

    std::vector<int> mParamIds;
    std::vector<std::string> mParamNames;
    int mNbSelectionValues = 0;
    // Owned here until the panel's child table takes them.
    std::vector<std::unique_ptr<DeclarativeUI::SmartComponent>> mPending;
    Combobox* mCombobox = nullptr;
    Button* mReset = nullptr;
    Button* mExport = nullptr;
    Button* mImport = nullptr;
    std::vector<DispersionSlider*> mSliders;
    std::vector<Led*> mLeds;
    bool mUpdating = false;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Korvane::JuceKorvaneLib
