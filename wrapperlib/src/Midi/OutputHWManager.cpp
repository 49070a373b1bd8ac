/*
 * Drives the display and the button lights of a connected keyboard by writing bytes to internal
 * parameters of the controller. Presets, parameter moves and browsing steps go one of three ways:
 * to a screen tree when mSysexBrowser is set, to typed screens when IsTSE3 holds, else to numbered
 * text lines. Bursts are thinned by timers: the first change is sent at once, later ones are kept
 * in members and sent when the timer ends. Due times live in mDue and are worked off by
 * AdvanceTimers, while the toolkit's timers only wake it.
 */
#include "wrapperlib/Midi/OutputHWManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "basictools/Log.h"
#include "jucekorvanelib/Midi/MidiNoteNames.h"
#include "basictools/Resources.h"
#include "wrapperlib/Midi/ControllerItemWriters.h"

namespace Korvane::WrapperLib {

namespace {

// Due times and Now are in nanoseconds, the timer lengths in milliseconds.
constexpr int64_t kMsNs = 1'000'000;

// Controls whose moves are shown by the refresh timer only, never at once:
// modulation wheel, expression, the pedals and pitch bend.
bool IsPerformanceController(int32_t cc)
{
    return cc == 1 || cc == 11 || cc == 64 || cc == 66 || cc == 67 || cc == 68 || cc == 129;
}

// Keeps the low eight bits, so -1 becomes the byte 255.
char Byte(int64_t v) { return static_cast<char>(static_cast<uint8_t>(v & 0xFF)); }

// Rounds down, unlike a rounding scale: 0.5 gives 63, and 127 is reached at 1.0 alone. Values
// outside 0..1 are clamped first.
int64_t Value127(float value) { return static_cast<int64_t>(std::floor(std::clamp(value, 0.0f, 1.0f) * 127.0f)); }

// A keyboard event handled so that nothing it meets escapes: logged, and the
// event counts as not handled.
template <class F>
bool Guarded(const char* what, F&& handle)
{
    try
    {
        return handle();
    }
    catch (const std::exception& e)
    {
        CLog::Log("controllers", kLogError, "OutputHWManager: the ", what, " event failed: ", e.what());
    }
    return false;
}


} // namespace

// Runs f when both the tree and its browser are set, as one can be there without the other while a
// tree is built or torn down. An exception from f is logged and goes no further.
template <class F>
void OutputHWManager::ToSysexTree(F&& f)
{
    if (mSysexTree != nullptr && mSysexBrowser != nullptr)
        Guarded("screen tree", [&] {
            f(*mSysexTree);
            return true;
        });
}

OutputHWManager::OutputHWManager(Host* host)
    : mController(host),
      // The display font's two icons of each preset type.
      mTypeIcons{{"Bass", {3, 4}},
                 {"Keys", {24, 25}},
                 {"Lead", {26, 27}},
                 {"Pad", {33, 34}},
                 {"Rezir", {40, 41}},
                 {"Electric Rezir", {13, 14}},
                 {"Organ", {31, 32}},
                 {"Strings", {49, 50}},
                 {"Brass & Winds", {5, 6}},
                 {"Drums", {11, 12}},
                 {"Sequence", {45, 46}},
                 {"Vocal", {55, 56}},
                 {"Sound Effects", {47, 48}},
                 {"Custom", {53, 54}},
                 {"Template", {51, 0}}}
{
    // Gives the redraws that use mLastPreset a preset before the first one has been shown.
    if (mController != nullptr && mController->HasPresetManager())
        mLastPreset = mController->GetLoadedPresetData();
}

// Answers 0 for a name that is not in the table. Filter entries and headings are looked up here
// too, and many of them need not be preset types.
uint16_t OutputHWManager::GetTypeIcon(const std::string& type, bool first) const
{
    const auto it = mTypeIcons.find(type);
    if (it == mTypeIcons.end())
        return 0;
    return first ? it->second.first : it->second.second;
}

OutputHWManager::~OutputHWManager()
{
    // Stopped first, so no timer callback reaches a half-destroyed manager.
    for (int32_t id = 0; id < kTimerCount; ++id)
        stopTimer(id);
    // The screen tree reports to this manager while it goes.
    mSysexBrowser = nullptr;
    // With mSysexBrowser already null, DeliverSysexEvent and ToSysexTree do nothing if the tree
    // calls back during its destruction.
    mSysexTree.reset();
}

// During a timer callback the time is the moment that timer fell due, otherwise the injected
// clock's, otherwise the steady clock's. Code that measures or starts timers has to ask here, or
// late ticks would shift it.
int64_t OutputHWManager::Now() const
{
    if (mFiringTime >= 0)
        return mFiringTime;
    if (mClock)
        return mClock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool OutputHWManager::IsModel(const std::string& model) const
{
    // An empty model matches nothing, not even a controller without a name.
    return mController != nullptr && !model.empty() && mController->GetControllerName() == model;
}

bool OutputHWManager::IsBound() const
{
    return IsModel("Tastrel Essential mk3") || IsModel("Tastrel mk3") || IsModel("Pocklet 3");
}

// ------------------------------------------------------------ payloads

std::string OutputHWManager::BuildTypedScreen(uint8_t type, const std::map<int, std::string>& lines)
{
    std::string out(1, static_cast<char>(type));
    for (const auto& [number, text] : lines)
    {
        out += Byte(number);
        out += text;
        out += '\0';
    }
    return out;
}

std::string OutputHWManager::BuildParameterScreenTSE3(const std::string& name, const std::string& valueText,
                                                      float value, bool knobTakeover, size_t nameWidth)
{
    // A width of 0 turns shortening off. With a width of 10, a name of ten or more characters
    // keeps its first nine and gets three dots.
    const std::string shown = nameWidth > 0 && name.size() >= nameWidth ? name.substr(0, nameWidth - 1) + "..." : name;
    // The value travels as one raw byte. The string is built with a length of 1, so a value of 0
    // is kept as a byte and not lost as an empty text.
    std::string out = BuildTypedScreen(knobTakeover ? 0x14 : 0x15,
                                       {{1, shown}, {2, valueText}, {3, std::string(1, Byte(Value127(value)))}});
    out += '\x01';
    return out;
}

// The fourth line packs the source and the value between "c" and ";": controller 7 at full value
// gives c, 7, 127, ;. Both numbers are raw bytes, not digits.
std::string OutputHWManager::BuildParameterText(const std::string& name, const std::string& valueText, float value,
                                                int32_t sourceCC)
{
    std::string last = "c";
    last += Byte(sourceCC);
    last += Byte(Value127(value));
    last += ';';
    return BuildDisplayLinesPayload({{1, name}, {2, valueText}, {3, ""}, {4, last}});
}

std::string OutputHWManager::NoteName(int32_t note)
{
    return JuceKorvaneLib::MidiNoteName(note);
}

// ------------------------------------------------------------ display

void OutputHWManager::DisplayText(const std::string& text, bool remember)
{
    // The keyboard's display is a data parameter of the controller; without a controller or that
    // parameter nothing is shown and nothing remembered.
    if (mController == nullptr)
        return;
    const std::optional<uint32_t> id = mController->FindInternalParam("Hardware Display");
    if (!id)
        return;
    // The remembered text is what the restore timer brings back. Passing screens such as parameter
    // moves pass false, or they would replace the text they are meant to give way to.
    if (remember)
        mCurrentText = text;
    // The parameter holds a limited number of bytes; a longer text is cut at its end, while
    // mCurrentText keeps it whole.
    const size_t size = std::min<uint64_t>(text.size(), mController->GetDataSize(*id));
    ParamValue value;
    value.SetData(text.data(), size);
    mController->WriteParam(*id, value);
}

// Limits how often full screens are sent. The three parts are stored in any case, and while the
// timer runs they just wait: of three calls in one period the first is sent at once, the third
// when the timer ends, the second not at all.
void OutputHWManager::ShowScreen(const std::string& screen, const std::string& header, const std::string& buttons)
{
    mScreen = screen;
    mHeader = header;
    mButtons = buttons;
    if (IsTimerRunning(kTimerScreen))
    {
        mScreenPending = true;
        return;
    }
    SendScreen();
    StartTimer(kTimerScreen, mRefreshMs);
}

// Sends from the members, so the restore timer can repeat the last screen through here as well. An
// empty part is left out; the others go in the order screen, header, buttons.
void OutputHWManager::SendScreen()
{
    for (const std::string* part : {&mScreen, &mHeader, &mButtons})
        if (!part->empty())
            DisplayText(*part, false);
}

void OutputHWManager::RefreshPresetDisplay(bool returnToBrowsing)
{
    if (mController == nullptr || !mController->HasPresetManager())
        return;
    // Drawn as the loaded preset, with its path taken from the controller, as PresetData carries
    // none.
    ShowPresetFile(mController->GetLoadedPresetData(), mController->GetLoadedPreset().path, returnToBrowsing, true);
}

void OutputHWManager::NotifyPresetChanged(const JuceKorvaneLib::PresetData& preset, bool returnToBrowsing,
                                          bool partOnly)
{
    // Recorded before the model is checked, so it is kept for other controllers too.
    mNotifiedPreset = preset;
    if (!IsBound())
        return;
    // The part lights go first: they set mControlledPart, which the preset screen puts into its
    // text.
    if (partOnly)
        UpdatePartLEDState();
    RefreshPresetDisplay(returnToBrowsing);
}

namespace {

// The preset's subtype, or its type when it has none.
std::string SubtypeText(const ShownPreset& preset) { return preset.subtype.empty() ? preset.type : preset.subtype; }

} // namespace

// Fills in no parts, as an identity has no children; FromPreset adds them.
ShownPreset ShownPreset::FromId(const JuceKorvaneLib::PresetDataId& id, const std::string& path)
{
    ShownPreset shown;
    shown.name = id.mName;
    shown.pack = id.mPack;
    shown.type = id.mType;
    shown.subtype = id.mSubtype;
    shown.path = path;
    shown.instrumentId = id.mInstrumentId;
    shown.part1Id = id.mInstrumentPart1;
    shown.part2Id = id.mInstrumentPart2;
    shown.multi = id.mMode == JuceKorvaneLib::PresetDataId::eMode_Multi;
    shown.liked = id.mIsFavorite;
    shown.index = id.mVariationIndex;
    return shown;
}

ShownPreset ShownPreset::FromPreset(const JuceKorvaneLib::PresetData& preset, const std::string& path)
{
    ShownPreset shown = FromId(preset.mId, path);
    // The order of the children is kept: parts[0] is part 1, which ShowPresetFile relies on when
    // it reads parts[part - 1].
    for (const JuceKorvaneLib::PresetDataId& part : preset.mChildren)
        shown.parts.push_back({part.mName, part.mPack, part.mVariationIndex});
    return shown;
}

// The way back from FromPreset, except for the path, which has no place in PresetData and is
// handed on beside it.
JuceKorvaneLib::PresetData ShownPreset::ToPresetData() const
{
    JuceKorvaneLib::PresetData data;
    JuceKorvaneLib::PresetDataId& id = data.mId;
    id.mName = name;
    id.mPack = pack;
    id.mType = type;
    id.mSubtype = subtype;
    id.mInstrumentId = instrumentId;
    id.mInstrumentPart1 = part1Id;
    id.mInstrumentPart2 = part2Id;
    id.mMode = multi ? JuceKorvaneLib::PresetDataId::eMode_Multi : JuceKorvaneLib::PresetDataId::eMode_Single;
    id.mIsFavorite = liked;
    id.mVariationIndex = index;
    for (const Identity& part : parts)
    {
        JuceKorvaneLib::PresetDataId child;
        child.mName = part.name;
        child.mPack = part.pack;
        child.mVariationIndex = part.index;
        data.mChildren.push_back(std::move(child));
    }
    return data;
}

// Looks for the same identity in the loaded preset first, then in the browsed one. An empty path
// means neither matches, and IsLoadedPresetFile then decides by other means.
std::string OutputHWManager::PathOf(const JuceKorvaneLib::PresetDataId& id) const
{
    if (mController == nullptr)
        return {};
    const ShownPreset wanted = ShownPreset::FromId(id);
    for (const ShownPreset& known : {mController->GetLoadedPreset(), mController->GetBrowsedPreset()})
        if (known.SameAs(wanted))
            return known.path;
    return {};
}

void OutputHWManager::ShowPreset(const JuceKorvaneLib::PresetData& preset, bool returnToBrowsing, bool asLoaded)
{
    ShowPresetFile(preset, PathOf(preset.mId), returnToBrowsing, asLoaded);
}

void OutputHWManager::ShowPreset(const ShownPreset& preset, bool returnToBrowsing, bool asLoaded)
{
    ShowPresetFile(preset.ToPresetData(), preset.path, returnToBrowsing, asLoaded);
}

// All preset displays meet here. It first settles in mBrowsedDiffers whether the preset is another
// one than the loaded, since the names, marks and lights below depend on it, and then picks the
// way of drawing.
void OutputHWManager::ShowPresetFile(const JuceKorvaneLib::PresetData& data, const std::string& path,
                                     bool returnToBrowsing, bool asLoaded)
{
    // A tree that refuses, or throws while being asked, leaves everything as it was, mLastPreset
    // included.
    if (mSysexBrowser != nullptr && mSysexTree != nullptr &&
        !Guarded("preset screen", [&] { return mSysexTree->CanShowPreset(); }))
        return;
    mLastPreset = data;
    const ShownPreset preset = ShownPreset::FromPreset(data, path);
    const ShownPreset loaded = mController != nullptr ? mController->GetLoadedPreset() : ShownPreset{};
    const int32_t part = GetBrowserSelectedPart();
    // With part 2 selected the preset is compared with loaded.parts[1]. A loaded preset with fewer
    // parts than that counts as different, which also keeps the index inside the vector.
    if (asLoaded || mController == nullptr)
        mBrowsedDiffers = false;
    else if (part != 0 && mController->LoadedPresetHasPart(part))
        mBrowsedDiffers = static_cast<size_t>(part) > loaded.parts.size() ||
                          !(preset.Id() == loaded.parts[static_cast<size_t>(part) - 1]);
    else
    {
        // A preset of the host product that is not in two-part mode is told
        // apart by its first part, when both presets have parts.
        if (loaded.instrumentId == 60 && !loaded.IsTwoPart() && !preset.parts.empty() && !loaded.parts.empty())
            mBrowsedDiffers = !(preset.parts.front() == loaded.parts.front());
        else
            mBrowsedDiffers = !preset.SameAs(loaded);
        // a part of the loaded two-part preset is the loaded preset too
        if (mBrowsedDiffers && loaded.IsTwoPart())
            for (const ShownPreset::Identity& p : loaded.parts)
                if (preset.name == p.name && preset.pack == p.pack)
                    mBrowsedDiffers = false;
    }
    if (mSysexBrowser != nullptr)
    {
        // The tree draws by itself, so neither the text nor the typed screens are used.
        ToSysexTree([&](SysexTree& tree) { tree.PresetShown(returnToBrowsing); });
        return;
    }
    if (mController == nullptr)
        return;
    if (IsTSE3())
    {
        // The loaded preset on display: the LEDs follow, at most every 100 ms.
        if (!mBrowsedDiffers)
        {
            // While the timer runs the refresh is noted only; OnTimer carries it out when the time
            // is up.
            if (IsTimerRunning(kTimerLEDs))
                mLEDsPending = true;
            else
            {
                RefreshLEDs();
                StartTimer(kTimerLEDs, kLEDsMs);
            }
        }
        ShowPresetScreenTSE3(preset, returnToBrowsing);
        return;
    }
    ShowPresetText(preset);
}

bool OutputHWManager::IsPlaylistPreset(const ShownPreset& preset, std::string& title, std::string& entry) const
{
    (void)preset;
    // Title and entry are filled by the controller. A browsed preset that differs from the loaded
    // one is not shown as a playlist item, even while a playlist plays.
    return mController != nullptr && !mBrowsedDiffers && mController->GetPlaylistTexts(title, entry);
}

bool OutputHWManager::IsLoadedPresetFile(const ShownPreset& preset) const
{
    // Without a preset manager there is nothing to compare with, and the preset counts as loaded.
    if (mController == nullptr || !mController->HasPresetManager())
        return true;
    const std::string loaded = mController->GetLoadedPreset().path;
    // With a path missing on either side the files cannot be compared: the answer is yes when both
    // are empty and the preset does not differ from the loaded one.
    if (preset.path.empty() || loaded.empty())
        return preset.path == loaded && !mBrowsedDiffers;
    // The error code keeps equivalent from throwing when a file does not exist. The spelling of
    // the paths then decides, normalised so that a/./b equals a/b.
    std::error_code error;
    if (std::filesystem::equivalent(preset.path, loaded, error))
        return true;
    return std::filesystem::path(preset.path).lexically_normal() == std::filesystem::path(loaded).lexically_normal();
}

void OutputHWManager::ShowPresetScreenTSE3(const ShownPreset& preset, bool returnToBrowsing)
{
    // The state changes before anything is read from the browser, because the lines and the
    // buttons below follow it.
    if (returnToBrowsing)
        mTSE3Browser.GoTo(TSE3Browser::kBrowsingPresets);
    const int32_t selected = GetBrowserSelectedPart();
    const std::string name = GetPresetDisplayName(preset);
    std::string title;
    std::string entry;
    // The third line carries the second icon of the preset type as one byte, 0 for an unknown
    // type.
    std::map<int, std::string> lines{
        {1, name}, {2, SubtypeText(preset)}, {3, std::string(1, Byte(GetTypeIcon(preset.type, false)))}};
    // A playlist text has precedence over a controlled part. In the part's text mControlledPart is
    // a light state, 2 for part 1 and 3 for part 2, hence the minus one.
    if (IsPlaylistPreset(preset, title, entry))
        lines = {{1, name}, {2, title}, {3, ""}};
    else if (selected == 0 && mTSE3Browser.GetStateId() == TSE3Browser::kControllingPart)
        lines = {{1, name}, {2, "Controlling Part " + std::to_string(mControlledPart - 1)}, {3, "\t"}};
    // Type 31 marks the loaded preset and 28 another one. While a part is selected in the browser
    // the header says what will happen to it, as ShowAddOrReplacePart worded it; otherwise it is
    // empty.
    ShowScreen(BuildTypedScreen(IsLoadedPresetFile(preset) ? 31 : 28, lines),
               selected != 0 ? BuildTitledTextPayload(42, mPartActionText) : BuildTitledTextPayload(0, ""),
               TSE3ButtonsPayload());
}

void OutputHWManager::ShowPresetText(const ShownPreset& preset)
{
    std::string title;
    std::string entry;
    if (IsPlaylistPreset(preset, title, entry))
    {
        std::map<int, std::string> lines{{1, title}, {2, entry}, {3, title}};
        // This model gets a fourth, empty line in place of the liked marker of the ordinary preset
        // text.
        if (IsPocklet3Controller())
            lines[4] = "";
        DisplayText(BuildDisplayLinesPayload(lines), true);
        return;
    }
    const int32_t part = GetBrowserSelectedPart();
    // An empty name, when no instrument is known, is replaced in the first line: by "Replace"
    // after the part number, as in "Part1 Replace", or by "Preset" without a part.
    const std::string instrument = GetPresetInstrumentName(preset);
    const std::string first = part != 0 ? "Part" + std::to_string(part) + " " + (instrument.empty() ? "Replace" : instrument)
                                        : (instrument.empty() ? "Preset" : instrument);
    // The loaded preset, or a browsed one under its name, is marked.
    const bool marked = !mBrowsedDiffers || preset.name == GetLoadedPreset().name;
    // The liked marker belongs to the whole preset and is left out while a part is selected.
    DisplayText(BuildDisplayLinesPayload({{1, first},
                                          {2, (marked ? "*" : " ") + GetPresetDisplayName(preset)},
                                          {3, SubtypeText(preset)},
                                          {4, preset.liked && part == 0 ? GetLikedMarker() : std::string()}}),
                true);
}

std::string OutputHWManager::GetPresetInstrumentName(const ShownPreset& preset) const
{
    if (mController == nullptr)
        return {};
    // A selected part is asked for its own instrument. Without one, the preset's instrument id is
    // taken, or for a host product that of part 1, then of part 2.
    const int32_t part = GetBrowserSelectedPart();
    int32_t instrument = 0;
    if (part == 1 || part == 2)
        instrument = part == 1 ? preset.part1Id : preset.part2Id;
    else if (preset.instrumentId == 1 || preset.instrumentId == 60)
        // a preset of the host products: the instrument of its parts
        instrument = preset.part1Id != 0 ? preset.part1Id : preset.part2Id;
    else
        instrument = preset.instrumentId;
    // Ids outside 1..110 are not looked up and give an empty name.
    return instrument > 0 && instrument < 111 ? mController->GetInstrumentName(instrument) : std::string();
}

// With a part selected, the name is that of a differing preset, or else that of the part now
// loaded. A differing preset that shares the loaded preset's name counts as unnamed.
std::string OutputHWManager::GetPresetDisplayName(const ShownPreset& preset) const
{
    const int32_t part = GetBrowserSelectedPart();
    std::string name;
    if (part == 0)
        name = preset.name;
    else if (mBrowsedDiffers)
        name = preset.name == GetLoadedPreset().name ? std::string() : preset.name;
    else if (mController != nullptr)
        name = mController->GetLoadedPartName(part);
    if (!name.empty())
        return name;
    // Nothing to name: one model shows the preset's own name for a part, the others ask the user
    // to browse.
    return part != 0 && IsModel("Tastrel mk3") ? preset.name : std::string("Browse to load");
}

// A screen tree draws playlists its own way, so the texts below are kept for keyboards without
// one.
bool OutputHWManager::HasPlaylistDisplay() const { return IsBound() && mSysexBrowser == nullptr; }

void OutputHWManager::ShowPlaylistInfo(const std::string& item, const std::string& song)
{
    if (!HasPlaylistDisplay())
        return;
    if (IsTSE3())
    {
        ShowScreen(BuildTypedScreen(31, {{1, item}, {2, song}, {3, ""}}), BuildTitledTextPayload(0, ""),
                   TSE3ButtonsPayload());
        return;
    }
    std::map<int, std::string> lines{{1, song}, {2, item}, {3, song}};
    if (IsModel("Pocklet 3"))
        lines[4] = "";
    DisplayText(BuildDisplayLinesPayload(lines), true);
}

void OutputHWManager::ShowTwoLineMessage(const std::string& first, const std::string& second)
{
    if (IsTSE3())
        DisplayText(BuildTypedScreen(23, {{1, first}, {2, second}, {3, ""}}), true);
}

void OutputHWManager::ShowSplitPointSetting(const std::string& first, const std::string& second)
{
    // Held back until mReady is set, unlike the other split point screens.
    if (mReady && IsTSE3())
        DisplayText(BuildTypedScreen(18, {{1, first}, {2, second}}), true);
}

void OutputHWManager::ShowSplitPoint(int32_t note, bool on)
{
    // The tree gets the bare note number and the switch; the wording is its own matter.
    if (mSysexBrowser != nullptr)
    {
        SysexEvent event;
        event.kind = SysexEvent::kSplitPoint;
        event.index = note;
        event.pressed = on;
        DeliverSysexEvent(event);
        return;
    }
    if (IsTSE3())
    {
        ShowSplitPointTSE3(note, on);
        return;
    }
    DisplayText("Split Point:\n" + (on ? NoteName(note) : std::string("Off")), true);
}

void OutputHWManager::ShowSplitPointTSE3(int32_t note, bool on)
{
    const std::string name = on ? NoteName(note) : std::string("Off");
    // The third line is one zero byte, not an empty text, so it adds a byte of its own before the
    // one that ends the line.
    DisplayText(BuildTypedScreen(23, {{1, "Split Point : " + name}, {2, ""}, {3, std::string(1, '\0')}}), true);
}

// ------------------------------------------------------------ parameter display

bool OutputHWManager::TakeParamLock(int32_t paramId)
{
    // The display stays with one parameter for a while.
    if (IsTimerRunning(kTimerParamLock))
        return paramId == mParamId;
    // Started by the first change and not prolonged by later ones of the same parameter. When it
    // has run out, the next change takes the display, whichever parameter it belongs to.
    StartTimer(kTimerParamLock, mParamLockMs);
    return true;
}

// For callers that already have the texts: nothing is looked up and no tooltip is waited for.
void OutputHWManager::ShowParameterChange(int32_t paramId, const std::string& name, const std::string& valueText,
                                          float value, int32_t sourceCC, bool knobTakeover, bool takenOver)
{
    if (mController == nullptr || !TakeParamLock(paramId))
        return;
    // Forgets the tooltip parameter of an earlier change, whose text would otherwise replace the
    // one given here.
    mTooltipTextId = -1;
    ShowParameterTexts(paramId, name, valueText, value, sourceCC, knobTakeover, takenOver);
}

// Looks the texts up itself. A control that is mapped to another parameter shows the target's
// value text, while the value handed on for the bar stays that of the control.
void OutputHWManager::ShowParameterChange(int32_t paramId, float value, int32_t sourceCC, bool knobTakeover,
                                          bool takenOver)
{
    if (mController == nullptr || !TakeParamLock(paramId))
        return;
    std::string name;
    std::string text;
    if (const std::optional<Host::ParamMapping> mapping = mController->FindParamMapping(paramId, mController->IsTwoPartPreset()))
    {
        // A mapped control without a target still shows its movement, as a number from 0 to 127:
        // at 0.5 it reads 63.
        if (mapping->target < 0)
        {
            ShowParameterTexts(paramId, "Unassigned", std::to_string(Value127(value)), value, sourceCC, knobTakeover,
                               takenOver);
            return;
        }
        // The control shows what it drives, under its own name.
        std::string targetName;
        // The text is made from the target's present value and not from the control's, as the two
        // can differ in range.
        if (!mController->DescribeParam(mapping->target, mController->GetAnyParamValue(mapping->target), targetName, text))
            return;
        name = mapping->name.empty() ? targetName : mapping->name;
        mTooltipTextId = -1;
        // May empty the text again when the target explains itself by a tooltip.
        AwaitTooltip(mapping->target, text);
    }
    else
    {
        if (!mController->DescribeParam(paramId, value, name, text))
            return;
        // Zero bytes end a line in the payload, so one inside the name would cut it short.
        name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
        mTooltipTextId = -1;
        AwaitTooltip(paramId, text);
    }
    ShowParameterTexts(paramId, name, text, value, sourceCC, knobTakeover, takenOver);
}

void OutputHWManager::AwaitTooltip(int32_t paramId, std::string& valueText)
{
    // An instrument that explains a parameter by a tooltip gives its text a
    // little later: the tooltip number written into its "TOOLTIP_UPDATE",
    // the text read from its "TOOLTIP_TEXT".
    const int32_t number = mController->GetTooltipNumber(paramId);
    const std::optional<uint32_t> update = mController->FindSlotParam(paramId, "TOOLTIP_UPDATE");
    if (number == -1 || !update)
        return;
    // Asks the instrument for the text of this number; the answer is fetched later by
    // ParamRefreshTick.
    mController->WriteParam(*update, ParamValue(static_cast<float>(number)));
    // The caller's text is emptied, so the plain value is not shown before the tooltip text
    // arrives.
    valueText.clear();
    mTooltipNumber = number;
    if (const std::optional<uint32_t> text = mController->FindSlotParam(paramId, "TOOLTIP_TEXT"))
    {
        mTooltipTextId = static_cast<int32_t>(*text);
        mTooltipUpdateId = static_cast<int32_t>(*update);
    }
}

void OutputHWManager::ShowParameterTexts(int32_t paramId, const std::string& name, const std::string& valueText,
                                         float value, int32_t sourceCC, bool knobTakeover, bool takenOver)
{
    // Stored in members because the refresh ticks rebuild the screen later without these
    // arguments.
    mSourceCC = sourceCC;
    mKnobTakeover = knobTakeover;
    mParamId = paramId;
    // Noted for AnnounceParameter, which speaks a new name rather than the value.
    if (name != mParamName)
        mNameChanged = true;
    mParamName = name;
    // The star stands for a control that has not yet taken over the parameter.
    mParamValueText = takenOver ? valueText : valueText + "*";
    BuildPendingParamScreen(value);
    // Sends at once only when no refresh is under way; during one, the pending screen is simply
    // replaced and the next tick sends the newest. Performance controllers wait for the tick even
    // on their first move, so playing does not flood the display.
    if (!IsTimerRunning(kTimerRefresh1) && !IsTimerRunning(kTimerRefresh2))
    {
        if (!IsPerformanceController(sourceCC))
            FlushParameterDisplay();
        StartTimer(kTimerRefresh1, mRefreshMs);
    }
    if (IsTooltipAwaited())
        StartTimer(kTimerTooltip, kTooltipMs);
    // Started again by each change, so the normal display returns kRestoreMs after the last one.
    StartTimer(kTimerRestore, kRestoreMs);
}

// Prepares the change in both forms, the record for a screen tree and the bytes for the other
// displays; FlushParameterDisplay picks one.
void OutputHWManager::BuildPendingParamScreen(float value)
{
    // the screen tree draws the change from its record
    mParamEvent.kind = SysexEvent::kParamChange;
    mParamEventPending = true;
    // This field carries the absence of knob takeover here, not the state of a button.
    mParamEvent.pressed = !mKnobTakeover;
    mParamEvent.name = mParamName;
    mParamEvent.valueText = mParamValueText;
    mParamEvent.value = static_cast<float>(Value127(value));
    // With an empty value text, as during the wait for a tooltip, no new bytes are made.
    if (!mParamValueText.empty())
        mPendingParamScreen = IsTSE3() ? BuildParameterScreenTSE3(mParamName, mParamValueText, value, mKnobTakeover, mNameWidth)
                                       : BuildParameterText(mParamName, mParamValueText, value, mSourceCC);
}

void OutputHWManager::ParamRefreshTick(bool flush)
{
    if (mController == nullptr)
        return;
    if (IsTooltipAwaited())
    {
        // The number is written again before each reading, so the text read belongs to this
        // parameter.
        mController->WriteParam(static_cast<uint32_t>(mTooltipUpdateId),
                                ParamValue(static_cast<float>(mTooltipNumber)));
        std::string text = mController->ReadParamText(static_cast<uint32_t>(mTooltipTextId)).value_or(std::string());
        // The text ends at its first zero byte; what follows in the buffer is cut off.
        text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
        mParamValueText = text;
        // Built anew with the parameter's present value, as it may have moved on since the change
        // was recorded.
        BuildPendingParamScreen(mController->GetAnyParamValue(mParamId));
    }
    if (flush)
        FlushParameterDisplay();
    mController->SetHardwareStatusText(mParamName + " " + mParamValueText);
    AnnounceParameter();
}

void OutputHWManager::AnnounceParameter()
{
    if (!mController->HasPresetManager())
        return;
    const int64_t now = Now();
    // Time since the previous tick, not since the previous announcement, because the stamp is
    // renewed on every call. Quick successive ticks therefore stay silent.
    const int64_t elapsed = now - mLastAnnounceTime;
    mLastAnnounceTime = now;
    // The name is spoken when it is new or after a pause longer than kRestoreMs. A shorter pause,
    // but one above kTooltipMs, speaks the value alone.
    if (mNameChanged || elapsed > kRestoreMs * kMsNs)
    {
        if (mController->IsAccessibilityOn())
            mController->Announce(mParamName);
        // Cleared also when accessibility is off, so switching it on does not bring up an old
        // change of name.
        mNameChanged = false;
    }
    else if (elapsed > kTooltipMs * kMsNs && !mParamValueText.empty() && mController->IsAccessibilityOn())
        mController->Announce(mParamValueText);
}

void OutputHWManager::FlushParameterDisplay()
{
    if (mSysexBrowser != nullptr)
    {
        if (mParamEventPending)
            DeliverSysexEvent(mParamEvent);
        return;
    }
    // Not remembered, so the restore timer can bring back the display that was there before.
    if (!mPendingParamScreen.empty())
        DisplayText(mPendingParamScreen, false);
}

// ------------------------------------------------------------ LEDs

void OutputHWManager::WriteInternal(const std::string& name, const ParamValue& value)
{
    if (mController == nullptr)
        return;
    if (const std::optional<uint32_t> id = mController->FindInternalParam(name))
        mController->WriteParam(*id, value);
}

// Finds a light's parameter and checks its number of states. The callers write a state as a
// fraction of that number, so with another count the same fraction would mean another state.
std::optional<uint32_t> OutputHWManager::LedParam(const std::string& name, int32_t items, const std::string& what)
{
    if (mController == nullptr)
        return std::nullopt;
    const std::optional<uint32_t> id = mController->FindInternalParam(name);
    if (!id)
        return std::nullopt;
    if (mController->GetItemCount(*id) != items)
    {
        LogError("midi", "OutputHWManager " + what + " don't match with parameter values items nb for " + name);
        return std::nullopt;
    }
    return id;
}

void OutputHWManager::SetHardwareScreenButtonLEDState(int32_t index, int32_t state)
{
    if (index < 0 || index > 3)
        return;
    // Index 0 is the parameter ending in 1. Its four states are a quarter apart: state 2 is
    // written as 0.5.
    if (const auto id = LedParam("HardwareDisplayLEDControl" + std::to_string(index + 1), 4,
                                 "hardware screen button LED States"))
        mController->WriteParam(*id, ParamValue(static_cast<float>(state) * 0.25f));
}


void OutputHWManager::OnScreenButton(int32_t index, bool pressed)
{
    // a screen tree that takes the button leaves nothing to do here
    if (mSysexBrowser != nullptr && DeliverSysexEvent(SysexEvent::ScreenButton(index, pressed)))
        return;
    if (!IsTSE3())
        return;
    // The browser acts first, since the button may change its state and with it the light that is
    // read below.
    Guarded("screen button", [&] { return mTSE3Browser.OnButton(index, pressed); });
    // Checked after the browser has had the button and before the index is used on the array and
    // in the parameter's name.
    if (index < 0 || index > 3)
        return;
    const int32_t stored = mTSE3Browser.GetButtons()[static_cast<size_t>(index)].led;
    // While held, a lit button shows state 2; an unlit one stays dark. Releasing it shows the
    // stored state again.
    const int32_t shown = pressed && stored != 0 ? 2 : stored;
    if (const auto id = LedParam("HardwareDisplayLEDControl" + std::to_string(index + 1), 4,
                                 "hardware screen button LED States"))
        mController->WriteParam(*id, ParamValue(static_cast<float>(shown) * 0.25f));
}

void OutputHWManager::UpdateUndoRedoLED(bool undo, bool pressed)
{
    if (mController == nullptr)
        return;
    // CanUndo takes true for redo, hence the negation. The light is off when there is nothing to
    // undo or redo, else 2 while pressed and 1 otherwise.
    const int32_t state = !mController->CanUndo(!undo) ? 0 : (pressed ? 2 : 1);
    int32_t& stored = undo ? mUndoLEDState : mRedoLEDState;
    // An unchanged state is not written again, as this runs after each change of the undo history.
    if (state == stored)
        return;
    stored = state;
    const std::string name = undo ? "HardwareUndoLEDControl" : "HardwareRedoLEDControl";
    const std::optional<uint32_t> id = mController->FindInternalParam(name);
    if (!id)
        return;
    const int32_t items = mController->GetItemCount(*id);
    // Spreads the states over 0..1: with three items, state 1 is 0.5 and state 2 is 1.0. Fewer
    // than two items would divide by zero, so 0 is written.
    const float value = items > 1 ? static_cast<float>(state) / static_cast<float>(items - 1) : 0.0f;
    mController->WriteParam(*id, ParamValue(value));
}

// The caller names redo and the function below undo, so the flag is turned round.
void OutputHWManager::SetUndoLight(bool redo, bool on) { UpdateUndoRedoLED(!redo, on); }

void OutputHWManager::OnUndoStateChanged()
{
    UpdateUndoRedoLED(false, false);
    UpdateUndoRedoLED(true, false);
    // The first edit after a load lights the save button (also when the load
    // already armed it, unlit).
    if (mSaveLEDState == 0 && mController != nullptr && mController->IsPresetModified())
    {
        // Set before the light is updated, because UpdateSaveLED keeps it dark for a preset that
        // is not dirty.
        if (!mPresetDirty)
            SetPresetDirty(true);
        UpdateSaveLED(false);
    }
}

// ------------------------------------------------------------ soft connect

void OutputHWManager::SendSoftConnect(bool on)
{
    CLog::Log("controllers", kLogDebug, "active=", on ? 1 : 0);
    WriteInternal("HardwareSendSoftConnect", ParamValue(on ? 1.0f : 0.0f));
    // A keyboard that let go of the instance may have closed the port.
    if (!on && mController != nullptr)
        mController->ReopenOutputPort();
}

// Answers the keyboard's request by sending the connection back, and then lets the screen tree
// know.
void OutputHWManager::OnSoftConnect()
{
    CLog::Log("controllers", kLogDebug, "Received soft connect event");
    SendSoftConnect(true);
    if (mSysexBrowser != nullptr)
        DeliverSysexEvent(SysexEvent::SoftConnect());
}

// ------------------------------------------------------------ the screen tree

void OutputHWManager::SetPresetDirty(bool dirty)
{
    mPresetDirty = dirty;
    if (mSysexTree != nullptr && mSysexBrowser != nullptr)
        Guarded("modified preset", [&] {
            mSysexTree->PresetModified();
            return true;
        });
}

// Guards the calls that make no sense without a browser. The exception is meant to reach the
// caller; on the way through DeliverSysexEvent, Guarded logs it and the event counts as not
// handled.
void OutputHWManager::RequirePresetBrowser() const
{
    if (mController == nullptr || !mController->HasPresetBrowser())
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
}

void OutputHWManager::OnEditPreset(bool editing)
{
    RequirePresetBrowser();
    mController->OnBrowserEditPreset(editing);
}

void OutputHWManager::OnPartEdit(bool editing)
{
    RequirePresetBrowser();
    mController->OnBrowserPartEdit(editing);
}

std::string OutputHWManager::SaveCurrentPresetToFile()
{
    RequirePresetBrowser();
    return mController->SaveCurrentPresetToFile();
}

void OutputHWManager::LoadPresetFromPath(const std::string& path)
{
    RequirePresetBrowser();
    mController->LoadBrowserPresetFromPath(path);
}

// Without a browser the flag keeps its value, where the calls above would throw. The tree is not
// told either, unlike in SetPresetDirty.
void OutputHWManager::ReadPresetModified()
{
    if (mController != nullptr && mController->HasPresetBrowser())
        mPresetDirty = mController->IsPresetModified();
}

void OutputHWManager::ValidatePreset(bool pressed)
{
    // Acts on release; the press does nothing.
    if (mController == nullptr || pressed)
        return;
    // Drops the load that a browsing step has scheduled, or the entry would be loaded a second
    // time a moment later.
    StopTimer(kTimerDelayedLoad);
    mController->LoadSelectedEntry();
}

std::vector<std::string> OutputHWManager::GetFilterList(int32_t mode, const std::string& type) const
{
    if (mController == nullptr || !mController->HasPresetBrowser())
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    // Mode 1 lists the subtypes of the given type; the other modes ignore the type.
    if (mode == 1)
        return mController->GetSubtypes(type);
    return mController->GetFilterList(mode);
}

// Holds texts for the categories 0 to 4; another number reads as empty and is ignored when
// written.
std::string OutputHWManager::GetRememberedFilter(int32_t category) const
{
    return category >= 0 && category < 5 ? mFilterEntries[static_cast<size_t>(category)].value : std::string();
}

void OutputHWManager::SetRememberedFilter(int32_t category, const std::string& text)
{
    if (category >= 0 && category < 5)
        mFilterEntries[static_cast<size_t>(category)].value = text;
}

void OutputHWManager::BrowseFilter(int32_t delta, float value, bool flag)
{
    (void)flag;
    if (mController != nullptr)
        mController->BrowseFilter(delta, value);
}

void OutputHWManager::ValidateFilter(bool pressed)
{
    if (mController != nullptr)
        mController->ValidateFilter(pressed);
}

void OutputHWManager::UpdatePresetList()
{
    if (mController != nullptr)
        mController->UpdatePresetList();
}

std::vector<std::string> OutputHWManager::GetPlaylistNames() const
{
    if (mController == nullptr || !mController->HasPresetBrowser())
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return mController->GetPlaylistNames();
}

void OutputHWManager::OnPlaylistClicked()
{
    if (mController != nullptr && mController->IsPlaylistActive())
        mController->EnsurePlaylistItem();
}

void OutputHWManager::SetActivePlaylist(const std::string& name)
{
    // A playlist chosen on the keyboard is not opened: the warning is all.
    (void)name;
    CLog::Log("controllers", kLogWarning, "TODO: setting active playlist not implemented");
}

// True means the tree took the event. Without a tree, or when it throws, the answer is false and
// callers such as OnScreenButton may go on themselves.
bool OutputHWManager::DeliverSysexEvent(const SysexEvent& event)
{
    if (mSysexTree == nullptr || mSysexBrowser == nullptr)
        return false;
    return Guarded("screen tree", [&] { return mSysexTree->Dispatch(event); });
}

// Replaces the screen tree by the one described for the controller. It answers false only when a
// description was found but gave no working tree; the manager then goes on without a tree and uses
// its own displays.
bool OutputHWManager::BuildSysexBrowser(const std::string& controllerName, bool rebuild)
{
    // A copy of the name, taken before the old tree is destroyed. A rebuild keeps the old tree's
    // name and ignores the argument.
    const std::string name = rebuild && mSysexTree ? mSysexTree->GetControllerName() : controllerName;
    if (mSysexTree && !rebuild && mSysexTree->GetControllerName() == name)
        return true;
    mSysexBrowser = nullptr;
    std::string folder;
    const std::string file = "controllers/browser/" + name + "-generated.xml";
    // Many controllers may have no description: that is no failure, they are simply left without a
    // tree.
    if (name.empty() || !mSysexTreeBuilder || !Resources::GetInstance().FindFile(file, folder))
    {
        mSysexTree.reset();
        return true;
    }
    // the old tree goes before the new one registers its browser
    mSysexTree.reset();
    // The builder has to set this pointer anew through the manager it is given; null beforehand,
    // it shows below whether that happened.
    mSysexBrowser = nullptr;
    std::string path = folder + file;
#ifndef _WIN32
    // the resource folders end in the Windows separator
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    std::unique_ptr<SysexTree> tree;
    try
    {
        tree = mSysexTreeBuilder(*this, name, path);
    }
    catch (const std::exception& e)
    {
        CLog::Log("controllers", kLogError, "The screen tree could not be built: ", e.what());
    }
    // A tree counts only when it has also registered its browser, since events are delivered only
    // with both.
    if (tree && mSysexBrowser != nullptr)
    {
        mSysexTree = std::move(tree);
        return true;
    }
    if (tree)
        CLog::Log("controllers", kLogError, ": Midi Controller Browser not created");
    // The tree goes before the pointer is cleared, so a browser that belongs to it is not left
    // behind.
    tree.reset();
    mSysexBrowser = nullptr;
    return false;
}

// ------------------------------------------------------------ browsing

void OutputHWManager::SelectPresetByDelta(int32_t delta, bool loadLater)
{
    if (mController == nullptr)
        return;
    std::string name;
    // Only the direction counts: a delta of 5 moves one entry, like a delta of 1. When there is no
    // entry to move to, the display and the delayed load stay as they are.
    if (!mController->SelectEntryByDelta(std::clamp(delta, -1, 1), name))
        return;
    ShownPreset browsed = mController->GetBrowsedPreset();
    // The entry's name from the list stands in when the browsed preset brings none.
    if (browsed.name.empty())
        browsed.name = name;
    ShowPreset(browsed, false, false);
    // Each further step starts the wait again, so turning quickly through the list loads just the
    // entry it stops at.
    if (loadLater)
        StartTimer(kTimerDelayedLoad, kDelayedLoadMs);
}

void OutputHWManager::ResetBrowsing()
{
    if (mController == nullptr || !mController->HasOutputPort())
        return;
    // An active playlist returns to its position; otherwise the first entry is highlighted, but a
    // selection that exists is kept.
    if (mController->IsPlaylistActive())
        mController->ResetPlaylistPosition();
    else if (!mController->HasBrowserSelection())
        mController->HighlightFirstBrowserEntry();
    if (!ControllerSkipsBrowsedPreset())
        ShowBrowsedPreset();
    // Leaving the filters with a part selected leads back to the replacing of that part; in the
    // other cases the presets are browsed.
    if (IsTSE3())
        mTSE3Browser.GoTo(mTSE3Browser.GetStateId() == TSE3Browser::kBrowsingFilters && mController->GetBrowserSelectedPart() != 0
                       ? TSE3Browser::kAddingOrReplacingPart
                       : TSE3Browser::kBrowsingPresets);
}

void OutputHWManager::RefreshBrowsingDisplay(bool flag)
{
    if (mController == nullptr)
        return;
    if (mController->IsEncoderBrowsing())
    {
        // An entry lacking its title or its value is not shown, and the display stays as it was.
        const BrowseEntry entry = mController->GetEncoderBrowseEntry(flag);
        if (!entry.value.empty() && !entry.title.empty())
            ShowBrowseEntry(entry);
        return;
    }
    if (!mController->HasPresetManager() || mController->GetControllerName().empty())
        return;
    ToSysexTree([&](SysexTree& tree) { tree.ClearScreens(flag); });
    // Returns the keyboard to browsing only when no part is selected, so a replacement in progress
    // is not abandoned.
    RefreshPresetDisplay(GetBrowserSelectedPart() == 0);
}

bool OutputHWManager::ControllerSkipsBrowsedPreset() const
{
    constexpr int32_t kSkipsBrowsedPreset = 0x02;
    return mController != nullptr && (mController->GetControllerFlags() & kSkipsBrowsedPreset) != 0;
}

// Only a screen tree reacts to this; the other displays show nothing of it. The same holds for
// RepaintBrowser below.
void OutputHWManager::SetBrowserPartFlag(int32_t flag)
{
    ToSysexTree([&](SysexTree& tree) { tree.LikedModeChanged(flag); });
}

void OutputHWManager::RepaintBrowser()
{
    ToSysexTree([&](SysexTree& tree) { tree.RefreshFilters(); });
}

void OutputHWManager::ToggleLikedBrowsedPreset()
{
    if (mController == nullptr || mController->GetControllerName().empty())
        return;
    mController->ToggleBrowsedPresetLike();
    // the keyboard says what became of the preset
    std::string name = mController->GetBrowsedPreset().name;
    // Without a browsed preset the message names the preset shown last.
    if (name.empty())
        name = mLastPreset.mId.mName;
    ShowLiked(mController->IsBrowsedPresetLiked(), name);
}

void OutputHWManager::SetLoadedPresetLiked(bool liked)
{
    RequirePresetBrowser();
    mController->SetLoadedPresetLiked(liked);
}

void OutputHWManager::SetBrowserLikedFilter(bool on)
{
    RequirePresetBrowser();
    mController->SetBrowserLikedFilter(on);
}

// ------------------------------------------------------------ filter browsing

namespace {

bool IsTS3Model(const OutputHWManager& manager) { return manager.IsModel("Tastrel mk3"); }

} // namespace

std::string OutputHWManager::BuildBrowseEntryText(const BrowseEntry& entry, bool arrowsOnLine1, bool arrowsOnLine2)
{
    const std::string heading = entry.title.substr(0, 16);
    const std::string name = ((entry.isCurrent ? "*" : "") + entry.value).substr(0, 16);
    const std::string line1 = arrowsOnLine1 ? "<" + CenterText(heading, 14) + ">" : heading;
    const std::string line2 = arrowsOnLine2 ? "<" + CenterText(name, 14) + ">" : CenterText(name, 16);
    return BuildDisplayLinesPayload({{1, line1}, {2, line2}, {3, entry.detail.empty() ? line1 : entry.detail}});
}

void OutputHWManager::ShowBrowseEntry(const BrowseEntry& entry)
{
    if (mSysexBrowser != nullptr)
    {
        if (mSysexTree != nullptr)
            Guarded("browse entry", [&] {
                mSysexTree->BrowseEntryShown(entry);
                return true;
            });
        return;
    }
    if (IsTSE3())
    {
        ShowBrowseEntryTSE3(entry);
        return;
    }
    if (IsPocklet3Controller())
    {
        // This model has its arrows on the second line, and only when there is an entry to step
        // from.
        ShowBrowseEntryText(entry, false, !entry.value.empty() || entry.isCurrent);
        return;
    }
    // Arrows unless a playlist is stepped through outside the encoder's
    // browsing of the list.
    const bool playlist = mController != nullptr && mController->IsPlaylistActive();
    ShowBrowseEntryText(entry, !playlist || (mController != nullptr && mController->IsEncoderBrowsing()), false);
}

void OutputHWManager::ShowBrowseEntryText(const BrowseEntry& entry, bool arrowsOnLine1, bool arrowsOnLine2)
{
    DisplayText(BuildBrowseEntryText(entry, arrowsOnLine1, arrowsOnLine2), true);
}

void OutputHWManager::ShowBrowseEntryTSE3(const BrowseEntry& entry)
{
    // Only while filters are browsed, and only an entry with a text.
    if (mTSE3Browser.GetStateId() != TSE3Browser::kBrowsingFilters || (entry.value.empty() && entry.title.empty()))
        return;
    // The body takes the first icon of the entry's own name, the header the second icon of its
    // heading; a name without an icon gives 0.
    ShowScreen(
        BuildTypedScreen(27, {{1, entry.value}, {3, std::string(1, Byte(GetTypeIcon(entry.value, true)))}}),
        BuildTitledTextPayload(GetTypeIcon(entry.title, false), entry.title), TSE3ButtonsPayload());
}

void OutputHWManager::SetBrowsingMode(bool on)
{
    // With the flag already changed below, a call that comes back from a state change of the TSE3
    // browser ends here instead of running in circles.
    if (mBrowsingMode == on || mController == nullptr)
        return;
    mBrowsingMode = on;
    const bool tse3 = IsTSE3();
    const bool keyboards = tse3 || IsTS3Model(*this);
    if (on)
    {
        if (keyboards)
        {
            // A playlist keeps its display: the mode is noted as on, but no browser opens and no
            // filter is shown.
            if (mController->IsPlaylistActive())
                return;
            mController->OpenPresetBrowser();
            mController->SetKeyboardBrowsing(true);
            if (tse3)
                mTSE3Browser.GoTo(TSE3Browser::kBrowsingFilters);
        }
        // A step of 0 asks for the entry without a direction to move in.
        if (!IsTS3Model(*this))
            ShowBrowseEntry(mController->StepBrowseEntry(0));
        return;
    }
    if (!keyboards)
        return;
    // Given back on leaving for both keyboard models, whatever state the browser is in.
    mController->SetKeyboardBrowsing(false);
    const bool part = mController->GetBrowserSelectedPart() != 0;
    // Left by the TSE3 browser's own change of state, it is not changed again.
    if (tse3 && mTSE3Browser.GetStateId() == TSE3Browser::kBrowsingFilters)
        mTSE3Browser.GoTo(part ? TSE3Browser::kAddingOrReplacingPart : TSE3Browser::kBrowsingPresets);
    ToSysexTree([&](SysexTree& tree) { part ? tree.GoToAddingOrReplacingPart() : tree.GoToBrowsingPresets(); });
}

void OutputHWManager::SetFilterCategory(int32_t category)
{
    if (mController == nullptr)
        return;
    // Cleared before the category is opened, so filters of the previous one do not narrow the new
    // list.
    mController->ClearBrowserFilters(category == 1);
    mFilterCategory = category;
    // The genres button browses the characteristics under the heading
    // "Genres"; the other categories show their own names.
    mController->SetBrowseHeading(category == 1 ? "Genres" : "");
    // The numbers of the keyboard's buttons are not those of the browser: button 0 opens category
    // 1, button 1 category 4 and button 3 category 0.
    switch (category)
    {
    case 0:
        mController->SelectBrowseCategory(1);
        break;
    case 1:
        mController->SelectBrowseCategory(4);
        break;
    case 2:
        // The banks open no category here.
        break;
    case 3:
        mController->SelectBrowseCategory(0);
        break;
    default:
        CLog::Log("controllers", kLogWarning, "OutputHWManager - Filter category not implemented : ", category);
        break;
    }
}

// Goes one filter level up and answers true; at the top it leaves filter browsing and answers
// false. False is also the answer when filters are not being browsed, so it does not tell that
// nothing changed.
bool OutputHWManager::LeaveFilterBrowsing()
{
    if (mController == nullptr)
        return false;
    const bool tse3 = IsTSE3();
    if (!(tse3 || IsTS3Model(*this)) || (tse3 && mTSE3Browser.GetStateId() != TSE3Browser::kBrowsingFilters))
        return false;
    // The encoder browsing the list has no filter level to go up from.
    if (!mController->IsEncoderBrowsing() && mController->FilterLevelUp())
        return true;
    // As in SetBrowsingMode, a selected part leads back to its replacement and not to the preset
    // list.
    if (tse3)
        mTSE3Browser.GoTo(mController->GetBrowserSelectedPart() != 0 ? TSE3Browser::kAddingOrReplacingPart
                                                        : TSE3Browser::kBrowsingPresets);
    return false;
}

// Answers whether the message was shown. A tree counts as shown; a controller without a name or
// with the flag against such messages does not.
bool OutputHWManager::ShowLiked(bool liked, const std::string& presetName)
{
    constexpr int32_t kNoLikedMessage = 0x40;
    if (mSysexTree != nullptr && mSysexBrowser != nullptr)
    {
        ToSysexTree([&](SysexTree& tree) { tree.LikeChanged(liked); });
        return true;
    }
    if (mController == nullptr || mController->GetControllerName().empty() || (mController->GetControllerFlags() & kNoLikedMessage) != 0)
        return false;
    const std::string text = std::string(liked ? "Liked" : "Unliked") + " " + presetName;
    DisplayText(BuildDisplayLinesPayload({{1, text}, {2, ""}, {3, text}}), true);
    // The message has replaced the remembered text, so a timer of its own draws the preset again
    // afterwards; restoring the remembered text would bring back the message.
    StartTimer(kTimerLiked, kRestoreMs);
    return true;
}

void OutputHWManager::RemoveSlotOnCurrentPreset(int32_t part)
{
    // Only parts 1 and 2 can be removed; 0 stands for the whole preset elsewhere in this class.
    if (part != 1 && part != 2)
    {
        CLog::Log("controllers", kLogError, "OutputHWManager - Trying to remove a slot that does not exists : ", part);
        return;
    }
    if (mController != nullptr && !mController->GetControllerName().empty())
        mController->RemovePart(part);
}

// ------------------------------------------------------------ LEDs of parts and saving

std::optional<float> OutputHWManager::ValueOf(const std::string& name) const
{
    if (mController == nullptr)
        return std::nullopt;
    const std::optional<uint32_t> id = mController->FindInternalParam(name);
    if (!id)
        return std::nullopt;
    return mController->GetParamValue(*id);
}

int32_t OutputHWManager::SelectedManagerPart() const
{
    if (mController == nullptr)
        return 0;
    // The selection is stored in thirds: 1/3 gives 1, 2/3 gives 2, and 1.0 gives 3, which is
    // clamped to 2. SelectPart writes the matching fractions.
    return std::clamp(static_cast<int32_t>(std::floor(mController->GetPartSelection() * 3.0f)), 0, 2);
}

void OutputHWManager::UpdatePartLEDState()
{
    if (!IsTSE3())
        return;
    const auto id = LedParam("HardwarePartLEDControl", 7, "Part button LED States");
    if (!id)
        return;
    // The seven states: 0 for a preset without two parts, 1 to 3 for both parts, part 1 or part 2
    // under control, and 4 to 6 for the same three while editing.
    int32_t state = 0;
    if (mTSE3Browser.IsEditing())
    {
        const int32_t selected = mController->GetBrowserSelectedPart();
        state = selected == 1 ? 5 : (selected == 2 ? 6 : 4);
    }
    else if (mController->IsTwoPartPreset())
        state = SelectedManagerPart() + 1;
    // Kept for the preset screen, which derives the number of the controlled part from it; this
    // function therefore has to run before that screen is built.
    mControlledPart = state;
    mController->WriteParam(*id, ParamValue(static_cast<float>(state) * (1.0f / 7.0f)));
}

void OutputHWManager::RefreshLEDs()
{
    if (!IsTSE3())
        return;
    UpdatePartLEDState();
    // Takes the lights stored in the browser, not the pressed look that OnScreenButton shows for a
    // moment.
    for (int32_t i = 0; i < 4; ++i)
        SetHardwareScreenButtonLEDState(i, mTSE3Browser.GetButtons()[static_cast<size_t>(i)].led);
}

void OutputHWManager::UpdateSaveLED(bool pressed)
{
    if (!IsModel("Tastrel mk3"))
        return;
    const std::optional<uint32_t> id = mController->FindInternalParam("HardwareSaveLEDControl");
    if (!id)
        return;
    // Lit only for a preset that can be saved and is dirty, and that is either modified or may be
    // written as factory content. The three states are written as 0, 0.5 and 1.
    int32_t state = 0;
    if (mController->CanSaveLoadedPreset() && mPresetDirty &&
        (mController->IsPresetModified() || mController->CanWriteFactoryPresets()))
        state = pressed ? 2 : 1;
    // OnUndoStateChanged reads this to light the button once and not at every further edit.
    mSaveLEDState = state;
    mController->WriteParam(*id, ParamValue(static_cast<float>(state) * 0.5f));
}

void OutputHWManager::UpdateOctaveTransposeLEDColors()
{
    if (!IsModel("Tastrel mk3"))
        return;
    // The lights follow a part only while this switch is on, that is above 0.5; otherwise they are
    // left alone.
    const std::optional<float> shortcuts = ValueOf("ControlPartShortcuts");
    if (!shortcuts || *shortcuts <= 0.5f)
        return;
    const std::string slot = mPartTwoActive != 0 ? "Slot2_" : "Slot1_";
    struct Pair
    {
        std::string param, minus, plus;
    };
    const Pair pairs[] = {{slot + "TransposeOctave", "HWOctaveMinusLEDColor", "HWOctavePlusLEDColor"},
                          {slot + "Transpose", "HWTransposeMinusLEDColor", "HWTransposePlusLEDColor"}};
    for (const Pair& pair : pairs)
    {
        const std::optional<uint32_t> id = mController->FindInternalParam(pair.param);
        if (!id)
            continue;
        const int32_t items = mController->GetItemCount(*id);
        // The neutral position is the item whose text is "0", so the range need not be
        // symmetrical. A parameter without such an item is passed over.
        int32_t zero = -1;
        for (int32_t i = 0; i < items && zero < 0; ++i)
            if (mController->GetItemText(*id, i) == "0")
                zero = i;
        if (zero < 0)
            continue;
        // The last item also covers the value 1.0: with nine items that gives 9, which is clamped
        // to 8.
        const int32_t current = std::clamp(
            static_cast<int32_t>(std::floor(mController->GetParamValue(*id) * static_cast<float>(items))), 0, items - 1);
        for (const bool minus : {true, false})
        {
            const std::optional<uint32_t> colour = mController->FindInternalParam(minus ? pair.minus : pair.plus);
            if (!colour)
                continue;
            const int32_t colours = mController->GetItemCount(*colour);
            if (colours <= 0)
                continue;
            // The minus light marks a value below neutral, the plus light one above it; at neutral
            // neither is marked.
            const bool limit = minus ? current < zero : current > zero;
            // The colour number is twice the mark plus the part. With part two active and the mark
            // set it is 3, which with four colours is written as 0.75.
            mController->WriteParam(*colour, ParamValue(static_cast<float>(2 * (limit ? 1 : 0) + mPartTwoActive) /
                                                  static_cast<float>(colours)));
        }
    }
}

// ------------------------------------------------------------ parts

void OutputHWManager::ShowPartRanges(int32_t item, bool editing)
{
    if (!IsTSE3())
        return;
    static const char* const kNames[] = {"Slot1_LowNote", "Slot1_HighNote", "Slot2_LowNote", "Slot2_HighNote"};
    std::array<int32_t, 4> notes{};
    bool all = true;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const std::optional<float> v = ValueOf(kNames[i]);
        all = all && v.has_value();
        // Notes are 128 steps of the range 0..1: 0.5 is note 64, and 1.0 would be 128 and is
        // clamped to 127.
        notes[i] = v ? std::clamp(static_cast<int32_t>(std::floor(*v * 128.0f)), 0, 127) : 0;
    }
    std::string first;
    // With one of the four limits unknown the title stays empty, as the split point cannot be
    // told.
    if (all)
    {
        // Outside editing, two ranges that meet are named by their split point: part 1 up to 59
        // and part 2 from 60 give the name of note 59. The reverse order, part 2 below part 1, is
        // recognised as well.
        static const char* const kItems[] = {"Part 1 Start: ", "Part 1 Stop: ", "Part 2 Start: ", "Part 2 Stop: "};
        if (mRangeEditing)
            first = kItems[std::clamp(mRangeItem, 0, 3)] + NoteName(notes[static_cast<size_t>(std::clamp(mRangeItem, 0, 3))]);
        else if (notes[2] == notes[1] + 1)
            first = "Split Point: " + NoteName(notes[1]);
        else if (notes[0] == notes[3] + 1)
            first = "Split Point: " + NoteName(notes[0]);
        else
            first = "Multi Part";
    }
    std::map<int, std::string> lines{{1, first}};
    for (int line = 2; line <= 5; ++line)
        lines[line] = std::string(1, Byte(notes[static_cast<size_t>(line - 2)]));
    lines[6] = std::string(1, Byte(item));
    lines[7] = std::string(1, Byte(editing ? 1 : 0));
    ShowScreen(BuildTypedScreen(29, lines), BuildTitledTextPayload(0, ""), TSE3ButtonsPayload());
    mRangeItem = item;
    mRangeEditing = editing;
    UpdatePartLEDState();
}

void OutputHWManager::ShowPartEditScreen(int32_t part, const std::string& title, const std::string& value)
{
    ShowScreen(BuildTypedScreen(30, {{1, title}, {2, value}}),
               BuildTitledTextPayload(0, "Editing part " + std::to_string(part)), TSE3ButtonsPayload());
}

void OutputHWManager::ShowPartOctave(int32_t part)
{
    if (!IsTSE3() || (part != 1 && part != 2))
        return;
    const std::optional<float> v = ValueOf("Slot" + std::to_string(part) + "_TransposeOctave");
    // Eight steps from -4 upwards: 0.5625 is step 4 and therefore octave 0. A missing parameter
    // also shows 0.
    const int32_t octave = v ? static_cast<int32_t>(std::floor(*v * 8.0f)) - 4 : 0;
    ShowPartEditScreen(part, "Octave", std::to_string(octave));
}

void OutputHWManager::ShowPartMidiChannel(int32_t part)
{
    if (!IsTSE3() || (part != 1 && part != 2))
        return;
    const std::optional<uint32_t> id = mController->FindInternalParam("Slot" + std::to_string(part) + "_MidiChannel");
    std::string text = "0";
    if (id)
    {
        const int32_t index = static_cast<int32_t>(std::floor(mController->GetParamValue(*id) * 16.0f));
        // The parameter's own text is used while the index lies within its items; beyond them the
        // bare index is shown.
        text = index >= 0 && index < mController->GetItemCount(*id) ? mController->GetItemText(*id, index) : std::to_string(index);
    }
    ShowPartEditScreen(part, "Midi Ch.", text);
}

void OutputHWManager::ShowPartMidiChannelText(int32_t part, const std::string& text)
{
    if (IsTSE3())
        ShowPartEditScreen(part, "Midi Ch.", text);
}

void OutputHWManager::ShowPartOctaveOrTranspose(int32_t part, const std::string& valueText, bool transpose,
                                                float value)
{
    if (mSysexBrowser != nullptr)
    {
        DeliverSysexEvent({SysexEvent::kPartOctave, part, transpose, value, {}, valueText});
        // The lights of the octave buttons follow the same value and are renewed along with the
        // event.
        UpdateOctaveTransposeLEDColors();
        return;
    }
    DisplayText("Part " + std::to_string(part) + (transpose ? " Transp" : " Oct") + ":\n" + valueText, true);
}

void OutputHWManager::ShowRemovePart2()
{
    // The header is passed empty and is therefore not sent.
    if (IsTSE3())
        ShowScreen(BuildTypedScreen(26, {{1, "Remove Part 2 ?"}, {3, "\n"}}), std::string(), TSE3ButtonsPayload());
}

void OutputHWManager::OnPartSelectionChanged()
{
    if (mController == nullptr)
        return;
    const int32_t part = SelectedManagerPart();
    ToSysexTree([&](SysexTree& tree) { tree.SetControlledSlot(part); });
    if (!IsTSE3())
        return;
    // Goes before the preset is drawn, because the screen takes the part's number from the light
    // state set here.
    UpdatePartLEDState();
    const bool controlling =
        (part == 1 || part == 2) && mController->GetBrowserSelectedPart() == 0 && mController->IsTwoPartPreset();
    // The state has to be reached before ShowPreset, which words the second line by it.
    if (controlling)
        mTSE3Browser.GoTo(TSE3Browser::kControllingPart);
    mPresetDirty = mController->IsPresetModified();
    ShowPreset(mLastPreset, false, false);
    // Sent after the preset screen, so the hint is what stays visible at first.
    if (controlling)
        ShowTwoLineMessage("Controlling P" + std::to_string(part), "Long press to edit");
}

bool OutputHWManager::ShowAddOrReplacePart(int32_t part)
{
    if (mController == nullptr)
        return false;
    const bool tree = mSysexTree != nullptr && mSysexBrowser != nullptr;
    if (part >= 0 && part <= 2)
        ToSysexTree([&](SysexTree& t) { t.HotswappedSlotChanged(part); });
    // Part 0 ends adding or replacing: the loaded preset is drawn again and the browser returns to
    // the presets.
    if (part == 0)
    {
        RefreshPresetDisplay(true);
        return false;
    }
    const int32_t selected = mController->GetBrowserSelectedPart();
    // Worded before the state changes, since the header of the preset screen shows this text.
    mPartActionText =
        (mController->LoadedPresetHasPart(selected) ? "Replacing Part " : "Adding Part ") + std::to_string(selected);
    if (tree)
    {
        ToSysexTree([&](SysexTree& t) { t.AddOrReplacePart(mPartActionText); });
        return false;
    }
    // True only when the TSE3 browser reports the change of state; the other ways of showing it
    // answer false.
    return IsTSE3() && mTSE3Browser.GoTo(TSE3Browser::kAddingOrReplacingPart);
}

void OutputHWManager::SelectPart(int32_t part, bool flag)
{
    (void)flag;
    if (mController == nullptr)
        return;
    // The part is chosen in the browser and in the controller's selection, written as a third per
    // part so that SelectedManagerPart reads the same number back.
    mController->SelectBrowserPart(part);
    mController->SetPartSelection(static_cast<float>(part) / 3.0f);
}

void OutputHWManager::SelectPartFromHardware(int32_t part)
{
    // A mapping part taken over from the keyboard ends the selection of a part in the browser.
    if (mController != nullptr && mController->SelectMappingPartFromHardware(part))
        mController->SelectBrowserPart(0);
}

void OutputHWManager::SetSplitPointMode(bool on)
{
    if (mController != nullptr && !mController->GetControllerName().empty())
        mController->SetSplitPointMode(on);
}

void OutputHWManager::OnPartSelectedFromHardware()
{
    if (mController != nullptr && !mController->GetControllerName().empty())
        mController->SlotSelectedFromHardware();
    UpdatePartLEDState();
}

// Moves a parameter by whole steps and writes the middle of the new one. With 8 steps, 0.5625 is
// step 4; one up is step 5, written as 5.5 / 8 = 0.6875. The middle keeps rounding from reading
// back as a neighbouring step. The ends hold: further steps stay at the first or last.
void OutputHWManager::StepParam(const std::string& name, int32_t steps, int32_t delta)
{
    if (mController == nullptr || delta == 0)
        return;
    const std::optional<uint32_t> id = mController->FindInternalParam(name);
    if (!id)
        return;
    const auto current = static_cast<int32_t>(std::floor(mController->GetParamValue(*id) * static_cast<float>(steps)));
    const int32_t next = std::clamp(current + delta, 0, steps - 1);
    mController->WriteParam(*id, ParamValue((static_cast<float>(next) + 0.5f) / static_cast<float>(steps)));
}

void OutputHWManager::ChangeRangeValue(int32_t item, int32_t delta)
{
    static const char* const kNames[] = {"Slot1_LowNote", "Slot1_HighNote", "Slot2_LowNote", "Slot2_HighNote"};
    if (item < 0 || item > 3)
        return;
    // The item edited is the current range field the controller steps.
    mRangeItem = item;
    // The controller may step the range by its own rules; the plain step over 128 notes is used
    // when it declines.
    if (mController != nullptr && delta != 0 && mController->StepPartNoteRange(delta))
        return;
    StepParam(kNames[item], 128, delta);
}

void OutputHWManager::ChangePartOctave(int32_t part, int32_t delta)
{
    if (part != 1 && part != 2)
        return;
    // As with the ranges, the controller has the first say and the plain step over eight octaves
    // is the way out.
    if (mController != nullptr && delta != 0 && mController->StepPartOctave(part, delta))
        return;
    StepParam("Slot" + std::to_string(part) + "_TransposeOctave", 8, delta);
}

void OutputHWManager::ChangePartMidiChannel(int32_t part, int32_t delta)
{
    if (part != 1 && part != 2)
        return;
    if (mController != nullptr && delta != 0 && mController->StepPartMidiChannel(part, delta))
        return;
    StepParam("Slot" + std::to_string(part) + "_MidiChannel", 16, delta);
}

bool OutputHWManager::TSE3Actions::IsBrowsedPresetLiked() const
{
    return mOwner.mController != nullptr && mOwner.mController->IsBrowsedPresetLiked();
}

void OutputHWManager::TSE3Actions::ToggleBrowsedPresetLike() { mOwner.ToggleLikedBrowsedPreset(); }

int32_t OutputHWManager::TSE3Actions::GetSelectedPart() const
{
    return mOwner.mController != nullptr ? mOwner.mController->GetBrowserSelectedPart() : 0;
}

bool OutputHWManager::TSE3Actions::LoadedPresetHoldsBothParts() const
{
    return mOwner.mController != nullptr && mOwner.mController->IsTwoPartPreset();
}

// Answers 0, for no single part, when the loaded preset does not hold both; a selection left from
// an earlier preset is ignored then.
int32_t OutputHWManager::TSE3Actions::GetControlledPart() const
{
    return LoadedPresetHoldsBothParts() ? mOwner.SelectedManagerPart() : 0;
}

bool OutputHWManager::TSE3Actions::IsPlaylistActive() const
{
    return mOwner.mController != nullptr && mOwner.mController->IsPlaylistActive();
}

void OutputHWManager::TSE3Actions::StepFilterEntry(int32_t delta)
{
    // The entry reached is shown at once, whereas BrowseFilter below merely passes the step on.
    if (mOwner.mController != nullptr)
        mOwner.ShowBrowseEntry(mOwner.mController->StepBrowseEntry(delta));
}

void OutputHWManager::TSE3Actions::BrowseFilter(int32_t delta, float value)
{
    if (mOwner.mController != nullptr)
        mOwner.mController->BrowseFilter(delta, value);
}

void OutputHWManager::TSE3Actions::ValidateFilter(bool pressed)
{
    if (mOwner.mController != nullptr)
        mOwner.mController->ValidateFilter(pressed);
}

std::string OutputHWManager::TSE3ButtonsPayload()
{
    // Refreshed first, so the labels and icons sent belong to the browser's present state and not
    // to the one before it.
    mTSE3Browser.RefreshButtons();
    std::array<WrapperLib::ScreenButton, 4> buttons{};
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const TSE3Browser::ScreenButton& b = mTSE3Browser.GetButtons()[i];
        buttons[i] = {b.label, b.icon, b.value};
    }
    return BuildScreenButtonsPayload(buttons);
}

