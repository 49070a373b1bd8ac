/*
 * Adds bank handling to two kinds of filter list: a right-click menu that can delete, rename or
 * export a bank, and the import or removal of its picture. A right-click on an item opens the
 * menu; the chosen entry either acts at once or opens a popup or file chooser whose callback
 * finishes the job later. Pack operations go through the controller's owner, which may be absent,
 * while pictures are PNG files named after the bank. After a picture changes, cached images and
 * paths are dropped before the items are refreshed. The image variant also moves by Tab and takes
 * its picture folder from the owner.
 */
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledBank.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"
#include "jucekorvanelib/widgets/presettoolbar/BrowserToolbarPreset.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = std::filesystem;

namespace {

// Numbering starts at 1 because JUCE reserves item ID 0 for a menu closed without a choice.
enum MenuItem : int
{
    kDeleteBank = 1,
    kRenameBank,
    kExportBank,
    kImportImage,
    kDeleteImage,
};

// Draws one character as a menu icon, in the current look and feel's popup menu font, centred in a
// 16 by 16 box. The colour is fixed to white and does not follow the theme.
std::unique_ptr<juce::Drawable> Glyph(juce::juce_wchar glyph)
{
    auto text = std::make_unique<juce::DrawableText>();
    text->setText(juce::String::charToString(glyph));
    text->setJustification(juce::Justification::centred);
    text->setFont(juce::LookAndFeel::getDefaultLookAndFeel().getPopupMenuFont(), true);
    text->setColour(juce::Colours::white);
    text->setBoundingBox(juce::Parallelogram<float>(juce::Rectangle<float>(0.0f, 0.0f, 16.0f, 16.0f)));
    return text;
}

}  // namespace

// The comparison is exact and case-sensitive. The literal name is protected even when the factory
// list does not contain it.
template <class T>
bool ISmartFilledBank<T>::IsProtectedBank(const std::string& bank)
{
    const std::vector<std::string>& factory = GetFactoryBankNames(kOwnProductId);
    return std::find(factory.begin(), factory.end(), bank) != factory.end() || bank == "Vintrix Factory";
}

// Null when the list has no controller or the controller has no owner, so callers test the result
// before using it.
template <class T>
DatabaseBrowserController* ISmartFilledBank<T>::Owner() const
{
    return this->mController != nullptr ? this->mController->GetOwner() : nullptr;
}

// Builds the path only; the file need not exist. With an owner the folder is the owner's,
// otherwise it lies under the shared folder, so bank "Bass" gives
// "images/hx8_images/packs/Bass.png" there. An empty result means that no folder is known.
template <class T>
std::string ISmartFilledBank<T>::GetBankImagePath(const std::string& bank) const
{
    // Without the shared folder (an installation without it) there is no
    // picture, never an error.
    try {
        DatabaseBrowserController* owner = Owner();
        const fs::path folder = owner != nullptr ? owner->GetPacksImagesFolder()
                                                 : fs::path(KorvaneImageManager::GetInstance().GetSharedFolder()) /
                                                       "images" / "hx8_images" / "packs";
        // Without this test the result would be a bare "Bass.png", relative to the working
        // directory.
        if (folder.empty())
            return {};
        return (folder / (bank + ".png")).string();
    } catch (const std::exception& e) {
        CLog::Log("preset", kLogWarning, "No folder for the bank pictures: ", e.what());
        return {};
    }
}

// A popup-menu click stops here and never reaches the base list's click handling, even when the
// component is not an item button. Other clicks go to T unchanged.
template <class T>
void ISmartFilledBank<T>::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu()) {
        if (auto* item = dynamic_cast<EditableButton*>(component))
            OpenBankMenu(item->GetText(), item);
        return;
    }
    T::onSmartComponentClicked(component, e);
}

