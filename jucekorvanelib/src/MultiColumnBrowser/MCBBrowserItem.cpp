/*
 * Builds list rows that pick their pictures from their own text. InitFromXML reads the folders and
 * switches, UpdateAfterChildrenLoading finds the icon templates and loads the conversion file, and
 * Clone carries these settings over to a new row. On the new row SetItemText has to run before
 * CreateIcons, because the shown text decides which image and icon files are bound. After that,
 * SetState, SetSelected and the mouse handlers recolour, swap or repaint the icons made there. The
 * icon templates are borrowed pointers that clones share with the item they came from, so the
 * template icons must outlive the clones.
 */
#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserItem.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucekorvanelib/graphics/BuilderMacroNames.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace {

// Folds ASCII letters only. Bytes from 0x80 up pass through unchanged, so multi-byte UTF-8
// characters stay intact, but accented capitals are not folded and must match exactly.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c); });
    return text;
}

// Adds the slash only when one is needed: "a" and "b" give "a/b", "a/" and "b" give the same, and
// an empty folder gives just "b". An empty name yields the folder with a trailing slash, which
// UpdateAfterChildrenLoading relies on.
std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

}  // namespace

MCBBrowserItem::MCBBrowserItem(const std::string& name, SShared* shared, const std::string& text)
    : IMCBBrowserItem(name, shared, text)
{
}

// A row made this way has no shared data, so InitFromXML stops after the base part and leaves the
// image and icon settings at their defaults.
MCBBrowserItem::MCBBrowserItem(const std::string& name, int column, int index) : IMCBBrowserItem(name, nullptr, {})
{
    SetPosition(column, index);
}

MCBBrowserItem::~MCBBrowserItem() = default;

// The caller receives ownership of the raw pointer. Until the release, the unique_ptr frees the
// item if reading the node throws.
MCBBrowserItem* MCBBrowserItem::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    auto item = std::make_unique<MCBBrowserItem>(name, &shared, "Declared_Template");
    item->InitFromXML(node);
    return item.release();
}

void MCBBrowserItem::InitFromXML(const XmlNode* node)
{
    IMCBBrowserItem::InitFromXML(node);
    if (mShared == nullptr || node == nullptr)
        return;
    const XmlNode* style = mShared->GetStyle(node);
    // Looks the attribute up on the node and its style. A missing attribute either clears the
    // field or keeps its earlier value, depending on the flag, while an attribute that is present
    // but empty sets the field to empty without going through text resolution.
    const auto resolved = [&](const char* name, std::string& out, bool clearWhenAbsent) {
        const XmlAttribute* a = FindAttribute(name, node, style);
        if (a == nullptr) {
            if (clearWhenAbsent)
                out.clear();
            return;
        }
        const std::string text(a->value(), a->value_size());
        out = text.empty() ? text : mShared->ResolveText(text, mShared->mStringConstants);
    };
    // The image folder and extension are reset when absent, whereas the icon folder, the
    // conversion file and both flags keep what they already hold.
    resolved("image-folder", mImageFolder, true);
    mImageExtension = GetStringAttribute("image-extension", node, style, "");
    mImagesAsBackground =
        GetBoolAttribute("image-is-background", node, style, mImagesAsBackground, mShared->mNumericConstants);
    resolved("icon-folder", mIconFolder, false);
    resolved("item-conversion-file", mConversionFile, false);
    mUseDefaultFactoryIcon =
        GetBoolAttribute("use-default-factory-icon", node, style, mUseDefaultFactoryIcon, mShared->mNumericConstants);
}

// Fills the two name maps from one pass over the file. A missing file leaves them empty, and then
// the lower-case row text itself serves as the file name.
void MCBBrowserItem::ReadConversionFile(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return;
    try {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> fields;
            std::size_t start = 0;
            while (start < line.size()) {
                // The last field has no semicolon after it, so a failed search is cut back to the
                // line's end. An empty field between separators is kept, as in "a;;c", but nothing
                // is added after a final semicolon: "a;b;" has two fields and is skipped below.
                const std::size_t end = std::min(line.find(';', start), line.size());
                fields.push_back(line.substr(start, end - start));
                start = end + 1;
            }
            if (fields.size() < 3 || fields[0].empty())
                continue;
            // emplace does not overwrite, so a repeated key keeps the names from its first line.
            // Keys are stored as written, while lookups use lower case.
            mImageNames.emplace(fields[0], fields[1]);
            mIconNames.emplace(fields[0], fields[2]);
        }
    } catch (const std::exception&) {
        CLog::Log("gui", kLogError, "The item conversion file is not valid ", path);
    }
}

