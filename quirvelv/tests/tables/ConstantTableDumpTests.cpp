// Every start-up constant table of the plug-in module written in one text
// form and compared with two golden files: the names that other
// installations share with us (fixed.txt) and the catalogue content that we
// author ourselves (authored.txt).
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

#include "SyncNames.h"
#include "TableDump.h"
#include "UpdatePanelNames.h"
#include "browser/HardwareBankStore.h"
#include "hwstorage/DesignerNames.h"
#include "cobwire/Result.h"
#include "fwupdate/FlashingToolWords.h"
#include "fwupdate/PackageKeys.h"
#include "fwupdate/Progression.h"
#include "jucekorvanelib/DeclarativeUI/BuilderNames.h"
#include "jucekorvanelib/graphics/BuilderMacroNames.h"
#include "jucekorvanelib/debug/DebugToolNames.h"
#include "jucekorvanelib/debug/WidgetPreviewer.h"
#include "jucekorvanelib/graphics/ShadowEffectNames.h"
#include "jucekorvanelib/Json/TagFile.h"
#include "jucekorvanelib/Midi/FactoryMidiConfigNames.h"
#include "jucekorvanelib/Midi/MidiNoteNames.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBDispatcher.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBKeys.h"
#include "jucekorvanelib/MultiColumnBrowser/SearchFilterType.h"
#include "jucekorvanelib/Preset/PreferenceKeys.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseSchema.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/PresetListQuery.h"
#include "jucekorvanelib/Tutorials/TutorialAction.h"
#include "jucekorvanelib/widgets/combobox/Combobox.h"
#include "jucekorvanelib/widgets/curves/MiniFileBrowser.h"
#include "jucekorvanelib/widgets/envelopes/ADSREnvelope.h"
#include "jucekorvanelib/widgets/eqscreens/MultiBandEQ.h"
#include "jucekorvanelib/widgets/filterscreens/FilterScreens.h"
#include "jucekorvanelib/widgets/filterscreens/LfoShapeScreen.h"
#include "jucekorvanelib/widgets/functions/FunctionEditor.h"
#include "jucekorvanelib/widgets/highlight/HighlightContainer.h"
#include "jucekorvanelib/widgets/highlight/HighlightMenu.h"
#include "jucekorvanelib/widgets/keyboards/KeyboardSelector.h"
#include "jucekorvanelib/widgets/layout/DynaList.h"
#include "jucekorvanelib/widgets/meters/IVuMeter.h"
#include "jucekorvanelib/widgets/pads/XYPad.h"
#include "jucekorvanelib/widgets/rolls/RollParams.h"
#include "jucekorvanelib/widgets/routing/Stomps.h"
#include "jucekorvanelib/widgets/samples/DiscreteSampleViewer.h"
#include "jucekorvanelib/widgets/samples/SampleLoader.h"
#include "jucekorvanelib/widgets/scopes/Oscilloscopes.h"
#include "jucekorvanelib/widgets/scopes/StreamFeedbackTracer.h"
#include "jucekorvanelib/widgets/sliders/views/KnobAttributeNames.h"
#include "jucekorvanelib/widgets/sliders/views/TextSlider.h"
#include "jucekorvanelib/widgets/steps/RezirRoll.h"
#include "jucekorvanelib/widgets/visuals/PolyVisualizer.h"
#include "platform/PackContentService.h"
#include "korvaneusblib/connection/DeviceDescriptions.h"
#include "platform/LocalIpc.h"
#include "plugincommon/core/gui/effects/CurveScreens.h"
#include "plugincommon/core/gui/effects/DelayScreens.h"
#include "plugincommon/core/gui/effects/EffectScreenFactory.h"
#include "plugincommon/core/gui/effects/ModulationScreens.h"
#include "plugincommon/core/gui/effects/SignalScreens.h"
#include "plugincommon/core/gui/effects/SpatialScreens.h"
#include "plugincommon/synth/controller/gui/OscViewNames.h"
#include "ui/ProductScreenNames.h"
#include "updatemanager/Constants.h"
#include "wrapperlib/Midi/ControllerDisplayTexts.h"
#include "wrapperlib/Remote/RemoteController.h"
#include "wrapperlib/VST3/ControllerFrameTexts.h"
#include "wrapperlib/VST3/HostStateChunk.h"
#include "wrapperlib/VST3/NksNames.h"

using namespace Korvane::JuceKorvaneLib;
using Korvane::TableDumpSupport::ExpectMatchesGolden;
using Korvane::TableDumpSupport::TableDump;

