#pragma once
// Reader of an instrument description ("<product>.xml", root "rootnode"):
// processors, constants, includes, item lists, mapping tables, the "vst" and
// "internal" parameter containers with their blocks, and the reserved
// parameters. It fills the process-wide descriptor store under an instrument
// id and, for the plug-in's own description, the processor descriptors.
//
// Every error in a file raises CException; Parse catches it once, logs it in
// the category "description" and returns status 2.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "basictools/math/mapping/MappingInfo.h"
#include "basictools/math/mapping/MappingTools.h"
#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "basictools/MultiThreadLoader.h"
#include "basictools/XmlTools.h"

namespace Korvane::WrapperLib {

// Naming context that a parameter container hands to its children.
struct BlockContext
{
    std::string mBlockName;
    std::string mBlockDisplayName;
    std::string mBlockProcessorName;
    bool mUnderscore = true;
    bool mBlockProcNameNoPrefix = false;
    std::string mParentGroupName;
    std::string mGroupName;
    int32_t mSingleId = -1;
};

class ContentLoader : public Korvane::MultiThreadLoader
{
public:
    using Constants = std::unordered_map<std::string, double>;
    using StringConstants = std::map<std::string, std::string>;

    // State shared by all passes of one read.
    struct ParsingContext
    {
        std::unordered_map<std::string, ItemList*> mItemLists; // lists owned by the descriptor set
        Constants mConstants;
        StringConstants mStringConstants;
        std::map<std::string, std::unique_ptr<XmlDocument>> mIncludedFiles; // by canonical path
        std::string mCurrentFile;
        InstrumentParamDesc* mParamDesc = nullptr;
        ContentLoader* mLoader = nullptr;
        bool mAllowMidiAssignable = true;
        // Files being read, outermost first: an include of one of them is a cycle.
        std::vector<std::string> mOpenFiles;
    };

    // Context of one read of the two parameter lists.
    class ParametersParsingHelper
    {
    public:
        ParametersParsingHelper(InstrumentParamDesc* paramDesc, bool isVst, bool isMainDescription,
                                bool allowAssignableInternal, bool midiAssignableByDefault);
        virtual ~ParametersParsingHelper() = default;
        // Called with each finished entry just before its insertion.
        virtual void OnParamRead(const ParamDescriptor& descriptor, const XmlNode* element) {}

        // Completes the descriptor (display name, automatable order) and
        // inserts it into the VST or the internal list.
        void InsertParam(ParamDescriptor&& descriptor);
        void MarkFirstMIDIHelper();

        InstrumentParamDesc* mParamDesc;
        bool mIsVst;
        bool mIsMainDescription;
        bool mAllAutomatableSoFar = true;
        bool mAllowAssignableInternal;
        bool mMidiAssignableByDefault;
        std::string mMainProcessorName;
    };

    ContentLoader(int32_t instrumentId, bool isMainDescription, std::vector<std::string> controllerNames = {});
    ~ContentLoader() override;

    int32_t Parse() override;
    virtual MappingTools::MappingHolder MakeMapping(const std::string& name);
    virtual void OnMappingTablesParsed(ParsingContext& context) {}
    virtual void OnConstantsParsed(Constants& constants) {}
    virtual bool IsMainDescription() const { return mIsMainDescription; }
    virtual bool AddsReservedParameters() const { return true; }
    virtual void ParseProcessors(const XmlNode* root);
    virtual std::unique_ptr<ParametersParsingHelper> CreateParametersParsingHelper(InstrumentParamDesc* paramDesc,
                                                                                   bool isVst, bool isMain,
                                                                                   bool allowAssignableInternal,
                                                                                   bool midiAssignableByDefault);

    // --- services over the parsing context ---
    bool ParseConstants(const XmlNode* element);
    void ParseItemLists(const XmlNode* element, bool emptyFirst);
    void ParseMappingTables(const XmlNode* element);
    // The included document named by the element's "filename" and its canonical path.
    const XmlNode* LoadIncludedFile(const XmlNode* element, std::string& includedPath);
    void AddProcessorDescriptor(const XmlNode* element, bool onlyOne);