void MCBBrowserItem::UpdateAfterChildrenLoading()
{
    // A template that is already set is kept, so a clone goes on using the one it was given.
    // Otherwise the child is found by the item's own name plus a suffix.
    if (mItemIconTemplate == nullptr)
        mItemIconTemplate = GetChild(GetName() + "_ItemIcon", true);
    if (mSelectedIconTemplate == nullptr)
        mSelectedIconTemplate = GetChild(GetName() + "_SelectedIcon", true);
    // The file is read only while both maps are empty, so a clone that received filled maps does
    // not read it again.
    if (!mConversionFile.empty() && mImageNames.empty() && mIconNames.empty()) {
        std::string path = mConversionFile;
        std::string shared;
        if (path.find(BuilderMacroNames::kShared) != std::string::npos ||
            path.find("IMG_SHARED_PATH_HX8") != std::string::npos) {
            shared = Resources::GetInstance().GetSharedFolder();
            // The search resumes behind the inserted value, so a value that happens to contain the
            // key is not replaced again and the loop ends.
            const auto replace = [&path](const std::string& key, const std::string& value) {
                for (std::size_t p = path.find(key); p != std::string::npos; p = path.find(key, p + value.size()))
                    path.replace(p, key.size(), value);
            };
            // The inner Join adds the subfolder and the outer one a closing slash: a shared folder
            // "/s" becomes "/s/hx8_images/". The other placeholder receives the shared folder just
            // as it is.
            replace("IMG_SHARED_PATH_HX8", Join(Join(shared, "hx8_images"), ""));
            replace(BuilderMacroNames::kShared, shared);
        } else {
            // A path without placeholders is searched for in the resources. The found folder is
            // put in front without adding a slash, and if nothing is found the path is tried
            // unchanged.
            std::string folder;
            if (Resources::GetInstance().FindFile(path, folder, false))
                path = folder + path;
        }
        ReadConversionFile(path);
    }
    IMCBBrowserItem::UpdateAfterChildrenLoading();
}

// With the folder "img", the text "Lead" gives "img/lead_", or "img/ld_" if the conversion file
// maps "lead" to "ld". An empty mapped name counts as no mapping.
std::string MCBBrowserItem::ImageBaseFor(const std::string& text) const
{
    const std::string key = Lower(text);
    const auto it = mImageNames.find(key);
    return Join(mImageFolder, (it != mImageNames.end() && !it->second.empty() ? it->second : key) + "_");
}

// A key listed in the conversion file uses its icon name, or the key itself if that name is empty.
// For an unlisted key, a read-only row shows the factory icon while that switch is on, and other
// rows use the key. The read-only flag must therefore be set before CreateIcons calls this.
std::string MCBBrowserItem::IconFileFor(const std::string& text) const
{
    const std::string key = Lower(text);
    std::string name;
    if (const auto it = mIconNames.find(key); it != mIconNames.end())
        name = it->second.empty() ? key : it->second;
    else
        name = mUseDefaultFactoryIcon && mReadOnly ? "korvane" : key;
    return Join(mIconFolder, name + ".svg");
}

// Copies settings and template pointers but not the icons themselves. The clone's icon pointers
// stay null, which is what lets CreateIcons make its own. A new setting that rows need has to be
// added here or to the attribute table.
std::unique_ptr<IMCBBrowserItem> MCBBrowserItem::Clone(const std::string& text) const
{
    auto item = std::make_unique<MCBBrowserItem>("tmp", mShared, text);
    item->setBounds(0, 0, getWidth(), getHeight());
    item->CopyAttributesFrom(*this);
    item->SetTooltipText(GetTooltipText());
    item->mImageFolder = mImageFolder;
    item->mImageExtension = mImageExtension;
    item->mImagesAsBackground = mImagesAsBackground;
    item->mIconFolder = mIconFolder;
    item->mConversionFile = mConversionFile;
    item->mUseDefaultFactoryIcon = mUseDefaultFactoryIcon;
    item->mSelectedIconTemplate = mSelectedIconTemplate;
    item->mItemIconTemplate = mItemIconTemplate;
    item->mImageNames = mImageNames;
    item->mIconNames = mIconNames;
    item->mHasPreSelectedColours = mHasPreSelectedColours;
    item->mPreSelectedText = mPreSelectedText;
    item->mPreSelectedBackground = mPreSelectedBackground;
    item->mPreSelectedBorder = mPreSelectedBorder;
    item->mSubMenuIconTemplate = mSubMenuIconTemplate;
    item->mDeleteIconTemplate = mDeleteIconTemplate;
    item->mToggle = mToggle;
    item->mListNames = mListNames;
    item->mTextColour = mTextColour;
    item->mBackgroundColour = mBackgroundColour;
    item->mIconColour = mIconColour;
    return item;
}

