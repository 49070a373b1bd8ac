/*
 * Lists the velocity curves stored as files, loads the chosen one into the curve editor, and saves
 * or deletes user curves. A click on the list button rescans the folders and builds a menu whose
 * rows report a press on their delete mark through a flag in the menu. The menu is then reopened
 * until a run ends without that flag, and only then does the returned id mean a load or "Save As".
 * Loading checks the whole file before it replaces the editor's points, and saving goes through a
 * temporary file. Row ids count from 1, while the name and index vectors count from 0.
 */
#include "jucekorvanelib/widgets/curves/BrowsableVelocityEditor.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <boost/filesystem.hpp>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/StandardNumbers.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/dialogs/KorvaneDialog.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/curves/DeprecatedCurveEditors.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = boost::filesystem;

namespace {

constexpr const char* kHeader = "Velocity Curve Presets";
constexpr const char* kDeleteGlyph = "\xEE\xA4\x85";  // U+E905
// Saving writes this element name and loading looks for it, so changing it would make existing
// curve files load with no points.
constexpr const char* kPointElement = "velocity-curve-point";

// Moves each channel a sixth of the way to white and keeps alpha: 0 becomes 42, 100 becomes 125,
// 255 stays 255.
uint32_t Lightened(uint32_t argb)
{
    const juce::Colour c(argb);
    auto up = [](uint8_t v) { return static_cast<uint8_t>(255.0f - (255.0f - static_cast<float>(v)) * 0.8333333f); };
    return juce::Colour(up(c.getRed()), up(c.getGreen()), up(c.getBlue()), c.getAlpha()).getARGB();
}

bool IsCurveFile(const fs::directory_entry& entry, const std::string& extension)
{
    // The error code overload keeps an unreadable entry from throwing; it just counts as no curve
    // file. The extension is compared with its dot and its case, so "Soft.VEL" is not listed for
    // "vel".
    boost::system::error_code ec;
    return fs::is_regular_file(entry.status(ec)) && entry.path().extension().string() == "." + extension;
}

}  // namespace

// ---- the menu rows ----

VelocityCurvePopupItem::VelocityCurvePopupItem(const std::string& name, bool deletable)
    : SmartComponent(name), mDeletable(deletable)
{
    // Without the icon font the mark is drawn in the default font.
    try {
        mFont = AFont::GetInstance().GetFont("Korvane.ttf");
    } catch (const std::exception& e) {
        KLOG_LOC("gui", kLogError, "[VelocityCurvePopupItem] ", e.what());
    }
}

VelocityCurvePopupItem::~VelocityCurvePopupItem() = default;

void VelocityCurvePopupItem::mouseDown(const juce::MouseEvent& e)
{
    // Nothing is deleted here, since the menu is still open and uses this row. The flag is read in
    // ShowMenu once the menu has returned the row's id. On a row 200 pixels wide, presses from x =
    // 187 on count as the delete mark.
    if (mDeletable && mMenu != nullptr && static_cast<float>(juce::roundToInt(e.position.x)) > static_cast<float>(getWidth()) * 0.93f)
        mMenu->mDeleteRequested = true;
}

void VelocityCurvePopupItem::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const TextDrawable& text = GetTextDrawable();
    bool highlighted = mIsCurrent;
    // JUCE puts a component added by reference inside a CustomComponent of its own, so the
    // highlight state is asked of the parent and not of this row.
    if (auto* wrapper = dynamic_cast<juce::PopupMenu::CustomComponent*>(getParentComponent()))
        highlighted = highlighted || wrapper->isItemHighlighted();
    const juce::Colour colour = highlighted ? juce::Colour(mHighlightTextColour) : text.GetTextColour();
    g.setColour(colour);
    g.setFont(text.GetFont().withHeight(h * 0.55f));
    g.drawText(GetComponentName(), juce::Rectangle<float>(std::trunc(w * 0.09f), 0.0f, std::trunc(w * 0.9f), h),
               juce::Justification::centredLeft, true);
    if (!mDeletable)
        return;
    g.setFont(mFont.withHeight(h * 0.7f));
    g.drawText(juce::String::fromUTF8(kDeleteGlyph),
               juce::Rectangle<float>(std::trunc(w * 0.9f), 0.0f, std::trunc(w * 0.1f), h), juce::Justification::centred,
               false);
}

