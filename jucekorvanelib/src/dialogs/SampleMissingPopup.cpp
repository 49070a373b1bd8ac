/*
 * Shows one row per missing sample, a path box and a button that opens a file chooser, and passes
 * the chosen file to the samples manager that owns the sample. Manager notifications are moved to
 * the message thread, where they add or remove rows and open or close the popup. mMissingSamples,
 * mRowButtons and mRowTextBoxes run in parallel: index i is the same row in all three. Sizes are
 * kept as ratios of the width, so the height follows from the width and the number of rows.
 * Managers deleted on another thread wait in mGoneManagers, under a mutex, until the message
 * thread forgets them.
 */
#include "jucekorvanelib/dialogs/SampleMissingPopup.h"

#include <algorithm>
#include <filesystem>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"
#include "jucekorvanelib/widgets/text/TextBox.h"
#include "platform/PathConversion.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;

namespace {

// Create accepts no other title, because the child lookups in UpdateAfterChildrenLoading spell
// this name out.
constexpr const char* kTitle = "SampleMissingPopup";

// Converts a JUCE font height to points by multiplication. A font without a typeface gets 1, which
// keeps the divisions by this factor defined.
float PointsFactor(const juce::Font& font)
{
    const juce::Typeface::Ptr typeface = font.getTypefacePtr();
    return typeface != nullptr ? typeface->getHeightToPointsFactor() : 1.0f;
}

// The inverse conversion: with a factor of 0.8, 12 points become a height of 15.
juce::Font FontOfPoints(const juce::Font& face, float points)
{
    return face.withHeight(points / PointsFactor(face));
}

// Opens the editor's file chooser without blocking; the chooser lives until
// its answer has been handed on.
void LaunchJuceFileChooser(const std::string& title, const std::string& start, const std::string& patterns,
                           std::function<void(const std::string&)> onChosen)
{
    LaunchFileChooser({title, patterns, start},
                      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                      [onChosen = std::move(onChosen)](const std::vector<std::string>& paths) {
                          // An empty answer becomes an empty string, which the callback in
                          // LocateSample ignores. Of several paths only the first counts.
                          onChosen(paths.empty() ? std::string() : paths.front());
                      });
}

SampleMissingPopup::FileChooserLauncher& Launcher()
{
    // One launcher for all popups of this class, created on first use and replaceable through
    // SetFileChooserLauncher.
    static SampleMissingPopup::FileChooserLauncher launcher = LaunchJuceFileChooser;
    return launcher;
}

std::string Backslashed(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace

void SampleMissingPopup::SetFileChooserLauncher(FileChooserLauncher launcher)
{
    // An empty function brings the default chooser back, so the stored launcher can always be
    // called.
    Launcher() = launcher ? std::move(launcher) : FileChooserLauncher(LaunchJuceFileChooser);
}

// Posted work and the file chooser's callback hold weak references to mSelf. They expire with the
// popup, which is how late work notices that it is gone.
SampleMissingPopup::SampleMissingPopup(const std::string& name)
    : ATopLevelComponent(name, kConstructionFlags), mSelf(std::make_shared<SampleMissingPopup*>(this))
{
}

SampleMissingPopup::~SampleMissingPopup()
{
    // A manager that has announced its deletion is skipped, since its pointer may already dangle.
    for (const ManagerRecord& record : mManagers)
        if (!IsGone(record.manager))
            record.manager->RemoveListener(this);
    for (auto& button : mRowButtons)
        button->RemoveListener(this);
}

SampleMissingPopup* SampleMissingPopup::Create(const XmlNode* node, const std::string& name,
                                               DeclarativeUI::SShared& shared)
{
    const XmlAttribute* title = DeclarativeUI::OwnAttribute(node, "title");
    // The title is resolved through the string constants before it is compared, so it may be
    // written as a constant. A missing title throws as well.
    if (title == nullptr || shared.ResolveText(DeclarativeUI::AttributeText(title), shared.mStringConstants) != kTitle)
        throw CException("sample-missing-popup must have title=\"SampleMissingPopup\".", __FILE__, __LINE__);
    // The unique_ptr frees the popup if a later step throws, such as std::stod on a font size that
    // is not a number. The caller takes over ownership at the release.
    auto popup = std::make_unique<SampleMissingPopup>(name);
    popup->SetTopLevelAttributes(node, name, shared);
    popup->mCopyNoRelocate = GetBoolAttribute("copy-no-relocate", node, nullptr, false, shared.mNumericConstants);

    const XmlNode* style = shared.GetStyle(node);
    RowStyle& s = popup->mRowStyle;
    // Writes only when the node or its style has the attribute; otherwise the value passed in
    // stays as it was.
    auto colour = [&](const char* attribute, uint32_t& out) {
        if (const XmlAttribute* a = FindAttribute(attribute, node, style))
            out = AColour::GetColourFromAttribute(a, shared).getARGB();
    };
    // Text boxes and buttons share these two colours. Without the attributes they stay 0, which is
    // fully transparent.
    uint32_t background = 0;
    uint32_t text = 0;
    colour("sample-bg-color", background);
    colour("sample-text-color", text);
    colour("sample-button-hover", s.buttonHover);
    s.textBoxBackground = s.buttonBackground = background;
    s.textBoxText = s.buttonText = text;
    if (const XmlAttribute* font = FindAttribute("sample-font", node, style))
    {
        const juce::Font face = AFont::GetInstance().GetFont(DeclarativeUI::AttributeText(font));
        const std::string context = "sample-missing-popup " + name;
        const double boxPoints = std::stod(GetRequiredStringAttribute("sample-textbox-fontsize", node, style, context));
        const double buttonPoints =
            std::stod(GetRequiredStringAttribute("sample-button-fontsize", node, style, context));
        s.textBoxFont = FontOfPoints(face, static_cast<float>(boxPoints));
        s.buttonFont = FontOfPoints(face, static_cast<float>(buttonPoints));
    }
    return popup.release();
}

void SampleMissingPopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    mTopPart = GetChild("SampleMissingPopup Top", true);
    mBottomPart = GetChild("SampleMissingPopup Bottom", true);
    if (mTopPart == nullptr || mBottomPart == nullptr)
        throw CException("Missing mandatory Top and/or Bottom part in SampleMissingPopup", __FILE__, __LINE__);
    // The ratios are taken from the layout as loaded, so the width must not be 0 here. With a
    // width of 800 and a top part 100 high, mTopRatio is 0.125, and at a width of 400 the top part
    // becomes 50 high.
    const auto w = static_cast<float>(getWidth());
    mTopRatio = static_cast<float>(mTopPart->getHeight()) / w;
    mBottomRatio = static_cast<float>(mBottomPart->getHeight()) / w;
    mOkButton = dynamic_cast<ButtonBase*>(GetChild("SampleMissingPopup Ok Button", true));
    if (mOkButton == nullptr)
        throw CException("Missing mandatory Ok Button in SampleMissingPopup", __FILE__, __LINE__);
    mOkButton->AddListener(this);
    // A row is 100 high at the loaded width and scales with the width from then on.
    mRowRatio = 100.0f / w;
    // The font ratios are points per unit of width, not heights; UpdateChildrenBounds converts
    // them back.
    mTextBoxFontRatio = mRowStyle.textBoxFont.getHeight() * PointsFactor(mRowStyle.textBoxFont) / w;
    mButtonFontRatio = mRowStyle.buttonFont.getHeight() * PointsFactor(mRowStyle.buttonFont) / w;
    // Before the parts were known, a layout stopped after the base class's share; now it can run
    // in full.
    UpdateChildrenBounds();
}

int SampleMissingPopup::ComputeHeight() const
{
    const auto w = static_cast<float>(getWidth());
    const auto n = static_cast<float>(mMissingSamples.size());
    // The rows are summed before truncation, while the layout steps by a truncated row height. At
    // a ratio of 0.125 and a width of 500, three rows count 187 here but are placed 62 apart, and
    // the spare unit ends up above the bottom part.
    return static_cast<int>(n * mRowRatio * w) + static_cast<int>(w * mBottomRatio) + static_cast<int>(w * mTopRatio);
}

void SampleMissingPopup::ApplyHeight() { setSize(getWidth(), ComputeHeight()); }

void SampleMissingPopup::UpdateChildrenBounds()
{
    // The setSize below can lead back into this method. The flag ends the nested run, and the
    // outer one goes on with the new height.
    if (mLayingOut)
        return;
    ATopLevelComponent::UpdateChildrenBounds();
    if (mTopPart == nullptr || mBottomPart == nullptr)
        return;
    const int w = getWidth();
    const auto wf = static_cast<float>(w);
    const int height = ComputeHeight();
    // The height is not free: one set from outside is replaced by the computed one.
    if (height != getHeight())
    {
        mLayingOut = true;
        setSize(w, height);
        mLayingOut = false;
    }
    const int top = static_cast<int>(wf * mTopRatio);
    const int bottom = static_cast<int>(wf * mBottomRatio);
    mTopPart->setBounds(mTopPart->getX(), 0, mTopPart->getWidth(), top);
    mBottomPart->setBounds(mBottomPart->getX(), getHeight() - bottom, mBottomPart->getWidth(), bottom);
    // At a width of 800 with 100-high rows, pad is 10, e is 80 and m is 23. The box then spans 23
    // to 663, and the button starts at 686 and is 91 wide, which leaves 23 at the right edge.
    const int r = static_cast<int>(wf * mRowRatio);
    const int pad = r / 10;
    const int e = r - 2 * pad;
    const int m = (w * 70) / 2400;
    for (std::size_t i = 0; i < mMissingSamples.size(); ++i)
    {
        const int y = mTopPart->getBottom() + static_cast<int>(i) * r + pad;
        TextBox& box = *mRowTextBoxes[i];
        box.setBounds(m, y, (w * 4) / 5, e);
        const int x = box.getRight() + m;
        mRowButtons[i]->setBounds(x, y, w - x - m, e);
    }
    // Width times ratio gives points, and the division turns them into a font height. The result
    // goes into mRowStyle, from which AddMissingSample takes the fonts of new rows.
    mRowStyle.textBoxFont = mRowStyle.textBoxFont.withHeight(wf * mTextBoxFontRatio / PointsFactor(mRowStyle.textBoxFont));
    mRowStyle.buttonFont = mRowStyle.buttonFont.withHeight(wf * mButtonFontRatio / PointsFactor(mRowStyle.buttonFont));
}

// Compares addresses only and never calls the manager, so the pointer may belong to a deleted
// object.
bool SampleMissingPopup::IsGone(const ISamplesManager* manager) const
{
    const std::lock_guard<std::mutex> lock(mGoneMutex);
    return std::find(mGoneManagers.begin(), mGoneManagers.end(), manager) != mGoneManagers.end();
}

// Finds and erases the entry under one lock and reports whether there was one. Of the posted
// forgetting and a new registration at the same address, only the first to come acts on it.
bool SampleMissingPopup::TakeGone(const ISamplesManager* manager)
{
    const std::lock_guard<std::mutex> lock(mGoneMutex);
    const auto it = std::find(mGoneManagers.begin(), mGoneManagers.end(), manager);
    if (it == mGoneManagers.end())
        return false;
    mGoneManagers.erase(it);
    return true;
}

void SampleMissingPopup::ListenToSamplesManager(ISamplesManager* manager)
{
    if (manager == nullptr)
        return;
    // A new manager where a gone one was: the gone one's rows go first.
    if (TakeGone(manager))
        ForgetSamplesManager(manager);
    // A manager already recorded is left alone, so neither its ids nor this listener are added a
    // second time.
    for (const ManagerRecord& record : mManagers)
        if (record.manager == manager)
            return;
    // The ids are a snapshot taken now. SamplesManagerReplaced renews them by forgetting the
    // manager and listening again.
    ManagerRecord record;
    record.manager = manager;
    for (uint32_t id : manager->GetSampleParamIds())
        record.sampleIds.push_back(static_cast<int32_t>(id));
    mManagers.push_back(std::move(record));
    manager->AddListener(this);
}

// Works on this popup's own records and does not call the manager, so it can be used for one that
// is already deleted.
void SampleMissingPopup::ForgetSamplesManager(ISamplesManager* manager)
{
    const auto it = std::find_if(mManagers.begin(), mManagers.end(),
                                 [manager](const ManagerRecord& r) { return r.manager == manager; });
    if (it == mManagers.end())
        return;
    // Copied because the erase destroys the record that holds them.
    const std::vector<int32_t> ids = it->sampleIds;
    mManagers.erase(it);
    for (int32_t id : ids)
        RemoveMissingSample(id);
    if (mMissingSamples.empty() && isVisible())
        CloseComponent();
}

// Runs the work at once on the message thread and posts it from any other. The posted work first
// checks that the popup still exists, which relies on the popup being destroyed on the message
// thread too.
void SampleMissingPopup::OnMessageThread(std::function<void()> work)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        work();
        return;
    }
    juce::MessageManager::callAsync([weak = std::weak_ptr<SampleMissingPopup*>(mSelf), work = std::move(work)] {
        if (weak.lock() != nullptr)
            work();
    });
}

