#include "jucekorvanelib/widgets/userpresets/PlaylistLiveView.h"

#include <stdexcept>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/TextDrawable.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"
#include "jucekorvanelib/widgets/userpresets/PlaylistPopups.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr uint32_t kNoHover = 0xFFFFFF;

// Places the button's text font at `height` pixels.
void SetItemFont(Button& button, const juce::Font& font, float height)
{
    button.GetTextDrawable().SetFont(font);
    button.GetTextDrawable().SetScaledFontSize(height);
}

// Scrolls the viewport so that `target` (a component inside its content) is
// centred vertically, unless it is wholly visible already.
void CentreInViewport(ZoomableComponent& zoomable, juce::Component& target)
{
    juce::Viewport& viewport = zoomable.GetViewport();
    juce::Component* content = viewport.getViewedComponent();
    if (content == nullptr || target.getParentComponent() == nullptr)
        return;
    const juce::Rectangle<int> bounds = content->getLocalArea(target.getParentComponent(), target.getBounds());
    const juce::Rectangle<int> visible = viewport.getViewArea();
    if (bounds.getY() >= visible.getY() && bounds.getBottom() <= visible.getBottom())
        return;
    viewport.setViewPosition(0, bounds.getY() + bounds.getHeight() / 2 - zoomable.getHeight() / 2);
}
}  // namespace

// ------------------------------------------------------------------ attributes

void PlaylistLiveItemAttributes::ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    if (node == nullptr)
        return;
    const XmlNode* style = DeclarativeUI::GetStyleNode(node->first_attribute("predefined-style"), shared.mStyles);
    const auto colour = [&](const char* name, uint32_t& member) {
        if (FindAttribute(name, node, style) != nullptr)
            member = AColour::GetColourAttribute(name, node, style, juce::Colour(member), shared).getARGB();
    };
    const auto integer = [&](const char* name, int32_t& member) {
        if (FindAttribute(name, node, style) != nullptr)
            member = static_cast<int32_t>(
                GetDoubleAttribute(name, node, style, member, shared.mNumericConstants, 2147483647.0));
    };
    colour("item-text-color-active", mActiveTextColour);
    colour("item-text-color-inactive", mInactiveTextColour);
    colour("item-bg-color-active", mActiveBackgroundColour);
    colour("item-hover-color", mHoverColour);
    integer("item-height", mItemHeight);
    integer("item-text-x-pos", mTextX);
}

void PlaylistLiveItemAttributes::ApplyTo(Button& button, float scale) const
{
    button.SetTextColorInactive(mInactiveTextColour);
    button.SetTextColorActive(mActiveTextColour);
    if (mHoverColour != kNoHover)
        button.SetBackgroundColorHover(mHoverColour);
    button.SetColour(mActiveBackgroundColour);
    button.GetTextDrawable().SetJustification(juce::Justification::centredLeft);
    button.SetBorderEnabled(false);
    // The text starts at the text position.
    const float x = static_cast<float>(mTextX) * scale;
    const auto w = static_cast<float>(button.getWidth());
    const auto h = static_cast<float>(button.getHeight());
    if (w > x && h > 0.0f)
        button.GetTextDrawable().SetLocalBounds({x, 0.0f, w - x, h});
}

// ------------------------------------------------------------------ live component

PlaylistLiveComponent::~PlaylistLiveComponent()
{
    for (auto& button : mPresetButtons)
        removeChildComponent(button.get());
}

void PlaylistLiveComponent::SetSong(const std::string& name, int32_t songIndex,
                                    const std::vector<PlaylistPresetInfo>& presets)
{
    mSongName = name;
    mPresets = presets;
    for (auto& button : mPresetButtons)
        removeChildComponent(button.get());
    mPresetButtons.clear();
    const float scale = GetScaleFactor();
    const int h = static_cast<int>(scale * static_cast<float>(mItemHeight));
    const juce::Font font = GetTextDrawable().GetFont();
    int y = 0;
    for (const PlaylistPresetInfo& preset : mPresets) {
        if (preset.name.empty() || preset.filePath.empty())
            continue;
        auto button = std::make_unique<PresetLiveComponent>(preset.name, songIndex, preset.index);
        button->SetText(preset.name);
        button->setBounds(0, y, getWidth(), h);
        button->SetBackgroundColour(GetBackground().GetColour());
        button->SetToggleState(false);
        SetItemFont(*button, font, static_cast<float>(h) * 0.44f);
        ApplyTo(*button, scale);
        button->setVisible(true);
        addChildComponent(button.get());
        y += h;
        mPresetButtons.push_back(std::move(button));
    }
    FitHeight();
    repaint();
}