    // --- parameter containers ---
    void ParseParameterNodes(const XmlNode* root);
    uint64_t CountParams(const XmlNode* container);
    void ReadParamsNode(const XmlNode* node, ParametersParsingHelper& helper);
    void ReadAndInsertParamsTags(const XmlNode* container, ParametersParsingHelper& helper, const BlockContext& block);
    static std::string ReplaceBlockIndexes(const std::string& text, const std::string& blockName, int32_t offset);

    // --- one entry ---
    ParamDescriptor ReadParam(const XmlNode* element, bool isVst, const BlockContext& block,
                              const std::string& mainProcessorName, bool allowAssignableInternal,
                              bool midiAssignableByDefault);

    // --- mappings ---
    MappingTools::MappingInfo ReadMappingInfo(const XmlAttribute* mapping, const XmlAttribute* mappingMin,
                                              const XmlAttribute* mappingMax, const XmlAttribute* precision,
                                              const XmlAttribute* precisionFine, const XmlAttribute* flipped,
                                              const XmlAttribute* table, const std::string& paramName,
                                              std::string_view nodeName);
    MappingTools::MappingInfo ReadMappingAttributes(const XmlNode* element, const std::string& paramName);
    void ReadMappings(const XmlNode* element, ParamDescriptor& descriptor);

    // --- items ---
    void ReadItems(const XmlNode* element, ParamDescriptor& descriptor);
    ItemList* ReadUnversionnedItemList(const XmlNode* element, const std::string& paramName, bool sentToEngine);
    void ReadVersionedItemList(ParamDescriptor& descriptor, const XmlNode* element);
    ItemList* GetPrecomputedFromToList(ItemList* fill, const XmlNode* item, const std::string& paramName,
                                       int32_t& nextValue);
    ItemList* FindBlockItemList(const std::string& name, const std::string& blockName, uint64_t expected);
    void MakeProgramChangeDescriptor(ParamDescriptor& descriptor, ParametersParsingHelper& helper, int n);
    // The value of an "if" element's condition: true for 1, false for 0; anything else throws.
    bool ReadIfNode(const XmlNode* element);

    // --- reserved and mandatory parameters ---
    bool AddReservedVstParameters(ParametersParsingHelper& helper, bool isMainDescription);
    bool AddReservedInternalParameters(ParametersParsingHelper& helper);
    bool CheckKorvaneMandatoryParameterDescriptors();

    // --- state ---
    int32_t GetInstrumentId() const noexcept { return mInstrumentId; }
    const std::string& GetMainProcessorName() const noexcept { return mMainProcessorName; }
    bool GetVintrixParams() const noexcept { return mVintrixParams; }
    bool GetAllowAssignableInternal() const noexcept { return mAllowAssignableInternal; }
    bool GetMidiAssignableByDefault() const noexcept { return mMidiAssignableByDefault; }
    ParsingContext& GetParsingContext() noexcept { return mContext; }

    // Non-automatable host parameters lose the can-automate bit on Studio One
    // and become read-only elsewhere; the controller tells the reader its host.
    static void SetHostIsStudioOne(bool isStudioOne);

private:
    double Evaluate(std::string_view expression) const;
    std::string SubstituteStrings(std::string_view text) const;
    void ExpandBlock(const XmlNode* block, ParametersParsingHelper& helper, const BlockContext& outer);

    int32_t mInstrumentId;
    bool mIsMainDescription;
    std::vector<std::string> mControllerNames;
    ParsingContext mContext;
    const XmlNode* mRootNode = nullptr;
    std::string mMainProcessorName;
    bool mVintrixParams = true;
    bool mAllowAssignableInternal = false;
    bool mMidiAssignableByDefault = true;
};

} // namespace Korvane::WrapperLib