void SampleMissingPopup::SampleChanged(uint32_t sampleParamId, int32_t code, const std::string& path)
{
    // Set here and not only in the handler, so that Relocate sees that the manager has reported
    // even while the handling is still queued.
    mNotified = true;
    OnMessageThread([this, id = static_cast<int32_t>(sampleParamId), code, path] { HandleSampleStatus(id, code, path); });
}

void SampleMissingPopup::SamplesManagerDeleted(ISamplesManager* manager)
{
    // The manager is going away: it is not asked anything again, even before
    // the message thread forgets it.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        ForgetSamplesManager(manager);
        return;
    }
    {
        // The manager is marked before the work is posted, so IsGone already answers true for
        // FindRecord and the destructor while the forgetting waits in the queue.
        const std::lock_guard<std::mutex> lock(mGoneMutex);
        mGoneManagers.push_back(manager);
    }
    OnMessageThread([this, manager] {
        // Already forgotten when a new manager took its place meanwhile.
        if (TakeGone(manager))
            ForgetSamplesManager(manager);
    });
}

void SampleMissingPopup::SamplesManagerReplaced(ISamplesManager* previous, ISamplesManager* replacement)
{
    // The replacement now stands for the slot's samples: its ids again.
    OnMessageThread([this, previous, replacement] {
        // A previous manager that is already marked as gone is left to its own queued deletion
        // work.
        if (previous != nullptr && previous != replacement && !IsGone(previous))
            ForgetSamplesManager(previous);
        if (replacement == nullptr || IsGone(replacement))
            return;  // gone since: its deletion forgets it
        // Forgetting comes first because ListenToSamplesManager returns early for a known manager
        // and would keep the old ids. It also drops that manager's rows.
        ForgetSamplesManager(replacement);
        ListenToSamplesManager(replacement);
    });
}