bool OutputHWManager::IsPartEditing() const { return IsTSE3() && mTSE3Browser.IsEditing(); }

// Offers the push to the screen tree or the TSE3 browser. False tells the caller that neither took
// it, also when the handling failed.
bool OutputHWManager::OfferValidate(bool pressed)
{
    if (mSysexBrowser != nullptr)
        return DeliverSysexEvent(SysexEvent::EncoderPush(pressed));
    return IsTSE3() && Guarded("encoder push", [&] { return mTSE3Browser.OnValidate(pressed); });
}

bool OutputHWManager::OfferBrowse(const BrowseStep& step)
{
    // With a tree the event ends here, taken or not; the presets are not stepped behind its back.
    if (mSysexBrowser != nullptr)
        return DeliverSysexEvent(SysexEvent::EncoderTurn(step.step, step.amount));
    return Guarded("encoder turn", [&] {
        if (IsTSE3() && mTSE3Browser.OnBrowse(step.step, step.amount))
            return true;
        // A turn the browser leaves alone steps through the presets on the known keyboards. A step
        // of 0 has no direction and counts as not handled.
        if (!IsBound() || step.step == 0)
            return false;
        SelectPresetByDelta(step.step, true);
        return true;
    });
}

// ------------------------------------------------------------ timers

void OutputHWManager::StartTimer(int32_t id, int64_t ms)
{
    // The due time is what counts; the toolkit's timer only wakes the manager to look at it.
    // Starting a running timer moves its due time.
    mDue[static_cast<size_t>(id)] = Now() + ms * kMsNs;
    // Without a message manager there is no wake-up, and AdvanceTimers has to be called from
    // elsewhere for the timer to fire.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer(id, static_cast<int>(std::clamp<int64_t>(ms, 1, std::numeric_limits<int>::max())));
}