// Protected and unnamed banks get no menu. Any other bank can be deleted, but renaming, exporting
// and picture entries need the name to be among the owner's packs of GetPackNames(1). Without an
// owner, Delete is therefore the only entry.
template <class T>
void ISmartFilledBank<T>::OpenBankMenu(const std::string& bank, DeclarativeUI::SmartComponent* item)
{
    if (bank.empty() || IsProtectedBank(bank))
        return;
    DatabaseBrowserController* owner = Owner();
    bool userBank = false;
    if (owner != nullptr) {
        const std::vector<std::string> users = owner->GetPackNames(1);
        userBank = std::find(users.begin(), users.end(), bank) != users.end();
    }
    juce::PopupMenu menu;
    menu.addItem(juce::PopupMenu::Item("Delete bank " + bank).setID(kDeleteBank).setImage(Glyph(kDeleteGlyph)));
    std::error_code error;
    const std::string picture = GetBankImagePath(bank);
    if (userBank) {
        menu.addItem(juce::PopupMenu::Item("Rename bank " + bank).setID(kRenameBank).setImage(Glyph(kRenameGlyph)));
        menu.addItem(juce::PopupMenu::Item("Export bank " + bank).setID(kExportBank).setImage(Glyph(kExportGlyph)));
        menu.addItem(juce::PopupMenu::Item("Import image").setID(kImportImage).setImage(Glyph(kImportGlyph)));
        // The error_code overload keeps an unreadable folder from throwing; the entry is then just
        // left out.
        if (!picture.empty() && fs::exists(fs::path(picture), error))
            menu.addItem(juce::PopupMenu::Item("Delete image").setID(kDeleteImage).setImage(Glyph(kDeleteGlyph)));
    }
    juce::PopupMenu::Options options;
    if (item != nullptr)
        options = options.withTargetComponent(item);
    // Copied before the menu runs, so the cases below log the name without touching the item
    // again.
    const std::string itemName = item != nullptr ? item->GetComponentName() : std::string();
    switch (DeclarativeUI::RunPopupMenu(menu, options)) {
        case kDeleteBank: {
            CLog::Log("gui", kLogInfo, "Right-Click - Delete ", itemName);
            // The confirmation runs later and receives no bank name, so DeleteBankConfirmed reads
            // it from this member.
            mPendingBankName = bank;
            MessagePopup* popup = this->mMessagePopup;
            if (popup == nullptr)
                return;
            popup->Reset(IMessagePopup::Delete);
            popup->SetMessageText("Are you sure you want to delete bank " + bank +
                                  " ? This will delete any presets it contains. This process cannot be undone.");
            // The comma operator drops the result of DeleteBankConfirmed, so this callback returns
            // true even when there was no owner to delete the pack.
            popup->SetupButton(0, "Ok", [this] { return DeleteBankConfirmed(), true; }, true);
            popup->SetupButton(1, "Cancel", [] { return true; }, true);
            popup->Show();
            return;
        }
        case kRenameBank: {
            // Unlike the message popup, a GUI may legitimately have no text-input popup; renaming
            // then does nothing.
            TextInputPopup* popup = this->mTextInputPopup;
            if (popup == nullptr)
                return;
            popup->Reset(IMessagePopup::Save);
            popup->SetMessageText("Please choose a new name for this bank :");
            if (popup->mTitleIcon != nullptr)
                popup->mTitleIcon->SetText(juce::String::charToString(kRenameGlyph).toStdString());
            if (TextBox* entry = popup->GetTextEntry()) {
                entry->SetInputRestrictions(kBankNameLength, kBankNameCharacters);
                entry->SetTextBoxText(bank);
            }
            // The bank is captured by value because the callback runs once a name has been typed,
            // when the reference parameter may no longer be valid.
            popup->SetTextCallback([this, bank](const std::string& typed) { return RenameBankEntered(bank, typed); });
            popup->SetCancelCallback([] {});
            popup->Show();
            return;
        }
        case kExportBank:
            CLog::Log("gui", kLogInfo, "Right-Click - Export ", itemName);
            if (owner != nullptr && owner->GetToolbarComponent() != nullptr)
                owner->GetToolbarComponent()->ExportBank(bank);
            return;
        case kImportImage:
            CLog::Log("gui", kLogInfo, "Right-Click - Import Pack Image ", itemName);
            ImportImage(bank, itemName);
            return;
        case kDeleteImage:
            // An empty optional asks SetBankImageFile to remove the file instead of writing one.
            SetBankImageFile(bank, picture, std::nullopt);
            return;
        default:
            return;
    }
}

// Crops the largest centred square and does not scale it. A 300 by 200 picture has side 200 and is
// cut from x = 50, y = 0. A file that JUCE cannot decode gives nullopt.
template <class T>
std::optional<juce::Image> ISmartFilledBank<T>::LoadSquarePicture(const std::string& file)
{
    const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(juce::String::fromUTF8(file.c_str())));
    if (!image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
        return std::nullopt;
    const int side = std::min(image.getWidth(), image.getHeight());
    return image.getClippedImage(
        {(image.getWidth() - side) / 2, (image.getHeight() - side) / 2, side, side});
}