void SampleMissingPopup::HandleSampleStatus(int32_t sampleId, int32_t status, const std::string& path)
{
    mNotified = true;
    // These three codes take the sample's row away; any other code adds or updates the row and
    // opens the popup.
    if (status == 0 || status == 7 || status == 9)
    {
        RemoveMissingSample(sampleId);
        if (mMissingSamples.empty() && isVisible())
            CloseComponent();
        return;
    }
    AddMissingSample(sampleId, path);
    if (!isVisible())
        OpenComponent();
}

void SampleMissingPopup::AddMissingSample(int32_t sampleId, const std::string& path)
{
    // There is one row per sample id: a repeated report only replaces the path, in the record and
    // in the box.
    for (std::size_t i = 0; i < mMissingSamples.size(); ++i)
        if (mMissingSamples[i].sampleId == sampleId)
        {
            mMissingSamples[i].path = path;
            mRowTextBoxes[i]->SetTextBoxText(path);
            return;
        }
    mMissingSamples.push_back({sampleId, path});
    auto button = std::make_unique<IButton>(std::string());
    auto box = std::make_unique<TextBox>(std::string(), TextBoxAttributes{});
    button->SetText(mCopyNoRelocate ? "Reimport" : "Locate");
    button->mMonostable = true;
    box->SetTextBoxText(path);
    box->SetEditable(true);
    box->setInterceptsMouseClicks(true, true);
    box->SetTextColour(juce::Colour(mRowStyle.textBoxText));
    box->SetBackgroundColour(juce::Colour(mRowStyle.textBoxBackground));
    box->SetFont(mRowStyle.textBoxFont, false);
    // As the builder finishes a text box: its editor shows the path (and the
    // drawable's copy of the text is not drawn under it).
    box->UpdateAfterChildrenLoading();
    button->SetTextColour(juce::Colour(mRowStyle.buttonText));
    button->SetBackgroundColour(juce::Colour(mRowStyle.buttonBackground));
    button->SetFont(mRowStyle.buttonFont, false);
    // Without a hover colour of its own, the button's hover drawable is left unchanged.
    if (mRowStyle.buttonHover != SmartComponent::kNoColour)
        button->GetHoverDrawable().SetBackgroundColour(juce::Colour(mRowStyle.buttonHover));
    button->AddListener(this);
    addAndMakeVisible(*box);
    addAndMakeVisible(*button);
    box->AttachToParentRenderContext();
    button->AttachToParentRenderContext();
    mRowButtons.push_back(std::move(button));
    mRowTextBoxes.push_back(std::move(box));
    // The layout may run only once all three lists have grown, because it reads a box and a button
    // for every entry of mMissingSamples.
    ApplyHeight();
    UpdateChildrenBounds();
}

