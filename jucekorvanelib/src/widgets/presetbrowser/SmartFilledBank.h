#pragma once
// The bank lists of the preset browser: a plain list of bank names and a list
// of bank pictures, both filter lists bound to the banks category, with a
// context menu on the right mouse button that deletes, renames and exports a
// user bank and imports or removes its picture. The work itself (files,
// pictures, rows, archives) is the browser controller's and the toolbar's.
#include <memory>
#include <optional>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/widgets/presetbrowser/SmartFilledComponent.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledVariants.h"

namespace Korvane::JuceKorvaneLib {

class DatabaseBrowserController;
namespace DeclarativeUI {
class SShared;
}

template <class T>
class ISmartFilledBank : public T
{
public:
    static constexpr const char* kBankNameCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    static constexpr int kBankNameLength = 24;
    // Icon-font glyphs of the menu entries.
    static constexpr juce::juce_wchar kDeleteGlyph = 0xEA0A;
    static constexpr juce::juce_wchar kRenameGlyph = 0xE9FE;
    static constexpr juce::juce_wchar kExportGlyph = 0xEA1A;
    static constexpr juce::juce_wchar kImportGlyph = 0xEA1B;

    using T::T;
    ~ISmartFilledBank() override = default;

    // A factory bank of this product or of the preset-library host.
    static bool IsProtectedBank(const std::string& bank);
    // The menu of a bank item (right click): none for a protected bank.
    void OpenBankMenu(const std::string& bank, DeclarativeUI::SmartComponent* item);

    bool DeleteBankConfirmed();
    bool RenameBankEntered(const std::string& oldName, const std::string& newName);
    // Writes the picture beside the old one and renames it over it (none:
    // the picture is removed); false when nothing changed.
    bool SetBankImageFile(const std::string& bank, const std::string& path, std::optional<juce::Image> image);
    virtual void ReloadBankImage(const std::string& path);
    // The bank's picture file.
    std::string GetBankImagePath(const std::string& bank) const;
    // The centred square of the file's picture, when it is one with an area.
    static std::optional<juce::Image> LoadSquarePicture(const std::string& file);

    const std::string& GetPendingBankName() const { return mPendingBankName; }
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

protected:
    DatabaseBrowserController* Owner() const;
    void ImportImage(const std::string& bank, const std::string& itemName);

    std::string mPendingBankName;
};

class SmartFilledBankList : public ISmartFilledBank<SmartFilledComponent>
{
public:
    using ISmartFilledBank<SmartFilledComponent>::ISmartFilledBank;
    // "smartfilledbanklist".
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);
};

class SmartFilledBankImage : public ISmartFilledBank<SmartFilledWithImage>
{
public:
    static constexpr const char* kItemSuffix =
        ": preset bank. Navigate through banks with Tab, Press Enter to select one or Escape to stop browsing.";

    // The picture list stays out of the accessibility tree (its items,
    // reached with Tab, carry the texts), whatever its navigation.
    class SmartFilledBankImageAH : public juce::AccessibilityHandler
    {
    public:
        explicit SmartFilledBankImageAH(SmartFilledBankImage& list)
            : juce::AccessibilityHandler(list, juce::AccessibilityRole::ignored)
        {
        }
    };

    SmartFilledBankImage(const std::string& name, const Options& options, const ImageOptions& images);
    // "smartfilledbankimage".
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);
    void ReloadBankImage(const std::string& path) override;
    // Without an "image-path" the pictures come from the banks' picture
    // folder.
    std::string GetItemImagePath(const std::string& name, bool hover, bool useDefault) override;
    using ISmartFilledBank<SmartFilledWithImage>::GetItemImagePath;
    void UpdateItemExtras(EditableButton& button, const std::string& name, bool selected, bool matching) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};

}  // namespace Korvane::JuceKorvaneLib