void PlaylistLiveComponent::FitHeight()
{
    if (mPresetButtons.empty()) {
        setSize(getWidth(), 1);
        setVisible(false);
        return;
    }
    setSize(getWidth(), mPresetButtons.back()->getBottom());
    setVisible(true);
}

void PlaylistLiveComponent::resized()
{
    for (auto& button : mPresetButtons)
        button->setSize(getWidth(), button->getHeight());
    SmartComponent::resized();
    if (!mPresetButtons.empty() && getHeight() != mPresetButtons.back()->getBottom())
        FitHeight();
}

void PlaylistLiveComponent::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    mContentViewport = nullptr;
    if (mShared != nullptr)
        if (auto it = mShared->mComponents.find("Playlist Content Viewport"); it != mShared->mComponents.end())
            mContentViewport = dynamic_cast<ZoomableComponent*>(it->second);
    if (mContentViewport == nullptr)
        throw CException("Cannot find zoomable parent of PlaylistLiveComponent(" + GetName() +
                             ") named Playlist Content Viewport",
                         "PlaylistLiveComponent", __LINE__);
}

// ------------------------------------------------------------------ panel

PlaylistLivePanel::PlaylistLivePanel(const std::string& name, IPresetManager* manager)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mManager(manager)
{
    PresetBrowserController* browser = manager != nullptr ? manager->FindPresetBrowserController() : nullptr;
    if (browser == nullptr)
        throw std::runtime_error(PlaylistPopups::kNoBrowserController);
    mModel = dynamic_cast<IPlaylistController*>(browser->GetPlaylistController());
    RegisterSignal<void(const std::string&)>("song-name-changed", &mSongNameChanged);
    RegisterSignal<void(const std::string&)>("preset-name-changed", &mPresetNameChanged);
    RegisterSignal<void(const std::string&)>("preset-comments-changed", &mPresetCommentsChanged);
    RegisterSignal<void(const std::string&)>("song-preset-name-changed", &mSongPresetNameChanged);
    RegisterSlot<void()>("previous-preset", [this] { PreviousPreset(); });
    RegisterSlot<void()>("next-preset", [this] {
        if (mModel != nullptr)
            mModel->LoadNextPreset();
    });
    RegisterSlot<void()>("previous-song", [this] {
        if (mShownSong > 0)
            ShowSong(mShownSong - 1, true);
    });
    RegisterSlot<void()>("next-song", [this] {
        if (mModel != nullptr && mShownSong + 1 < static_cast<int32_t>(mModel->GetSongList().size()))
            ShowSong(mShownSong + 1, true);
    });
    setWantsKeyboardFocus(true);
}

PlaylistLivePanel::~PlaylistLivePanel()
{
    if (mModel != nullptr)
        mModel->RemoveView(this);
    ListenToPresetButtons(false);
    if (mLiveComponent != nullptr)
        mLiveComponent->RemoveListener(this);
    if (mMenuButton != nullptr)
        mMenuButton->RemoveListener(this);
    for (auto& button : mSongButtons)
        button->RemoveListener(this);
}

void PlaylistLivePanel::Later(std::function<void()> call)
{
    std::weak_ptr<bool> alive = mAlive;
    juce::MessageManager::callAsync([alive, call = std::move(call)] {
        if (alive.lock())
            call();
    });
}

void PlaylistLivePanel::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    setVisible(true);
    if (mShared != nullptr) {
        mSongViewport = mShared->GetRequiredComponentAs<ZoomableComponent>("Playlist Live Viewport", GetName(),
                                                                           "PlaylistLivePanel");
        mLiveComponent = mShared->GetRequiredComponentAs<PlaylistLiveComponent>("Live Playlist Component", GetName(),
                                                                                "PlaylistLivePanel");
        mMenuButton = mShared->GetRequiredComponent("Stage Choose Playlist Menu Button", GetName(),
                                                    "PlaylistLivePanel");
    }
    if (mLiveComponent != nullptr)
        mLiveComponent->AddListener(this);
    if (mMenuButton != nullptr)
        mMenuButton->AddListener(this);
    if (mModel != nullptr)
        mModel->AddView(this);
}

void PlaylistLivePanel::ListenToPresetButtons(bool listen)
{
    if (mLiveComponent == nullptr)
        return;
    for (const auto& button : mLiveComponent->GetPresetButtons())
        listen ? button->AddListener(this) : button->RemoveListener(this);
}