void SampleMissingPopup::RemoveMissingSample(int32_t sampleId)
{
    for (std::size_t i = 0; i < mMissingSamples.size(); ++i)
    {
        if (mMissingSamples[i].sampleId != sampleId)
            continue;
        // The same index leaves all three lists before the layout runs again, which moves the
        // later rows up. The loop can stop here because an id has at most one row.
        mMissingSamples.erase(mMissingSamples.begin() + static_cast<std::ptrdiff_t>(i));
        mRowButtons[i]->RemoveListener(this);
        mRowButtons.erase(mRowButtons.begin() + static_cast<std::ptrdiff_t>(i));
        mRowTextBoxes.erase(mRowTextBoxes.begin() + static_cast<std::ptrdiff_t>(i));
        ApplyHeight();
        UpdateChildrenBounds();
        return;
    }
}

void SampleMissingPopup::onSmartComponentClicked(SmartComponent* component)
{
    // The null test keeps a null component from matching mOkButton while that is still null.
    if (component != nullptr && component == mOkButton)
    {
        CloseComponent();
        return;
    }
    // The message carries the sample's id and path instead of the row index, since rows can shift
    // before it is handled.
    for (std::size_t i = 0; i < mRowButtons.size(); ++i)
        if (component == mRowButtons[i].get())
        {
            // The chooser opens once the click has returned.
            postMessage(new LocateMessage(mMissingSamples[i].sampleId, mMissingSamples[i].path));
            return;
        }
    ATopLevelComponent::onSmartComponentClicked(component);
}

