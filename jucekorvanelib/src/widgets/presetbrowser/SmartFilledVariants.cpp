/*
 * Three variants of the bound filter list that give item buttons extra content: a nested subtype
 * list, a picture, or an icon drawn on the button itself. UpdateItemExtras creates or refreshes
 * the extra for the name an item shows, and PlaceItemExtras fits it to the item's current bounds.
 * Nested lists and pictures are looked up by a component name built from the item's text, so that
 * text is their key. They are held by the item button but are JUCE children of the whole list,
 * which is why their position, visibility and enabled state are set by hand. Subtype lists made
 * before the types list is initialised wait in a queue, and are bound to the subtypes controller
 * once it is.
 */
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledVariants.h"

#include <cmath>
#include <filesystem>

#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"

namespace Korvane::JuceKorvaneLib {

// ------------------------------------------------------------------ types

SmartFilledTypes::SmartFilledTypes(const std::string& name, const Options& options)
    : SmartFilledComponent(name, options), mSubtypeListOptions(options)
{
    SetArrowKeysNavigation(false);
    SetFocusResultsAfterClick(true);
    SetItemAccessibilitySuffix(kTypeSuffix);
    // The nested lists start from a copy of this list's options; the settings below replace the
    // grid layout, and the rest, such as the hover colour, carries over.
    mSubtypeListOptions.elemByRow = 0;
    mSubtypeListOptions.padding = 6;
    mSubtypeListOptions.bottomPadding = false;
    mSubtypeListOptions.itemHeight = 40;
    mSubtypeListOptions.elementResize = false;
    mSubtypeListOptions.displayTitleOutOfElement = false;
    mSubtypeListOptions.maxRows = 0;
}

// The body runs before the base class destructors, while the item buttons can still be walked:
// button, then container, then list. Lists that were never bound have no controller and are
// skipped.
SmartFilledTypes::~SmartFilledTypes()
{
    // The containers go with the item buttons that hold them; their lists
    // leave the subtypes controller first.
    for (size_t i = 0; i < GetButtonCount(); ++i)
        for (size_t c = 0; c < GetItemButton(i)->GetChildCount(); ++c)
            if (auto* container = dynamic_cast<ZoomableComponent*>(GetItemButton(i)->GetChildAt(c)))
                for (size_t k = 0; k < container->GetChildCount(); ++k)
                    if (auto* list = dynamic_cast<SmartFilledComponent*>(container->GetChildAt(k)))
                        if (list->GetController() != nullptr)
                            list->GetController()->RemoveComponent(list);
}

DeclarativeUI::SmartComponent* SmartFilledTypes::Create(const XmlNode* node, const std::string& name,
                                                       DeclarativeUI::SShared& shared)
{
    auto* list = new SmartFilledTypes(name, ReadOptions(node, name, shared));
    list->SetBuildContext(&shared);
    return list;
}

// For a list named "types" and the type "Bass" this gives "types subtypes filter zoomable Bass",
// and SubtypeListName gives "types subtypes filter Bass". Creation and lookup both build the name
// here, so a change of wording stays consistent.
std::string SmartFilledTypes::ContainerName(const std::string& type) const
{
    return GetComponentName() + " subtypes filter zoomable " + type;
}

std::string SmartFilledTypes::SubtypeListName(const std::string& type) const
{
    return GetComponentName() + " subtypes filter " + type;
}

// The first child with the expected name decides; the result is null if there is none or if it is
// not a ZoomableComponent.
ZoomableComponent* SmartFilledTypes::FindContainer(const EditableButton& button, const std::string& type) const
{
    const std::string name = ContainerName(type);
    for (size_t c = 0; c < button.GetChildCount(); ++c)
        if (DeclarativeUI::SmartComponent* child = button.GetChildAt(c); child->GetComponentName() == name)
            return dynamic_cast<ZoomableComponent*>(child);
    return nullptr;
}

SmartFilledComponent* SmartFilledTypes::FindSubtypeList(const ZoomableComponent* container,
                                                        const std::string& type) const
{
    // Accepting null lets callers pass the result of a container lookup straight in.
    if (container == nullptr)
        return nullptr;
    const std::string name = SubtypeListName(type);
    for (size_t c = 0; c < container->GetChildCount(); ++c)
        if (DeclarativeUI::SmartComponent* child = container->GetChildAt(c); child->GetComponentName() == name)
            return dynamic_cast<SmartFilledComponent*>(child);
    return nullptr;
}

void SmartFilledTypes::InitAfterAllGUILoaded()
{
    SmartFilledComponent::InitAfterAllGUILoaded();
    std::vector<WaitingSubtypeList> waiting;
    // The queue is emptied before any list is completed, so an entry added meanwhile goes to the
    // member and does not disturb the loop. An entry whose list pointer comes back null is
    // skipped.
    waiting.swap(mWaitingSubtypeLists);
    for (WaitingSubtypeList& entry : waiting)
        if (SmartFilledComponent* list = entry.list.getComponent())
            CompleteSubtypeList(entry.type, *list);
}

void SmartFilledTypes::CompleteSubtypeList(const std::string& type, SmartFilledComponent& list)
{
    // Initialised while still unbound: the options copied from the types list include its default
    // selection, which would otherwise be sent to the subtypes controller. Without an owner the
    // list stays unbound and works as a plain list.
    list.InitAfterAllGUILoaded();
    if (mController != nullptr && mController->GetOwner() != nullptr) {
        FilterSubtypesController& subtypes = mController->GetOwner()->GetSubtypesController();
        list.BindController(&subtypes);
        subtypes.AddTypeComponent(type, &list);
    }
}

SmartFilledComponent* SmartFilledTypes::GetSubtypeList(const std::string& type) const
{
    return FindSubtypeList(GetSubtypesContainer(type), type);
}

ZoomableComponent* SmartFilledTypes::GetSubtypesContainer(const std::string& type) const
{
    // The type may sit on any button, so they are searched in turn; the first container named for
    // it wins.
    for (size_t i = 0; i < GetButtonCount(); ++i)
        if (ZoomableComponent* container = FindContainer(*GetItemButton(i), type))
            return container;
    return nullptr;
}

// Builds the container and subtype list the first time a button shows a type; later calls for the
// same type find them by name and only update their visibility.
void SmartFilledTypes::UpdateItemExtras(EditableButton& button, const std::string& type, bool, bool matching)
{
    const int index = IndexOfButton(&button);
    juce::Component* title = index < 0 ? nullptr : GetItemTitle(static_cast<size_t>(index));
    // The container is placed from the title's position, so nothing can be built for an unknown
    // button or one without a title.
    if (title == nullptr || type.empty())
        return;
    const float s = GetScaleFactor();
    ZoomableComponent* container = FindContainer(button, type);
    SmartFilledComponent* sub = FindSubtypeList(container, type);
    // Keeps the new list owned until the container takes it over; sub is the plain pointer used
    // for the setup.
    std::unique_ptr<SmartFilledComponent> made;
    const bool created = sub == nullptr;
    if (created) {
        made = std::make_unique<SmartFilledComponent>(SubtypeListName(type), mSubtypeListOptions);
        sub = made.get();
        // Drawn and laid out at the editor's scale, as the types list: set
        // first, the sizes below are given in screen units.
        sub->SetRenderContext(GetRenderContext());
        sub->SetTextColour(GetTextDrawable().GetTextColour());
        sub->SetFont(button.GetTextFont(), false);
        sub->GetTextDrawable().SetScaledFontSize(29.0f * s);
        sub->SetRoundedCorners(15);
        sub->GetTextDrawable().SetJustification(36);
        // Provisional bounds: PlaceItemExtras sizes the list to its container.
        sub->setBounds(0, 0, 200, 100);
        sub->GetBorder().SetScaledThickness(ItemBorderThickness());
        sub->SetConsumeTabFromItems(false);
        sub->SetItemAccessibilitySuffix(kSubtypeSuffix);
        sub->SetFocusResultsAfterClick(true);
        sub->SetBuildContext(mShared);
        // The types list places the subtype list itself: its container's
        // layout leaves it where it is, so a long list scrolls.
        sub->SetScaleMode(0);
    }
    if (container == nullptr) {
        auto zoomable = std::make_unique<ZoomableComponent>(ContainerName(type), sub->GetComponentName(), false,
                                                            false, false, false);
        container = zoomable.get();
        container->SetRenderContext(GetRenderContext());
        // Found through the item's table, placed in the list's coordinates:
        // the item's own layout leaves it where the list puts it.
        container->SetScaleMode(0);
        // Starts at half the button's height. The item height option is unscaled and gets
        // multiplied by s, while the title's height is already in screen units. The clamps keep a
        // small item from giving negative sizes.
        container->setBounds(title->getX(), button.getY() + button.getHeight() / 2,
                             std::max(0, button.getWidth() - 65),
                             std::max(0, static_cast<int>(s * static_cast<float>(mOptions.itemHeight)) -
                                             2 * title->getHeight()));
        // The container owns its content (the subtype list).
        container->AddSmartChild(made != nullptr ? made.release() : sub);
        container->addAndMakeVisible(sub);
        // The button's table takes ownership, and the next line makes the types list the JUCE
        // parent, which does not own its children. The parent is what puts the container in the
        // list's coordinates.
        button.AddSmartChild(zoomable.release());
        addAndMakeVisible(container);
        container->UpdateAfterChildrenLoading();
    }
    if (created) {
        // Before the types list is initialised the subtype list is only queued;
        // InitAfterAllGUILoaded completes it later.
        if (IsInitialised())
            CompleteSubtypeList(type, *sub);
        else
            mWaitingSubtypeLists.push_back({type, sub});
    }
    // Hiding the button would not hide these, as the container's parent is the list, so a type
    // that does not match has its subtypes hidden here.
    sub->setVisible(matching);
    container->setVisible(matching);
}

void SmartFilledTypes::PlaceItemExtras(size_t index)
{
    SmartFilledComponent::PlaceItemExtras(index);
    EditableButton* b = GetItemButton(index);
    juce::Component* title = GetItemTitle(index);
    if (b == nullptr || title == nullptr)
        return;
    // The button's present text is the key, so only the container of the type now shown is moved.
    ZoomableComponent* container = FindContainer(*b, b->GetText());
    if (container == nullptr)
        return;
    const float s = GetScaleFactor();
    SmartFilledComponent* sub = FindSubtypeList(container, b->GetText());
    const int y = b->getY() + b->getHeight() / 2;
    if (sub == nullptr) {
        container->setBounds(title->getX(), y, b->getWidth() - 80, 4 * b->getHeight());
        return;
    }
    // At scale 1.5, an item height of 200 and a title 40 high leave 300 - 80 = 220 for the
    // subtypes.
    const int height =
        std::max(0, static_cast<int>(s * static_cast<float>(mOptions.itemHeight)) - 2 * title->getHeight());
    container->setBounds(title->getX(), y, static_cast<int>(static_cast<float>(kSubtypesPanelWidth) * GetListScale()),
                         height);
    // Fills the container except for 15 pixels on the right. The bounds come before UpdateLayout
    // so that the items are arranged in the new size.
    sub->setBounds(0, 0, std::max(0, container->getWidth() - 15), container->getHeight());
    sub->UpdateLayout();
    sub->GetBorder().SetScaledThickness(2.0f * s);
    sub->SetScaledCornerSize(10.0f * s);
    container->UpdateChildrenBounds();
}

void SmartFilledTypes::HighlightItem(size_t index)
{
    // Read before the base call, which moves the highlight and would lose the item to be reset.
    const int previous = GetHighlightedIndex();
    SmartFilledComponent::HighlightItem(index);
    // A type's title looks and reacts as under the mouse while its type is
    // highlighted (its hover look, the layout's enter and exit wiring).
    const auto look = [this](size_t i, bool on) {
        // A missing title, or one that is not a SmartComponent, casts to null and is skipped.
        if (auto* title = dynamic_cast<DeclarativeUI::SmartComponent*>(GetItemTitle(i))) {
            title->SetHoverState(on);
            title->repaint();
            title->Invoke<void(int)>("SimulateMouseHover", on ? 1 : 0);
        }
        // Done for the type gaining the highlight as well as the one losing it, so a subtype
        // highlight left from before does not remain beside the type's own.
        if (EditableButton* b = GetItemButton(i))
            if (SmartFilledComponent* sub = GetSubtypeList(b->GetText()))
                sub->ClearHighlight();
    };
    look(index, true);
    // Skipped when the same item is highlighted again, as its look would be switched off right
    // after being switched on.
    if (previous >= 0 && static_cast<size_t>(previous) != index)
        look(static_cast<size_t>(previous), false);
}

void SmartFilledTypes::onSmartComponentFocusGained(DeclarativeUI::SmartComponent* component)
{
    SmartFilledComponent::onSmartComponentFocusGained(component);
    const int index = IndexOfButton(component);
    if (index >= 0) {
        // Keeps the keyboard position in step with the focus however it arrived, by mouse or by
        // key. The highlight fields are set directly, so the title changes made in HighlightItem
        // do not run here.
        mCurrentTypeIndex = index;
        mHighlightedIndex = index;
        mHighlightValid = true;
    }
}

// Tab and Shift+Tab deal with types, plain arrows enter the current type's subtype list, and other
// keys go to the base list.
bool SmartFilledTypes::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const juce::ModifierKeys mods = key.getModifiers();
    if (code == juce::KeyPress::tabKey) {
        // The index moves only if the neighbour already holds the focus. With type 2 current, Tab
        // looks at 3: if that button is visible and focused it becomes current, otherwise 2 stays
        // current. The current button then takes the focus.
        const int i = mCurrentTypeIndex + (mods.isShiftDown() ? -1 : 1);
        EditableButton* next = i >= 0 ? GetItemButton(static_cast<size_t>(i)) : nullptr;
        if (next != nullptr && static_cast<size_t>(i) < GetItemCount() && next->isVisible() &&
            next == juce::Component::getCurrentlyFocusedComponent())
            mCurrentTypeIndex = i;
        if (EditableButton* current = GetItemButton(static_cast<size_t>(mCurrentTypeIndex))) {
            current->setWantsKeyboardFocus(true);
            current->grabKeyboardFocus();
        }
        return true;
    }
    // Arrows combined with Shift, Ctrl or Alt are not handled here and fall through to the base
    // list.
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    const bool forward = code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey;
    const bool backward = code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey;
    if ((forward || backward) && plain) {
        if (EditableButton* current = GetItemButton(static_cast<size_t>(mCurrentTypeIndex)))
            if (SmartFilledComponent* sub = GetSubtypeList(current->GetText()))
                sub->FocusFirstItem(forward);
        // Consumed even if the type has no subtype list, so a plain arrow never reaches the base
        // list's handling.
        return true;
    }
    return SmartFilledComponent::keyPressed(key);
}