// Rows are owned by mItems at index id - 1, while mMenu only refers to them, so a row has to live
// as long as its menu entry is in use. Moving the pointer into mItems leaves the row itself in
// place, which keeps that reference valid.
void VelocityCurveMenu::AddCurveItem(int id, const std::string& name, bool deletable, bool current)
{
    // A popup menu returns 0 when it is dismissed, so 0 cannot be the id of a row.
    if (id < 1)
        return;
    // Grows the list but never shrinks it: id 3 on an empty list gives three slots, the first two
    // null until they are filled. Code that walks mItems therefore tests for null.
    mItems.resize(static_cast<std::size_t>(std::max<int>(id, static_cast<int>(mItems.size()))));
    auto row = std::make_unique<VelocityCurvePopupItem>(name, deletable);
    row->mMenu = this;
    row->mIsCurrent = current;
    row->GetTextDrawable().SetFont(mFont);
    row->GetTextDrawable().SetTextColour(juce::Colour(mNormalTextColour));
    row->mHighlightTextColour = mHighlightTextColour;
    // The row's own hover look; 0x00FFFFFF means none.
    if (mHoverColour != 0x00FFFFFFu)
        row->GetHoverDrawable().SetBackgroundColour(juce::Colour(mHoverColour));
    else
        row->GetHoverDrawable().GetBackground().ClearColour();
    if (current)
        row->GetBackground().SetColour(juce::Colour(Lightened(mHoverColour)));
    // The size is set before the row is added, because the menu entry takes its width from
    // getWidth().
    row->setSize(mRowWidth, mRowHeight);
    mMenu.addCustomItem(id, *row, row->getWidth(), mRowHeight, true);
    mItems[static_cast<std::size_t>(id - 1)] = std::move(row);
}

void VelocityCurveMenu::DeleteUserCurve(int id)
{
    // An id of 0, from a dismissed menu, ends here, as does an id past the last row, such as that
    // of "Save As".
    if (id < 1 || static_cast<std::size_t>(id) > mItems.size() || !mItems[static_cast<std::size_t>(id - 1)])
        return;
    VelocityCurvePopupItem& row = *mItems[static_cast<std::size_t>(id - 1)];
    if (!row.mDeletable)
        return;
    const fs::path file = fs::path(mUserFolder) / (row.GetComponentName() + "." + BrowsableVelocityEditor::kExtension);
    boost::system::error_code ec;
    // The row goes only after its file is gone. If the file is missing or cannot be removed, the
    // row stays in the menu.
    if (!fs::is_regular_file(file, ec) || !fs::remove(file, ec)) {
        KLOG_LOC("midi", kLogError, " Failed to remove velocity curve file ", file.string());
        return;
    }
    // This destroys the row, so the reference above must not be used afterwards. Later rows move
    // down one place and their old ids no longer match, so the caller has to clear and refill the
    // menu before showing it again.
    mItems.erase(mItems.begin() + (id - 1));
}

// ---- the editor ----

BrowsableVelocityEditor::BrowsableVelocityEditor(const std::string& name)
    : SmartComponent(name), ISmartComponentListener(name)
{
}

BrowsableVelocityEditor::~BrowsableVelocityEditor()
{
    // The button is null if the children were never bound, for instance when loading them failed
    // early.
    if (mListButton != nullptr)
        mListButton->RemoveListener(this);
}

BrowsableVelocityEditor* BrowsableVelocityEditor::Create(const XmlNode* node, const std::string& name,
                                                         DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    // Held by a unique_ptr until the end, so an exception while reading a colour does not leak the
    // editor. The caller receives a raw pointer and takes over ownership.
    auto editor = std::make_unique<BrowsableVelocityEditor>(name);
    if (const XmlAttribute* a = FindAttribute("browser-text-color", node, style))
        editor->mBrowserTextColour = AColour::GetColourFromAttribute(a, shared).getARGB();
    if (const XmlAttribute* a = FindAttribute("browser-hover-color", node, style))
        editor->mBrowserHoverColour = AColour::GetColourFromAttribute(a, shared).getARGB();
    return editor.release();
}

std::string BrowsableVelocityEditor::PresetRoot()
{
    std::string resources = Resources::GetInstance().GetResourcesFolder();
    // With a trailing separator, parent_path() would only drop the separator. "/app/res/" is first
    // cut to "/app/res", whose parent "/app" then gives "/app/resources/vel_profiles/".
    while (!resources.empty() && (resources.back() == '/' || resources.back() == '\\'))
        resources.pop_back();
    return (fs::path(resources).parent_path() / "resources" / "vel_profiles").string() + "/";
}