void SampleMissingPopup::handleMessage(const juce::Message& message)
{
    if (const auto* locate = dynamic_cast<const LocateMessage*>(&message))
        LocateSample(locate->sampleId, locate->path);
}

// The first record that lists the id decides: if its manager is gone, the answer is null and no
// later record is tried. The pointer leads into mManagers and is valid only until that list
// changes.
const SampleMissingPopup::ManagerRecord* SampleMissingPopup::FindRecord(int32_t sampleId) const
{
    for (const ManagerRecord& record : mManagers)
        if (std::find(record.sampleIds.begin(), record.sampleIds.end(), sampleId) != record.sampleIds.end())
            return IsGone(record.manager) ? nullptr : &record;
    return nullptr;
}

void SampleMissingPopup::LocateSample(int32_t sampleId, const std::string& missingPath)
{
    const ManagerRecord* record = FindRecord(sampleId);
    if (record == nullptr)
        return;
    // Extensions ".wav" and ".aif" give "*.wav;*.aif".
    std::string patterns;
    for (const std::string& extension : record->manager->GetExtensions())
        patterns += (patterns.empty() ? "*" : ";*") + extension;
    // Slashes are unified first, so "/kits/kick.wav" yields "kick.wav". Without a separator, npos
    // + 1 wraps to 0 and the whole text is kept.
    const std::string backslashed = Backslashed(missingPath);
    const std::string fileName = backslashed.substr(backslashed.find_last_of('\\') + 1);
    // The chooser may answer long after this call, so the callback owns a copy of the path and
    // checks that the popup still exists. An empty answer changes nothing.
    Launcher()("Locate Sample " + fileName, Platform::ToNativePath(missingPath), patterns,
               [weak = std::weak_ptr<SampleMissingPopup*>(mSelf), missingPath](const std::string& chosen) {
                   if (weak.lock() != nullptr && !chosen.empty())
                       (*weak.lock())->Relocate(missingPath, chosen);
               });
}

