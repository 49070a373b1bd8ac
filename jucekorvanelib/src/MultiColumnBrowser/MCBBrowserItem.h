#pragma once
// The text row of a browser list (element "MCBBrowsertextitem"): shows the
// last path element of its node's text, binds state images from an image
// folder, shows an item icon chosen by the row's text (through the item
// conversion file) and the selected icon copied from its template.
#include <memory>
#include <string>
#include <unordered_map>

#include "jucekorvanelib/MultiColumnBrowser/IMCBBrowserItem.h"

namespace Korvane::JuceKorvaneLib {

class MCBBrowserItem : public IMCBBrowserItem
{
public:
    MCBBrowserItem(const std::string& name, DeclarativeUI::SShared* shared, const std::string& text);
    // A bare row at `index` of the column `column`, without a list.
    MCBBrowserItem(const std::string& name, int column, int index);
    ~MCBBrowserItem() override;
    static MCBBrowserItem* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    void SetSelected(bool on) override;
    std::unique_ptr<IMCBBrowserItem> Clone(const std::string& text) const override;
    void SetState(const IMCBBrowserItem& templateItem, int state) override;
    void SetItemText(const std::string& text) override;
    void CreateIcons(const IMCBBrowserItem& templateItem, bool leaf, bool deleteAllowed) override;
    void InitFromXML(const XmlNode* node) override;
    void UpdateAfterChildrenLoading() override;
    juce::Image GetImageForState(bool state) const override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    // The item interface's table followed by the image, icon and conversion
    // settings, so that copying attributes copies them.
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;

    // The conversion file's lines "key;image;icon" (keys in lower case match);
    // the first line of a key counts.
    void ReadConversionFile(const std::string& path);
    // The icon file the row of that text shows: "<icon folder>/<name>.svg".
    std::string IconFileFor(const std::string& text) const;
    // The base of the state image files of that text: "<image folder>/<name>_".
    std::string ImageBaseFor(const std::string& text) const;

    const std::string& GetImageFolder() const { return mImageFolder; }
    const std::string& GetIconFolder() const { return mIconFolder; }
    DeclarativeUI::SmartComponent* GetItemIcon() const { return mItemIcon; }
    DeclarativeUI::SmartComponent* GetSelectedIcon() const { return mSelectedIcon; }
    const std::string& GetConversionFile() const { return mConversionFile; }

private:
    // The row's enter or exit, passed on to its item icon.
    void HoverItemIcon(const juce::MouseEvent& e, bool entered);

    std::string mImageFolder;
    std::string mImageExtension;
    bool mImagesAsBackground = false;
    DeclarativeUI::SmartComponent* mSelectedIcon = nullptr;
    const DeclarativeUI::SmartComponent* mSelectedIconTemplate = nullptr;
    std::string mIconFolder;
    DeclarativeUI::SmartComponent* mItemIcon = nullptr;
    const DeclarativeUI::SmartComponent* mItemIconTemplate = nullptr;
    std::string mConversionFile;
    std::unordered_map<std::string, std::string> mImageNames;
    std::unordered_map<std::string, std::string> mIconNames;
    bool mUseDefaultFactoryIcon = true;
};

}  // namespace Korvane::JuceKorvaneLib