void MCBBrowserItem::SetItemText(const std::string& text)
{
    mItemText = text;
    std::string shown = text;
    // "a/b/c" is shown as "c", while "a/" is shown whole because nothing follows its slash. The
    // full text stays in mItemText.
    if (const std::size_t slash = text.find_last_of('/'); slash != std::string::npos && slash + 1 < text.size())
        shown = text.substr(slash + 1);
    SetText(shown);
    SetInactiveText(shown);
    UpdateTextLayout();
}

void MCBBrowserItem::CreateIcons(const IMCBBrowserItem& templateItem, bool leaf, bool deleteAllowed)
{
    IMCBBrowserItem::CreateIcons(templateItem, leaf, deleteAllowed);
    const std::string text = GetText();
    if (!mImageFolder.empty() && mImagesAsBackground) {
        const std::string base = ImageBaseFor(text);
        // Tries the image for the state first and the fallback only if that fails to load. With
        // base "img/lead_" and extension ".png", the hover look tries "img/lead_hover_off.png" and
        // then "img/lead_off.png". The plain off and on images have no fallback.
        const auto bind = [&](const char* key, const std::string& first, const std::string& fallback) {
            if (!SetImage(key, base + first + mImageExtension) && !fallback.empty())
                SetImage(key, base + fallback + mImageExtension);
        };
        bind("img-off", "off", {});
        bind("img-hover-off", "hover_off", "off");
        bind("img-on", "on", {});
        bind("img-hover-on", "hover_on", "on");
        bind("img-pre-selected", "pre_selected", "on");
    }
    // A template of another row type has no icon templates to offer, so only the base class's
    // icons and the images above apply.
    const auto* source = dynamic_cast<const MCBBrowserItem*>(&templateItem);
    if (source == nullptr)
        return;
    // The null checks on the row's own icons keep a second call from adding a second copy.
    if (source->mSelectedIconTemplate != nullptr && mSelectedIcon == nullptr) {
        mSelectedIconTemplate = source->mSelectedIconTemplate;
        mSelectedIcon = CopyIcon(*mSelectedIconTemplate, GetName() + "_SelectedIcon");
    }
    if (source->mItemIconTemplate != nullptr && mItemIcon == nullptr) {
        mItemIconTemplate = source->mItemIconTemplate;
        mItemIcon = CopyIcon(*mItemIconTemplate, GetName() + "_ItemIcon");
        mItemIcon->SetImage("bg-image", IconFileFor(text));
        // The icon starts in the disabled colour, the same one SetState gives to rows that are not
        // selected. The const_cast is needed because the drawables are reached through non-const
        // getters.
        mItemIcon->SetTextColour(
            const_cast<SmartComponent&>(*mItemIconTemplate).GetDisabledDrawable().GetTextDrawable().GetTextColour());
        mItemIcon->setVisible(true);
    }
}

void MCBBrowserItem::SetState(const IMCBBrowserItem& templateItem, int state)
{
    if (mItemIcon != nullptr && mItemIconTemplate != nullptr) {
        // The template icon's drawables give the icon's colours per state.
        auto& source = const_cast<SmartComponent&>(*mItemIconTemplate);
        const juce::Colour normal = source.GetTextDrawable().GetTextColour();
        const juce::Colour disabled = source.GetDisabledDrawable().GetTextDrawable().GetTextColour();
        const juce::Colour hover = source.GetHoverDrawable().GetTextDrawable().GetTextColour();
        // Selected rows use the normal colour, hovered or not. Rows that are merely current use
        // the disabled colour for both, and the remaining rows use the disabled colour but change
        // to the hover colour under the mouse.
        const bool marked = state == kSelected || state == kSelectedCurrent;
        const juce::Colour text = state == kCurrent ? disabled : marked ? normal : disabled;
        const juce::Colour hovered = state == kCurrent ? disabled : marked ? normal : hover;
        mItemIcon->SetTextColour(text);
        mItemIcon->GetHoverDrawable().SetTextColour(hovered);
        mItemIcon->repaint();
    }
    IMCBBrowserItem::SetState(templateItem, state);
}