void PlaylistLivePanel::RebuildSongs()
{
    if (mRebuilding)
        return;
    mRebuilding = true;
    for (auto& button : mSongButtons) {
        button->RemoveListener(this);
        removeChildComponent(button.get());
    }
    ListenToPresetButtons(false);
    mSongButtons.clear();
    const float scale = GetScaleFactor();
    const int h = static_cast<int>(scale * static_cast<float>(mItemHeight));
    const juce::Font font = GetTextDrawable().GetFont();
    const std::vector<PlaylistSong> songs = mModel != nullptr ? mModel->GetSongList() : std::vector<PlaylistSong>{};
    int y = 0;
    for (const PlaylistSong& song : songs) {
        auto button = std::make_unique<PlaylistLiveItem>(song.name);
        button->setVisible(true);
        button->setBounds(0, y, getWidth(), h);
        button->SetBackgroundColour(GetBackground().GetColour());
        SetItemFont(*button, font, static_cast<float>(h) * 0.44f);
        ApplyTo(*button, scale);
        button->SetToggleState(song.index == mShownSong);
        button->SetText(song.name);
        button->AddListener(this);
        addChildComponent(button.get());
        y += h;
        mSongButtons.push_back(std::move(button));
    }
    const bool valid = mShownSong >= 0 && static_cast<size_t>(mShownSong) < songs.size();
    if (mLiveComponent != nullptr) {
        if (!valid) {
            mLiveComponent->SetSong({}, -1, {});
            mSongNameChanged(std::string());
        } else {
            const PlaylistSong& song = songs[static_cast<size_t>(mShownSong)];
            mLiveComponent->SetSong(song.name, mShownSong, song.presets);
            mSongNameChanged(song.name);
            if (mSongChanged && mModel != nullptr) {
                SelectedItemChanged(mModel->GetSelectedItem());
                mSongChanged = false;
            }
        }
        ListenToPresetButtons(true);
    } else {
        mSongNameChanged(valid ? songs[static_cast<size_t>(mShownSong)].name : std::string());
    }
    if (mModel != nullptr)
        CurrentItemChanged(mModel->GetCurrentItem());
    if (mSongButtons.empty()) {
        setBounds(0, 0, getWidth(), 1);
        setVisible(false);
    } else {
        setBounds(0, 0, getWidth(), y);
        setVisible(true);
    }
    repaint();
    mRebuilding = false;
}

void PlaylistLivePanel::resized()
{
    SmartComponent::resized();
    RebuildSongs();
}

std::pair<int32_t, int32_t> PlaylistLivePanel::GetItemPosition(int32_t index) const
{
    if (mModel == nullptr || index <= 0 || index >= static_cast<int32_t>(mModel->GetItems().size()))
        return {-1, -1};
    const PlaylistItem& item = mModel->GetItems()[static_cast<size_t>(index)];
    if (item.isSong)
        return {-1, -1};
    return {item.preset.songIndex, item.preset.index};
}

void PlaylistLivePanel::CurrentItemChanged(int32_t index)
{
    if (mModel == nullptr)
        return;
    const int32_t s = mModel->GetSongOfItem(index).index;
    int32_t p = -1;
    std::string presetName;
    if (index >= 0 && static_cast<size_t>(index) < mModel->GetItems().size() &&
        !mModel->GetItems()[static_cast<size_t>(index)].isSong)
        p = mModel->GetItems()[static_cast<size_t>(index)].preset.index;
    if (mLiveComponent != nullptr) {
        for (const auto& button : mLiveComponent->GetPresetButtons())
            if (button->GetToggleState())
                button->SetToggleState(false);
        if (s != mShownSong || p == -1) {
            mPresetCommentsChanged(std::string());
        } else {
            for (const auto& button : mLiveComponent->GetPresetButtons())
                if (button->GetPresetIndex() == p)
                    button->SetToggleState(true);
            presetName = mModel->GetItems()[static_cast<size_t>(index)].preset.name;
            mPresetCommentsChanged(mManager != nullptr ? mManager->GetCurrentPreset().mId.mComment : std::string());
        }
    }
    mPresetNameChanged(presetName);
    const auto& songs = mModel->GetSongList();
    const std::string song =
        mShownSong >= 0 && static_cast<size_t>(mShownSong) < songs.size() ? songs[static_cast<size_t>(mShownSong)].name
                                                                          : std::string();
    mSongPresetNameChanged(song + " : " + presetName);
}