template <class T>
void ISmartFilledBank<T>::ImportImage(const std::string& bank, const std::string& itemName)
{
    (void)itemName;
    const std::string picture = GetBankImagePath(bank);
    if (picture.empty())
        return;
    // The list may be destroyed while the chooser is open; the SafePointer then turns null, where
    // a raw pointer would dangle.
    juce::Component::SafePointer<juce::Component> self(this);
    LaunchFileChooser({"Import png Image", "*.png", {}},
                      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                      [self, bank, picture](const std::vector<std::string>& files) {
                          // A dynamic_cast of null yields null, so the test below covers a
                          // destroyed list as well as a wrong type.
                          auto* list = dynamic_cast<ISmartFilledBank<T>*>(self.getComponent());
                          if (list == nullptr || files.empty())
                              return;
                          try {
                              // An undecodable file must stop here: passing its nullopt on would
                              // delete the current picture.
                              if (std::optional<juce::Image> square = LoadSquarePicture(files.front()))
                                  list->SetBankImageFile(bank, picture, square);
                          } catch (const std::exception& e) {
                              CLog::Log("preset", kLogError, "could not find bank image for : ", picture,
                                        ". error : ", e.what());
                          }
                      });
}

// With an image, writes it as PNG to path; without one, deletes the file at path. Returns true
// only if the file was written or removed. A failed write or removal returns before any cache is
// touched.
template <class T>
bool ISmartFilledBank<T>::SetBankImageFile(const std::string& bank, const std::string& path,
                                           std::optional<juce::Image> image)
{
    if (path.empty())
        return false;
    const fs::path target(path);
    std::error_code error;
    bool changed = false;
    if (image.has_value()) {
        // Written beside the old picture, then renamed over it: a failure
        // keeps the old one.
        if (!DatabaseBrowserController::IsNameUsableAsFileName(bank))
            return false;
        fs::create_directories(target.parent_path(), error);
        // "Bass.png" is written as "Bass.png.new" in the same folder, which keeps the rename
        // within one file system.
        const fs::path beside = target.string() + ".new";
        {
            // The inner block closes the stream before the rename, since Windows can refuse to
            // rename an open file. JUCE opens an existing file for appending, so rewinding and
            // truncating clear whatever an earlier attempt left behind.
            juce::FileOutputStream out(juce::File(juce::String::fromUTF8(beside.string().c_str())), 16384);
            changed = out.openedOk() && out.setPosition(0) && out.truncate().wasOk() &&
                      juce::PNGImageFormat().writeImageToStream(*image, out);
            out.flush();
            // Output is buffered, so a full disk may show up only after the flush; the status is
            // checked again here.
            changed = changed && out.getStatus().wasOk();
        }
        if (changed)
            fs::rename(beside, target, error);
        if (!changed || error) {
            CLog::Log("preset", kLogError, "The picture of the bank ", bank, " stays as it was");
            std::error_code ignored;
            fs::remove(beside, ignored);
            return false;
        }
    } else {
        // Removing a file that is already gone is no error: it gives false, and the refresh below
        // still runs.
        changed = fs::remove(target, error);
        if (error)
            return false;
    }
    KorvaneImageManager::GetInstance().RefreshImagesUnderPath(path);
    juce::ImageCache::releaseUnusedImages();
    // Both cached paths, for example "Bass" and "Bass_hover", must go, or a later lookup could
    // return the old entry.
    this->mImagePathCache.erase(bank);
    this->mImagePathCache.erase(bank + "_hover");
    if (image.has_value())
        ReloadBankImage(path);
    else if (this->mController != nullptr)
        this->mController->RefreshComponents();
    return changed;
}

// The plain version only refreshes the components, so path is unused; a list that displays the
// picture itself overrides it.
template <class T>
void ISmartFilledBank<T>::ReloadBankImage(const std::string& path)
{
    (void)path;
    if (this->mController != nullptr)
        this->mController->RefreshComponents();
}

// Acts on the name stored when the menu entry was chosen, not on the current selection.
template <class T>
bool ISmartFilledBank<T>::DeleteBankConfirmed()
{
    DatabaseBrowserController* owner = Owner();
    if (owner == nullptr)
        return false;
    owner->DeletePack(mPendingBankName);
    return true;
}

