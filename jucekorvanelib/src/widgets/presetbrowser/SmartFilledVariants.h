#pragma once
// The three filter lists of the browser whose items carry more than their
// name: the types, each with its own list of subtypes below its title; the
// banks with a picture above each item; and items whose names are image
// files drawn as their background.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/widgets/presetbrowser/SmartFilledComponent.h"

namespace Korvane::JuceKorvaneLib {

class ZoomableComponent;

class SmartFilledTypes : public SmartFilledComponent
{
public:
    static constexpr const char* kTypeSuffix =
        ": type. Use Tab to navigate through types, arrow keys to navigate through subtypes, Enter to select a "
        "filter or Escape to end filter browsing.";
    static constexpr const char* kSubtypeSuffix =
        ": subtype. Use Tab to navigate through types, arrow keys to navigate through subtypes, Enter to select a "
        "filter or Escape to end filter browsing.";
    static constexpr int kSubtypesPanelWidth = 750;

    SmartFilledTypes(const std::string& name, const Options& options);
    ~SmartFilledTypes() override;
    // "smartfilledtypes".
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);

    // The subtype list of a type (null before the type was shown), and the
    // scrolling container that holds it.
    SmartFilledComponent* GetSubtypeList(const std::string& type) const;
    ZoomableComponent* GetSubtypesContainer(const std::string& type) const;
    int GetCurrentTypeIndex() const { return mCurrentTypeIndex; }

    using SimpleFilledComponent::HighlightItem;
    void HighlightItem(size_t index) override;
    void PlaceItemExtras(size_t index) override;
    void UpdateItemExtras(EditableButton& button, const std::string& name, bool selected, bool matching) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void onSmartComponentFocusGained(DeclarativeUI::SmartComponent* component) override;
    // Also completes the subtype lists made while the GUI was still being
    // built: they look up the GUI's popups, which exist only once it is whole.
    void InitAfterAllGUILoaded() override;

private:
    // A subtype list made before this list was initialised, with its type.
    struct WaitingSubtypeList
    {
        std::string type;
        juce::Component::SafePointer<SmartFilledComponent> list;
    };
    // Initialises a new subtype list and binds it to the subtypes controller.
    void CompleteSubtypeList(const std::string& type, SmartFilledComponent& list);

    std::string ContainerName(const std::string& type) const;
    std::string SubtypeListName(const std::string& type) const;
    // The container of a type in one item's child table, and its content.
    ZoomableComponent* FindContainer(const EditableButton& button, const std::string& type) const;
    SmartFilledComponent* FindSubtypeList(const ZoomableComponent* container, const std::string& type) const;

    int mCurrentTypeIndex = 0;
    Options mSubtypeListOptions;
    std::vector<WaitingSubtypeList> mWaitingSubtypeLists;
};

class SmartFilledWithImage : public SmartFilledComponent
{
public:
    struct ImageOptions
    {
        int imageHorizontalPadding = 15;
        int imageTopPadding = 15;
        int imageCorner = 0;
    };

    SmartFilledWithImage(const std::string& name, const Options& options, const ImageOptions& images);
    ~SmartFilledWithImage() override;
    static ImageOptions ReadImageOptions(const XmlNode* node, DeclarativeUI::SShared& shared);
    // "smartfilledwithimage".
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);

    // The picture of an item's current name, held in the item's child table
    // (null when none was made).
    DeclarativeUI::SmartComponent* GetItemImage(size_t index) const;

    void PlaceItemExtras(size_t index) override;
    void UpdateItemExtras(EditableButton& button, const std::string& name, bool selected, bool matching) override;

private:
    std::string ImageName(const std::string& name) const { return GetComponentName() + " image " + name; }

    ImageOptions mImages;
};

class SmartFilledIcon : public SmartFilledComponent
{
public:
    using SmartFilledComponent::SmartFilledComponent;
    ~SmartFilledIcon() override = default;
    // "smartfilledicon".
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);

    void PlaceItemExtras(size_t index) override;
    void UpdateItemExtras(EditableButton& button, const std::string& name, bool selected, bool matching) override;
};

}  // namespace Korvane::JuceKorvaneLib