void PlaylistLivePanel::SelectedItemChanged(int32_t index)
{
    const auto [s, p] = GetItemPosition(index);
    if (mLiveComponent == nullptr)
        return;
    for (const auto& button : mLiveComponent->GetPresetButtons())
        button->SetBackgroundColour(mLiveComponent->GetBackground().GetColour());
    if (s == -1 || p == -1)
        return;
    if (s != mShownSong) {
        mSongChanged = true;
        return;
    }
    for (const auto& button : mLiveComponent->GetPresetButtons())
        if (button->GetPresetIndex() == p) {
            if (button->GetToggleState())
                button->SetBackgroundColour(juce::Colour(mActiveBackgroundColour));
            else if (mHoverColour != 0)
                button->SetBackgroundColour(juce::Colour(mHoverColour));
            button->repaint();
        }
}

void PlaylistLivePanel::ShowItem(int32_t index)
{
    if (mSongViewport == nullptr)
        return;
    const auto [s, p] = GetItemPosition(index);
    if (s < 0 || static_cast<size_t>(s) >= mSongButtons.size())
        return;
    Later([this, s = s, p = p] {
        if (s != mShownSong) {
            mShownSong = s;
            RebuildSongs();
        }
        if (static_cast<size_t>(s) < mSongButtons.size())
            CentreInViewport(*mSongViewport, *mSongButtons[static_cast<size_t>(s)]);
        if (p >= 1 && mLiveComponent != nullptr && mLiveComponent->GetContentViewport() != nullptr)
            for (const auto& button : mLiveComponent->GetPresetButtons())
                if (button->GetPresetIndex() == p)
                    CentreInViewport(*mLiveComponent->GetContentViewport(), *button);
    });
}

void PlaylistLivePanel::ShowSong(int32_t index, bool follow)
{
    if (mModel != nullptr && follow && index != mModel->GetSongOfItem(mModel->GetCurrentItem()).index)
        mModel->LoadSongPreset(index, 0);
    if (index != mShownSong) {
        mShownSong = index;
        RebuildSongs();
    }
}

void PlaylistLivePanel::PreviousPreset()
{
    if (mModel == nullptr || mModel->GetCurrentItem() <= 0)
        return;
    mModel->LoadPreviousPreset();
}

bool PlaylistLivePanel::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown() && !mods.isCommandDown();
    if (plain && key.getKeyCode() == juce::KeyPress::upKey) {
        PreviousPreset();
        return true;
    }
    if (plain && key.getKeyCode() == juce::KeyPress::downKey) {
        if (mModel != nullptr)
            mModel->LoadNextPreset();
        return true;
    }
    return false;
}

void PlaylistLivePanel::ShowPlaylistChoice()
{
    if (mModel == nullptr)
        return;
    juce::PopupMenu menu;
    int id = kMenuFirstId;
    for (const PlaylistEntry& entry : mModel->GetPlaylists())
        menu.addItem(id++, juce::String::fromUTF8(entry.name.c_str()), true,
                     entry.name == mModel->GetCurrentPlaylist());
    juce::PopupMenu::Options options;
    if (mMenuButton != nullptr)
        options = options.withTargetComponent(mMenuButton);
    ChoosePlaylist(DeclarativeUI::RunPopupMenu(menu, options));
}

void PlaylistLivePanel::ChoosePlaylist(int32_t menuId)
{
    if (mModel == nullptr || menuId < kMenuFirstId)
        return;
    const auto index = static_cast<size_t>(menuId - kMenuFirstId);
    if (index >= mModel->GetPlaylists().size())
        return;
    const std::string name = mModel->GetPlaylists()[index].name;
    if (name == mModel->GetCurrentPlaylist())
        return;
    mModel->SetCurrentPlaylist(name);
    mModel->LoadNextPreset();
}

void PlaylistLivePanel::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr)
        return;
    if (component == mMenuButton) {
        ShowPlaylistChoice();
        return;
    }
    if (auto* preset = dynamic_cast<PresetLiveComponent*>(component)) {
        if (mModel != nullptr)
            mModel->LoadSongPreset(preset->GetSongIndex(), preset->GetPresetIndex());
        return;
    }
    for (size_t i = 0; i < mSongButtons.size(); ++i)
        if (mSongButtons[i].get() == component) {
            const auto index = static_cast<int32_t>(i);
            Later([this, index] { ShowSong(index, true); });
            return;
        }
}

void PlaylistLivePanel::onSmartComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    if (component == mLiveComponent && mLiveComponent != nullptr) {
        ListenToPresetButtons(false);
        mLiveComponent = nullptr;
    } else if (component == mMenuButton) {
        mMenuButton = nullptr;
    }
}

}  // namespace Korvane::JuceKorvaneLib