void MCBBrowserItem::SetSelected(bool on)
{
    IMCBBrowserItem::SetSelected(on);
    // The two icons replace each other. A row without a selected icon keeps its item icon visible
    // in both states.
    if (mSelectedIcon != nullptr) {
        mSelectedIcon->setVisible(on);
        if (mItemIcon != nullptr)
            mItemIcon->setVisible(!on);
    }
}

juce::Image MCBBrowserItem::GetImageForState(bool state) const
{
    // A row that is drawn as on without being selected gets its own image if one was bound.
    // Otherwise it falls through to the button's usual choice.
    if (state && !mSelected && HasImage("img-pre-selected"))
        return GetImage("img-pre-selected");
    return Button::GetImageForState(state);
}

void MCBBrowserItem::mouseEnter(const juce::MouseEvent& e)
{
    IMCBBrowserItem::mouseEnter(e);
    HoverItemIcon(e, true);
}

void MCBBrowserItem::mouseExit(const juce::MouseEvent& e)
{
    IMCBBrowserItem::mouseExit(e);
    HoverItemIcon(e, false);
}

void MCBBrowserItem::HoverItemIcon(const juce::MouseEvent& e, bool entered)
{
    if (mItemIcon == nullptr)
        return;
    // The icon draws its hover look with the row's.
    mItemIcon->SetHoverState(entered);
    if (mItemIcon->IsRepaintingOnMouseActivity())
        mItemIcon->repaint();
    // The event's position is converted to the icon's coordinates, since it arrives relative to
    // the row.
    const juce::MouseEvent copy = e.getEventRelativeTo(mItemIcon);
    if (entered)
        mItemIcon->mouseEnter(copy);
    else
        mItemIcon->mouseExit(copy);
}

// The table is built on the first call and shared by all rows afterwards, so nothing in it may
// depend on one particular row. For that reason the accessors capture a pointer to a member and
// receive the row as an argument.
const AttributeDescriptionMap& MCBBrowserItem::GetAttributeDescriptions() const
{
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = IMCBBrowserItem::GetAttributeDescriptions();
        m.name = "MCBBrowsertextitem";
        const auto text = [&m](const char* name, std::string MCBBrowserItem::*member) {
            AttributeDescription d;
            d.type = AttributeType::String;
            d.defaultValue = AttributeValue(std::string());
            d.getter = [member](const AttributesHolder& h) {
                return AttributeValue(dynamic_cast<const MCBBrowserItem&>(h).*member);
            };
            // Setting an attribute writes just the field. Setting the conversion file here does
            // not load it; that happens in UpdateAfterChildrenLoading.
            d.setter = [member](AttributesHolder& h, const AttributeValue& v) {
                dynamic_cast<MCBBrowserItem&>(h).*member = static_cast<const std::string&>(v);
            };
            m.AddAttribute(name, std::move(d));
        };
        // The default passed in repeats the member's initialiser in the header, so the two have to
        // be changed together.
        const auto flag = [&m](const char* name, bool MCBBrowserItem::*member, bool def) {
            AttributeDescription d;
            d.type = AttributeType::Bool;
            d.defaultValue = AttributeValue(def);
            d.getter = [member](const AttributesHolder& h) {
                return AttributeValue(dynamic_cast<const MCBBrowserItem&>(h).*member);
            };
            d.setter = [member](AttributesHolder& h, const AttributeValue& v) {
                dynamic_cast<MCBBrowserItem&>(h).*member = v.ToBool();
            };
            m.AddAttribute(name, std::move(d));
        };
        text("image-folder", &MCBBrowserItem::mImageFolder);
        text("image-extension", &MCBBrowserItem::mImageExtension);
        flag("image-is-background", &MCBBrowserItem::mImagesAsBackground, false);
        text("icon-folder", &MCBBrowserItem::mIconFolder);
        text("item-conversion-file", &MCBBrowserItem::mConversionFile);
        flag("use-default-factory-icon", &MCBBrowserItem::mUseDefaultFactoryIcon, true);
        return m;
    }();
    return map;
}

}  // namespace Korvane::JuceKorvaneLib