void OutputHWManager::StopTimer(int32_t id)
{
    mDue[static_cast<size_t>(id)] = -1;
    stopTimer(id);
}

void OutputHWManager::timerCallback(int timerId)
{
    if (timerId < 0 || timerId >= kTimerCount)
        return;
    // The toolkit's timers repeat, these fire once; the ones a callback needs again are started
    // anew.
    stopTimer(timerId);
    // Works off all due timers and not just the one that woke it, so their order follows the due
    // times.
    AdvanceTimers();
    // The toolkit's count may end just before the clock's: the timer waits
    // out the rest of its time.
    const int64_t due = mDue[static_cast<size_t>(timerId)];
    if (due >= 0 && !isTimerRunning(timerId)) {
        // Rounded up to whole milliseconds: 0.4 ms left becomes 1. Rounded down, the wake-up would
        // come too early once more.
        const int64_t rest = (due - Now() + kMsNs - 1) / kMsNs;
        startTimer(timerId, static_cast<int>(std::clamp<int64_t>(rest, 1, std::numeric_limits<int>::max())));
    }
}

void OutputHWManager::AdvanceTimers()
{
    // Read once, so time spent in the callbacks does not make further timers due in this pass.
    const int64_t now = Now();
    // The due timers in the order they fall due; one that a callback
    // starts again waits for its own time.
    for (;;)
    {
        // Picks the earliest due time; with equal times the lower id goes first, as a later one
        // must be strictly earlier to replace it.
        int32_t next = -1;
        for (int32_t id = 0; id < kTimerCount; ++id)
        {
            const int64_t due = mDue[static_cast<size_t>(id)];
            if (due >= 0 && due <= now && (next < 0 || due < mDue[static_cast<size_t>(next)]))
                next = id;
        }
        if (next < 0)
            break;
        // A timer a callback starts counts from the time this one fell due,
        // even when the ticks came late.
        mFiringTime = mDue[static_cast<size_t>(next)];
        // Cleared before the callback, which may start the same timer again; cleared afterwards,
        // that start would be lost.
        mDue[static_cast<size_t>(next)] = -1;
        try
        {
            OnTimer(next);
        }
        catch (const std::exception& e)
        {
            CLog::Log("controllers", kLogError, "OutputHWManager: timer ", next, " failed: ", e.what());
        }
        // Reached after an exception too, so Now returns to the clock and does not stay at this
        // timer's time.
        mFiringTime = -1;
    }
}