std::string BrowsableVelocityEditor::NameProblem(const std::string& name)
{
    if (name.empty())
        return "Please choose a name for this velocity curve";
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        // Without the cast, bytes of 0x80 and above would be negative where char is signed, and
        // accented UTF-8 names would be refused as control characters.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
    // The name becomes part of a path in the user folder, so whatever could lead out of that
    // folder is refused. "a.b" passes, "a..b" does not.
    if (control || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos)
        return "A velocity curve name cannot hold \"/\", \"\\\", \"..\" or control characters";
    return {};
}

void BrowsableVelocityEditor::UpdateAfterChildrenLoading()
{
    const std::string title = GetComponentName();
    // The children are found by names built from this component's own, and a child of the wrong
    // type gives null just like an absent one. ShowMenu uses the button without a test, so loading
    // must fail here if it is missing.
    mCurveEditor = dynamic_cast<DeprecatedBasicCurveEditor*>(GetChild(title + " Editor", false));
    mListButton = dynamic_cast<Button*>(GetChild(title + " List Button", false));
    if (mCurveEditor == nullptr || mListButton == nullptr)
        throw CException("[BrowsableVelocityEditor] " + title + " needs a velocity curve editor \"" + title +
                             " Editor\" and a button \"" + title + " List Button\"",
                         "Korvane::JuceKorvaneLib::BrowsableVelocityEditor::UpdateAfterChildrenLoading", __LINE__);
    mListButton->AddListener(this);
    ScanCurveFiles();
    // Nothing loaded yet: the save dialog proposes no name.
    mCurrentName.clear();
    // Keeps rows in proportion when the editor is resized: loaded at height 260 the ratio is 0.2,
    // so rows are 52 high, and 104 once the height is 520. With no height yet, a row is as high as
    // the editor.
    mRowHeightRatio = getHeight() > 0 ? 52.0f / static_cast<float>(getHeight()) : 1.0f;
}

// The two vectors run in parallel, so names are added only through here to keep their indexes
// matched.
void BrowsableVelocityEditor::AddCurveName(const std::string& name, bool user)
{
    mCurveNames.push_back(name);
    mCurveIsUser.push_back(user);
}

void BrowsableVelocityEditor::ScanCurveFiles()
{
    mCurveNames.clear();
    mCurveIsUser.clear();
    const fs::path root(PresetRoot());
    boost::system::error_code ec;
    // Without a "Factory" folder the list stays empty, even if there are user curves.
    if (!fs::exists(root, ec) || !fs::exists(root / "Factory", ec))
        return;
    for (const char* folder : {"Factory", "User"}) {
        const fs::path dir = root / folder;
        if (!fs::is_directory(dir, ec))
            continue;
        // A read error ends this folder's listing without throwing and keeps the names found so
        // far. Directory order is not specified, so an index is only meaningful for the scan that
        // produced it.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (IsCurveFile(*it, mExtension))
                AddCurveName(it->path().stem().string(), std::string(folder) == "User");
    }
}

void BrowsableVelocityEditor::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    if (component != nullptr && component == mListButton)
        ShowMenu();
}