// ------------------------------------------------------------ with image

SmartFilledWithImage::SmartFilledWithImage(const std::string& name, const Options& options,
                                           const ImageOptions& images)
    : SmartFilledComponent(name, options), mImages(images)
{
    SetArrowKeysNavigation(false);
    SetFocusResultsAfterClick(true);
    SetItemAccessibilitySuffix(kTabHint);
}

SmartFilledWithImage::~SmartFilledWithImage() = default;

SmartFilledWithImage::ImageOptions SmartFilledWithImage::ReadImageOptions(const XmlNode* node,
                                                                          DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    // Looks in the node and its style, with named constants allowed, and cuts fractions towards
    // zero: 15.9 gives 15.
    const auto integer = [&](const char* name, int fallback) {
        return static_cast<int>(
            std::trunc(GetDoubleAttribute(name, node, style, fallback, shared.mNumericConstants, 2147483647.0)));
    };
    ImageOptions o;
    o.imageHorizontalPadding = integer("image-horizontal-padding", 15);
    o.imageTopPadding = integer("image-top-padding", 15);
    o.imageCorner = integer("image-corner", 0);
    return o;
}

DeclarativeUI::SmartComponent* SmartFilledWithImage::Create(const XmlNode* node, const std::string& name,
                                                           DeclarativeUI::SShared& shared)
{
    auto* list = new SmartFilledWithImage(name, ReadOptions(node, name, shared), ReadImageOptions(node, shared));
    list->SetBuildContext(&shared);
    return list;
}