namespace {

// Rows whose every field is shared with other installations: the empty
// product and this instrument.
const std::set<uint32_t> kFixedRows{0, kOwnProductId};
// Name overrides whose texts are shared (the host and the sample engine).
const std::set<uint32_t> kFixedOverrideTexts{60, 69};
// The one variation entry that names a product of ours.
constexpr int32_t kAuthoredVariation = 26;

void Row(TableDump& out, uint32_t id)
{
    const ProductInfo& r = GetProductRow(id);
    out.Line("ProductTable", id, r.name, r.version, r.key, r.kind, r.suffix, r.slug);
}

void ProductTables(TableDump& fixed, TableDump& authored)
{
    fixed.Line("ProductTable.size", ProductTable().size());
    for (uint32_t id = 0; id < ProductTable().size(); ++id)
        Row(kFixedRows.count(id) ? fixed : authored, id);
    fixed.Line("OwnProductId", kOwnProductId);
    for (const auto& [from, to] : ProductSuccessorMap())
        fixed.Line("ProductSuccessorMap", from, to);
    for (const auto& [id, name] : ProductNameOverrides())
    {
        if (kFixedOverrideTexts.count(id))
            fixed.Line("ProductNameOverrides", id, name);
        else
        {
            fixed.Line("ProductNameOverrides", id);
            authored.Line("ProductNameOverrides", id, name);
        }
    }
    fixed.Line("FormerProductNames.size", FormerProductNames().size());
    for (const auto& [former, current] : FormerProductNames())
        authored.Line("FormerProductNames", former, current);
}

void ClassificationTables(TableDump& fixed)
{
    for (const auto& [from, to] : LegacyTypeMap())
        fixed.Line("LegacyTypeMap", from, to);
    for (const auto& [type, renames] : LegacySubtypeMap())
        for (const auto& [from, to] : renames)
            fixed.Line("LegacySubtypeMap", type, from, to);
    for (const auto& [from, to] : LegacyTagMap())
        fixed.Line("LegacyTagMap", from, to);
    for (const auto& [id, name] : ProductCategoryNames())
        fixed.Line("ProductCategoryNames", id, name);
}

void VariationLine(TableDump& out, int32_t id, const ProductVariations& v)
{
    // the names go one field each, as many as the entry has
    const std::vector<std::string>& names = v.variationNames;
    switch (names.size())
    {
    case 1: out.Line("ProductVariationTable", id, v.parameterName, names[0]); break;
    case 2: out.Line("ProductVariationTable", id, v.parameterName, names[0], names[1]); break;
    case 3: out.Line("ProductVariationTable", id, v.parameterName, names[0], names[1], names[2]); break;
    default: out.Line("ProductVariationTable", id, v.parameterName, "<" + std::to_string(names.size()) + " names>");
    }
}

void VariationTable(TableDump& fixed, TableDump& authored)
{
    fixed.Line("ProductVariationTable.size", ProductVariationTable().size());
    for (const auto& [id, v] : ProductVariationTable())
        VariationLine(id == kAuthoredVariation ? authored : fixed, id, v);
}

void PresetFilesTables(TableDump& fixed)
{
    const std::pair<const char*, std::string> folders[] = {
        {"FactoryFolderName", FactoryFolderName},   {"UserFolderName", UserFolderName},
        {"FactoryEditFolderName", FactoryEditFolderName}, {"SharedFolderName", SharedFolderName},
        {"TagsFolderName", TagsFolderName},         {"PlaylistsFolderName", PlaylistsFolderName},
        {"HardwarePresetsFolderName", HardwarePresetsFolderName}, {"TmpFolderName", TmpFolderName}};
    for (const auto& [name, text] : folders)
        fixed.Line(std::string("PresetFolderNames\t") + name, text);
    fixed.Line("ModifiedPresetMarker", ModifiedPresetMarker);
    const std::pair<const char*, std::string> keys[] = {
        {"PlaylistPresetKey", PlaylistPresetKey},
        {"InstrumentPart1Key", InstrumentPart1Key},
        {"InstrumentPart2Key", InstrumentPart2Key},
        {"InstrumentPart1VariationIdxKey", InstrumentPart1VariationIdxKey},
        {"InstrumentPart2VariationIdxKey", InstrumentPart2VariationIdxKey},
        {"InstVersionPart1Key", InstVersionPart1Key},
        {"InstVersionPart2Key", InstVersionPart2Key},
        {"VTVersionFirstKey", VTVersionFirstKey},
        {"VTVersionLastKey", VTVersionLastKey},
        {"OriginalPackNameKey", OriginalPackNameKey},
        {"OriginalPresetNameKey", OriginalPresetNameKey},
        {"OriginalFactoryKey", OriginalFactoryKey},
        {"ArtistKey", ArtistKey},
        {"SubtypeKey", SubtypeKey},
        {"TypeKey", TypeKey},
        {"CharacteristicsKey", CharacteristicsKey},
        {"HardwareVersionKey", HardwareVersionKey},
        {"IsInitPresetKey", IsInitPresetKey},
        {"TagsKey", TagsKey},
        {"SampleDurationKey", SampleDurationKey},
        {"CharacteristicsGroupSeparator", std::string(1, CharacteristicsGroupSeparator)},
        {"CharacteristicsTagSeparator", std::string(1, CharacteristicsTagSeparator)},
        {"CharacteristicsEntryTerminator", std::string(1, CharacteristicsEntryTerminator)}};
    for (const auto& [name, text] : keys)
        fixed.Line(std::string("PresetIdentityKeys\t") + name, text);
}

void DeviceTables(TableDump& fixed)
{
    for (int32_t status = Korvane::FwUpdate::kStatusChecking; status <= Korvane::FwUpdate::kStatusUnknown; ++status)
        fixed.Line("UpdateStatusNames", status, Korvane::FwUpdate::GetUpdateStatusName(status));
    // In code order, as the golden file lists them.
    std::map<int32_t, std::string> byCode;
    for (const auto& [code, text] : Korvane::Cobwire::kResultNames)
        byCode.emplace(code, text);
    for (const auto& [code, text] : byCode)
        fixed.Line("ResultNames", code, text);
}

void SyncTables(TableDump& fixed)
{
    namespace S = Korvane::HwVstTools::SyncNames;
    for (const char* command : {S::kPing, S::kPong, S::kVersionRequest, S::kVersionResponse})
        fixed.Line("SyncCommands", command);
    fixed.Line("SyncInterfaceVersion", S::kInterfaceVersion);
    int order = 0;
    for (const char* name : S::kControlNames)
        fixed.Line("SyncControlNames", ++order, name);
}

void EditorTables(TableDump& fixed)
{
    namespace N = ShadowEffectNames;
    const std::pair<const char*, std::string> types[] = {
        {N::kDropShadow, std::string(N::kDropPrefix) + N::kShadow},
        {N::kInnerShadow, std::string(N::kInnerPrefix) + N::kShadow},
        {N::kDualInnerShadow, std::string(N::kDualPrefix) + N::kInnerPrefix + N::kShadow}};
    for (const auto& [type, words] : types)
        fixed.Line("ShadowEffectTypes", type, words);
    for (const char* attribute : {static_cast<const char*>(N::kUseCache), static_cast<const char*>(N::kOn),
                                  N::kDropShadowAllowApproximation, N::kInnerShadowOverChildren,
                                  N::kInnerShadowAllowApproximation, N::kDualInnerShadowOverChildren,
                                  N::kDualInnerShadowAllowApproximation})
        fixed.Line("ShadowEffectAttributes", attribute);
    int macro = 0;
    for (const char* name : kDefaultMacroNames)
        fixed.Line("DefaultMacroNames", ++macro, name);
    for (const auto& [unit, shortForm] : TextSlider::UnitAbbreviations())
        fixed.Line("UnitAbbreviations", unit, shortForm);
}

void DatabaseTables(TableDump& fixed)
{
    fixed.Line("EmptyDatabaseQuery", PresetDatabaseSchema::kEmptyDatabaseQuery);
    int n = 0;
    for (const std::string& text : PresetDatabaseSchema::TableStatements())
        fixed.Line("SchemaStatements", ++n, text);
}

void FlashingToolTables(TableDump& fixed)
{
    namespace W = Korvane::FwUpdate::FlashingToolWords;
    for (const char* word : {W::kListDevices, W::kResetDevice, W::kWriteAtOffset, W::kWritePartition,
                             W::kReadFlashInfo, W::kWritePartitionTable})
        fixed.Line("FlashingToolCommands", word);
    fixed.Line("FlashingToolProgressPattern", W::kProgressPattern);
    fixed.Line("BootLoaderImagePattern", W::kBootLoaderImagePattern);
    for (const char* word : {W::kFileSystemImageExtension, W::kFileSystemPartition, W::kPartitionTableExtension})
        fixed.Line("ImageFileWords", word);
}

void NoteTables(TableDump& fixed)
{
    int index = 0;
    for (const char* name : kPitchClassNames)
        fixed.Line("PitchClassNames", index++, name);
    // the notes whose names are given with the naming rule
    for (int note : {0, 59, 60, 61, 127})
        fixed.Line("MidiNoteNames", note, MidiNoteName(note));
}

void BrowserTables(TableDump& fixed)
{
    // the join pieces of the browser's queries, numbered as the query texts are
    namespace Q = PresetListQuery;
    const std::pair<int, const char*> joins[] = {
        {5, Q::kTypesJoin},     {6, Q::kSubtypesJoin},  {7, Q::kInstrumentsJoin}, {8, Q::kPacksJoin},
        {9, Q::kVariationsJoin}, {10, Q::kDesignersJoin}, {11, Q::kArtistsJoin},   {12, Q::kFeaturedJoin},
        {14, Q::kTagsJoin},     {19, Q::kMetadataJoin}};
    for (const auto& [number, text] : joins)
        fixed.Line("BrowserQueryPieces", number, text);
}

template <class... Leading>
void Description(TableDump& out, const std::string& table, const Korvane::Pansync::DeviceDescription& d,
                 Leading... leading)
{
    out.Line(table, leading..., std::string(d.name), std::string(d.usbName), std::string(d.productKey),
             std::string(d.firmwareFilePatterns), std::string(d.mdnsService), d.transferChunkSize,
             d.usbPollCeilingMs, static_cast<int>(d.writeProtocol), static_cast<int>(d.readProtocol),
             d.checksApiVersion ? 1 : 0, d.rebootDetection);
}

void ConnectionTables(TableDump& fixed)
{
    for (const auto& [key, description] : Korvane::Pansync::kDeviceDescriptions)
        Description(fixed, "DeviceDescriptions", description, static_cast<int>(key),
                    static_cast<int>(description.productId));
    Description(fixed, "FallbackDeviceDescription", Korvane::Pansync::kFallbackDeviceDescription,
                static_cast<int>(Korvane::Pansync::kFallbackDeviceDescription.productId));
    namespace I = Korvane::IPC;
    const std::pair<const char*, const std::string*> names[] = {{"kIpcDomainPrefix", &I::kIpcDomainPrefix},
                                                                {"kIpcPipePrefix", &I::kIpcPipePrefix},
                                                                {"kIpcSocketPrefix", &I::kIpcSocketPrefix},
                                                                {"kIpcSourceKey", &I::kIpcSourceKey},
                                                                {"kIpcMessageKey", &I::kIpcMessageKey}};
    for (const auto& [name, text] : names)
        fixed.Line(std::string("IpcNames\t") + name, *text);
}

void BrowserQueryTables(TableDump& fixed)
{
    namespace Q = PresetListQuery;
    const std::pair<int, const char*> pieces[] = {
        {4, Q::kFromPresets},          {16, Q::kPresetsColumns},        {17, Q::kPresetsJoins},
        {20, Q::kCharacteristicsJoin}, {21, Q::kVisiblePresets},        {22, Q::kCharacteristicsHead},
        {23, Q::kCharacteristicsJoins}, {25, Q::kCharacteristicsOfPresets}, {26, Q::kPresetsByKeys}};
    for (const auto& [number, text] : pieces)
        fixed.Line("BrowserQueryPieces", number, text);
    // joined at start-up
    fixed.Line("BrowserQueryPieces", 13, Q::PresetListJoins());
    fixed.Line("BrowserQueryPieces", 18, Q::PresetsQuery());
    fixed.Line("BrowserQueryPieces", 24, Q::CharacteristicsOfOnePreset());
}

void TagTable(TableDump& fixed)
{
    // the last field counts the presets a built-in tag starts with
    for (const JsonData::Tag& tag : TagFile::BuiltInTags())
        fixed.Line("BuiltInTags", tag.version, tag.idx, tag.name, tag.display_name, tag.color,
                   tag.show_in_menu ? 1 : 0, tag.presets.size());
}

void FilterTypeTable(TableDump& fixed)
{
    for (uint64_t type = 0; type < 9; ++type)
        fixed.Line("SearchFilterTypes", type, SearchFilterTypeToString(type));
}

void FileKeyTable(TableDump& fixed)
{
    namespace K = JsonData::Keys;
    for (const char* key : {K::kVersion, K::kName, K::kDisplayName, K::kPath, K::kIdx, K::kUuid, K::kColor,
                            K::kShowInMenu, K::kDateAdded, K::kInstrument, K::kPresets, K::kSongs, K::kIsPreview})
        fixed.Line("FileKeys", key);
    fixed.Line("PlaylistFileExtension", JsonData::kPlaylistFileExtension);
}

void StatusKeyTable(TableDump& fixed)
{
    fixed.Line("DatabaseStatusKeys", kDatabaseUpdateStatusKey);
    fixed.Line("DatabaseStatusKeys", kUpdateCounterStatusKey);
}

void SharedKeyTables(TableDump& fixed)
{
    int index = 0;
    for (const char* name : kBrowserParamNames)
        fixed.Line("BrowserParamNames", index++, name);
    const std::pair<const char*, const char*> keys[] = {
        {"kLegacyEntryMarker", kLegacyEntryMarker},
        {"kRootNodeName", kRootNodeName},
        {"kViewComponentName", DeclarativeUI::kViewComponentName},
        {"kDisableAutoUpdateOption", Korvane::UpdateManager::kDisableAutoUpdateOption}};
    for (const auto& [name, text] : keys)
        fixed.Line(std::string("BrowserViewKeys\t") + name, text);
}

void PackageKeyTables(TableDump& fixed)
{
    namespace K = Korvane::FwUpdate::PackageKeys;
    for (const char* key : {K::kVersionNumber, K::kProductId, K::kMethod, K::kImages})
        fixed.Line("PackageKeys", key);
    for (const char* key : {K::kImageNumber, K::kFileName, K::kOffset, K::kProductId, K::kMethod, K::kKind})
        fixed.Line("PackageImageKeys", key);
    for (const auto& [word, method] : K::kMethodWords)
        fixed.Line("PackageMethodWords", word, static_cast<int>(method));
    for (const auto& [word, kind] : K::kKindWords)
        fixed.Line("PackageKindWords", word, static_cast<int>(kind));
}

void HardwareBrowserTables(TableDump& fixed)
{
    namespace F = Korvane::Quirvel::HardwarePresetFiles;
    namespace B = Korvane::Quirvel::HardwareBrowserNames;
    for (const char* name : {F::kBanksFolderName, F::kBackupJsonMember, B::kFactoryBankName, B::kDragPresetsFromHwView})
        fixed.Line("HardwareBrowserNames", name);
    for (const auto& [kind, text] : B::SyncProgressTexts())
        fixed.Line("SyncProgressTexts", kind, text);
}

void EffectScreenTables(TableDump& fixed)
{
    namespace P = Korvane::PluginCommon;
    namespace N = P::EffectScreenNames;
    // the multiband compressor builds its own list
    const std::vector<std::string> none;
    const std::pair<const char*, const std::vector<std::string>&> screens[] = {
        {N::kDelayScreen, P::DelayScreen::ExpectedNames()},
        {N::kPitchShiftDelayScreen, P::PitchShiftDelayScreen::ExpectedNames()},
        {N::kReverbScreen, P::ReverbScreen::ExpectedNames()},
        {N::kStereoPanScreen, P::StereoPanScreen::ExpectedNames()},
        {N::kFlangerScreen, P::FlangerScreen::ExpectedNames()},
        {N::kMarel6ChorusScreen, P::Marel6ChorusScreen::ExpectedNames()},
        {N::kMultiDistScreen, P::MultiDistScreen::ExpectedNames()},
        {N::kCompressorScreen, P::CompressorScreen::ExpectedNames()},
        {N::kBitCrusherScreen, P::BitCrusherScreen::ExpectedNames()},
        {N::kMultiBandCompScreen, none},
        {N::kWaveFolderScreen, P::WaveFolderScreen::ExpectedNames()},
        {N::kUnisonScreen, P::UnisonScreen::ExpectedNames()},
        {N::kDriveScreen, P::DriveScreen::ExpectedNames()},
        {N::kCorroderScreen, P::CorroderScreen::ExpectedNames()}};
    for (const auto& [element, slots] : screens)
    {
        fixed.Line("EffectScreenNames", element);
        for (std::size_t i = 0; i < slots.size(); ++i)
            fixed.Line("EffectScreenSlots", element, i, slots[i]);
    }
}

template <class Names>
void NameList(TableDump& out, const std::string& table, const std::string& widget, const Names& names)
{
    int index = 0;
    for (const char* name : names)
        out.Line(table + "\t" + widget, index++, name);
}

void ProductScreenTables(TableDump& fixed)
{
    namespace N = Korvane::Quirvel::ProductScreenNames;
    const std::string params = "ProductScreenParams";
    const std::string signals = "ProductScreenSignals";
    NameList(fixed, params, "QuirvelChord", N::kChordParams);
    NameList(fixed, params, "QuirvelLFOShaper", N::kLFOShaperParams);
    NameList(fixed, params, "QuirvelFXTypeContrainer", N::kFXTypeParams);
    NameList(fixed, signals, "QuirvelFXTypeContrainer", N::kFXTypeSignals);
    NameList(fixed, params, "QuirvelFXSyncedRates", N::kFXSyncedRatesParams);
    NameList(fixed, signals, "QuirvelFXSyncedRates", std::array{static_cast<const char*>(N::kFXSyncedRatesSignal)});
    NameList(fixed, params, "QuirvelOscDisableReso", N::kOscDisableResoParams);
    NameList(fixed, signals, "QuirvelOscDisableReso", std::array{static_cast<const char*>(N::kOscDisableResoSignal)});
    NameList(fixed, params, "LFOSyncConverter",
             std::array<const char*, 7>{N::kRateType, N::kRateSyncedAll, N::kRateSyncedSpecific, N::kFreeSync,
                                        N::kSyncFilter, N::kRateSyncedAllFeedback, N::kRateSyncedSpecificFeedback});
    NameList(fixed, params, "FilterTypeParamConverter", N::kFilterTypeParams);
    NameList(fixed, params, "QuirvelLFOShapeScreen", N::kLFOShapeScreenParams);
    for (const char* attribute : {N::kDrawAlpha, N::kPrettyAlphaAmount, N::kDrawGlow, N::kFadeColor, N::kLineThickness})
        fixed.Line("ProductScreenAttributes\tQuirvelLFOShapeScreen", attribute);
    fixed.Line("ProductScreenMessages\tQuirvelLFOShapeScreen", N::kLFOShapeScreenTooManyParams);
}

void PreviewTables(TableDump& fixed)
{
    namespace D = Debug;
    const std::pair<const char*, const char*> fragments[] = {{"head", D::kPreviewOpening},
                                                             {"tail", D::kPreviewClosing},
                                                             {"message element", D::kPreviewMessageElement},
                                                             {"message text", D::kPreviewMessageText},
                                                             {"close", D::kPreviewElementClose}};
    for (const auto& [name, text] : fragments)
        fixed.Line("PreviewFragments", name, text);
    fixed.Line("PreviewPlaceholder", D::kNoWidgetToShow);
}

void ControllerFrameTables(TableDump& fixed)
{
    namespace W = Korvane::WrapperLib;
    for (const char* text :
         {W::HostStateChunk::kArchiveHeader, static_cast<const char*>(W::kUnsupportedSampleRateTitle),
          static_cast<const char*>(W::kLikedPresetMarker)})
        fixed.Line("ControllerFrameTexts", text);
}

void PreferenceTables(TableDump& fixed)
{
    namespace P = PreferenceKeys;
    for (const char* key : {P::kStartTutoOnLaunch, P::kStartNewsTuto, P::kSoundDesignExportFolderPath,
                            P::kSoundStorePacksViewedCount, P::kResultListColumn2Type, P::kResultListFavorites,
                            P::kResultListFeatured, P::kMidiController})
        fixed.Line("PreferenceKeys", key);
    fixed.Line("LikedPlaylistName", kLikedPlaylistName);
}

void NksAndSignalTables(TableDump& fixed)
{
    namespace W = Korvane::WrapperLib;
    int index = 0;
    for (const char* name : W::NKSWaveformNames)
        fixed.Line("NKSWaveformNames", index++, name);
    index = 0;
    for (const char* name : W::NKSFilterShapeNames)
        fixed.Line("NKSFilterShapeNames", index++, name);
    fixed.Line("PreActionSignalPrefix", PreActionSignalPrefix);
}

void RemainingBrowserQueryTables(TableDump& fixed)
{
    namespace Q = PresetListQuery;
    const std::pair<int, const char*> pieces[] = {{1, Q::kPresetListColumns},
                                                  {3, Q::kInstrumentQueryHead},
                                                  {15, Q::kAvailabilityJoin},
                                                  {27, Q::kPackCount},
                                                  {28, Q::kNewPackCount}};
    for (const auto& [number, text] : pieces)
        fixed.Line("BrowserQueryPieces", number, text);
    // joined at start-up
    fixed.Line("BrowserQueryPieces", 2, Q::PresetListHead());
}

void OscViewTables(TableDump& fixed)
{
    namespace O = Korvane::PluginCommon::OscViewNames;
    const std::string params = "OscViewParams";
    NameList(fixed, params, "WT3DVisualizer", O::kWT3DParams);
    NameList(fixed, params, "WTFrameVisualizer", O::kWTFrameParams);
    NameList(fixed, params, "WTWarpedFrameVisualizer", O::kWTWarpedFrameParams);
    NameList(fixed, params, "SampleGranularVisualizer", O::kSampleGranularParams);
    NameList(fixed, params, "PolyrhythmicSequencerLine", O::kSequencerLineParams);
    int index = 0;
    for (const char* word : O::kFillModeWords)
        fixed.Line("FillModeWords", index++, word);
    namespace K = KnobAttributeNames;
    const std::pair<const char*, const char*> centre[] = {
        {K::kCenterNoise, "noise"}, {K::kCenterNoiseTexture, "noise-texture"}, {K::kCenterNoiseAlpha, "noise-alpha"}};
    for (const auto& [attribute, word] : centre)
        fixed.Line("KnobCenterAttributes", attribute, std::string(K::kCenterPrefix) + word);
}

void DesignerTable(TableDump& authored)
{
    for (const Korvane::Quirvel::AuthorAbbreviation& entry : Korvane::Quirvel::AuthorAbbreviations())
        authored.Line("SoundDesignerNames", entry.shortName, entry.fullName);
}

void UpdatePanelTables(TableDump& fixed, TableDump& authored)
{
    namespace U = Korvane::HwVstTools::UpdatePanelNames;
    for (const char* title : U::kProductPanelTitles)
        fixed.Line("UpdatePanelTitles", title);
    fixed.Line("UpdatePanelMissingChild", U::kMissingChildHead, U::kMissingChildTail);
    fixed.Line("UpdatePanelSignal", U::kUpdateAvailableSignal);
    // the children and slot of the panel every product's panel builds on
    for (const char* name : {U::kStatusBar, U::kInfoMessage, U::kResetMessageSlot})
        authored.Line("UpdatePanelChildren", name);
}

void FilterScreenTables(TableDump& fixed)
{
    // each screen's own roles; the base's four stand in front of them
    const std::pair<const char*, const std::vector<std::string>&> screens[] = {
        {"IFilterScreen", IFilterScreen::CommonParamNames()},
        {"CombFilterScreen", CombFilterScreen::OwnNames()},
        {"FormantFilterScreen", FormantFilterScreen::OwnNames()},
        {"MultiModeBiquadScreen", MultiModeBiquadScreen::OwnNames()},
        {"PhaserFilterScreen", PhaserFilterScreen::OwnNames()},
        {"RippleFilterScreen", RippleFilterScreen::OwnNames()},
        {"ReverbFilterScreen", ReverbFilterScreen::OwnNames()},
        {"ModeMorphFilterScreen", SvfMorphFilterScreen::OwnNames()},
        {"HighPassLowPassFilterScreen", HpLpFilterScreen::OwnNames()},
        {"SurgeonFilterScreen", SurgeonFilterScreen::OwnNames()},
        {"RageFilterScreen", RageFilterScreen::OwnNames()},
        {"ClusterFilterScreen", ClusterFilterScreen::OwnNames()}};
    for (const auto& [screen, roles] : screens)
        for (std::size_t i = 0; i < roles.size(); ++i)
            fixed.Line(std::string("FilterScreenRoles\t") + screen, i, roles[i]);
    // the LFO shape screen's slots by name and its waveform words
    for (std::size_t i = 0; i < LfoShapeScreen::RoleNames().size(); ++i)
        fixed.Line("LfoShapeScreenSlots", i, LfoShapeScreen::RoleNames()[i]);
    for (std::size_t i = 0; i < LfoShapeScreen::ShapeNames().size(); ++i)
        fixed.Line("LfoShapeScreenWaveforms", i, LfoShapeScreen::ShapeNames()[i]);
}

void EnvelopeAndBandTables(TableDump& fixed)
{
    for (std::size_t i = 0; i < ADSREnvelope::RoleNames().size(); ++i)
        fixed.Line("ADSREnvelopeRoles", i, ADSREnvelope::RoleNames()[i]);
    for (std::size_t i = 0; i < Band::kRoleNames.size(); ++i)
        fixed.Line("EQBandSlots", i, Band::kRoleNames[i]);
    fixed.Line("StompsNames", Stomps::kStartLoadingName);
    fixed.Line("StompsNames", Stomps::kStopLoadingName);
}

void BuilderNameTables(TableDump& fixed)
{
    for (const char* macro : {BuilderMacroNames::kSkin, BuilderMacroNames::kSize, BuilderMacroNames::kLanguage,
                              BuilderMacroNames::kShared})
        fixed.Line("BuilderMacroNames", macro);
    for (const char* variable : DeclarativeUI::PositionVariables::kAll)
        fixed.Line("PositionVariables", variable);
    namespace M = DeclarativeUI::MultiParamConstants;
    for (const char* constant : {M::kIndex, M::kMin, M::kMax})
        fixed.Line("MultiParamConstants", constant);
}

void AttributeWordTables(TableDump& fixed)
{
    const std::string table = "AttributeValueWords";
    NameList(fixed, table, "Combobox", Combobox::kRenamePolicyWords);
    NameList(fixed, table, "DynaList", DynaListAttributes::kDisplayWords);
    NameList(fixed, table, "IVuMeter", IVuMeter::kMappingWords);
    NameList(fixed, table, "StreamFeedbackTracer", StreamFeedbackTracer::kComputingWords);
}

void RoleListTables(TableDump& fixed)
{
    // the function editor's list also serves the data-parameter editor
    const std::pair<const char*, const std::vector<std::string>&> widgets[] = {
        {"FunctionEditor", FunctionEditor::ExpectedParamNames()},
        {"FreeRezirRoll", RollParams::FreeRezirRollRoleNames()},
        {"FreeVelocityRoll", RollParams::FreeVelocityRollRoleNames()},
        {"RezirRoll", RezirRoll::ExpectedParamNames()},
        {"KeyboardSelector", KeyboardSelector::RoleNames()},
        {"EnvFollowerVisualizer", EnvFollowerVisualizer::RoleNames()},
        {"FreePhaseOscilloscopeBase", FreePhaseOscilloscopeBase::RoleNames()},
        {"CreativeSamplerVisualizer", CreativeSamplerVisualizer::ParamNames()},
        {"PolyVisualizer", PolyVisualizer::GetParamNames()},
        {"HighlightMenu", HighlightMenu::RoleNames()},
        {"HighlightContainer", HighlightContainer::RoleNames()},
        {"SampleLoader", SampleLoader::RoleNames()},
        {"XYPad", XYPad::RoleNames()},
        {"MultiBandEQ", MultiBandEQ::RoleNames()},
        {"MiniFileBrowserControlled", MiniFileBrowserControlled::RoleNames()},
        {"MCBDispatcher", MCBDispatcher::RoleNames()}};
    for (const auto& [widget, roles] : widgets)
        for (std::size_t i = 0; i < roles.size(); ++i)
            fixed.Line(std::string("WidgetRoles\t") + widget, i, roles[i]);
}

void PreActionTables(TableDump& fixed)
{
    int index = 0;
    for (const char* word : PreActionSignatureWords)
        fixed.Line("PreActionSignatureWords", index++, word);
    fixed.Line("RemoteConsolePreActionSignal", Korvane::WrapperLib::RemoteController::kPreActionSignal);
}

void ToolTables(TableDump& fixed)
{
    fixed.Line("FactoryMidiConfigNames", FactoryMidiConfigNames::kGeneric);
    fixed.Line("FactoryMidiConfigNames", FactoryMidiConfigNames::kEmpty);
    namespace T = Debug::ToolNames;
    for (const char* name : T::kParamEditorFields)
        fixed.Line("ToolNames", name);
    for (const char* name : {T::kRebuildButton, T::kCsvSeparator, T::kSampleFilesList})
        fixed.Line("ToolNames", name);
}

void StorePackTables(TableDump& authored)
{
    for (const std::string& name : Korvane::Platform::ReservedPackFolderNames())
        authored.Line("ReservedPackFolderNames", name);
}

} // namespace