// Describes the rename as two entries that differ only in bank name and lets CheckPresetSave
// decide. If it refuses, its message is shown and the old name stays. False is returned only
// without an owner; a refusal also returns true.
template <class T>
bool ISmartFilledBank<T>::RenameBankEntered(const std::string& oldName, const std::string& newName)
{
    DatabaseBrowserController* owner = Owner();
    if (owner == nullptr)
        return false;
    PresetEntry edited;
    PresetEntry selected;
    edited.bankName = newName;
    selected.bankName = oldName;
    edited.instrumentKey = selected.instrumentKey = std::to_string(owner->GetCurrentPresetId().mInstrumentId);
    std::string message;
    if (owner->CheckPresetSave(edited, selected, message)) {
        owner->RenamePack(oldName, newName);
        return true;
    }
    if (MessagePopup* popup = this->mMessagePopup) {
        popup->Reset(IMessagePopup::Info);
        popup->SetTitleText("Operation canceled");
        popup->SetMessageText(message);
        popup->SetupButton(0, "Ok", [] { return true; }, true);
        popup->Show();
    }
    return true;
}

// The member templates are defined in this source file, so other sources can link only against the
// instantiations listed here. A further base list needs its own line.
template class ISmartFilledBank<SmartFilledComponent>;
template class ISmartFilledBank<SmartFilledWithImage>;

// ---------------------------------------------------------------- the two lists

DeclarativeUI::SmartComponent* SmartFilledBankList::Create(const XmlNode* node, const std::string& name,
                                                           DeclarativeUI::SShared& shared)
{
    auto* list = new SmartFilledBankList(name, ReadOptions(node, name, shared));
    // Must be set before the popups are looked up at the end of GUI loading, so that they come
    // from this build and not from the process-wide table.
    list->SetBuildContext(&shared);
    return list;
}

SmartFilledBankImage::SmartFilledBankImage(const std::string& name, const Options& options,
                                           const ImageOptions& images)
    : ISmartFilledBank<SmartFilledWithImage>(name, options, images)
{
    // Each item becomes its own Tab stop, so the spoken hint is changed along with it; the default
    // suffix tells the user to use the arrow keys.
    SetArrowKeysNavigation(false);
    SetItemAccessibilitySuffix(kTabHint);
    SetFocusResultsAfterClick(true);
}

std::unique_ptr<juce::AccessibilityHandler> SmartFilledBankImage::createAccessibilityHandler()
{
    return std::make_unique<SmartFilledBankImageAH>(*this);
}

DeclarativeUI::SmartComponent* SmartFilledBankImage::Create(const XmlNode* node, const std::string& name,
                                                            DeclarativeUI::SShared& shared)
{
    auto* list = new SmartFilledBankImage(name, ReadOptions(node, name, shared), ReadImageOptions(node, shared));
    list->SetBuildContext(&shared);
    return list;
}

// The manager reloads the file before the components refresh, so that they do not pick up the
// previous picture again.
void SmartFilledBankImage::ReloadBankImage(const std::string& path)
{
    KorvaneImageManager::GetInstance().ReloadImage(path);
    if (mController != nullptr)
        mController->RefreshComponents();
    repaint();
}

// Fills in the folder on the first request made with an owner, and keeps a folder given by the
// element. Without an owner the option stays empty, so a later call can still set it.
std::string SmartFilledBankImage::GetItemImagePath(const std::string& name, bool hover, bool useDefault)
{
    if (mOptions.imagePath.empty() && Owner() != nullptr) {
        const std::string picture = GetBankImagePath(name);
        if (!picture.empty())
            mOptions.imagePath = (fs::path(picture).parent_path() / "").string();
    }
    return ISmartFilledBank<SmartFilledWithImage>::GetItemImagePath(name, hover, useDefault);
}

void SmartFilledBankImage::UpdateItemExtras(EditableButton& button, const std::string& name, bool selected,
                                            bool matching)
{
    SmartFilledWithImage::UpdateItemExtras(button, name, selected, matching);
    // Sets the text that accessibility clients read as the item's description, renewed on each
    // update because a button can be given another name.
    button.setDescription(juce::String::fromUTF8((name + kItemSuffix).c_str()));
}

}  // namespace Korvane::JuceKorvaneLib
