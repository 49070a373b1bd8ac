// One "param" element of the description turned into a checked descriptor.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "wrapperlib/KorvaneProcessor/Description/ContentLoader.h"
#include "wrapperlib/KorvaneProcessor/Description/DescriptionXml.h"
#include "wrapperlib/KorvaneProcessor/Description/ParamDataInit.h"
#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "basictools/XmlBoolAttribute.h"

namespace Korvane::WrapperLib {

// ReadParam asks this when `automatable` evaluates to 0, because the flags it then sets depend on
// the host.
bool HostIsStudioOne();

using namespace DescriptionXml;

namespace {

// The attributes a "param" element may carry; anything else is ignored.
enum Attribute : int
{
    // Each value is both an index into ReadParam's attribute array and the position of its
    // spelling in kAttributeNames. The numbering must stay gapless from 0, with kAttributeCount
    // last.
    aName, aDisplayName, aShortDisplayName, aGroupName, aParentGroupName, aTextDesc, aProcessorInstance,
    aProcessorParamName, aUnit, aResetable, aResetValNorm, aDefaultValNorm, aDefaultValNormEval, aDefaultValMapped,
    aDefaultItem, aMidiAssignable, aMidiPrefixName, aMappable, aMappingParam, aNbMapping, aMappedSlot,
    aMapAssignable, aIsMappingParam, aIsMappingAmountParam, aIsMappingAmountEnvParam, aIsMappingBaseValueParam,
    aIsMappingTotalValueParam, aIsMappingMinValueParam, aIsMappingMaxValueParam, aMappableParam, aMappingIndex,
    aIsMacroNameParam, aIgnoreOnLoad, aResetOnLoad, aNotSetModified, aSendAtEndLoading, aSingleId, aEngineListener,
    aCanLoseMessage, aStream, aOptimizeSave, aOptimizeLoad, aOptimizeSaveLoad, aHideOnMono, aDataSize,
    aVariableSize, aDataInitVal, aDataInitType, aVstNoFlag, aBypass, aAutomatable, aMidiCC, aIsMeterValue,
    aIsProgramChange, aSavedInState, aSavedInPreset, aSavedInPrefFile, aSavedInPresetIfUserChangeMacro,
    aTransmittedToProcessor, aUpdatePresetChangeFromEngine, aHistoryIgnoreFromUI, aHistoryIgnoreFromProcessor,
    aIsFileIndexer, aIndexerMaxPathsCount, aIsAudioSampleObject, aDefaultSamplePath, aIsAudioSamplePath,
    aRpnScaleFactor, aRealtimeMidi, aMapping, aMappingMin, aMappingMax, aMappingPrecision, aMappingPrecisionFine,
    aMappingFlipped, aMappingTable, aParamTransferTarget, aPreprocessor, aSharedByPreAndProcessor,
    aSendToPreproDuringTransition, aTriggerTransition,
    kAttributeCount
};

// Matched to the enum by position alone, so a new attribute goes at the same place in both lists.
// An extra name does not compile, but a missing one leaves an empty entry at the end, and swapped
// names silently exchange two attributes.
constexpr std::array<std::string_view, kAttributeCount> kAttributeNames{
    "name", "display_name", "short_display_name", "group_name", "parent_group_name", "text_desc",
    "processor_instance", "processor_paramname", "unit", "resetable", "resetvalnorm", "defaultvalnorm",
    "defaultvalnormeval", "defaultvalmapped", "default_item", "midiassignable", "midiprefixname", "mappable",
    "mapping_param", "nb_mapping", "mapped_slot", "map_assignable", "is_mapping_param", "is_mapping_amount_param",
    "is_mapping_amount_env_param", "is_mapping_basevalue_param", "is_mapping_totalvalue_param",
    "is_mapping_minvalue_param", "is_mapping_maxvalue_param", "mappable_param", "mapping_index",
    "is_macro_name_param", "ignoreonload", "resetonload", "notsetmodified", "sendatendloading", "singleid",
    "enginelistener", "can-lose-message-from-processor", "stream", "optimizesave", "optimizeload",
    "optimizesaveload", "hide-on-mono", "datasize", "variablesize", "datainitval", "datainittype", "vstnoflag",
    "bypass", "automatable", "midicc", "ismetervalue", "isprogramchange", "savedinstate", "savedinpreset",
    "savedinpreffile", "savedinpresetifuserchangemacro", "transmittedtoprocessor", "updatepresetchangefromengine",
    "historyignorefromUI", "historyignorefromprocessor", "is_file_indexer", "indexer_max_paths_count",
    "is_audio_sample_object", "default_sample_path", "is_audio_sample_path", "rpnscalefactor", "realtimemidi",
    "mapping", "mapping-min", "mapping-max", "mapping-precision", "mapping-precision-finetune", "mapping-flipped",
    "mapping-table", "param-transfer-target", "preprocessor", "shared_by_pre_and_processor",
    "send_to_prepro_during_transition", "trigger_transition"};

// 64-bit FNV-1a of an attribute name.
struct Fnv1a
{
    // The xor comes before the multiply, which is what separates FNV-1a from FNV-1. Empty text
    // returns the starting value unchanged. Where size_t has 32 bits, the upper half of the result
    // is dropped.
    std::size_t operator()(std::string_view text) const noexcept
    {
        uint64_t h = 14695981039346656037ull;
        for (unsigned char c : text)
        {
            h ^= c;
            h *= 1099511628211ull;
        }
        return static_cast<std::size_t>(h);
    }
};

// Maps an attribute's spelling to its enum value. The table is built on the first call and shared
// from then on, and the language guarantees that this initialisation runs once even with several
// threads. The string_view keys stay valid because they point at string literals.
const std::unordered_map<std::string_view, int, Fnv1a>& AttributeTable()
{
    static const std::unordered_map<std::string_view, int, Fnv1a> table = [] {
        std::unordered_map<std::string_view, int, Fnv1a> t;
        for (int i = 0; i < kAttributeCount; ++i)
            t.emplace(kAttributeNames[static_cast<std::size_t>(i)], i);
        return t;
    }();
    return table;
}

// Largest data block a description may declare.
constexpr uint64_t kMaxDataSize = 16u * 1024u * 1024u;

} // namespace

// Gathers the element's attributes into an array indexed by Attribute, then fills the descriptor
// in numbered steps. The order carries meaning: later steps test the binding, flags and data set
// by earlier ones, and explicit storage attributes override values implied by a role. Any refusal
// throws, so the caller never receives a half-filled descriptor. `isVst` separates host
// parameters, which may not hold data, from internal ones, which may not carry host flags.
ParamDescriptor ContentLoader::ReadParam(const XmlNode* element, bool isVst, const BlockContext& block,
                                         const std::string& mainProcessorName, bool allowAssignableInternal,
                                         bool midiAssignableByDefault)
{
    ParamDescriptor d;
    std::array<const XmlAttribute*, kAttributeCount> at{};
    const auto& table = AttributeTable();
    for (const XmlAttribute* a = element->first_attribute(); a != nullptr; a = a->next_attribute())
    {
        // The name is looked up by pointer and length, so no string is allocated per attribute. If
        // a name occurs twice, the last occurrence wins.
        auto it = table.find(std::string_view(a->name(), a->name_size()));
        if (it != table.end())
            at[static_cast<std::size_t>(it->second)] = a;
    }
    auto has = [&at](Attribute a) { return at[a] != nullptr; };
    auto text = [&at](Attribute a) { return Value(at[a]); };
    // For attributes that another attribute makes mandatory. Presence is what counts here: an
    // attribute that is there with an empty value passes.
    auto required = [&at](Attribute a) {
        if (at[a] == nullptr)
            KORVANE_THROW("Attribute (" + std::string(kAttributeNames[a]) + ") required not defined");
        return Value(at[a]);
    };
    // Holds `d` by reference, so the message starts with whatever name is set at the time of the
    // call. Use it only after step 2, or the prefix is empty.
    auto fail = [&d](const std::string& message) { KORVANE_THROW(d.mName + message); };
    // Dereferences the attribute directly, so each call must be guarded by has().
    auto boolean = [&at, &d](Attribute a) {
        return ParseXmlBool(std::string_view(at[a]->value(), at[a]->value_size()), d.mName, kAttributeNames[a]);
    };
    // Unlike `boolean`, this also hands over the context's constants when the value is read.
    auto boolOrConstant = [&at, &d, this](Attribute a) {
        return XmlTools::GetBoolAttribute(at[a], d.mName, mContext.mConstants);
    };
    // The offset goes to the block index replacement: `singleid` passes -1, all the other uses
    // pass 0.
    auto indexed = [&d](const std::string& value, int32_t offset) {
        return ReplaceBlockIndexes(value, d.mName, offset);
    };
    auto expression = [this](const std::string& value) { return Evaluate(value); };
    auto setFlag = [&d](uint32_t flag, bool on) { d.SetFlag(flag, on); };

    // 2. name
    const std::string rawName = required(aName);
    // With block name "osc" and raw name "gain" the result is "osc_gain", or "oscgain" when the
    // block has no underscore. An empty `name` is allowed inside a block and gives the block name
    // alone.
    if (block.mBlockName.empty())
        d.mName = rawName;
    else if (rawName.empty())
        d.mName = block.mBlockName;
    else
        d.mName = block.mBlockName + (block.mUnderscore ? "_" : "") + rawName;

    // 3., 4. display names and groups
    d.mDisplayName = has(aDisplayName) ? indexed(text(aDisplayName), 0) : rawName;
    // The fallback above is the raw name rather than d.mName, so the block does not appear twice:
    // "Osc" and "gain" give "Osc gain".
    if (!block.mBlockDisplayName.empty())
        d.mDisplayName = d.mDisplayName.empty() ? block.mBlockDisplayName : block.mBlockDisplayName + " " + d.mDisplayName;
    if (has(aShortDisplayName))
        d.mShortDisplayName = indexed(text(aShortDisplayName), 0);
    d.mParentGroupName = text(aParentGroupName);
    d.mGroupName = text(aGroupName);
    // The element's own groups win; an empty or absent one is inherited from the block, separately
    // for the parent group and the group.
    if (d.mParentGroupName.empty())
        d.mParentGroupName = block.mParentGroupName;
    if (d.mGroupName.empty())
        d.mGroupName = block.mGroupName;
    d.mTextDesc = text(aTextDesc);

    // 5. processor
    std::string instance = mainProcessorName;
    // `processor_instance` is optional when a main processor name was passed in, and mandatory
    // otherwise.
    if (has(aProcessorInstance) || mainProcessorName.empty())
        instance = required(aProcessorInstance);
    const ProcessorDescriptor& processor = ProcessorDescriptors::Get().GetDescriptorByName(instance);
    // A negative index is how the lookup reports an unknown name.
    if (processor.mIndex < 0)
        KORVANE_THROW("Processor name not defined " + instance);
    d.mProcessorId = processor.mIndex;

    // 6. transmission
    if (has(aTransmittedToProcessor) && !boolean(aTransmittedToProcessor))
    {
        // In this branch `processor_paramname` and `updatepresetchangefromengine` are not looked
        // at, and the steps below use this binding to refuse settings that need a processor.
        d.mProcessorBinding = ProcessorBinding::NotTransmitted;
    }
    else
    {
        if (has(aProcessorParamName))
        {
            const std::string value = text(aProcessorParamName);
            std::string prefix;
            // The block's processor name takes precedence over its plain name as prefix, and
            // mBlockProcNameNoPrefix suppresses only the plain name. With block name "lfo",
            // processor name "LFO", the underscore on and the value "rate", the result is
            // "LFO_rate".
            if (!block.mBlockProcessorName.empty())
                prefix = block.mBlockProcessorName;
            else if (!block.mBlockProcNameNoPrefix)
                prefix = block.mBlockName;
            if (prefix.empty())
                d.mProcessorParamName = value;
            else if (value.empty())
                d.mProcessorParamName = prefix;
            else
                d.mProcessorParamName = prefix + (block.mUnderscore ? "_" : "") + value;
        }
        else
        {
            // Without an explicit processor name the full name is used, block prefix included.
            d.mProcessorParamName = d.mName;
        }
        if (has(aUpdatePresetChangeFromEngine))
            d.mUpdatePresetChangeFromEngine = boolean(aUpdatePresetChangeFromEngine);
    }

    // 7. pre-processor binding
    if (has(aPreprocessor))
    {
        // Tested before the value is read, so even preprocessor="0" is refused on a parameter that
        // is not transmitted.
        if (d.mProcessorBinding == ProcessorBinding::NotTransmitted)
            fail(": `preprocessor` param MUST have transmittedtoprocessor=\"1\"");
        if (boolean(aPreprocessor))
            d.mProcessorBinding = ProcessorBinding::PreProcessor;
    }
    // Must follow the `preprocessor` step, because the exclusivity test below looks at the binding
    // which that step may have set. A value of 0 leaves the binding alone.
    if (has(aSharedByPreAndProcessor))
    {
        if (d.mProcessorBinding == ProcessorBinding::NotTransmitted)
            fail(": `shared_by_pre_and_processor` param MUST have transmittedtoprocessor=\"1\"");
        if (boolean(aSharedByPreAndProcessor))
        {
            if (d.mProcessorBinding == ProcessorBinding::PreProcessor)
                fail(": `shared_by_pre_and_processor=\"1\"` and `processor=\"1\"` are exclusive");
            d.mProcessorBinding = ProcessorBinding::SharedByPreAndProcessor;
        }
    }
    if (has(aSendToPreproDuringTransition))
    {
        // Both binding attributes have been applied by now, so this sees the final binding.
        if (d.mProcessorBinding != ProcessorBinding::PreProcessor &&
            d.mProcessorBinding != ProcessorBinding::SharedByPreAndProcessor)
            fail(": `send_to_prepro_during_transition=\"1\"` requires to have `preprocessor=\"1\"` or "
                 "`shared_by_pre_and_processor=\"1\"`");
        d.mSendToPreproDuringTransition = true;
    }
    if (has(aTriggerTransition))
    {
        if (d.mProcessorBinding == ProcessorBinding::NotTransmitted)
            fail(": `trigger_transition=\"1\"` requires to be sent to processor or preprocessor");
        d.mTriggerTransition = true;
    }

    // 8. data or items
    const std::string dataType = has(aDataInitType) ? text(aDataInitType) : std::string("float");
    // For this type the text itself is the data, so `datasize` is optional and the length of the
    // text is used without it.
    if (dataType == "string")
    {
        if (isVst)
            KORVANE_THROW("Param Data not allowed in vst params " + d.mName);
        std::string initial = text(aDataInitVal);
        if (has(aDataSize))
        {
            const double size = expression(text(aDataSize));
            // Written as a negated comparison so that NaN is refused too; it would pass a plain
            // `size < 0.0` test and then be converted to an integer.
            if (!(size >= 0.0) || size > static_cast<double>(kMaxDataSize))
                fail(": datasize must lie between 0 and " + std::to_string(kMaxDataSize));
            // Cuts or pads to the declared size: "abc" with a datasize of 5 gains two zero bytes,
            // and with a datasize of 2 becomes "ab".
            initial.resize(static_cast<std::size_t>(size), '\0');
        }
        d.mDefaultValue.SetData(initial.data(), initial.size());
    }
    else if (!has(aDataSize))
    {
        // Items are read only when there is no `datasize`; on a data parameter any item children
        // are passed over.
        if (element->first_node("item") != nullptr || element->first_node("item_list") != nullptr)
            ReadItems(element, d);
    }
    else
    {
        if (isVst)
            KORVANE_THROW("Param Data not allowed in vst params " + d.mName);
        const int64_t size = Truncate(expression(text(aDataSize)));
        // Has to come before the block is allocated: -1 converted to size_t would ask for the
        // largest possible string. The upper limit of 16777216 bytes is itself allowed.
        if (size < 0 || size > static_cast<int64_t>(kMaxDataSize))
            fail(": datasize must lie between 0 and " + std::to_string(kMaxDataSize));
        // Without `datainitval` the block keeps these zeros.
        std::string bytes(static_cast<std::size_t>(size), '\0');
        if (has(aDataInitVal))
            FillInitialData(bytes, dataType, text(aDataInitVal), d.mName);
        d.mDefaultValue.SetData(bytes.data(), bytes.size());
    }

    // 9. variable size
    if (has(aVariableSize) && boolean(aVariableSize))
    {
        // A block whose size can change is accepted only when nothing is sent to the processor.
        if (d.mProcessorBinding != ProcessorBinding::NotTransmitted)
            fail(": variablesize param MUST have transmittedtoprocessor=\"0\"");
        setFlag(VariableSize, true);
    }

    // 10. single id
    d.mSingleId = has(aSingleId) ? std::stoi(indexed(text(aSingleId), -1)) : block.mSingleId;

    // 11. MIDI assignment
    if (!isVst && !allowAssignableInternal)
    {
        // The mere presence of the attribute is refused here, whatever its value.
        if (has(aMidiAssignable))
            KORVANE_THROW("An internal parameter cannot be midiassignable : " + d.mName);
        setFlag(MidiAssignable, false);
    }
    else if (mContext.mAllowMidiAssignable)
    {
        // An explicit attribute wins. Without one, the flag is cleared only if assignment is not
        // the default; otherwise it keeps the value the descriptor was created with.
        if (has(aMidiAssignable))
            setFlag(MidiAssignable, boolean(aMidiAssignable));
        else if (!midiAssignableByDefault)
            setFlag(MidiAssignable, false);
    }
    else
    {
        // When the context rules out MIDI assignment, the attribute is overruled without an error,
        // unlike the internal case above.
        setFlag(MidiAssignable, false);
    }

    // 12. MIDI prefix
    d.mMidiPrefixName = text(aMidiPrefixName);

    // 13. macro mapping roles
    if (has(aMappable))
    {
        d.SetMappingFlag(Mappable, boolean(aMappable));
        // Mandatory as soon as `mappable` is present, even with the value 0.
        d.mMappingParam = indexed(required(aMappingParam), 0);
        if (has(aNbMapping))
        {
            const double n = expression(text(aNbMapping));
            // The guard turns negative results and NaN into 0, since converting them to an
            // unsigned integer is undefined. A result of 2.7 becomes 2.
            d.mNbMapping = n > 0.0 ? static_cast<uint64_t>(n) : 0;
        }
        if (has(aMappedSlot))
            d.mMappedSlot = std::stoi(indexed(text(aMappedSlot), 0));
        // Assignable unless the attribute says otherwise, but set only for elements that carry
        // `mappable`.
        d.SetMappingFlag(MapAssignable, has(aMapAssignable) ? boolean(aMapAssignable) : true);
    }
    if (has(aIsMappingParam))
    {
        const bool on = boolean(aIsMappingParam);
        d.SetMappingFlag(IsMappingParam, on);
        if (on)
        {
            // These two are only implied by the role: step 19 runs later, so an explicit
            // savedinstate="0" still wins.
            setFlag(SavedInState, true);
            setFlag(SavedInPreset, true);
            // The default becomes four bytes of 0xFF, which also replaces any data or items
            // default read in step 8.
            const uint32_t allBits = 0xFFFFFFFFu;
            d.mDefaultValue.SetData(&allBits, sizeof allBits);
        }
        d.mMappableParam = indexed(required(aMappableParam), 0);
    }
    // The remaining roles follow the same rules, so they share one loop. A new role of this kind
    // needs only a pair here, plus its attribute and flag.
    static constexpr std::pair<Attribute, MappingFlag> kAmountRoles[] = {
        {aIsMappingAmountParam, IsMappingAmountParam},         {aIsMappingAmountEnvParam, IsMappingAmountEnvParam},
        {aIsMappingBaseValueParam, IsMappingBaseValueParam},   {aIsMappingTotalValueParam, IsMappingTotalValueParam},
        {aIsMappingMinValueParam, IsMappingMinValueParam},     {aIsMappingMaxValueParam, IsMappingMaxValueParam}};
    for (const auto& [attribute, flag] : kAmountRoles)
    {
        if (!has(attribute))
            continue;
        const bool on = boolean(attribute);
        d.SetMappingFlag(flag, on);
        // Relies on `is_mapping_param` having been handled above. The roles in this table are not
        // checked against each other, so several may be set on one parameter.
        if (on && d.HasMappingFlag(IsMappingParam))
            KORVANE_THROW("Param " + d.mName + " can't have is_mapping_param and " +
                          std::string(kAttributeNames[attribute]) + " at the same time.");
        d.mMappableParam = indexed(required(aMappableParam), 0);
        // Block indexes are replaced first so that the expression is evaluated on the finished
        // text; the result is then cut to a whole number.
        d.mMappingIndex = static_cast<int32_t>(Truncate(expression(indexed(required(aMappingIndex), 0))));
    }
    if (has(aIsMacroNameParam))
    {
        const bool on = boolean(aIsMacroNameParam);
        d.SetMappingFlag(IsMacroNameParam, on);
        // Both flags tested here were settled by the steps above, so this block must stay after
        // them.
        if (on && (d.HasMappingFlag(IsMappingParam) || d.HasMappingFlag(IsMappingAmountParam)))
            KORVANE_THROW("Param " + d.mName +
                          " can't have is_macro_name_param and is_mapping_param or is_mapping_amount_param at the "
                          "same time.");
        // Applies whenever the attribute is present, even with the value 0. The data has to come
        // from the earlier steps, as the audio sample defaults are set only in step 22.
        if (!d.mDefaultValue.IsData())
            KORVANE_THROW("Parameter with is_macro_name_param must be a data parameter. (requires attribute datasize)");
    }

    // 14. value mapping
    ReadMappings(element, d);

    // 15. default value
    if (has(aDefaultValNorm) && has(aDefaultValNormEval))
        KORVANE_THROW("Param " + d.mName + ": can't have both defaultvalnorm and defaultvalnormeval.");
    // Together with the test above this leaves at most one source for the default, so the order of
    // the branches below does not matter.
    if ((has(aDefaultValNorm) || has(aDefaultValNormEval)) && has(aDefaultValMapped))
        KORVANE_THROW("Param " + d.mName + ": can't have both defaultvalnorm and defaultvalmapped.");
    // Optional, so that an explicit default of 0 is told apart from no default at all. In the
    // latter case the value from the earlier steps stays.
    std::optional<float> defaultValue;
    // The mapped form is converted through d.mMapping, which is why the mappings have to be read
    // before this step.
    if (has(aDefaultValNorm))
        defaultValue = static_cast<float>(std::atof(text(aDefaultValNorm).c_str()));
    else if (has(aDefaultValNormEval))
        defaultValue = static_cast<float>(expression(text(aDefaultValNormEval)));
    else if (has(aDefaultValMapped))
        defaultValue = d.mMapping.ToNormalized(static_cast<float>(std::atof(text(aDefaultValMapped).c_str())));
    if (defaultValue)
    {
        // The reset value follows the default unless step 16 replaces it: defaultvalnorm="0.5"
        // alone resets to 0.5, and with resetvalnorm="0" added it resets to 0 while the default
        // stays 0.5.
        d.mDefaultValue.SetFloat(*defaultValue);
        d.mResetValueNorm = *defaultValue;
    }

    // 16. reset
    if (has(aResetable))
        d.mIsResetable = boolean(aResetable);
    if (has(aResetValNorm))
        d.mResetValueNorm = static_cast<float>(std::atof(text(aResetValNorm).c_str()));

    // 17. host flags
    int hostFlagCount = 0;
    // Counts presence, not values, so bypass="0" together with midicc="1" is already a conflict.
    for (Attribute a : {aIsProgramChange, aIsMeterValue, aMidiCC, aBypass, aVstNoFlag})
        hostFlagCount += has(a) ? 1 : 0;
    double automatable = 1.0;
    if (has(aAutomatable))
    {
        automatable = expression(text(aAutomatable));
        // Only a value that truncates to 1 counts as a host flag. automatable="0" may therefore
        // stand beside one of the others, and its effect on the flags then depends on the order of
        // the blocks below.
        if (Truncate(automatable) == 1)
            ++hostFlagCount;
    }
    if (hostFlagCount > 1)
        KORVANE_THROW("Attributes vstnoflag, bypass, automatable, midicc, and isprogramchange are exclusive.");
    if (!isVst)
    {
        // No host flag attribute is tolerated on an internal parameter, whatever its value.
        // automatable="0" is not counted and gets past this test.
        if (hostFlagCount > 0)
            KORVANE_THROW("Internal parameter " + d.mName + " can't have vst flags.");
        d.mVstFlags = VstFlags::kNone;
    }
    if (has(aVstNoFlag))
    {
        // The default is expressed by leaving the attribute out, so any text other than "1" is
        // refused as redundant.
        if (text(aVstNoFlag) != "1")
            KORVANE_THROW("Useless parameters vstnoflag");
        d.mVstFlags = VstFlags::kNone;
    }
    if (has(aBypass))
    {
        if (text(aBypass) != "1")
            KORVANE_THROW("Useless parameters bypass");
        // Replaces the descriptor's initial flags instead of adding to them, and keeps a bypass
        // parameter automatable.
        d.mVstFlags = VstFlags::kIsBypass | VstFlags::kCanAutomate;
    }
    if (has(aAutomatable))
    {
        // A nonzero value leaves the flags as they are and only logs a notice. Zero either clears
        // the automation bit and keeps the rest, or replaces all the flags with read-only,
        // depending on the host. With bypass="1" the first way leaves kIsBypass, while the second
        // drops it.
        if (automatable != 0.0)
            CLog::Log("description", kLogNotice, "Useless parameters CanAutomate for param ", d.mName);
        else if (HostIsStudioOne())
            d.mVstFlags &= ~VstFlags::kCanAutomate;
        else
            d.mVstFlags = VstFlags::kIsReadOnly;
    }
    // Comes after `automatable`, so midicc="1" with automatable="0" ends with IsMidiCCHelper
    // alone.
    if (has(aMidiCC))
    {
        if (text(aMidiCC) == "0")
            KORVANE_THROW("Useless parameters IsMidiCCHelper");
        d.mVstFlags = VstFlags::IsMidiCCHelper;
    }
    if (has(aIsMeterValue))
    {
        if (text(aIsMeterValue) == "0")
            KORVANE_THROW("Useless parameters metervalue");
        d.mVstFlags = VstFlags::IsMeterValue | VstFlags::kIsReadOnly;
        // A meter shows a value coming back from processing, so by default it neither marks the
        // preset as modified nor gets stored. Explicit attributes in step 19 can still change
        // these flags.
        setFlag(NotSetModified, true);
        setFlag(SavedInState, false);
        setFlag(SavedInPreset, false);
    }
    // The one host flag attribute here that is read as a boolean, so a value of 0 is accepted and
    // changes nothing, although it was counted as a conflict above.
    if (has(aIsProgramChange) && boolean(aIsProgramChange))
        d.mVstFlags = VstFlags::kIsProgramChange;

    // 18. unit
    d.mUnit = text(aUnit);
    // The match is exact and case-sensitive; "nounit" would be kept as a unit.
    if (d.mUnit == "noUnit")
        d.mUnit.clear();

    // 19. storage flags
    if (has(aSavedInPrefFile))
    {
        const bool on = boolOrConstant(aSavedInPrefFile);
        setFlag(SavedInPrefFile, on);
        if (on)
        {
            // Being kept in the preference file takes the parameter out of state and preset by
            // default, and changing it no longer counts as a modification.
            setFlag(NotSetModified, true);
            setFlag(SavedInState, false);
            setFlag(SavedInPreset, false);
        }
    }
    // Read after `savedinpreffile`, so notsetmodified="0" can undo the flag set there; the two
    // saved flags stay cleared in that case.
    if (has(aNotSetModified))
    {
        const bool on = boolOrConstant(aNotSetModified);
        setFlag(NotSetModified, on);
        if (on)
        {
            setFlag(SavedInState, false);
            setFlag(SavedInPreset, false);
        }
    }
    static constexpr std::pair<Attribute, ParamFlag> kConstantFlags[] = {
        {aSavedInState, SavedInState},
        {aSavedInPreset, SavedInPreset},
        {aSavedInPresetIfUserChangeMacro, SavedInPresetIfUserChangeMacro},
        {aHistoryIgnoreFromUI, HistoryIgnoreFromUI},
        {aHistoryIgnoreFromProcessor, HistoryIgnoreFromProcessor}};
    // Runs last among the storage rules so that explicit attributes win: savedinpreffile="1" with
    // savedinstate="1" ends up saved in both places. Absent attributes leave the flags as the
    // steps above set them.
    for (const auto& [attribute, flag] : kConstantFlags)
        if (has(attribute))
            setFlag(flag, boolOrConstant(attribute));
    // Must come before step 20, which tests IgnoreOnLoad to refuse load optimisation.
    if (has(aIgnoreOnLoad))
        setFlag(IgnoreOnLoad, boolean(aIgnoreOnLoad));
    if (has(aResetOnLoad))
        setFlag(ResetOnLoad, boolean(aResetOnLoad));
    if (has(aEngineListener))
        d.mEngineListener = boolean(aEngineListener);
    if (has(aCanLoseMessage))
        d.mCanLoseMessageFromProcessor = boolean(aCanLoseMessage);

    // 20. save and load optimisation
    if (has(aOptimizeSaveLoad))
    {
        // The combined attribute excludes the two separate ones even if their values agree. When
        // both are present, the message names `optimizesave`.
        if (has(aOptimizeSave) || has(aOptimizeLoad))
            fail(std::string(": Can't have ") + (has(aOptimizeSave) ? "optimizesave" : "optimizeload") +
                 " if optimizesaveload is present.");
        if (d.HasFlag(IgnoreOnLoad))
            fail(": Can't have optimizeload and ignoreonload on a parameter.");
        const bool on = boolean(aOptimizeSaveLoad);
        // One value drives both flags, so a value of 0 clears both of them.
        setFlag(OptimizeSave, on);
        setFlag(OptimizeLoad, on);
    }
    else
    {
        // Saving can be optimised on a parameter that is ignored on load; only the load side
        // conflicts with it.
        if (has(aOptimizeSave))
            setFlag(OptimizeSave, boolean(aOptimizeSave));
        if (has(aOptimizeLoad))
        {
            if (d.HasFlag(IgnoreOnLoad))
                fail(": Can't have optimizeload and ignoreonload on a parameter.");
            setFlag(OptimizeLoad, boolean(aOptimizeLoad));
        }
    }

    // 21. stream
    if (has(aStream))
    {
        d.mIsStream = true;
        // The presence of the attribute makes the parameter a stream. Its text gives the id: block
        // indexes are replaced, the expression is evaluated and the fraction is dropped, so 3.9
        // gives 3.
        d.mStreamId = static_cast<int32_t>(Truncate(expression(indexed(text(aStream), 0))));
    }
    if (has(aHideOnMono))
        setFlag(HideOnMono, boolean(aHideOnMono));

    // 22. audio samples and the last flags
    if (has(aIsAudioSampleObject) && boolean(aIsAudioSampleObject))
    {
        // A given default path is stored with index 0; without one, the record holds an empty path
        // and index -1.
        const std::string bytes = has(aDefaultSamplePath) ? SerializeAudioSampleReference(text(aDefaultSamplePath), 0)
                                                          : SerializeAudioSampleReference(std::string(), -1);
        setFlag(IsAudioSampleObject, true);
        // Set directly, without going through step 9, so the rule that variable-size data is not
        // transmitted is enforced again just below.
        setFlag(VariableSize, true);
        if (d.mProcessorBinding != ProcessorBinding::NotTransmitted)
            fail(": audio sample object param MUST have processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"");
        // Replaces whatever default the earlier steps produced, so `datasize` or `defaultvalnorm`
        // has no lasting effect on the default of a sample object.
        d.mDefaultValue.SetData(bytes.data(), bytes.size());
    }
    else if (has(aIsAudioSamplePath) && boolean(aIsAudioSamplePath))
    {
        // Reached only when the element is not a sample object; if both attributes are 1, the
        // object wins and the path role is passed over.
        if (has(aDefaultSamplePath))
            fail(": default_sample_path must be on the audio_sample_object, not on the audio_sample_path.");
        setFlag(IsAudioSamplePath, true);
        d.mDefaultValue.SetData(nullptr, 260);
    }
    if (has(aRpnScaleFactor))
    {
        const float factor = static_cast<float>(std::atof(text(aRpnScaleFactor).c_str()));
        // Text that is not a number also reads as 0, so in both cases the descriptor keeps its
        // initial factor.
        if (factor != 0.0f)
            d.mRpnScaleFactor = factor;
    }
    if (has(aRealtimeMidi))
        setFlag(RealtimeMidi, boolOrConstant(aRealtimeMidi));
    if (has(aParamTransferTarget))
        setFlag(ParamTransferTarget, boolOrConstant(aParamTransferTarget));
    return d;
}

} // namespace Korvane::WrapperLib