void OutputHWManager::OnTimer(int32_t id)
{
    switch (id)
    {
    // The time after a parameter change is over: the tree redraws itself, a typed display gets its
    // stored screen and a text display its remembered text.
    case kTimerRestore:
        if (mSysexBrowser != nullptr)
        {
            if (mSysexTree != nullptr)
                Guarded("screen tree", [&] { return mSysexTree->Redraw(), true; });
        }
        else if (IsTSE3())
            SendScreen();
        else
            DisplayText(mCurrentText, true);
        if (mController != nullptr)
            mController->SetHardwareStatusText("");
        break;
    // The first of two ticks after a change. It shows what came in since the first sending, and
    // the second catches moves made during this one.
    case kTimerRefresh1:
        ParamRefreshTick(true);
        StartTimer(kTimerRefresh2, mRefreshMs);
        break;
    // Goes on by itself only while a tooltip text is still awaited and its time has not run out;
    // otherwise the refreshing ends here.
    case kTimerRefresh2:
        ParamRefreshTick(true);
        if (IsTooltipAwaited() && IsTimerRunning(kTimerTooltip))
            StartTimer(kTimerRefresh2, mRefreshMs);
        break;
    // A last reading when the wait is over, for a text that arrived after the previous tick.
    case kTimerTooltip:
        ParamRefreshTick(true);
        break;
    // The message about a liked preset gives way to the preset shown last, with the modified flag
    // read anew before it is drawn.
    case kTimerLiked:
        if (mController != nullptr)
            mPresetDirty = mController->IsPresetModified();
        ShowPreset(mLastPreset, true, false);
        break;
    // A screen that came in while the timer ran is sent now. With none waiting nothing is
    // repeated, and the next ShowScreen sends at once.
    case kTimerScreen:
        if (mScreenPending)
            SendScreen();
        mScreenPending = false;
        break;
    // The same for the lights: changes noted during the wait are made up for in one refresh.
    case kTimerLEDs:
        if (mLEDsPending)
            RefreshLEDs();
        mLEDsPending = false;
        break;
    // No further step came in time, so the entry the browsing stopped at is loaded.
    case kTimerDelayedLoad:
        if (mController != nullptr)
            mController->LoadSelectedEntry();
        break;
    default:
        break;
    }
}

} // namespace Korvane::WrapperLib