void BrowsableVelocityEditor::ShowMenu()
{
    ScanCurveFiles();
    VelocityCurveMenu menu;
    menu.mUserFolder = (fs::path(PresetRoot()) / "User").string();
    menu.mFont = mListButton->GetTextDrawable().GetFont();
    menu.mHoverColour = mBrowserHoverColour;
    menu.mHighlightTextColour = mBrowserTextColour;
    menu.mNormalTextColour = mListButton->GetTextDrawable().GetTextColour().getARGB();
    menu.mRowHeight = static_cast<int>(static_cast<float>(getHeight()) * mRowHeightRatio);
    menu.mRowWidth = std::max(getWidth(), 1);
    // The first fill creates the rows from the scanned names. Later fills reuse the rows left
    // after a deletion and number them again from 1 without gaps.
    auto fill = [&](bool fromNames) {
        menu.mMenu.addSectionHeader(kHeader);
        if (fromNames) {
            for (std::size_t i = 0; i < mCurveNames.size(); ++i) {
                const bool current = mCurveEditor != nullptr && !mCurveEditor->IsModified() &&
                                     static_cast<int>(i) == mCurrentIndex;
                menu.AddCurveItem(static_cast<int>(i) + 1, mCurveNames[i], mCurveIsUser[i], current);
            }
        } else {
            int id = 1;
            for (auto& row : menu.mItems)
                if (row)
                    menu.mMenu.addCustomItem(id++, *row, row->getWidth(), row->getHeight(), true);
        }
        menu.mMenu.addSeparator();
    };
    fill(true);
    // "Save As" takes the id after the last row: with five curves it is 6.
    int saveAsId = static_cast<int>(mCurveNames.size()) + 1;
    menu.mMenu.addItem(saveAsId, "Save As", true, false);
    const auto options = juce::PopupMenu::Options().withTargetComponent(mListButton);
    int t = DeclarativeUI::RunPopupMenu(menu.mMenu, options);
    // Each pass handles one press on a delete mark. Deleting row 3 of 5 makes the former row 4 the
    // new row 3 and moves "Save As" from 6 to 5. The flag must be cleared before the menu runs
    // again, or the next plain choice would be taken for a deletion.
    while (menu.mDeleteRequested) {
        menu.DeleteUserCurve(t);
        menu.mMenu.clear();
        fill(false);
        saveAsId = static_cast<int>(menu.mItems.size()) + 1;
        menu.mMenu.addItem(saveAsId, "Save As", true, false);
        menu.mDeleteRequested = false;
        t = DeclarativeUI::RunPopupMenu(menu.mMenu, options);
    }
    std::vector<std::string> shownNames;
    std::vector<bool> shownUser;
    for (const auto& row : menu.mItems)
        if (row)
            shownNames.push_back(row->GetComponentName()), shownUser.push_back(row->mDeletable);
    // Files may have changed while the menu was open, so the choice is looked up again by name and
    // folder. The folder flag matters because a factory and a user curve can share a name.
    ScanCurveFiles();
    if (t > 0 && t < saveAsId && static_cast<std::size_t>(t) <= shownNames.size()) {
        // The row chosen, as it was shown; its place in the new scan.
        const std::string name = shownNames[static_cast<std::size_t>(t - 1)];
        const bool user = shownUser[static_cast<std::size_t>(t - 1)];
        // Stays as the fallback if the curve is no longer in the new scan.
        int index = t - 1;
        for (std::size_t i = 0; i < mCurveNames.size(); ++i)
            if (mCurveNames[i] == name && mCurveIsUser[i] == user)
                index = static_cast<int>(i);
        LoadProfile(name, user, index);
    } else if (t == saveAsId) {
        OpenSaveDialog();
    }
}

void BrowsableVelocityEditor::LoadProfile(const std::string& name, bool user, int index)
{
    const fs::path folder = fs::path(PresetRoot()) / (user ? "User" : "Factory");
    boost::system::error_code ec;
    if (!fs::is_directory(folder, ec))
        return;
    std::string path;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        boost::system::error_code sec;
        if (fs::is_regular_file(it->status(sec)) && it->path().stem().string() == name)
            path = it->path().string();
    }
    if (path.empty())
        return;
    try {
        std::unique_ptr<XmlDoc> document;
        std::string text;
        XmlNode* rootNode = nullptr;
        if (LoadXmlDocument(path, document, text))
            rootNode = document->first_node("rootnode");
        if (rootNode == nullptr) {
            KLOG_LOC("midi", kLogError, " Error on opening XML file : filename_plug_prefmidi = ", path);
            return;
        }
        // All points are collected before the editor is touched, so a file with a missing
        // attribute or an unreadable number leaves the current curve as it is.
        std::vector<std::pair<float, float>> points;
        for (const XmlNode* p = rootNode->first_node(kPointElement); p != nullptr; p = p->next_sibling(kPointElement)) {
            const XmlAttribute* x = p->first_attribute("x");
            const XmlAttribute* y = p->first_attribute("y");
            if (x == nullptr || y == nullptr)
                return;
            points.emplace_back(StandardStof(std::string(x->value(), x->value_size())),
                                StandardStof(std::string(y->value(), y->value_size())));
        }
        if (mCurveEditor == nullptr)
            return;
        // Tested before the old points are deleted. The exception is caught and logged at the end
        // of this method, so the caller does not see it.
        if (points.size() > mCurveEditor->GetMaxPoints())
            throw CException("Velocity curve editor - Trying to load too many points",
                             "Korvane::JuceKorvaneLib::BrowsableVelocityEditor::LoadProfile", __LINE__);
        mCurveEditor->DeleteAllPoints();
        // The height is turned over on the way in: a stored y of 0.25 is added as 0.75, and 1.2 is
        // clamped to 1 and added as 0.
        for (const auto& [x, y] : points)
            mCurveEditor->AddPoint(std::clamp(x, 0.0f, 1.0f), 1.0f - std::clamp(y, 0.0f, 1.0f));
        mCurveEditor->ConstrainAllPoints();
        // ShowMenu marks a row as current only while the editor is unmodified, so a fresh load has
        // to end in that state. Name and index are likewise set only after success.
        mCurveEditor->SetModified(false);
        mCurrentName = name;
        mCurrentIndex = index;
    } catch (const std::exception& e) {
        KLOG_LOC("description", kLogError, "[XML] Error on parse midi config file ", path, " : ", e.what());
    } catch (...) {
        KLOG_LOC("description", kLogError, "[XML] Error on parse midi config file ", path);
    }
}