void SampleMissingPopup::Relocate(const std::string& missingPath, const std::string& chosen)
{
    namespace fs = std::filesystem;
    std::string newPath = chosen;
    if (mCopyNoRelocate)
    {
        // The chosen file goes beside the missing one, under its own name.
        const std::string backslashed = Backslashed(missingPath);
        const std::size_t cut = backslashed.find_last_of('\\');
        // "C:\kits\kick.wav" gives "C:\kits". For a file directly under the root the cut is 0 and
        // the substring would be empty, so the root itself is named.
        std::string folder = cut == std::string::npos ? backslashed : (cut == 0 ? "\\" : backslashed.substr(0, cut));
        const fs::path nativeFolder(Platform::ToNativePath(folder));
        // The overloads with an error code report file system failures through it instead of
        // throwing, and the chosen path then remains in use.
        std::error_code ec;
        if (folder.empty() || !fs::exists(nativeFolder, ec))
            fs::create_directories(nativeFolder, ec);
        const fs::path source(Platform::ToNativePath(chosen));
        const fs::path target = nativeFolder / source.filename();
        // When the chosen file already is the target, it is used without a copy. Otherwise newPath
        // names the target only after a successful copy and falls back to the chosen file in the
        // other cases.
        if (fs::exists(target, ec) && fs::equivalent(source, target, ec))
            newPath = target.string();
        else if (fs::exists(target, ec))
            newPath = chosen;  // another file of that name is there: it stays, the chosen file is used in place
        else if (!chosen.empty() && fs::exists(source, ec))
            newPath = fs::copy_file(source, target, fs::copy_options::none, ec) && !ec ? target.string() : chosen;
    }
    // One choice serves every row with the same missing path. The ids are collected beforehand
    // because handling a status can remove rows from mMissingSamples.
    std::vector<int32_t> ids;
    for (const MissingSample& sample : mMissingSamples)
        if (sample.path == missingPath)
            ids.push_back(sample.sampleId);
    for (int32_t id : ids)
    {
        // Looked up anew for each id, since the handling of the one before may have changed the
        // records.
        const ManagerRecord* record = FindRecord(id);
        if (record == nullptr)
            continue;
        // Cleared before the call, so that afterwards it tells whether the manager reported the
        // change itself. If it did not, the returned status is handled here, and the row is still
        // updated or removed.
        mNotified = false;
        const int32_t status =
            record->manager->SetSampleFromPath(newPath, static_cast<uint32_t>(id), true);
        if (!mNotified)
            HandleSampleStatus(id, status, newPath);
    }
}

}  // namespace Korvane::JuceKorvaneLib