// Searches by the button's present text, so a picture made for an earlier name is not found; null
// when there is none.
DeclarativeUI::SmartComponent* SmartFilledWithImage::GetItemImage(size_t index) const
{
    EditableButton* b = GetItemButton(index);
    if (b == nullptr)
        return nullptr;
    const std::string name = ImageName(b->GetText());
    for (size_t c = 0; c < b->GetChildCount(); ++c)
        if (DeclarativeUI::SmartComponent* child = b->GetChildAt(c); child->GetComponentName() == name)
            return child;
    return nullptr;
}

void SmartFilledWithImage::UpdateItemExtras(EditableButton& button, const std::string& name, bool, bool matching)
{
    const int index = IndexOfButton(&button);
    if (index < 0)
        return;
    // The text follows the item's height: a button 64 high gets a font size of 24.
    button.GetTextDrawable().SetScaledFontSize(0.375f * static_cast<float>(button.getHeight()));
    // A button shows other names over time: the pictures of its earlier
    // names go.
    const std::string imageName = ImageName(name);
    // Counts down because DeleteChild shortens the table being walked. Anything not named for the
    // current picture goes, so a button of this list cannot keep other children.
    for (size_t c = button.GetChildCount(); c-- > 0;)
        if (DeclarativeUI::SmartComponent* child = button.GetChildAt(c); child->GetComponentName() != imageName) {
            child->RemoveListener(this);
            button.DeleteChild(child);
        }
    // Pictures are supplied by the category alone: an unbound list, or a name without a path,
    // returns before one is made.
    const std::string path = mController != nullptr ? mController->GetItemImagePath(name) : std::string();
    if (path.empty())
        return;
    DeclarativeUI::SmartComponent* image = GetItemImage(static_cast<size_t>(index));
    if (image == nullptr) {
        auto made = std::make_unique<DeclarativeUI::SmartComponent>(imageName);
        image = made.get();
        // Clicks pass through the picture to the button beneath it.
        image->setInterceptsMouseClicks(false, false);
        image->SetRenderContext(GetRenderContext());
        // Found through the item's table, placed in the list's coordinates:
        // the item's own layout leaves it where the list puts it.
        image->SetScaleMode(0);
        if (mImages.imageCorner > 0) {
            // Given unscaled, as the paddings: it follows the editor's scale.
            image->SetRoundedCorners(15);
            // A corner of 8 at scale 1.5 becomes 12.
            image->SetScaledCornerSize(static_cast<float>(mImages.imageCorner) * image->GetScaleFactor());
        }
        button.AddSmartChild(made.release());
        // Added without being shown; the last line of the method decides on visibility.
        addChildComponent(image);
        // Has to follow AddSmartChild, since the placement finds the picture through the button's
        // children.
        PlaceItemExtras(static_cast<size_t>(index));
    }
    image->setEnabled(button.isEnabled());
    // Set on an existing picture too, so a changed path for the same name is taken up.
    image->SetImage("bg-image", path, true);
    // The picture's JUCE parent is the list, so a hidden button would not hide it; both conditions
    // are needed.
    image->setVisible(matching && button.isVisible());
}