TEST(ConstantTables, DumpMatchesTheGoldenFiles)
{
    TableDump fixed;
    TableDump authored;
    ProductTables(fixed, authored);
    ClassificationTables(fixed);
    VariationTable(fixed, authored);
    PresetFilesTables(fixed);
    DeviceTables(fixed);
    SyncTables(fixed);
    EditorTables(fixed);
    DatabaseTables(fixed);
    FlashingToolTables(fixed);
    NoteTables(fixed);
    BrowserTables(fixed);
    ConnectionTables(fixed);
    BrowserQueryTables(fixed);
    TagTable(fixed);
    FilterTypeTable(fixed);
    FileKeyTable(fixed);
    StatusKeyTable(fixed);
    SharedKeyTables(fixed);
    PackageKeyTables(fixed);
    HardwareBrowserTables(fixed);
    EffectScreenTables(fixed);
    ProductScreenTables(fixed);
    PreviewTables(fixed);
    ControllerFrameTables(fixed);
    PreferenceTables(fixed);
    NksAndSignalTables(fixed);
    RemainingBrowserQueryTables(fixed);
    OscViewTables(fixed);
    DesignerTable(authored);
    UpdatePanelTables(fixed, authored);
    FilterScreenTables(fixed);
    EnvelopeAndBandTables(fixed);
    BuilderNameTables(fixed);
    AttributeWordTables(fixed);
    RoleListTables(fixed);
    PreActionTables(fixed);
    ToolTables(fixed);
    StorePackTables(authored);
    ExpectMatchesGolden(fixed.Text(), "fixed.txt");
    ExpectMatchesGolden(authored.Text(), "authored.txt");
}