void BrowsableVelocityEditor::OpenSaveDialog()
{
    // A dialog that still has its window is left alone, so a second request does not destroy it
    // along with the name being typed.
    if (mSaveDialog != nullptr && mSaveDialog->GetWindow() != nullptr)
        return;
    mSaveDialog = std::make_unique<OkCancelDialog>(
        "Save current velocity curve", "Please choose a new name \nfor this velocity curve",
        [this](KorvaneDialog* dialog) { return SaveVelocityCurveFile(dialog); });
    mSaveDialog->SetTitle("Save current velocity curve");
    mSaveDialog->AddTextField("velcurve", "", mCurrentName);
    // The result callback has nothing to do, as saving already happens in the Ok handler given to
    // the constructor.
    mSaveDialog->ShowModalAsync([](int) {});
}

bool BrowsableVelocityEditor::SaveVelocityCurveFile(KorvaneDialog* dialog)
{
    if (dialog == nullptr)
        return false;
    dialog->CollectResults();
    std::string problem;
    if (SaveCurve(dialog->GetAttributeValue("velcurve"), problem))
        return true;
    dialog->SetErrorMessage(problem, true);
    return false;
}

bool BrowsableVelocityEditor::SaveCurve(const std::string& name, std::string& problem)
{
    problem = NameProblem(name);
    if (!problem.empty())
        return false;
    const fs::path folder = fs::path(PresetRoot()) / "User";
    boost::system::error_code ec;
    // create_directory makes a single level, so the profile folder above "User" must already
    // exist.
    if (!fs::is_directory(folder, ec) && !fs::create_directory(folder, ec)) {
        KLOG_LOC("midi", kLogError, " Failed to create the user velocity curve folder ", folder.string());
        problem = "The folder of the user velocity curves cannot be created";
        return false;
    }
    const fs::path target = folder / (name + "." + mExtension);
    auto document = std::make_unique<XmlDoc>();
    XmlNode* rootNode = CreateXmlDocument(document);
    if (rootNode == nullptr) {
        KLOG_LOC("midi", kLogError, " Error on opening XML document.");
        problem = "The velocity curve could not be saved";
        return false;
    }
    if (mCurveEditor != nullptr) {
        for (const auto& [x, y] : mCurveEditor->GetNormalizedPoints()) {
            XmlNode* point = AppendXmlNode(*document, kPointElement, rootNode);
            char text[64];
            // "%f" writes six decimals, so 0.5 becomes "0.500000". Even the largest float needs
            // fewer than 64 characters.
            std::snprintf(text, sizeof(text), "%f", static_cast<double>(x));
            AppendXmlAttribute(*document, point, "x", text);
            std::snprintf(text, sizeof(text), "%f", static_cast<double>(y));
            AppendXmlAttribute(*document, point, "y", text);
        }
    }
    // Written beside the curve and renamed over it: a failed write leaves
    // the curve of that name as it was.
    const std::string printed = XmlNodeToString(document.get());
    // Kept in the same folder so that the rename stays on one file system. Its extension is
    // ".saving", so a scan does not list it as a curve.
    const fs::path temporary = folder / (name + "." + mExtension + ".saving");
    bool written = false;
    {
        // The inner block closes the stream before the rename, which Windows may refuse for an
        // open file. Flushing first lets a full disk show up in good().
        std::ofstream out(temporary.string(), std::ios::out | std::ios::binary | std::ios::trunc);
        if (out.is_open()) {
            out.write(printed.data(), static_cast<std::streamsize>(printed.size()));
            out.flush();
            written = out.good();
        }
    }
    // The rename replaces an existing user curve of that name without asking.
    if (written)
        fs::rename(temporary, target, ec);
    if (!written || ec) {
        // Cleaning up uses its own error code, as a failure to remove the temporary file does not
        // change the result reported.
        boost::system::error_code ignored;
        if (fs::is_regular_file(temporary, ignored))
            fs::remove(temporary, ignored);
        KLOG_LOC("midi", kLogError, " Failed to save midi config pref on file ", target.string());
        problem = "The velocity curve could not be saved";
        return false;
    }
    return true;
}

}  // namespace Korvane::JuceKorvaneLib