void SmartFilledWithImage::PlaceItemExtras(size_t index)
{
    EditableButton* b = GetItemButton(index);
    DeclarativeUI::SmartComponent* image = GetItemImage(index);
    if (b == nullptr || image == nullptr)
        return;
    const float s = GetListScale();
    // The picture is a square as wide as the button less both paddings: a padding of 15 at scale 2
    // is 30, so a button 200 wide gets 140 by 140. A button narrower than its paddings gives 0.
    const int pad = static_cast<int>(static_cast<float>(mImages.imageHorizontalPadding) * s);
    const int side = std::max(0, b->getWidth() - 2 * pad);
    image->setBounds(b->getX() + pad, b->getY() + static_cast<int>(static_cast<float>(mImages.imageTopPadding) * s),
                     side, side);
}

// ------------------------------------------------------------------ icons

DeclarativeUI::SmartComponent* SmartFilledIcon::Create(const XmlNode* node, const std::string& name,
                                                      DeclarativeUI::SShared& shared)
{
    auto* list = new SmartFilledIcon(name, ReadOptions(node, name, shared));
    list->SetBuildContext(&shared);
    return list;
}

namespace {

// Keeps the button's height and derives the width from the picture's proportions: 120 by 40 in a
// button 30 high gives 90. Without a usable size the width becomes 0, which also avoids dividing
// by a zero height.
void FitToImage(EditableButton& button)
{
    int w = 0;
    int h = 0;
    if (!button.GetImageSize("bg-image", w, h) || h <= 0) {
        button.setSize(0, button.getHeight());
        return;
    }
    const double width = static_cast<double>(w) / static_cast<double>(h) * button.getHeight();
    button.setSize(std::max(0, static_cast<int>(std::lround(width))), button.getHeight());
}

}  // namespace

void SmartFilledIcon::UpdateItemExtras(EditableButton& button, const std::string& name, bool, bool)
{
    // In this list an item's name is the path of its picture. If that picture is already set there
    // is nothing to load, and refitting is left to PlaceItemExtras.
    if (button.HasImage("bg-image") && button.GetImagePath("bg-image") == name)
        return;
    std::error_code ec;
    // The error_code form does not throw; a failed query is treated like a missing file, and the
    // old picture is removed so that it does not stay under a new name.
    if (name.empty() || !std::filesystem::exists(name, ec) || ec) {
        button.RemoveImage("bg-image");
        return;
    }
    button.SetImage("bg-image", name, true);
    FitToImage(button);
}

void SmartFilledIcon::PlaceItemExtras(size_t index)
{
    EditableButton* b = GetItemButton(index);
    if (b == nullptr || !b->HasImage("bg-image"))
        return;
    std::error_code ec;
    // Refits the width to the height the button has now. If the file has gone, the button keeps
    // its size.
    if (std::filesystem::exists(b->GetImagePath("bg-image"), ec))
        FitToImage(*b);
}

}  // namespace Korvane::JuceKorvaneLib
