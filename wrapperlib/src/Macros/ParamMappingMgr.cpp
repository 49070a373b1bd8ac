/*
 * Keeps the links between controls (macros, hardware controls, mirrors) and the parameters they
 * drive, and turns a change on either side into base, range and total values written through the
 * controller. InitializeSlot fills the mNextSlotMappings copy of a slot, SwapSlotMappings makes it
 * live, and LoadCurrentSlot then reads stored targets or applies the defaults of mapping.pref.xml.
 * Later changes enter through OnControllerParamChanged and meet in PropagateBaseValue and
 * SetTotalValue. A driven parameter's own value stays in mBaseValues; its total is that base plus
 * the contributions found by GetDrivingMappings. A family is a set of parallel lists in which
 * index i stands for one mapping.
 */
#include "wrapperlib/Macros/ParamMappingMgr.h"
#include "wrapperlib/Macros/ParamMappingInternal.h"
#include "basictools/XmlTools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "wrapperlib/Macros/MacroContentPanel.h"
#include "wrapperlib/Macros/ParamSelector.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/Timing.h"
#include "basictools/StringTools.h"
#include "platform/PathConversion.h"

namespace Korvane::WrapperLib {

using namespace MappingInternal;

namespace {

// GetFamilyKind gives this kind to both "__HW_Mapped__" and "__Mapped__". InitializeSlot neither
// registers the mapping parameters of such a family nor enters them in mMappingParamIndex.
constexpr int32_t kHwFamily = 3;

// The slot of an envelope's point table; a point beyond the table throws
// std::out_of_range "invalid array<T, N> subscript".
int32_t& PointSlot(std::array<int32_t, kMaxEnvelopePoints>& points, uint32_t index)
{
    // std::array's operator[] does no check of its own. InitializeSlot passes point counts that
    // come from a descriptor's item list, so a description with more points than
    // kMaxEnvelopePoints ends here in an exception instead of a write past the array.
    if (index >= points.size())
        throw std::out_of_range("invalid array<T, N> subscript");
    return points[index];
}

// The path of the sample record a sample parameter holds (empty: no sample).
std::string LoadedSamplePath(const ParamValue& value)
{
    // Both start as "nothing", so the test below also holds when GetData leaves them untouched.
    const void* bytes = nullptr;
    uint32_t size = 0;
    value.GetData(bytes, size);
    if (bytes == nullptr || size == 0)
        return {};
    // The string is built with an explicit size because the record is binary: a zero byte inside
    // it would otherwise end the text early.
    return JuceKorvaneLib::ISamplesManager::DeserializeAudioSample(std::string(static_cast<const char*>(bytes), size))
        .GetPath();
}

// Cuts a name after its last non-digit character into a stem and a number.
std::pair<std::string, int64_t> SplitTrailingNumber(const std::string& name)
{
    // "Macro1_Mapped12" gives {"Macro1_Mapped", 12} and "Cutoff" gives {"Cutoff", 0}. A name made
    // of digits alone, or an empty one, comes back whole with number 0, so the stem is empty only
    // for an empty name. The cast to unsigned char is needed because std::isdigit is undefined for
    // negative char values. std::stoll throws when the digits do not fit into 64 bits.
    std::size_t end = name.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1])))
        --end;
    if (end == 0)
        return {name, 0};
    const std::string digits = name.substr(end);
    return {name.substr(0, end), digits.empty() ? 0 : std::stoll(digits)};
}

// The errors and notes of the mapping description's reader name it and the
// place of each check, as its diagnostics always have.
constexpr const char* kMappingSource = "ParamMappingMgr";

// The exception does not leave LoadConfig: it is caught there, logged, and turned into a false
// result. Since this function does not return, callers can go on using the value they have just
// checked without an else branch.
[[noreturn]] void FailMappingFile(const std::string& message, int line)
{
    throw CException(message, kMappingSource, line);
}

// The attribute's text; a missing one is the reader's error at `line`.
std::string RequiredAttribute(const XmlNode* element, std::string_view name, int line)
{
    // The null test comes first, so a missing element is reported in the same way as a missing
    // attribute. GetRequiredXmlAttribute is then reached with an attribute that is known to exist.
    if (element == nullptr || FindXmlAttribute(element, name) == nullptr)
        FailMappingFile("Attribute (" + std::string(name) + ") required not defined", line);
    return GetRequiredXmlAttribute(element, name);
}

// Lets LoadConfig tell an absent file from a broken one: an absent file is passed over, while a
// file that opens but does not parse is an error. The stream closes itself on return.
bool CanOpen(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

// The range test runs on the signed 64-bit value before the cast, so an id of -1 gives an empty
// name and does not become a huge unsigned number. The wide type takes both signed instrument ids
// and unsigned page numbers.
std::string ProductNameOf(int64_t id)
{
    return id >= 0 && id <= 110 ? JuceKorvaneLib::GetProductName(static_cast<uint32_t>(id)) : std::string();
}

// Leaves one level of nested propagation when it goes out of scope.
struct DepthGuard
{
    // Callers raise the counter in the initializer, as in DepthGuard{++mPropagationDepth};
    // pre-increment yields the member itself, so the reference binds to it. The destructor then
    // takes the level back on an early return and on an exception. Create the guard after
    // EnterPropagation has agreed, otherwise a refused call would lower the depth without having
    // raised it.
    int32_t& depth;
    ~DepthGuard() { --depth; }
};

} // namespace

// The present values for the message thread's computation: the shaping
// parameters from the parameters themselves, a driving source from the
// value arrays when given (a slot without arrays reads the parameter).
class ParamMappingMgr::EngineParamValues
{
public:
    static constexpr bool kMayAllocate = true;
    EngineParamValues(const ParamMappingMgr& mgr, const EngineValueArrays* arrays) : mMgr(mgr), mArrays(arrays) {}
    float Param(int32_t id) const { return mMgr.MappingValue(id); }
    float Source(int32_t id) const
    {
        if (mArrays != nullptr)
        {
            // The id is split into slot, kind and local number. An id with the internal bit, slot
            // 1 and local number 7 reads mInternal[1][7]; the same id without the bit reads
            // mVst[1][7]. A slot of 3 or more leaves no array to read.
            const auto raw = static_cast<uint32_t>(id);
            const uint32_t slot = SlotOfParamId(raw);
            const std::vector<float>* values =
                slot < 3 ? (IsInternalParamId(raw) ? mArrays->mInternal[slot] : mArrays->mVst[slot]) : nullptr;
            // The internal bit is cleared before the modulo, since it would otherwise distort the
            // local number. An index past the end of the array falls through to the parameter's
            // own value.
            const uint32_t index = (raw & ~kInternalParamBit) % kSlotIdStride;
            if (values != nullptr && index < values->size())
                return (*values)[index];
        }
        return mMgr.FloatValue(id);
    }

private:
    const ParamMappingMgr& mMgr;
    const EngineValueArrays* mArrays;
};

// Gives the key of mFamilies. "Macro1_Mapped1" and "Macro1_Mapped2" both yield "Macro1_Mapped",
// the text that MacroFamilyName(0) builds. Digits inside the name stay, so the families of
// different macros do not run together.
std::string MappingFamilyName(const std::string& name)
{
    return SplitTrailingNumber(name).first;
}

// rehash(8) asks for at least eight buckets from the start. The bucket count shapes the iteration
// order of these tables, and findOwner in InitializeSlot takes the first match in that order, so a
// change here can alter which of several matching parameters is chosen.
SlotMappings::SlotMappings()
{
    mMappableParams.max_load_factor(1.0f);
    mMappableParams.rehash(8);
    mMappingParamIndex.max_load_factor(1.0f);
    mMappingParamIndex.rehash(8);
}

// ---- life cycle -----------------------------------------------------------------

ParamMappingMgr::ParamMappingMgr(IMappingController* controller, IMidiAssignmentManager* midiAssignmentManager,
                                 const InstrumentParamDescProxy* paramDescProxy)
    : mController(controller), mMidiAssignmentManager(midiAssignmentManager),
      mParamDescProxy(paramDescProxy != nullptr ? paramDescProxy : &mOwnProxy)
{
    // Selects the built-in mBrowserPeers, so mSlotPeers is not null from construction on. The
    // vector for base values is searched linearly; the reserve spares it reallocations for the
    // first hundred entries.
    SetSlotPeers(nullptr);
    mBaseValues.reserve(100);
}

// Null means "back to the built-in peers", not "no peers". The pointer is stored as given and not
// owned, so the object behind it has to outlive its use here or be replaced by another call first.
void ParamMappingMgr::SetSlotPeers(IMappingSlotPeers* peers) { mSlotPeers = peers != nullptr ? peers : &mBrowserPeers; }

ParamMappingMgr::~ParamMappingMgr()
{
    // No change reaches the manager while its members go away.
    StopListening();
}

// A reserved role that the controller does not offer is left out of the list. For the tab
// selector, the found id and its two successors are added: 50 gives 50, 51 and 52. The successors
// are not checked here, which is why Initialize looks each id up before it registers.
std::vector<int32_t> ParamMappingMgr::ReservedControlIds() const
{
    std::vector<int32_t> ids;
    auto add = [&ids](std::optional<uint32_t> id) {
        if (id)
            ids.push_back(static_cast<int32_t>(*id));
    };
    add(mController->GetReservedInternalParamId(MappingReserved::kMidiAssign, 0));
    add(mController->GetReservedInternalParamId(MappingReserved::kMidiControllerName, 0));
    add(mController->GetReservedSlotParamId(MappingReserved::kMapAssignModeOn, 0));
    add(mController->GetReservedSlotParamId(MappingReserved::kMapControllerTab, 0));
    add(mController->GetReservedSlotParamId(MappingReserved::kMacroEdited, 0));
    add(mController->GetReservedSlotParamId(MappingReserved::kCurrentMapAssignTargetParamId, 0));
    if (const auto tab = mController->GetReservedSlotParamId(MappingReserved::kControllerTabSelect1, 0))
        for (int32_t k = 0; k < 3; ++k)
            ids.push_back(static_cast<int32_t>(*tab) + k);
    return ids;
}

// The lookup precedes the registration so that an unknown id leaves no listener entry behind.
// Callers that cannot trust an id, such as LoadCurrentSlot with a stored target, test it with
// FindParamInterface before they get here.
void ParamMappingMgr::Register(int32_t id)
{
    // Throws std::out_of_range for an id that names no parameter.
    mController->GetParamInterface(static_cast<uint32_t>(id));
    mController->RegisterController(id, this);
}

// An id for which GetNotifier gives null is passed over. ResetSlot, InitializeSlot and Terminate
// rely on this when they hand over whole lists of ids without a check of their own.
void ParamMappingMgr::Unregister(int32_t id)
{
    if (GetNotifier(static_cast<uint32_t>(id)) != nullptr)
        mController->UnregisterController(id, this);
}

// Fills the next state of the main slot, not the live one; the mappings themselves are collected
// later by InitializeSlot. The result is that of LoadConfig: a macro count that does not match is
// logged by InitMacroParams but does not make this call fail.
bool ParamMappingMgr::Initialize(JuceKorvaneLib::IPresetManager* presetManager, int32_t instrumentId)
{
    // Either a preset manager that is already set or an earlier call makes this return true with
    // nothing done. Terminate clears both marks, after which the manager can be initialized again.
    if (mPresetManager != nullptr || mInitialized)
        return true;
    mInitialized = true;
    mPresetManager = presetManager;
    mSlotMappings[0].mInstrumentId = instrumentId;
    mNextSlotMappings[0].mInstrumentId = instrumentId;
    // SwapSlotMappings exchanges whole objects, mSlot included. With the same number in both
    // copies, mSlot still equals the index after a swap, and ResetSlot depends on that when it
    // compares r.mSlot with 0.
    for (int32_t k = 0; k < 3; ++k)
    {
        mSlotMappings[static_cast<std::size_t>(k)].mSlot = k;
        mNextSlotMappings[static_cast<std::size_t>(k)].mSlot = k;
    }
    uint64_t expected = 0;
    if (const auto edited = mController->GetReservedSlotParamId(MappingReserved::kMacroEdited, 0))
        expected = mController->GetParamInterface(*edited).GetItemCount();
    // The order of these three calls matters. LoadConfig adds one family for each macro found here
    // and reads the instrument id set above; InitMappableParameters in turn looks its families up
    // in the names LoadConfig has loaded. Run earlier, it would log its parameters as unknown and
    // leave them out.
    InitMacroParams(mNextSlotMappings[0], 0, instrumentId, expected);
    const bool result = LoadConfig();
    InitMappableParameters(mNextSlotMappings[0], 0, instrumentId, mMappedParamNames);
    // The ids after "ControllerTabSelect1" are taken on trust from the
    // reserved table; only those that name a parameter are followed.
    mReservedControlIds = ReservedControlIds();
    mControls = {ReservedInternal(MappingReserved::kMidiControllerName), Reserved(MappingReserved::kMapAssignModeOn),
                 Reserved(MappingReserved::kMacroEdited), ReservedInternal(MappingReserved::kMidiAssign),
                 Reserved(MappingReserved::kMapControllerTab), Reserved(MappingReserved::kControllerTabSelect1)};
    for (int32_t id : mReservedControlIds)
        if (mController->FindParamInterface(static_cast<uint32_t>(id)) != nullptr)
            mController->RegisterController(id, this);
    return result;
}

void ParamMappingMgr::SetPresetManager(JuceKorvaneLib::IPresetManager* presetManager)
{
    mPresetManager = presetManager;
}

// To be called after InitializeSlot has filled the next state. The former live state is not thrown
// away but becomes the next one; the following InitializeSlot of this slot unregisters what it
// still listens to. A slot number above 2 is ignored.
void ParamMappingMgr::SwapSlotMappings(uint32_t slot)
{
    if (slot < 3)
        std::swap(mSlotMappings[slot], mNextSlotMappings[slot]);
}

// The slots are reset first, while the reserved ids and the preset manager are still in place.
// ResetSlot gets false, so macro targets in other slots are not frozen at their present values.
void ParamMappingMgr::Terminate()
{
    for (uint32_t slot = 0; slot < 3; ++slot)
        ResetSlot(slot, false);
    for (int32_t id : mReservedControlIds)
        Unregister(id);
    mReservedControlIds.clear();
    mControls = {};
    mPresetManager = nullptr;
    mInitialized = false;
    mKeepMacroPositions = false;
}

// The dirty mark is raised only when an entry was really removed, so a reset of a parameter
// without base value does not count as a change. ResetSlot publishes once after its removals
// instead of doing so per parameter.
void ParamMappingMgr::RemoveBaseValue(int32_t id)
{
    if (std::erase_if(mBaseValues, [id](const auto& e) { return e.first == id; }) != 0)
        mBaseValuesDirty = true;
}

// Empties the live state of one slot and cuts the links that point into it from the others. Ids
// are unregistered before the lists that hold them are cleared, because afterwards nothing would
// tell which parameters to let go. The mappable parameters and selector lists stay. A slot number
// above 2 is not an error: the result is true and nothing happens.
bool ParamMappingMgr::ResetSlot(uint32_t slot, bool keepMacroValues)
{
    if (slot >= 3)
        return true;
    if (mMacroContentPanel != nullptr)
        mMacroContentPanel->RebindSlot(slot);
    // The selectors go blank; their keys and lists stay.
    SlotMappings& live = mSlotMappings[slot];
    for (const auto& [id, widgets] : live.mParamSelectors)
        for (ParamSelector* selector : widgets)
        {
            selector->SetText("");
            selector->repaint();
        }
    for (int32_t id : live.mListenedParamIds)
    {
        Unregister(id);
        RemoveBaseValue(id);
    }
    for (const auto& [id, ref] : live.mMappingParamIndex)
        Unregister(id);
    live.mMappingParamIndex.clear();
    live.mListenedParamIds.clear();
    live.mFamilies.clear();
    live.mMacroParamIds.clear();
    live.mMacroNameParamIds.clear();
    live.mMacroNames.clear();

    for (SlotMappings& r : mSlotMappings)
    {
        for (auto& [name, family] : r.mFamilies)
        {
            for (std::size_t i = 0; i < family.mMappingParamIds.size(); ++i)
            {
                // With -2 the stored id is read as it stands, without a slot offset added.
                const int32_t t = GetAssignedTarget(family.mMappingParamIds[i], -2);
                const int32_t m = At(family.mSourceParamIds, i);
                bool keep = false;
                if (keepMacroValues && r.mSlot == 0 && m != kNone)
                {
                    // With keepMacroValues, a main slot mapping whose source is a macro is cut
                    // whatever slot its target is in. A source counts as a macro when it is
                    // mappable and has more than one mapping.
                    const ParamDescriptor& md = Descriptor(m);
                    keep = md.HasMappingFlag(Mappable) && md.mNbMapping > 1;
                }
                uint32_t targetSlot = 0;
                if (t == kNone || !SlotOf(t, targetSlot) || (targetSlot != slot && !keep))
                    continue;
                // The target has to be cleared before SetTotalValue runs, because that call
                // subtracts the contributions still linked. Take a base of 0.3 and a macro adding
                // 0.4: with the link gone the contribution is 0, the new base becomes 0.7 and the
                // parameter stays where it was heard.
                SetMappingTarget(family.mMappingParamIds[i], r.mSlot, kNone, family, static_cast<uint32_t>(i));
                if (keep)
                    SetTotalValue(MappingSource::kEdit, t, FloatValue(t));
            }
        }
    }
    for (SlotMappings& r : mSlotMappings)
    {
        // Other slots may listen to parameters of the slot being reset; those registrations go
        // too. erase returns the next element, so the iterator is advanced by hand only in the
        // branch that keeps an entry.
        for (auto it = r.mListenedParamIds.begin(); it != r.mListenedParamIds.end();)
        {
            uint32_t s = 0;
            if (SlotOf(*it, s) && s == slot)
            {
                Unregister(*it);
                RemoveBaseValue(*it);
                it = r.mListenedParamIds.erase(it);
            }
            else
                ++it;
        }
    }
    PublishBaseValues();
    return true;
}

// ---- scans ----------------------------------------------------------------------

void ParamMappingMgr::ScanDescriptors(int32_t instrumentId, uint32_t slot,
                                      const std::function<void(int32_t, const ParamDescriptor&)>& visit) const
{
    // An id is derived from the position of a descriptor in its list, so the counter has to
    // advance for every descriptor, whether the visitor wants it or not. It restarts at 0 for the
    // internal list: the third internal descriptor of slot 2 gets MakeSlotParamId(2,
    // kInternalParamBit | 2). Exported descriptors are visited before internal ones, and the
    // family lists inherit that order.
    const InstrumentParamDesc& set = InstrumentParamDescArray::Get().GetInstrumentParamDesc(instrumentId);
    uint32_t local = 0;
    for (const ParamDescriptor& d : set.GetVstDescriptors())
        visit(static_cast<int32_t>(MakeSlotParamId(slot, local++)), d);
    local = 0;
    for (const ParamDescriptor& d : set.GetInternalDescriptors())
        visit(static_cast<int32_t>(MakeSlotParamId(slot, kInternalParamBit | local++)), d);
}

// A macro is a mappable parameter with more than one mapping. The name list is brought to the
// length of the macro list so that both share an index: four macros with three name parameters end
// up as three ids and one kNone, with a false result. No name parameters at all is accepted and
// gives kNone throughout. Even when the result is false, the lists are filled and usable.
bool ParamMappingMgr::InitMacroParams(SlotMappings& s, uint32_t slot, int32_t instrumentId, uint64_t expected)
{
    s.mMacroParamIds.clear();
    s.mMacroNameParamIds.clear();
    s.mMacroNames.clear();
    ScanDescriptors(instrumentId, slot, [&s](int32_t id, const ParamDescriptor& d) {
        if (d.HasMappingFlag(Mappable) && d.mNbMapping > 1)
            s.mMacroParamIds.push_back(id);
    });
    ScanDescriptors(instrumentId, slot, [&s](int32_t id, const ParamDescriptor& d) {
        if (d.HasMappingFlag(IsMacroNameParam))
            s.mMacroNameParamIds.push_back(id);
    });
    const std::size_t macros = s.mMacroParamIds.size();
    bool result = true;
    if (s.mMacroNameParamIds.empty())
        s.mMacroNameParamIds.assign(macros, kNone);
    if (s.mMacroNameParamIds.size() != macros)
    {
        CLog::Log("parameters", kLogError, "There is ", macros, " macro parameters, but there is ",
                  s.mMacroNameParamIds.size(),
                  " parameters to give the name of these macros. These numbers should be equal.");
        s.mMacroNameParamIds.resize(macros, kNone);
        result = false;
    }
    s.mMacroNames.resize(macros);
    if (expected != macros)
    {
        CLog::Log("parameters", kLogError, "The parameter ", "Macro Edited", " has ", expected,
                  " macros, but there are actually ", macros,
                  " macro parameters defined in the XML.\n[LOG] ## (A macro is a param with mappable=\"1\" and "
                  "nb_mapping=\"X\", X > 1)");
        return false;
    }
    return result;
}

// A mapping parameter "Macro2_Mapped1" is looked up under its stem "Macro2_Mapped"; a parameter
// whose family is not in the list is logged and not mappable. The entry keeps an index into the
// list, not a pointer, so growth of the vector does not invalidate it. In a part the target slot
// is the part itself; in the main slot it is the descriptor's, where a negative value means the
// current slot.
void ParamMappingMgr::InitMappableParameters(SlotMappings& s, uint32_t slot, int32_t instrumentId,
                                             const std::vector<MappedParamDesc>& names)
{
    s.mMappableParams.clear();
    s.mParamSelectors.clear();
    ScanDescriptors(instrumentId, slot, [&](int32_t id, const ParamDescriptor& d) {
        if (!d.HasMappingFlag(Mappable))
            return;
        const std::string stem = MappingFamilyName(d.mMappingParam);
        const auto it = std::find_if(names.begin(), names.end(), [&stem](const auto& e) { return e.mName == stem; });
        if (it == names.end())
        {
            CLog::Log("parameters", kLogError, "Couldn't find parameter ", stem,
                      " in the list of mapped parameters for instrument ", ProductNameOf(instrumentId), ".");
            return;
        }
        s.mMappableParams[id] = MappableParamInfo{static_cast<std::size_t>(it - names.begin()), d.mName,
                                                  d.mMappingParam, d.mNbMapping,
                                                  slot != 0 ? static_cast<int32_t>(slot) : d.mMappedSlot};
        // The subscript creates an empty widget list. FindSelectorList uses its presence to tell
        // mappable parameters from others.
        s.mParamSelectors[id];
    });
    if (s.mMappableParams.empty() &&
        !(instrumentId >= 0 && JuceKorvaneLib::IsEffectProduct(static_cast<uint32_t>(instrumentId))))
        CLog::Log("parameters", kLogError, "InitMappableParameters : Couldn't find any mappable parameters.");
}

// Returns the kind and the slot the targets lie in. The two built-in families need no entry in the
// description. A destination of -1 is replaced by the given slot, while -2 is handed on unchanged.
// An unknown name throws, so the description must be loaded before InitializeSlot runs.
std::pair<int32_t, int32_t> ParamMappingMgr::GetFamilyKind(const std::string& familyName, uint32_t slot) const
{
    if (familyName == kPlainMapped || familyName == kHwMapped)
        return {kHwFamily, 0};
    if (const MappedParamDesc* desc = FindMappedParamDesc(familyName))
        return {desc->mMappingType, desc->mDestSlot == -1 ? static_cast<int32_t>(slot) : desc->mDestSlot};
    KORVANE_THROW("Can't find mapping family " + familyName);
}

// Rebuilds the next state of a slot from the instrument's descriptors: one pass collects mapping
// parameters and their companions into families, then the lists are checked and brought to equal
// length. The live state is only read here; SwapSlotMappings has to follow. It also makes the slot
// the current one, and that stays so after the call.
bool ParamMappingMgr::InitializeSlot(uint32_t slot, int32_t instrumentId)
{
    CTiming timing("ParamMappingMgr::InitializeSlot", kLogInfo, "timing");
    if (slot > 2)
        return false;
    // Instrument 0 in the main slot stands for the product itself. In a part it means an empty
    // slot: the old registrations are dropped below and the call succeeds with no families.
    if (slot == 0 && instrumentId == 0)
        instrumentId = IMappingController::kProductInstrumentId;
    mCurrentSlot = slot;
    SlotMappings& r = mNextSlotMappings[slot];
    r.mFamilies.clear();
    for (int32_t id : r.mListenedParamIds)
        Unregister(id);
    r.mListenedParamIds.clear();
    for (const auto& [id, ref] : r.mMappingParamIndex)
        Unregister(id);
    r.mMappingParamIndex.clear();
    if (instrumentId == 0)
    {
        r.mInstrumentId = 0;
        return true;
    }

    bool result = true;
    // The macro and mappable lists of the main slot were already built by Initialize. A part may
    // hold another instrument at each call and is therefore scanned again.
    if (slot != 0)
    {
        uint64_t expected = 0;
        if (const auto edited = mController->GetReservedSlotParamId(MappingReserved::kMacroEdited, 0))
            expected = mController->GetParamInterface(*edited).GetItemCount();
        result = InitMacroParams(r, slot, instrumentId, expected);
        InitMappableParameters(r, slot, instrumentId, mMappedParamNames);
    }

    std::unordered_map<std::string, std::pair<int32_t, int32_t>> kindCache;
    auto kindOf = [&](const std::string& name) {
        auto it = kindCache.find(name);
        if (it == kindCache.end())
            it = kindCache.emplace(name, GetFamilyKind(name, slot)).first;
        return it->second;
    };
    // The mappable parameter that a parameter belongs to: first in this slot,
    // then in the live state of the other slots.
    auto findOwner = [&](auto&& matches) -> std::pair<int32_t, const MappableParamInfo*> {
        for (const auto& [id, info] : r.mMappableParams)
            if (matches(info))
                return {id, &info};
        // The other slots are searched in their live state. For a part parameter driven from the
        // main slot, the main slot must therefore have been swapped in first; otherwise no owner
        // is found, and the source of the mapping is recorded as kNone.
        for (uint32_t other = 0; other < 3; ++other)
            if (other != slot)
                for (const auto& [id, info] : mSlotMappings[other].mMappableParams)
                    if (matches(info))
                        return {id, &info};
        return {kNone, nullptr};
    };

    constexpr uint32_t kCompanionFlags = IsMappingAmountParam | IsMappingAmountEnvParam | IsMappingBaseValueParam |
                                         IsMappingTotalValueParam | IsMappingMinValueParam | IsMappingMaxValueParam;
    // Companion lists grow in descriptor order, and index i has to mean the same mapping in each
    // of them. The descriptors must therefore name amounts, envelopes, bases and totals in the
    // same order as the mapping parameters. A companion whose owner is not found is dropped and
    // leaves no gap behind.
    ScanDescriptors(instrumentId, slot, [&](int32_t id, const ParamDescriptor& d) {
        if (d.HasMappingFlag(IsMappingParam))
        {
            const std::string familyName = MappingFamilyName(d.mName);
            MappingFamily& f = r.mFamilies[familyName];
            f.mMappingParamIds.push_back(id);
            const auto [kind, familySlot] = kindOf(familyName);
            f.mKind = kind;
            if (kind != kHwFamily)
            {
                Register(id);
                r.mMappingParamIndex.try_emplace(
                    id, MappingParamRef{familyName, static_cast<uint32_t>(f.mMappingParamIds.size() - 1), slot,
                                        familySlot});
            }
            const auto owner = findOwner(
                [&](const MappableParamInfo& info) { return MatchesMappingParamName(info, d.mName, slot); });
            // The source is added even when it is kNone, because this list must keep the same
            // length as mMappingParamIds.
            f.mSourceParamIds.push_back(owner.first);
            return;
        }
        if ((d.mMappingFlags & kCompanionFlags) == 0)
            return;
        const auto owner = findOwner([&](const MappableParamInfo& info) {
            return info.mName == d.mMappableParam &&
                   (info.mTargetSlot < 0 || info.mTargetSlot == static_cast<int32_t>(slot));
        });
        if (owner.second == nullptr)
            return;
        const std::string familyName = mMappedParamNames.at(owner.second->mDescIndex).mName;
        MappingFamily& f = r.mFamilies[familyName];
        f.mKind = kindOf(familyName).first;
        if (d.HasMappingFlag(IsMappingAmountParam))
            f.mAmountParamIds.push_back(id);
        else if (d.HasMappingFlag(IsMappingAmountEnvParam))
        {
            // The parameters of an envelope arrive in a fixed order: the point count, then the x
            // values, then the y values. The item list of the first one tells how many points
            // there are. With three items the sequence is count, x0, x1, x2, y0, y1, y2, and the
            // next envelope parameter opens a new entry once IsComplete reports the last one full.
            if (f.mEnvelopes.empty())
                f.mEnvelopePointCount = d.GetItemList().mNames.size();
            if (f.mEnvelopes.empty() || f.mEnvelopes.back().IsComplete())
            {
                MappingEnvelopeParams e;
                e.mPointCount = static_cast<uint32_t>(f.mEnvelopePointCount);
                f.mEnvelopes.push_back(e);
            }
            MappingEnvelopeParams& e = f.mEnvelopes.back();
            ++e.mCollectedParamCount;
            if (e.mPointCountParamId == kNone)
                e.mPointCountParamId = id;
            else if (e.mPointXCount < e.mPointCount)
                PointSlot(e.mPointXParamIds, e.mPointXCount++) = id;
            else if (e.mPointYCount < e.mPointCount)
                PointSlot(e.mPointYParamIds, e.mPointYCount++) = id;
        }
        else if (d.HasMappingFlag(IsMappingBaseValueParam))
            f.mBaseValueParamIds.push_back(id);
        else if (d.HasMappingFlag(IsMappingTotalValueParam))
            f.mTotalValueParamIds.push_back(id);
        else if (d.HasMappingFlag(IsMappingMinValueParam))
            f.mMinValueParamIds.push_back(id);
        else
            f.mMaxValueParamIds.push_back(id);
    });

    // A part's hardware family takes the main slot's value parameters; a
    // main slot or part without that family has nothing to share.
    const auto mainFamily = mSlotMappings[0].mFamilies.find(kHwMapped);
    const auto partFamily = r.mFamilies.find(kHwMapped);
    if (slot != 0 && mainFamily != mSlotMappings[0].mFamilies.end() && partFamily != r.mFamilies.end())
    {
        const MappingFamily& main = mainFamily->second;
        MappingFamily& part = partFamily->second;
        part.mTotalValueParamIds = main.mTotalValueParamIds;
        part.mMinValueParamIds = main.mMinValueParamIds;
        part.mMaxValueParamIds = main.mMaxValueParamIds;
    }

    for (auto& [name, f] : r.mFamilies)
    {
        // This check has to precede the resizing below, which would hide a difference between the
        // two lists.
        if (f.mAmountParamIds.size() != f.mEnvelopes.size())
            throw CException("Inconsistency between macro amount and envelopes size",
                             "Korvane::WrapperLib::ParamMappingMgr::InitializeSlot", __LINE__);
        // A response curve needs a first and a last point; the refit and the
        // reset of a mapping address both.
        if (!f.mEnvelopes.empty() && f.mEnvelopePointCount < 2)
            throw CException("Mapping envelope of " + name + " has fewer than two points",
                             "Korvane::WrapperLib::ParamMappingMgr::InitializeSlot", __LINE__);
        // From here on these lists can be used with any index of mMappingParamIds; kNone marks a
        // companion that does not exist. The minimum and maximum lists are not padded, so they
        // have to be read through At, which gives kNone past their end.
        const std::size_t n = f.mMappingParamIds.size();
        f.mAmountParamIds.resize(n, kNone);
        f.mTargetParamIds.resize(n, kNone);
        f.mEnvelopes.resize(n);
        f.mBaseValueParamIds.resize(n, kNone);
        f.mTotalValueParamIds.resize(n, kNone);
    }
    r.mInstrumentId = instrumentId;
    return result;
}

// ---- accessors ------------------------------------------------------------------

const MappedParamDesc* ParamMappingMgr::FindMappedParamDesc(const std::string& familyName) const
{
    for (const MappedParamDesc& e : mMappedParamNames)
        if (e.mName == familyName)
            return &e;
    return nullptr;
}

const MappedParamDesc* ParamMappingMgr::DescOf(const MappableParamInfo& info) const
{
    return info.mDescIndex < mMappedParamNames.size() ? &mMappedParamNames[info.mDescIndex] : nullptr;
}

const MappingFamily* ParamMappingMgr::FindMacroFamily(const SlotMappings& s, std::size_t n) const
{
    const auto it = s.mFamilies.find(MacroFamilyName(n));
    return it != s.mFamilies.end() ? &it->second : nullptr;
}

MappingFamily* ParamMappingMgr::FindMacroFamily(SlotMappings& s, std::size_t n)
{
    const auto it = s.mFamilies.find(MacroFamilyName(n));
    return it != s.mFamilies.end() ? &it->second : nullptr;
}

// Looks at the slot selected, not at the current one. The answer comes from the data held by the
// mapping parameters; a single assigned target is enough. A macro number past the list gives
// false.
bool ParamMappingMgr::IsMacroMapped(std::size_t n) const
{
    const SlotMappings& s = mSlotMappings.at(mSelectedSlot);
    if (n >= s.mMacroParamIds.size())
        return false;
    const MappingFamily* f = FindMacroFamily(s, n);
    if (f == nullptr)
        return false;
    return std::any_of(f->mMappingParamIds.begin(), f->mMappingParamIds.end(),
                       [this](int32_t p) { return GetAssignedTarget(p, -2) != kNone; });
}

bool ParamMappingMgr::HasMacroMappedToInternalParam() const
{
    const auto edited = mController->GetReservedSlotParamId(MappingReserved::kMacroEdited, 0);
    if (!edited)
        return false;
    const uint64_t count = mController->GetParamInterface(*edited).GetItemCount();
    const SlotMappings& s = mSlotMappings.at(mSelectedSlot);
    for (std::size_t n = 0; n < count; ++n)
    {
        const MappingFamily* f = n < s.mMacroParamIds.size() ? FindMacroFamily(s, n) : nullptr;
        if (f == nullptr)
            continue;
        for (int32_t p : f->mMappingParamIds)
        {
            const int32_t t = GetAssignedTarget(p, -2);
            // An id that is negative as a signed number counts as internal here. kNone is negative
            // as well and has to be excluded separately, otherwise an unassigned mapping would
            // count.
            if (t < 0 && t != kNone)
                return true;
        }
    }
    return false;
}

// Works on the live main slot alone. An unknown name is logged, whereas a known parameter that is
// not mappable gives null without a message. The returned pointer leads into the table itself, so
// changes made through it last.
std::vector<ParamSelector*>* ParamMappingMgr::FindSelectorList(const std::string& name)
{
    const auto id = InstrumentParamDescArray::Get().GetParamIdFromName(mController->GetSlotInstrumentId(0), name);
    if (!id)
    {
        CLog::Log("parameters", kLogError, "ParamMappingMgr::RecordParamSelector : No ParamId found for parameter: ",
                  name);
        return nullptr;
    }
    // Parameters that are not mappable have no list.
    const auto it = mSlotMappings[0].mParamSelectors.find(static_cast<int32_t>(*id));
    return it != mSlotMappings[0].mParamSelectors.end() ? &it->second : nullptr;
}

// The widget is kept as a raw pointer, and ResetSlot and LoadCurrentSlot call SetText and repaint
// on it. It has to be taken out with UnrecordParamSelector before it is destroyed. Recording the
// same widget twice adds two entries, and one call to unrecord removes both.
void ParamMappingMgr::RecordParamSelector(const std::string& name, ParamSelector* widget)
{
    if (auto* list = FindSelectorList(name))
        list->push_back(widget);
}

void ParamMappingMgr::UnrecordParamSelector(const std::string& name, ParamSelector* widget)
{
    if (auto* list = FindSelectorList(name))
        std::erase(*list, widget);
}

// ---- mapping description --------------------------------------------------------

float ParamMappingMgr::EvaluateFormula(const std::string& formula, float defaultValue,
                                       const ArithmeticExpression::HashValues& namedValues)
{
    // An empty formula means "use the default" and is not an error. Without named values the text
    // is read by std::stof, which accepts trailing text, so "0.5x" gives 0.5. With {"_CUR_", 0.8}
    // the formula "_CUR_" gives 0.8. A formula that cannot be evaluated is logged and yields -1,
    // which the caller receives like an ordinary number.
    if (formula.empty())
        return defaultValue;
    try
    {
        if (namedValues.empty())
            return std::stof(formula);
        return static_cast<float>(ArithmeticExpression::Evaluate(formula, namedValues));
    }
    catch (...)
    {
        CLog::Log("parameters", kLogError, "Invalid formula ", formula);
        return -1.0f;
    }
}

// The first pass finds the highest slot id so that the second can write by index. The elements may
// come in any order: ids 2 and 0 give three pages, of which page 1 stays empty. An id that is not
// a number makes std::stoul throw, which ends the load in LoadConfig.
bool ParamMappingMgr::LoadSlotPages(const XmlNode* element, MappedParamDesc& entry)
{
    std::size_t count = 0;
    for (const XmlNode* s = element->first_node("slot"); s != nullptr; s = s->next_sibling("slot"))
        count = std::max<std::size_t>(count, std::stoul(RequiredAttribute(s, "id", 4239)) + 1);
    entry.mPages.resize(count);
    for (const XmlNode* s = element->first_node("slot"); s != nullptr; s = s->next_sibling("slot"))
    {
        const std::size_t id = std::stoul(RequiredAttribute(s, "id", 4245));
        if (!ParamMappingInstrumentData::LoadDefaultParams(s, entry.mPages[id], mInstrumentMappingData[0]))
            return false;
    }
    return true;
}

// Walks the description recursively; each block extends the name prefix for what is inside it. A
// block "Knob" with nbblock 3 around a parameter "Mapped" yields "Knob1_Mapped" to "Knob3_Mapped",
// while nbblock 1 gives "Knob_Mapped" without a number and 0 loads nothing. An empty inner name
// keeps the prefix as it is. The repeat number, counted from 0, reaches the parameters as index.
bool ParamMappingMgr::LoadMappedParams(const XmlNode* element, const std::string& prefix, int32_t index)
{
    const int32_t mainProduct = mNextSlotMappings[0].mInstrumentId;
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string name = RequiredAttribute(child, "name", 4258);
        const std::string fullName = prefix.empty() ? name : (name.empty() ? prefix : prefix + "_" + name);
        if (IsXmlNodeNamed(child, "block"))
        {
            const unsigned long nbblock = std::stoul(RequiredAttribute(child, "nbblock", 4266));
            for (unsigned long m = 0; m < nbblock; ++m)
                if (!LoadMappedParams(child, nbblock < 2 ? fullName : fullName + std::to_string(m + 1),
                                      static_cast<int32_t>(m)))
                    return false;
        }
        else if (IsXmlNodeNamed(child, "param"))
        {
            const XmlNode* kinds[] = {child->first_node("instrument"), child->first_node("slot"),
                                      child->first_node("dest")};
            // Each comparison counts as 0 or 1, so the sum is the number of different kinds of
            // children, not the number of children.
            const int present = (kinds[0] != nullptr) + (kinds[1] != nullptr) + (kinds[2] != nullptr);
            if (present != 1)
            {
                CLog::LogWithLocation(kMappingSource, 4280, __func__, "parameters", kLogError, "Mapped parameter ", fullName,
                          " must have exactly one kind of children among instrument, slot and dest");
                return false;
            }
            MappedParamDesc entry;
            entry.mName = fullName;
            if (const XmlAttribute* a = FindXmlAttribute(child, "default_mapping"))
                entry.mDefaultMapping = GetXmlBoolAttribute(a, name);
            const std::string destSlot = RequiredAttribute(child, "dest_slot", 4290);
            // "current" becomes -1, which users replace by the slot at hand, and "any" becomes -2,
            // for which GetAssignedTarget returns the stored id without an offset. Other text must
            // be a number, or std::stoi throws.
            entry.mDestSlot = destSlot == "current" ? -1 : destSlot == "any" ? -2 : std::stoi(destSlot);
            for (std::size_t s = 0; s < 3; ++s)
                if (const XmlAttribute* a = FindXmlAttribute(child, "prefix_slot" + std::to_string(s)))
                    entry.mSlotPrefixes[s].assign(a->value(), a->value_size());
            if (kinds[0] != nullptr)
            {
                entry.mMappingType = ByInstrument;
                entry.mBlockIndex = -1;
            }
            else if (kinds[1] != nullptr)
            {
                entry.mMappingType = BySlot;
                entry.mBlockIndex = -1;
            }
            else
            {
                // A parameter with dest children has one page for all instruments and slots. It
                // remembers in which repeat of its block it stands, and its destination is set to
                // the current slot whatever dest_slot says, although that attribute still has to
                // be present.
                entry.mMappingType = Single;
                entry.mBlockIndex = index;
                entry.mDestSlot = -1;
            }
            // The entry is moved into the list first and its pages are filled in place. The
            // reference stays valid because nothing else is added to the list until the pages are
            // loaded.
            mMappedParamNames.push_back(std::move(entry));
            MappedParamDesc& added = mMappedParamNames.back();
            bool filled = false;
            if (kinds[0] != nullptr)
                filled = ParamMappingInstrumentData::LoadInstrumentDefaults(child, added.mPages,
                                                                             mInstrumentMappedParams,
                                                                             mInstrumentMappingData);
            else if (kinds[1] != nullptr)
                filled = LoadSlotPages(child, added);
            else
            {
                added.mPages.resize(1);
                filled = ParamMappingInstrumentData::LoadDefaultParams(child, added.mPages[0],
                                                                        mInstrumentMappingData[0]);
            }
            if (!filled)
                return false;
        }
        else if (IsXmlNodeNamed(child, "defaultmappingmacro"))
        {
            if (!ParamMappingInstrumentData::LoadDefaultMacros(child, mInstrumentMappedParams,
                                                               mInstrumentMappingData, mainProduct))
                return false;
        }
    }
    return true;
}

// Reads the main description and, for some products, the default macros of the other products
// before it. No main file is not an error: the call logs a note and returns true with no mappings
// loaded. On a failure, entries read up to that point remain in the lists, and the result is
// false.
bool ParamMappingMgr::LoadConfig()
{
    const std::string folder = Platform::ToNativePath(Resources::GetInstance().GetResourcesFolder());
    const std::string main = folder + "/mapping.pref.xml";
    if (!CanOpen(main))
    {
        CLog::LogWithLocation(kMappingSource, 4343, __func__, "parameters", kLogInfo, " No param mapping file : ", main);
        return true;
    }
    const int32_t mainProduct = mNextSlotMappings[0].mInstrumentId;
    const bool hostMode = mainProduct == 1 || mainProduct == 50 || mainProduct == 60;
    try
    {
        if (hostMode)
        {
            for (uint32_t p = 0; p <= 110; ++p)
            {
                const std::string path =
                    folder + "/" + JuceKorvaneLib::GetProductDisplayName(p, true) + "/resources/" + "/mapping.pref.xml";
                // A product without its own description is skipped, but one whose file opens and
                // cannot be parsed ends the whole load.
                if (!CanOpen(path))
                    continue;
                std::unique_ptr<XmlDoc> doc;
                std::string text;
                const XmlNode* root = LoadXmlDocument(path, doc, text) ? doc->first_node("rootnode") : nullptr;
                if (root == nullptr)
                    FailMappingFile("Error on opening mapping XML file : " + path, 4363);
                ParamMappingInstrumentData::LoadDefaultMacros(root->first_node("defaultmappingmacro"),
                                                              mInstrumentMappedParams, mInstrumentMappingData,
                                                              static_cast<int32_t>(p));
            }
        }
        // RapidXML nodes point into the text they were parsed from, so both the document and its
        // text have to live as long as root is used.
        std::unique_ptr<XmlDoc> doc;
        std::string text;
        const XmlNode* root = LoadXmlDocument(main, doc, text) ? doc->first_node("rootnode") : nullptr;
        if (root == nullptr)
            FailMappingFile("Error on opening mapping XML file : " + main, 4380);
        if (!LoadMappedParams(root, {}, 0))
            FailMappingFile("Load mapped parameter failed on file : " + main, 4386);

        if (!hostMode)
        {
            // Adds a family for each macro of the slot, named like "Macro1_Mapped". Its single
            // page is empty, yet it must exist because LoadCurrentSlot skips a family that has no
            // page 0; the default targets come from mInstrumentMappedParams instead. mBlockIndex
            // carries the macro's number from 0, and -2 lets its targets lie in any slot.
            const SlotMappings& current = mNextSlotMappings[mCurrentSlot];
            for (std::size_t i = 0; i < current.mMacroParamIds.size(); ++i)
            {
                MappedParamDesc entry;
                entry.mName = MacroFamilyName(i);
                entry.mMappingType = Single;
                entry.mPages.resize(1);
                entry.mDefaultMapping = false;
                entry.mBlockIndex = static_cast<int32_t>(i);
                entry.mDestSlot = -2;
                mMappedParamNames.push_back(std::move(entry));
            }
        }

        // Every MIDI controller named by a layout must be one the controller knows.
        std::set<std::string> used;
        auto collect = [&used](const DefaultParamList& dests) {
            for (const DefaultParam& d : dests)
                for (const DefaultParamLayout& l : d.mLayouts)
                    used.insert(l.mName);
        };
        for (const auto& macros : mInstrumentMappedParams)
            for (const DefaultMacro& m : macros)
                collect(m.mDests);
        for (const MappedParamDesc& e : mMappedParamNames)
            for (const DefaultParamList& page : e.mPages)
                collect(page);
        for (const std::string& name : used)
            if (std::find(mMidiControllerNames.begin(), mMidiControllerNames.end(), name) ==
                mMidiControllerNames.end())
                FailMappingFile("Midi Controller name " + name +
                                    " used in mapping.pref.xml not existing in controllers.pref.xml",
                                4422);
        return true;
    }
    catch (const std::exception& e)
    {
        CLog::Log("parameters", kLogError, "[XML] Error on parse mapping file ", main, " : ", e.what());
    }
    catch (...)
    {
        CLog::Log("parameters", kLogError, "[XML] Error on parse mapping file ", main);
    }
    return false;
}

// ---- targets and pages ------------------------------------------------------------

uint32_t ParamMappingMgr::GetCurrentMappingPage(int32_t type) const
{
    // The result is an index into mPages. It is not checked against the number of pages here;
    // LoadCurrentSlot does that. A negative instrument id turns into a very large number by the
    // cast and so ends in that check as a missing page.
    switch (type)
    {
    case Single:
        return 0;
    case ByInstrument:
        return static_cast<uint32_t>(mSlotMappings.at(mCurrentSlot).mInstrumentId);
    case BySlot:
        return mCurrentSlot;
    default:
        CLog::LogWithLocation(kMappingSource, 3832, __func__, "parameters", kLogError, "unknown param mapping type",
                              type);
        throw std::out_of_range("unknown param mapping type" + std::to_string(type));
    }
}

namespace {

// Lists shorter than i give kNone, and a missing envelope becomes an empty one, so an entry reused
// for another mapping holds no leftovers in these fields.
void FillEntry(DrivingMapping& entry, const MappingFamily& f, std::size_t i)
{
    entry.mBaseValueParamId = At(f.mBaseValueParamIds, i);
    entry.mTotalValueParamId = At(f.mTotalValueParamIds, i);
    entry.mMinValueParamId = At(f.mMinValueParamIds, i);
    entry.mMaxValueParamId = At(f.mMaxValueParamIds, i);
    entry.mAmountParamId = At(f.mAmountParamIds, i);
    entry.mEnvelope = i < f.mEnvelopes.size() ? f.mEnvelopes[i] : MappingEnvelopeParams{};
}

} // namespace

// Finds the n-th mapping of a source, counted from 0. The description comes from the slot the
// source belongs to, but the family is taken from the current slot. When the result is false, the
// output arguments have not been touched.
bool ParamMappingMgr::FindMapping(int32_t source, std::size_t n, int32_t& mappingParamId, DrivingMapping& entry,
                                  std::pair<MappingFamily*, std::size_t>& position)
{
    if (mCurrentSlot >= 3)
        return false;
    uint32_t s = 0;
    if (!SlotOf(source, s))
        return false;
    const auto it = mSlotMappings[s].mMappableParams.find(source);
    if (it == mSlotMappings[s].mMappableParams.end() || n >= it->second.mNbMapping)
        return false;
    const MappedParamDesc* desc = DescOf(it->second);
    if (desc == nullptr)
        return false;
    const auto fit = mSlotMappings[mCurrentSlot].mFamilies.find(desc->mName);
    if (fit == mSlotMappings[mCurrentSlot].mFamilies.end())
        return false;
    MappingFamily& f = fit->second;
    std::size_t seen = 0;
    for (std::size_t j = 0; j < f.mSourceParamIds.size(); ++j)
    {
        // seen counts rows of this source alone, because the right side of || is not evaluated for
        // other rows. With sources {5, 7, 5, 5}, source 5 and n = 1, row 0 raises seen to 1, row 1
        // is skipped, and row 2 is the match.
        if (f.mSourceParamIds[j] != source || seen++ != n)
            continue;
        mappingParamId = f.mMappingParamIds[j];
        position = {&f, j};
        entry.mSourceId = source;
        if (j < f.mAmountParamIds.size())
            FillEntry(entry, f, j);
        else
            entry.mAmountParamId = kNone;
        return true;
    }
    return false;
}

bool ParamMappingMgr::FindMapping(int32_t source, std::size_t n, int32_t& mappingParamId, DrivingMapping& entry)
{
    std::pair<MappingFamily*, std::size_t> position{nullptr, 0};
    return FindMapping(source, n, mappingParamId, entry, position);
}

// Looks in the opposite direction from FindMapping: from a target to whatever drives it, over the
// three live slots. It compares mTargetParamIds, the full ids kept beside the stored ones, so
// SetMappingTarget has to keep that list up to date. New entries are appended; callers start with
// an empty list.
void ParamMappingMgr::GetDrivingMappings(int32_t target, DrivingMappingList& list) const
{
    for (uint32_t c = 0; c < 3; ++c)
    {
        for (const auto& [name, f] : mSlotMappings[c].mFamilies)
        {
            for (std::size_t i = 0; i < f.mTargetParamIds.size(); ++i)
            {
                if (f.mTargetParamIds[i] != target)
                    continue;
                const int32_t source = At(f.mSourceParamIds, i);
                if (f.mKind == BySlot)
                {
                    const auto& main = mSlotMappings[0].mMappableParams;
                    const auto it = main.find(source);
                    if (it == main.end())
                        continue;
                    // A family of this kind holds a mapping per slot for the same control. Only
                    // the mapping that belongs to the selected slot counts, otherwise the control
                    // would drive its targets in the other slots as well. A negative target slot
                    // means the slot the family was found in.
                    const int32_t d = it->second.mTargetSlot < 0 ? static_cast<int32_t>(c) : it->second.mTargetSlot;
                    if (d != static_cast<int32_t>(mSelectedSlot))
                        continue;
                }
                if (source == kNone)
                    continue;
                // Callers keep the amounts in arrays of kMaxDrivingMappings elements. Further
                // mappings are logged and left out, so the count cannot exceed those arrays.
                if (list.mCount >= kMaxDrivingMappings)
                {
                    CLog::Log("parameters", kLogError, "ParamMappingMgr - Trying to add a mapping in a full container");
                    continue;
                }
                DrivingMapping& e = list.mEntries[list.mCount++];
                e.mSourceId = source;
                e.mCachedSourceValue = -1.0f;
                FillEntry(e, f, i);
            }
        }
    }
}

// Goes through the conditions in their order and returns at the first that holds. A condition that
// fails but names an else parameter also ends the search, with the same envelope. When nothing
// decides, the destination's own name and envelope are used. An unknown first parameter ends the
// search with that fallback at once, while an unknown second or third one merely leaves its extra
// test out.
std::pair<std::string, MappingEnvelope> ParamMappingMgr::ResolveDefaultParam(const DefaultParam& dest,
                                                                             int32_t instrumentId, int32_t slot,
                                                                             IParamManager& params,
                                                                             const InstrumentParamDescProxy& proxy) const
{
    const InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
    auto idOf = [&](const std::string& name) -> std::optional<int32_t> {
        const auto local = store.GetParamIdFromName(instrumentId, name);
        if (!local)
        {
            CLog::Log("parameters", kLogError, "ParamMappingMgr: Can't find parameter '", name, "' in slot ", slot);
            return std::nullopt;
        }
        return static_cast<int32_t>(*local + static_cast<uint32_t>(slot) * kSlotIdStride);
    };
    auto indexOf = [&](int32_t id, float x) {
        const uint64_t k = proxy.GetDescriptor(instrumentId, LocalIndexOfParamId(static_cast<uint32_t>(id)))
                               .GetItemList()
                               .mNames.size();
        if (k == 0)
            return 0.0f;
        // Turns a value between 0 and 1 into an item number. With four items, 0.5 gives trunc(2.0)
        // = 2, and 1.0 gives 4, which the clamp brings back to the last item, 3.
        const double idx = std::clamp(std::trunc(static_cast<double>(k) * x), 0.0, static_cast<double>(k - 1));
        return static_cast<float>(idx);
    };
    // -1 marks a comparison value that the description did not give. The tests below are tried in
    // a fixed order and the first one given is used; a condition with none of them holds as soon
    // as its parameter exists.
    auto set = [](float f) { return f != -1.0f; };
    // A data parameter has no float value to compare: it reads as -1.
    auto valueOf = [&params](int32_t id) {
        const ParamValue& value = params.GetParamInterface(static_cast<uint32_t>(id)).GetValue();
        return value.IsData() ? -1.0f : value.GetFloat();
    };

    for (const DestCondition& c : dest.mConditions)
    {
        if (c.mIf == "1")
            return {c.mParam, c.mEnvelope};
        const auto p = idOf(c.mIf);
        if (!p)
            return {dest.mName, dest.mEnvelope};
        const float v = valueOf(*p);
        bool holds = true;
        if (c.mSampleActive)
        {
            // A sample parameter holds its sample's record; its path is
            // empty when no sample is loaded.
            const ParamDescriptor& d = proxy.GetDescriptor(instrumentId, LocalIndexOfParamId(*p));
            const ParamValue& value = params.GetParamInterface(static_cast<uint32_t>(*p)).GetValue();
            holds = d.HasFlag(IsAudioSampleObject) && value.IsData() && !LoadedSamplePath(value).empty();
        }
        else if (set(c.mDiscreteValue))
            holds = indexOf(*p, v) == c.mDiscreteValue;
        else if (set(c.mNotDiscreteValue))
            holds = indexOf(*p, v) != c.mNotDiscreteValue;
        else if (set(c.mValue))
            holds = v == c.mValue;
        else if (set(c.mGreaterThan))
            holds = v >= c.mGreaterThan;
        else if (set(c.mLessThan))
            holds = v <= c.mLessThan;

        // The extra tests can only narrow the result, since each is joined to holds with a logical
        // and. The third parameter is looked at only if the second was found.
        if (!c.mAndIf.empty())
        {
            if (const auto q = idOf(c.mAndIf))
            {
                const float w = valueOf(*q);
                if (set(c.mAndGreaterThan))
                    holds = holds && w >= c.mAndGreaterThan;
                else if (set(c.mAndLessThan))
                    holds = holds && w <= c.mAndLessThan;
                else if (set(c.mAndDiscreteValue))
                    holds = holds && indexOf(*q, w) == c.mAndDiscreteValue;
                else if (set(c.mAndNotDiscreteValue))
                    holds = holds && indexOf(*q, w) != c.mAndNotDiscreteValue;
                else if (set(c.mAndValue))
                    holds = holds && w == c.mAndValue;
                else if (set(c.mAndNotValue))
                    holds = holds && w != c.mAndNotValue;

                if (!c.mAnd2If.empty())
                {
                    if (const auto r = idOf(c.mAnd2If))
                    {
                        const float u = valueOf(*r);
                        if (set(c.mAnd2DiscreteValue))
                            holds = holds && indexOf(*r, u) == c.mAnd2DiscreteValue;
                        else if (set(c.mAnd2NotDiscreteValue))
                            holds = holds && indexOf(*r, u) != c.mAnd2NotDiscreteValue;
                        else if (set(c.mAnd2Value))
                            holds = holds && u == c.mAnd2Value;
                        else if (set(c.mAnd2NotValue))
                            holds = holds && u != c.mAnd2NotValue;
                    }
                }
            }
        }
        if (holds)
            return {c.mParam, c.mEnvelope};
        if (!c.mElseParam.empty())
            return {c.mElseParam, c.mEnvelope};
    }
    return {dest.mName, dest.mEnvelope};
}

namespace {

// Keys of the main slot have no prefix. For slot 1, the third mapping of macro 2 is stored under
// "_Slot1_Macro2_Mapped3".
std::string SlotPrefix(int64_t slot)
{
    return slot == 0 ? std::string() : "_Slot" + std::to_string(slot) + "_";
}

// A stored mapping target: the first four bytes as int32; fewer bytes hold none.
bool HoldsTarget(const std::map<std::string, std::string>& data, const std::string& key)
{
    const auto it = data.find(key);
    if (it == data.end() || it->second.size() < 4)
        return false;
    // The stored bytes need not be aligned for an int32, so they are copied instead of read
    // through a cast pointer.
    int32_t t = 0;
    std::memcpy(&t, it->second.data(), 4);
    return t != -1;
}

} // namespace

// A macro counts as assigned when its stored value is above 0, even without a target, or when one
// of its mappings holds a target. Compare PresetHoldsMacroMappings, for which the mere presence of
// a mapping entry is enough, even one that says "no target".
bool ParamMappingMgr::PresetHasMacroAssignments(const JuceKorvaneLib::PresetData& data, int32_t slot)
{
    const std::string p = SlotPrefix(slot);
    for (int i = 1; i <= 4; ++i)
    {
        const auto it = data.mParameters.find(p + "__Macro" + std::to_string(i));
        if (it != data.mParameters.end() && it->second > 0.0f)
            return true;
        for (int j = 1; j <= 32; ++j)
            if (HoldsTarget(data.mDataParameters, p + "Macro" + std::to_string(i) + "_Mapped" + std::to_string(j)))
                return true;
    }
    return false;
}

bool ParamMappingMgr::PresetHoldsMacroMappings(const JuceKorvaneLib::PresetData& data, uint32_t slot)
{
    const std::string p = SlotPrefix(slot);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 32; ++j)
            if (data.mDataParameters.count(p + "Macro" + std::to_string(i) + "_Mapped" + std::to_string(j)) != 0)
                return true;
    return false;
}

// Answers for the two parts; other slots give false. The hardware mappings are numbered from 0,
// unlike those of the macros, which start at 1.
bool ParamMappingMgr::PresetHasHardwareAssignments(const JuceKorvaneLib::PresetData& data, uint32_t slot)
{
    if (slot != 1 && slot != 2)
        return false;
    const std::string p = SlotPrefix(slot);
    for (int k = 0; k <= 19; ++k)
        if (HoldsTarget(data.mDataParameters, p + "__HW_Mapped__" + std::to_string(k)))
            return true;
    return false;
}

// ---- propagation ----------------------------------------------------------------

bool ParamMappingMgr::SlotOf(int32_t id, uint32_t& slot) const
{
    // kNone is excluded before the cast, as it would turn into a large id. When the result is
    // false because of kNone, slot keeps its former value.
    return id != kNone && mParamDescProxy->GetSlotIdFromParamId(static_cast<uint32_t>(id), slot);
}

const ParamDescriptor& ParamMappingMgr::Descriptor(int32_t id) const
{
    return mController->GetParamDescriptor(static_cast<uint32_t>(id));
}

float ParamMappingMgr::FloatValue(int32_t id) const
{
    return mController->GetFloatParamValue(static_cast<uint32_t>(id));
}

// Guards the mapping arithmetic: a NaN would spread through the sum into the base, the total and
// the parameters written from them. A value that is not finite is logged and replaced by the
// default, and a value that is not a float counts as 0. FloatValue makes no such check.
float ParamMappingMgr::MappingValue(int32_t id) const
{
    const BaseParameter& p = mController->GetParamInterface(static_cast<uint32_t>(id));
    const float v = p.GetValue().IsFloat() ? p.GetValue().GetFloat() : 0.0f;
    if (std::isfinite(v))
        return v;
    CLog::Log("parameters", kLogError, "Mapping parameter ", p.GetName(), " holds a value that is not finite (", v,
              "); its default ", p.GetDefaultValue(), " is used");
    return p.GetDefaultValue();
}

// While mKeepRestoredValues is set, nothing written through here reaches a parameter.
// SetMappingTarget and the envelope setup of ApplyDefaultMacroMapping call the controller directly
// and are not held back by it.
void ParamMappingMgr::Write(int32_t source, int32_t id, float value)
{
    if (id == kNone || mKeepRestoredValues)
        return;
    ParamValue v(value);
    mController->SetParamValue(source, static_cast<uint32_t>(id), v);
}

// The counterpart of SetMappingTarget. A stored 12 read with slot 1 becomes 12 + kSlotIdStride;
// with slot 0 or -2 it stays 12. A destination of -1 has to be replaced by a real slot before the
// call. Missing or short data counts as no target. The addition is done unsigned, so that an id
// with the internal bit cannot overflow a signed number.
int32_t ParamMappingMgr::GetAssignedTarget(int32_t mappingParamId, int32_t slot) const
{
    const ParamValue& value = mController->GetParamInterface(static_cast<uint32_t>(mappingParamId)).GetValue();
    const void* bytes = nullptr;
    uint32_t size = 0;
    value.GetData(bytes, size);
    if (size < 4 || bytes == nullptr)
        return kNone;
    int32_t t = kNone;
    std::memcpy(&t, bytes, 4);
    if (t == kNone)
        return kNone;
    if (slot == -2)
        return t;
    return static_cast<int32_t>(static_cast<uint32_t>(t) + static_cast<uint32_t>(slot) * kSlotIdStride);
}

const MappableParamInfo* ParamMappingMgr::FindMappable(int32_t id, uint32_t& slot) const
{
    for (slot = 0; slot < 3; ++slot)
    {
        const auto it = mSlotMappings[slot].mMappableParams.find(id);
        if (it != mSlotMappings[slot].mMappableParams.end())
            return &it->second;
    }
    return nullptr;
}

// Finds the n-th row of the source in its family and reads the target from the mapping parameter,
// not from mTargetParamIds. True means a real target. For an unassigned row the result is false
// and target is set to kNone; on the earlier exits target is left alone, so callers set it to
// kNone beforehand.
bool ParamMappingMgr::ResolveMappingTarget(int32_t sourceId, const MappableParamInfo& info, int32_t& target,
                                           std::size_t n) const
{
    if (n >= info.mNbMapping)
        return false;
    const uint32_t s = info.mTargetSlot < 0 ? mCurrentSlot : static_cast<uint32_t>(info.mTargetSlot);
    const MappedParamDesc* desc = DescOf(info);
    if (desc == nullptr || s >= 3)
        return false;
    const auto fit = mSlotMappings[s].mFamilies.find(desc->mName);
    if (fit == mSlotMappings[s].mFamilies.end())
        return false;
    const MappingFamily& f = fit->second;
    std::size_t seen = 0;
    for (std::size_t i = 0; i < f.mSourceParamIds.size() && i < f.mMappingParamIds.size(); ++i)
    {
        if (f.mSourceParamIds[i] != sourceId || seen++ != n)
            continue;
        const int32_t d = desc->mDestSlot != -1 ? desc->mDestSlot : static_cast<int32_t>(s);
        target = GetAssignedTarget(f.mMappingParamIds[i], d);
        return target != kNone;
    }
    return false;
}

// Follows controls with a single mapping and passes over macros, whose targets need a mapping
// number and are reached through FindMappingTarget.
bool ParamMappingMgr::FindMappingOfParam(int32_t paramId, int32_t& target) const
{
    if (mCurrentSlot >= 3)
        return false;
    for (uint32_t slot = 0; slot < 3; ++slot)
    {
        const auto it = mSlotMappings[slot].mMappableParams.find(paramId);
        if (it == mSlotMappings[slot].mMappableParams.end() || it->second.mNbMapping > 1)
            continue;
        return ResolveMappingTarget(paramId, it->second, target, 0);
    }
    return false;
}

// Unlike the overload above, this one also accepts macros, for which it reports the first mapping.
// A mappable parameter without target still gives a result: the target is kNone and the name is
// filled. No result means the parameter is not mappable.
std::optional<ParamMappingMgr::MappingOfParam> ParamMappingMgr::FindMappingOfParam(int32_t paramId,
                                                                                  bool withPrefix) const
{
    if (mCurrentSlot >= 3)
        return std::nullopt;
    uint32_t slot = 0;
    const MappableParamInfo* info = FindMappable(paramId, slot);
    if (info == nullptr)
        return std::nullopt;
    MappingOfParam mapping;
    if (!ResolveMappingTarget(paramId, *info, mapping.target, 0))
        mapping.target = kNone;
    mapping.name = GetMappedDisplayName(paramId, withPrefix);
    return mapping;
}

bool ParamMappingMgr::FindMappingTarget(int32_t paramId, int32_t& target, std::size_t n) const
{
    if (mCurrentSlot >= 3)
        return false;
    uint32_t slot = 0;
    const MappableParamInfo* info = FindMappable(paramId, slot);
    return info != nullptr && ResolveMappingTarget(paramId, *info, target, n);
}

// The first parameter that matches name and slot decides; if its n-th mapping has no target, the
// search does not go on to another one.
bool ParamMappingMgr::FindMappingTargetByName(const std::string& name, int32_t& target, std::size_t n,
                                              uint8_t slot) const
{
    for (const SlotMappings& s : mSlotMappings)
        for (const auto& [id, info] : s.mMappableParams)
        {
            const int32_t effective = info.mTargetSlot < 0 ? static_cast<int32_t>(mCurrentSlot) : info.mTargetSlot;
            if (effective == slot && info.mName == name)
                return FindMappingTarget(id, target, n);
        }
    return false;
}

// Searches the mappable parameters of the slot that paramId itself belongs to. WriteMirrorValues
// uses it to find the controls that drive another control.
std::vector<int32_t> ParamMappingMgr::GetMappablesTargeting(int32_t paramId) const
{
    std::vector<int32_t> result;
    uint32_t slot = 0;
    if (!SlotOf(paramId, slot))
        return result;
    for (const auto& [id, info] : mSlotMappings[slot].mMappableParams)
        for (std::size_t n = 0; n < info.mNbMapping; ++n)
        {
            int32_t t = kNone;
            if (ResolveMappingTarget(id, info, t, n) && t == paramId)
            {
                result.push_back(id);
                // One hit is enough, so a macro with two mappings to the same parameter is listed
                // once.
                break;
            }
        }
    return result;
}

// Reports the first row of the source, which for a macro is its first mapping. The result can be
// true while totalParamId is kNone, namely when the family has no total parameter at that row;
// Write ignores such an id.
bool ParamMappingMgr::GetTotalValueParamOfSource(int32_t sourceId, int32_t& totalParamId) const
{
    uint32_t slot = 0;
    if (mCurrentSlot >= 3 || !SlotOf(sourceId, slot))
        return false;
    const auto it = mSlotMappings[slot].mMappableParams.find(sourceId);
    if (it == mSlotMappings[slot].mMappableParams.end())
        return false;
    const MappedParamDesc* desc = DescOf(it->second);
    const uint32_t s = it->second.mTargetSlot < 0 ? mCurrentSlot : static_cast<uint32_t>(it->second.mTargetSlot);
    if (desc == nullptr || s >= 3)
        return false;
    const auto fit = mSlotMappings[s].mFamilies.find(desc->mName);
    if (fit == mSlotMappings[s].mFamilies.end())
        return false;
    const MappingFamily& f = fit->second;
    for (std::size_t i = 0; i < f.mSourceParamIds.size(); ++i)
        if (f.mSourceParamIds[i] == sourceId)
        {
            totalParamId = At(f.mTotalValueParamIds, i);
            return true;
        }
    return false;
}

// A macro's descriptor names just its first mapping parameter, and the following ones are
// recognised by number. With "Macro1_Mapped1" and 32 mappings, "Macro1_Mapped32" has offset 31 and
// matches; "Macro1_Mapped33" has offset 32 and does not, nor does "Macro2_Mapped1" with its other
// stem. The sign is tested before the offset is cast to unsigned.
bool ParamMappingMgr::MatchesMappingParamName(const MappableParamInfo& info, const std::string& name,
                                              uint32_t slot) const
{
    if (info.mTargetSlot >= 0 && info.mTargetSlot != static_cast<int32_t>(slot))
        return false;
    if (name == info.mMappingParam)
        return true;
    if (info.mNbMapping < 2)
        return false;
    const auto [stem, number] = SplitTrailingNumber(name);
    const auto [ownStem, ownNumber] = SplitTrailingNumber(info.mMappingParam);
    const int64_t offset = number - ownNumber;
    return stem == ownStem && offset >= 0 && static_cast<uint64_t>(offset) < info.mNbMapping;
}

void ParamMappingMgr::ListenToParam(int32_t paramId)
{
    if (paramId == kNone || mCurrentSlot >= 3)
        return;
    // insert reports whether the id is new, so a parameter that several mappings share is
    // registered once per slot state.
    if (mSlotMappings[mCurrentSlot].mListenedParamIds.insert(paramId).second)
        Register(paramId);
}

// The given value is used only when no base is known yet. Callers pass the parameter's present
// value, so a parameter that was not driven before starts from where it is.
float ParamMappingMgr::GetOrAddBaseValue(int32_t paramId, float value)
{
    for (const auto& [id, base] : mBaseValues)
        if (id == paramId)
            return base;
    mBaseValues.emplace_back(paramId, value);
    mBaseValuesDirty = true;
    return value;
}

// Overwrites an existing base, unlike GetOrAddBaseValue. The dirty mark is raised for a new entry
// or a different value, so repeated writes of the same base do not count as changes.
void ParamMappingMgr::SetBaseValue(int32_t paramId, float value)
{
    for (auto& [id, base] : mBaseValues)
        if (id == paramId)
        {
            if (base != value)
                mBaseValuesDirty = true;
            base = value;
            return;
        }
    mBaseValues.emplace_back(paramId, value);
    mBaseValuesDirty = true;
}

// While a slot is being selected, or its selection is locked, the answer is yes for any parameter,
// because the set of listened ids is not consulted.
bool ParamMappingMgr::IsParamListened(int32_t paramId) const
{
    if (mSlotSelectionLocked || mSelectSlotInProgress)
        return true;
    return mSelectedSlot < 3 && mSlotMappings[mSelectedSlot].mListenedParamIds.count(paramId) != 0;
}

bool ParamMappingMgr::IsSwitch(int32_t target) const
{
    return Descriptor(target).GetItemList().mNames.size() == 2;
}

void ParamMappingMgr::WriteIfChanged(int32_t source, int32_t id, float value)
{
    if (id == kNone)
        return;
    // An equal value is still written when the parameter is marked as changed. A parameter that is
    // not a float, or not found, goes to Write as well.
    if (const BaseParameter* p = mController->FindParamInterface(static_cast<uint32_t>(id)))
        if (p->GetValue().IsFloat() && p->GetValue().GetFloat() == value && !p->IsChanged())
            return;
    Write(source, id, value);
}

float ParamMappingMgr::ComputeContribution(const DrivingMapping& m, float signedAmount, bool isSwitch) const
{
    return EngineContribution(m, signedAmount, isSwitch, EngineParamValues(*this, nullptr), kNone, 0.0f);
}

float ParamMappingMgr::SumContributions(const DrivingMappingList& list, int32_t target, float* signedAmounts) const
{
    // On an empty list signedAmounts is not filled. That is harmless for the callers, which read
    // as many amounts as the list has entries.
    if (list.mCount == 0)
        return 0.0f;
    return SumEngineContributions(list.mEntries.data(), list.mCount, IsSwitch(target),
                                  EngineParamValues(*this, nullptr), kNone, 0.0f, signedAmounts);
}

// Serves mappings with an amount; mirrors are left to WriteMirrorValues. The range shown runs from
// the base to the base plus the signed amount: base 0.2 and amount 0.5 give 0.2 to 0.7, and amount
// -0.1 gives a maximum of 0.1, below the minimum.
void ParamMappingMgr::WriteDerivedValues(const DrivingMappingList& list, const float* signedAmounts, int32_t target,
                                         float base, float total)
{
    for (std::size_t i = 0; i < list.mCount; ++i)
    {
        const DrivingMapping& m = list.mEntries[i];
        if (m.mSourceId == kNone || m.mAmountParamId == kNone)
            continue;
        // The base and the range rarely change when a source moves; the
        // totals do.
        WriteIfChanged(MappingSource::kDerived, m.mBaseValueParamId, base);
        Write(MappingSource::kDerived, m.mTotalValueParamId, total);
        Write(MappingSource::kDerived, target, total);
        WriteIfChanged(MappingSource::kDerived, m.mMinValueParamId, base);
        WriteIfChanged(MappingSource::kDerived, m.mMaxValueParamId, base + signedAmounts[i]);
    }
}

// A mapping without an amount is a mirror: its control shows the base of the target, not the
// total, so a macro's influence does not move the knob. A control that drives this control gets
// the same base, and its total parameter gets the total. Nothing is written for a target that is
// not listened to.
void ParamMappingMgr::WriteMirrorValues(const DrivingMappingList& list, int32_t target, float base, float total)
{
    if (!IsParamListened(target))
        return;
    for (const DrivingMapping& m : list)
    {
        if (m.mSourceId == kNone || m.mAmountParamId != kNone)
            continue;
        Write(MappingSource::kDerived, m.mSourceId, base);
        for (int32_t u : GetMappablesTargeting(m.mSourceId))
        {
            Write(MappingSource::kDerived, u, base);
            int32_t w = kNone;
            if (GetTotalValueParamOfSource(u, w))
                Write(MappingSource::kDerived, w, total);
        }
        UpdateSelectorNames(m.mSourceId, target, 0);
        RefreshMappedNames(m.mSourceId);
    }
    Write(MappingSource::kDerived, target, total);
}

void ParamMappingMgr::TellPresetManagerChanged(int32_t id)
{
    if (mPresetManager == nullptr || id == kNone)
        return;
    uint32_t slot = 0;
    if (!SlotOf(id, slot))
        slot = 0;
    mPresetManager->SelectPresetOfSlot(id, static_cast<int32_t>(slot), Descriptor(id).mSingleId);
}

// Mappings may lead from one macro to another and back. Each level of propagation counts up, and
// at the limit the chain is cut with a message instead of recursing until the stack is used up.
// The call itself changes nothing; the caller raises the depth through DepthGuard.
bool ParamMappingMgr::EnterPropagation()
{
    if (mPropagationDepth < kMaxPropagationDepth)
        return true;
    CLog::Log("parameters", kLogError, "ParamMappingMgr - mappings form a cycle; propagation stopped");
    return false;
}

// Given a new base, computes the total and writes everything that depends on it. The base is
// stored as given; only the total is clamped. A base that was pushed beyond the range therefore
// survives and counts again when a contribution changes.
void ParamMappingMgr::PropagateBaseValue(int32_t source, int32_t target, float base)
{
    if (target == kNone || !EnterPropagation())
        return;
    const DepthGuard depth{++mPropagationDepth};
    mHasUnsavedMacroChange = true;
    DrivingMappingList list;
    GetDrivingMappings(target, list);
    std::array<float, kMaxDrivingMappings> amounts;
    const float total = ClampEngineValue(base + SumContributions(list, target, amounts.data()));
    SetBaseValue(target, base);
    WriteMirrorValues(list, target, base, total);
    WriteDerivedValues(list, amounts.data(), target, base, total);
    if (source == 0 || source >= MappingSource::kGesture)
    {
        bool opened = false;
        // Host gestures and preset messages concern exported parameters of the main slot. If a
        // gesture is already open somewhere, none is begun here, and the flag ensures that just
        // the gesture opened in this call is closed after the write.
        if (!IsInternalParamId(static_cast<uint32_t>(target)) && target < static_cast<int32_t>(kSlotIdStride) &&
            mController->GetOpenHostGesture() == kNone)
        {
            mController->BeginEdit(MappingSource::kGesture, static_cast<uint32_t>(target));
            opened = true;
        }
        if (!IsInternalParamId(static_cast<uint32_t>(target)) && target < static_cast<int32_t>(kSlotIdStride))
            TellPresetManagerChanged(target);
        Write(MappingSource::kTotal, target, total);
        if (opened)
            mController->EndEdit(MappingSource::kGesture, static_cast<uint32_t>(target));
    }
    const uint32_t plain = static_cast<uint32_t>(target) & ~kInternalParamBit;
    // A target in a part can be a macro itself. Its new value moves its own targets, so they are
    // propagated in turn: main macro, part macro, part parameter. Their bases stay as they are;
    // only the contribution has changed.
    if (plain >= kSlotIdStride && Descriptor(target).mNbMapping > 1)
    {
        for (std::size_t n = 0; n < Descriptor(target).mNbMapping; ++n)
        {
            int32_t u = kNone;
            if (FindMappingTarget(target, u, n))
                PropagateBaseValue(MappingSource::kEdit, u, GetOrAddBaseValue(u, FloatValue(u)));
        }
    }
}

void ParamMappingMgr::SetTotalValue(int32_t source, int32_t target, float total)
{
    if (target == kNone)
        return;
    mHasUnsavedMacroChange = true;
    DrivingMappingList list;
    GetDrivingMappings(target, list);
    std::array<float, kMaxDrivingMappings> amounts;
    const float c = SumContributions(list, target, amounts.data());
    const float base = total - c;
    const float clamped = ClampEngineValue(base);
    SetBaseValue(target, base);
    WriteMirrorValues(list, target, clamped, total);
    WriteDerivedValues(list, amounts.data(), target, base, total);
    if (!IsParamListened(target))
        return;
    for (const DrivingMapping& m : list)
    {
        if (m.mSourceId == kNone)
            continue;
        if (m.mAmountParamId == kNone)
        {
            if (source == 0 || source >= MappingSource::kGesture)
                Write(MappingSource::kTotal, m.mSourceId, clamped);
            continue;
        }
        const uint32_t plain = static_cast<uint32_t>(m.mSourceId) & ~kInternalParamBit;
        if (plain < kSlotIdStride || source < MappingSource::kGesture)
            continue;
        const ParamDescriptor& d = Descriptor(target);
        // For a discrete target the first two points of the curve are put to 0 and the count
        // parameter is set as for two points. Points that are already 0 are not written again.
        if (d.mIsDiscrete && !d.GetItemList().mNames.empty())
        {
            const MappingEnvelopeParams& e = m.mEnvelope;
            for (int32_t id : {e.mPointXCount > 0 ? e.mPointXParamIds[0] : kNone,
                               e.mPointYCount > 0 ? e.mPointYParamIds[0] : kNone,
                               e.mPointXCount > 1 ? e.mPointXParamIds[1] : kNone,
                               e.mPointYCount > 1 ? e.mPointYParamIds[1] : kNone})
                if (id != kNone && FloatValue(id) != 0.0f)
                    Write(MappingSource::kDerived, id, 0.0f);
            if (e.mPointXCount > 0)
                Write(MappingSource::kDerived, e.mPointCountParamId, 1.0f / static_cast<float>(e.mPointXCount));
        }
        Write(MappingSource::kTotal, target, total);
    }
}

void ParamMappingMgr::OnMacroValueChanged(int32_t macro, float value)
{
    const uint64_t count = Descriptor(macro).mNbMapping;
    if (count == 1)
        return;
    // The macro's own value has to be written before its targets are visited, because
    // SumContributions reads the source from the parameter. In the other order the targets would
    // follow the macro's previous value.
    Write(MappingSource::kDerived, macro, value);
    for (std::size_t n = 0; n < count; ++n)
    {
        int32_t u = kNone;
        if (FindMappingTarget(macro, u, n))
            PropagateBaseValue(MappingSource::kEdit, u, GetOrAddBaseValue(u, FloatValue(u)));
    }
}

// Passes a control's value on to its target. If the target is again a control with one mapping,
// the call repeats itself one step further; if it is a macro, the value becomes the macro's base
// and the macro's targets follow; otherwise it is an ordinary parameter and the value becomes its
// base. A control without a target changes nothing.
void ParamMappingMgr::OnMirrorValueChanged(int32_t source, int32_t mirror, float value)
{
    const ParamDescriptor& md = Descriptor(mirror);
    const bool follows = md.HasMappingFlag(Mappable) && md.mMappedSlot == -1 && md.mNbMapping == 1;
    const bool gestureOpen = mController->GetOpenHostGesture() != kNone;
    if (!EnterPropagation())
        return;
    const DepthGuard depth{++mPropagationDepth};
    int32_t u = kNone;
    if (!FindMappingTarget(mirror, u, 0))
        return;
    const ParamDescriptor& ud = Descriptor(u);
    const bool undoable = source >= MappingSource::kGesture || source == 5;
    if (ud.HasMappingFlag(Mappable))
    {
        if (ud.mNbMapping == 1)
        {
            if (undoable)
                mController->RecordUndoableChange(source, static_cast<uint32_t>(u), value);
            OnMirrorValueChanged(source, u, value);
        }
        else
        {
            if (undoable)
                mController->RecordUndoableChange(source, static_cast<uint32_t>(mirror), value);
            SetBaseValue(u, value);
            PropagateBaseValue(MappingSource::kDerived, u, value);
            OnMacroValueChanged(u, FloatValue(u));
        }
        if (source >= 10 || source == 5)
        {
            bool opened = false;
            if (follows && !gestureOpen && source != 5)
            {
                mController->BeginEdit(MappingSource::kGesture, static_cast<uint32_t>(u));
                opened = true;
            }
            if (follows)
                TellPresetManagerChanged(u);
            // A single-mapping control takes the value as it is. A macro may itself be driven, so
            // its present value, computed just above from base and contributions, is written
            // instead of the raw one.
            Write(source == 5 ? MappingSource::kDerived : MappingSource::kTotal, u,
                  ud.mNbMapping == 1 ? value : FloatValue(u));
            if (opened)
                mController->EndEdit(MappingSource::kGesture, static_cast<uint32_t>(u));
        }
        return;
    }
    if (follows)
    {
        if (undoable)
            mController->RecordUndoableChange(source, static_cast<uint32_t>(u), value);
        PropagateBaseValue(source == 0 || source == 5 ? MappingSource::kEdit : MappingSource::kGesture, u, value);
    }
    else
    {
        SetBaseValue(mirror, value);
        PropagateBaseValue(MappingSource::kDerived, u, value);
    }
    // Linked rules are applied after the target has its new value, because their conditions read
    // the parameters as they are now.
    ApplyLinkedValueRules(u);
}

// Handles changes to the amount, curve, minimum or maximum of a mapping. The changed parameter
// leads by name and slot to its mappable owner, and mMappingIndex then leads to the target.
// Without an assigned target nothing is computed.
void ParamMappingMgr::OnMappingRangeChanged(int32_t source, int32_t paramId)
{
    const ParamDescriptor& pd = Descriptor(paramId);
    constexpr uint32_t kRangeFlags =
        IsMappingAmountParam | IsMappingAmountEnvParam | IsMappingMinValueParam | IsMappingMaxValueParam;
    uint32_t pslot = 0;
    if ((pd.mMappingFlags & kRangeFlags) == 0 || !SlotOf(paramId, pslot))
        return;
    int32_t owner = kNone;
    for (uint32_t s = 0; s < 3 && owner == kNone; ++s)
        for (const auto& [id, info] : mSlotMappings[s].mMappableParams)
        {
            const int32_t effective = info.mTargetSlot < 0 ? static_cast<int32_t>(mCurrentSlot) : info.mTargetSlot;
            if (effective == static_cast<int32_t>(pslot) && info.mName == pd.mMappableParam)
            {
                owner = id;
                break;
            }
        }
    int32_t t = kNone;
    if (owner == kNone || pd.mMappingIndex < 0 ||
        !FindMappingTarget(owner, t, static_cast<std::size_t>(pd.mMappingIndex)))
        return;
    DrivingMappingList list;
    GetDrivingMappings(t, list);
    const bool isSwitch = IsSwitch(t);
    for (const DrivingMapping& m : list)
    {
        if (m.mMinValueParamId == kNone || m.mMaxValueParamId == kNone)
            break;
        // A target with two states uses the full range. It is put back to 0 and 1 before the
        // values are read below, so the amount for it comes out as 1.
        if (isSwitch)
        {
            if (FloatValue(m.mMinValueParamId) != 0.0f)
                Write(MappingSource::kDerived, m.mMinValueParamId, 0.0f);
            if (FloatValue(m.mMaxValueParamId) != 1.0f)
                Write(MappingSource::kDerived, m.mMaxValueParamId, 1.0f);
        }
        const float minimum = MappingValue(m.mMinValueParamId);
        const float maximum = MappingValue(m.mMaxValueParamId);
        // Maps a difference from -1 to 1 onto an amount from 0 to 1. A range of 0.2 to 0.7 gives
        // (0.5 + 1) * 0.5 = 0.75; equal ends give 0.5, which is no influence; 1 to 0 gives 0.
        const float amount = ((maximum - minimum) + 1.0f) * 0.5f;
        // The minimum is at the same time the base, so moving it also moves the target's base and
        // the call ends there. Moving the maximum changes the amount alone, and the propagation
        // after the loop uses the base already known.
        if (pd.HasMappingFlag(IsMappingMinValueParam) && paramId == m.mMinValueParamId)
        {
            Write(MappingSource::kDerived, m.mBaseValueParamId, minimum);
            Write(MappingSource::kDerived, m.mAmountParamId, amount);
            PropagateBaseValue(source, t, minimum);
            return;
        }
        if (pd.HasMappingFlag(IsMappingMaxValueParam) && paramId == m.mMaxValueParamId)
            Write(MappingSource::kDerived, m.mAmountParamId, amount);
    }
    PropagateBaseValue(source, t, GetOrAddBaseValue(t, FloatValue(t)));
}

// Sets parameters that the description ties to the one just changed. A condition value of -1 means
// "no condition"; otherwise the linked parameter must hold exactly that value now. The second
// linked parameter is considered only when the first condition was met. Names are looked up in the
// product of the current slot, and a rule with an unknown name is passed over.
void ParamMappingMgr::ApplyLinkedValueRules(int32_t target)
{
    if (mCurrentSlot >= 3)
        return;
    const int32_t product = mSlotMappings[mCurrentSlot].mInstrumentId;
    if (product < 0 || product > 110)
        return;
    const InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
    auto idOf = [&](const std::string& name) -> std::optional<int32_t> {
        if (name.empty())
            return std::nullopt;
        const auto local = store.GetParamIdFromName(product, name);
        if (!local)
            return std::nullopt;
        return static_cast<int32_t>(MakeSlotParamId(mCurrentSlot, *local));
    };
    for (const ParamLink& rule : mInstrumentMappingData[static_cast<std::size_t>(product)].mLinks)
    {
        const auto trigger = idOf(rule.mName);
        const auto first = idOf(rule.mLinkedParam);
        if (!trigger || *trigger != target || !first)
            continue;
        if (rule.mLinkedIfValue != -1.0f && rule.mLinkedIfValue != FloatValue(*first))
            continue;
        Write(MappingSource::kEdit, *first, rule.mLinkedValue);
        const auto second = idOf(rule.mLinkedParam2);
        if (second && (rule.mLinkedIfValue2 == -1.0f || rule.mLinkedIfValue2 == FloatValue(*second)))
            Write(MappingSource::kEdit, *second, rule.mLinkedValue2);
    }
}

// Entry point for changes of followed parameters. The flags decide which handlers run, and one
// parameter can start more than one of them. The source numbers listed below start no propagation,
// nor do parameters without mapping flags.
void ParamMappingMgr::OnControllerParamChanged(int32_t source, uint32_t id, const ParamValue& value,
                                               const ParamDescriptor& d)
{
    if (d.mMappingFlags == 0 || source == 1 || source == 4 || source == 6 || source == 8 || source == 9)
        return;
    // A macro's name is text: a rename shows at once on the macro and on
    // what leads to it.
    if (d.HasMappingFlag(IsMacroNameParam))
        OnMacroNameChanged(static_cast<int32_t>(id));
    if (!value.IsFloat())
        return;
    const auto pid = static_cast<int32_t>(id);
    const float v = value.GetFloat();
    if (d.HasMappingFlag(Mappable))
    {
        if (d.mNbMapping == 1)
            OnMirrorValueChanged(source, pid, v);
        else
            OnMacroValueChanged(pid, v);
    }
    if ((d.mMappingFlags &
         (IsMappingAmountParam | IsMappingAmountEnvParam | IsMappingMinValueParam | IsMappingMaxValueParam)) != 0)
        OnMappingRangeChanged(source, pid);
    // A base parameter moves the base of its target and lets the total follow; a total parameter
    // is written to the target directly. The target is searched by name among mappables whose
    // target slot is 0.
    if (d.HasMappingFlag(IsMappingBaseValueParam) || d.HasMappingFlag(IsMappingTotalValueParam))
    {
        int32_t t = kNone;
        if (d.mMappingIndex >= 0 &&
            FindMappingTargetByName(d.mMappableParam, t, static_cast<std::size_t>(d.mMappingIndex), 0))
        {
            // A damaged state may hold a value that is not finite: the
            // parameter's default stands in for it.
            const float safe = MappingValue(pid);
            if (d.HasMappingFlag(IsMappingBaseValueParam))
                PropagateBaseValue(source, t, safe);
            else
                Write(source, t, safe);
        }
    }
    PublishBaseValues();
}

// ---- mapping changes --------------------------------------------------------------

void ParamMappingMgr::SetMappingTarget(int32_t mappingParamId, int32_t slot, int32_t targetId, MappingFamily& family,
                                       std::optional<uint32_t> index)
{
    // Raised before the checks below, so it is also set when the target is then refused.
    mMappingsChanged.exchange(true);
    int32_t v = targetId;
    if (targetId != kNone && slot != -2 && slot != 0)
    {
        uint32_t targetSlot = 0;
        // A part may take targets from itself or from the main slot. For slot 1, a target in slot
        // 2 is refused with a message, and the mapping keeps what it had.
        if (!SlotOf(targetId, targetSlot) || (static_cast<int32_t>(targetSlot) != slot && targetSlot != 0))
        {
            CLog::Log("parameters", kLogError, "Can't set mapping: paramid ", static_cast<uint32_t>(targetId),
                      " doesn't belong to slot ", slot);
            return;
        }
        // What is stored has no slot offset, so the same data fits whichever part it is loaded
        // into. For slot 1 a target of kSlotIdStride + 12 is stored as 12, and GetAssignedTarget
        // adds the offset again. Families with destination 0 or -2 store the id as given.
        v = static_cast<int32_t>(static_cast<uint32_t>(targetId) - targetSlot * kSlotIdStride);
    }
    std::optional<std::size_t> i = index;
    if (!i)
    {
        const auto it = std::find(family.mMappingParamIds.begin(), family.mMappingParamIds.end(), mappingParamId);
        if (it != family.mMappingParamIds.end())
            i = static_cast<std::size_t>(it - family.mMappingParamIds.begin());
    }
    // The family's own list gets the full id, since GetDrivingMappings compares it with full ids.
    // It is updated before the controller is written, so code run by that write already finds the
    // new link.
    if (i && *i < family.mTargetParamIds.size())
        family.mTargetParamIds[*i] = targetId;
    ParamValue data;
    data.SetData(&v, sizeof v);
    mController->SetParamValue(MappingSource::kEdit, static_cast<uint32_t>(mappingParamId), data);
}

// ---- engine start values ----

void EngineTargetList::Add(int32_t id)
{
    if (mCount >= kCapacity)
        throw std::length_error("ParamMappingMgr - a mapping source has more than 108 targets");
    mIds[mCount++] = id;
}

// Looks an entry up on first use and keeps it for the rest of the computation. The caches belong
// to the caller and are not refreshed here, so they must not be carried over a change of mappings.
class ParamMappingMgr::FillingEngineCaches
{
public:
    FillingEngineCaches(const ParamMappingMgr& mgr, EngineDrivingCache& driving, EngineTargetCache& targets)
        : mMgr(mgr), mDriving(driving), mTargets(targets)
    {
    }
    std::pair<const int32_t*, std::size_t> TargetsOf(int32_t source)
    {
        auto it = mTargets.find(source);
        if (it == mTargets.end())
        {
            EngineTargetList list;
            mMgr.CollectEngineTargets(source, list);
            it = mTargets.emplace(source, list).first;
        }
        // Nodes of the cache stay in place when later calls add others.
        return {it->second.mIds.data(), it->second.mCount};
    }
    EngineTargetView TargetView(int32_t target)
    {
        auto it = mDriving.find(target);
        if (it == mDriving.end())
        {
            // The empty entry is created first and filled in place, which spares a copy of the
            // whole list.
            it = mDriving.try_emplace(target).first;
            mMgr.GetDrivingMappings(target, it->second);
        }
        return {it->second.mEntries.data(), it->second.mCount, mMgr.IsSwitch(target),
                mMgr.Descriptor(target).HasMappingFlag(Mappable), true};
    }

private:
    const ParamMappingMgr& mMgr;
    EngineDrivingCache& mDriving;
    EngineTargetCache& mTargets;
};

// Unassigned mappings are left out. Two mappings to the same parameter give two entries.
void ParamMappingMgr::CollectEngineTargets(int32_t sourceId, EngineTargetList& targets) const
{
    for (const SlotMappings& r : mSlotMappings)
    {
        const auto m = r.mMappableParams.find(sourceId);
        if (m == r.mMappableParams.end())
            continue;
        for (std::size_t n = 0; n < m->second.mNbMapping; ++n)
        {
            int32_t t = kNone;
            if (ResolveMappingTarget(sourceId, m->second, t, n))
                targets.Add(t);
        }
    }
}

float ParamMappingMgr::GetEngineBaseValue(int32_t sourceId, const ParamValue& value, int32_t targetId,
                                          const DrivingMappingList& list, EngineValueList& baseCopy) const
{
    const EngineTargetView view{list.mEntries.data(), list.mCount, false, false, true};
    return EngineBaseValue(sourceId, value.IsFloat() ? value.GetFloat() : 0.0f, targetId, view, baseCopy,
                           EngineParamValues(*this, nullptr));
}

void ParamMappingMgr::CollectEngineValueOfTarget(int32_t sourceId, const ParamValue& value,
                                                 const EngineValueArrays* valueArrays, int32_t targetId,
                                                 EngineValueList& results, EngineValueList& baseCopy,
                                                 EngineDrivingCache& drivingCache, EngineTargetCache& targetCache)
{
    FillingEngineCaches caches(*this, drivingCache, targetCache);
    CollectEngineValueOfTargetOver(caches, EngineParamValues(*this, valueArrays), sourceId,
                                   value.IsFloat() ? value.GetFloat() : 0.0f, targetId, results, baseCopy);
}

// valueArrays may be null, in which case the source values are read from the parameters. A value
// that is not a float counts as 0.
void ParamMappingMgr::CollectEngineValues(int32_t sourceId, const ParamValue& value,
                                          const EngineValueArrays* valueArrays, EngineValueList& results,
                                          EngineValueList& baseCopy, EngineDrivingCache& drivingCache,
                                          EngineTargetCache& targetCache)
{
    FillingEngineCaches caches(*this, drivingCache, targetCache);
    CollectEngineValuesOver(caches, EngineParamValues(*this, valueArrays), sourceId,
                            value.IsFloat() ? value.GetFloat() : 0.0f, results, baseCopy);
}

// ---- slot loading -------------------------------------------------------------------

std::optional<int32_t> ParamMappingMgr::SlotParamId(int32_t instrumentId, const std::string& name, int32_t slot) const
{
    // An empty or unknown name gives no id and no message; callers log where it matters. A
    // negative slot such as -2 is treated as the main slot.
    if (name.empty())
        return std::nullopt;
    const auto local = InstrumentParamDescArray::Get().GetParamIdFromName(instrumentId, name);
    if (!local)
        return std::nullopt;
    return static_cast<int32_t>(*local + static_cast<uint32_t>(std::max(slot, 0)) * kSlotIdStride);
}

// The preset manager's current preset is preferred; without a preset manager the controller is
// asked.
int32_t ParamMappingMgr::CurrentSlotProduct() const
{
    if (mPresetManager != nullptr)
        return mPresetManager->GetCurrentPreset().GetSlotInstrumentId(mCurrentSlot);
    return mController->GetSlotInstrumentId(mCurrentSlot);
}

// Applies the default target of one hardware control. Without a usable default, resolved is
// returned as it came in and the stored target remains. Otherwise the new id is returned for the
// caller to listen to.
int32_t ParamMappingMgr::ApplyDefaultHardwareMapping(MappingFamily& family, const DefaultParamList& page,
                                                     std::size_t i, int32_t slot, int32_t instrumentId,
                                                     int32_t resolved)
{
    std::string name;
    if (i < page.size())
    {
        const DefaultParam& dest = page[i];
        name = dest.mName;
        if (!dest.mLayouts.empty())
        {
            // The layout of the MIDI controller selected in "MIDI Controller".
            std::string controller;
            if (const auto id = mController->GetReservedInternalParamId(MappingReserved::kMidiController, 0))
            {
                const std::vector<std::string>& items = Descriptor(static_cast<int32_t>(*id)).GetItemList().mNames;
                if (!items.empty())
                {
                    // The selected item is found by scaling: five items at 0.5 give trunc(2.5) =
                    // 2, and at 1.0 the clamp turns 5 into 4. If several layouts carry the
                    // selected name, the last one in the list is used.
                    const double k = std::trunc(static_cast<double>(items.size()) *
                                                FloatValue(static_cast<int32_t>(*id)));
                    controller = items[static_cast<std::size_t>(
                        std::clamp(k, 0.0, static_cast<double>(items.size() - 1)))];
                }
            }
            for (const DefaultParamLayout& layout : dest.mLayouts)
                if (layout.mName == controller)
                    name = layout.mParam;
        }
    }
    const int32_t mappingParam = family.mMappingParamIds[i];
    if (const auto id = SlotParamId(instrumentId, name, slot))
    {
        resolved = *id;
        SetMappingTarget(mappingParam, slot, *id, family, static_cast<uint32_t>(i));
        // The control takes over from the value its new target has.
        const int32_t source = At(family.mSourceParamIds, i);
        if (mPresetManager != nullptr && source != kNone)
            mPresetManager->SetSlotValueDirect(source, FloatValue(static_cast<int32_t>(*id)), false,
                                               static_cast<int32_t>(mCurrentSlot));
    }
    else if (!name.empty())
        CLog::Log("parameters", kLogError, "ParamMappingMgr: Can't find parameter '", name, "' in slot ", slot);
    return resolved;
}

// Sets up one mapping i of a macro from the product's defaults: target, macro name, curve, range
// and finally the macro's position. Name and resting value belong to the macro as a whole and are
// handled with mapping 0. The curve and range follow only when there is a target.
int32_t ParamMappingMgr::ApplyDefaultMacroMapping(MappingFamily& family, const MappedParamDesc& desc, std::size_t i,
                                                  int32_t slot, int32_t resolved, std::vector<LoadedMapping>& loaded)
{
    SlotMappings& r = mSlotMappings.at(mCurrentSlot);
    const auto current = static_cast<int32_t>(mCurrentSlot);
    // A product id above 110 ends the load with an out-of-range error.
    const std::vector<DefaultMacro>& macros =
        mInstrumentMappedParams.at(static_cast<std::size_t>(static_cast<uint32_t>(CurrentSlotProduct())));
    const auto k = static_cast<std::size_t>(static_cast<uint32_t>(desc.mBlockIndex));
    std::string macroName;
    std::string displayParam;
    std::string targetName;
    MappingEnvelope envelope;
    if (k < macros.size())
    {
        macroName = macros[k].mName;
        displayParam = macros[k].mDisplayParamName;
        if (i < macros[k].mDests.size())
            std::tie(targetName, envelope) = ResolveDefaultParam(macros[k].mDests[i], r.mInstrumentId, current,
                                                                 *mController, *mParamDescProxy);
    }
    const int32_t instrument = mController->GetSlotInstrumentId(mCurrentSlot);
    const int32_t mappingParam = family.mMappingParamIds[i];
    if (!targetName.empty())
    {
        if (const auto id = SlotParamId(instrument, targetName, current))
        {
            resolved = *id;
            // A parameter is driven by at most one macro mapping.
            ClearOtherMacroMappings(*id, kNone, k, i, [&loaded](int32_t source) {
                CLog::Log("macro", kLogError,
                          "Safety handling of parameters shared between multiple macros - should never happen");
                // Mappings collected earlier in this load have to lose the target as well, or
                // LoadCurrentSlot would still propagate it and show its name for a link that no
                // longer exists.
                for (LoadedMapping& e : loaded)
                    if (e.mSource == source)
                        e.mTarget = kNone;
            });
            SetMappingTarget(mappingParam, slot, *id, family, static_cast<uint32_t>(i));
        }
        else
            CLog::Log("parameters", kLogError, "ParamMappingMgr: Can't find parameter '", targetName, "' in slot ",
                      current);
    }
    else
    {
        SetMappingTarget(mappingParam, -2, kNone, family, static_cast<uint32_t>(i));
        // A macro already at rest is not written again.
        if (i == 0)
            WriteIfChanged(MappingSource::kDerived, r.mMacroParamIds.at(k), 0.0f);
    }

    if (i == 0 && k < r.mMacroNameParamIds.size())
    {
        // The text of a display parameter, if the defaults name one that exists, replaces the
        // fixed name.
        std::string name = macroName;
        if (const auto id = SlotParamId(instrument, displayParam, current))
            name = mController->GetParamInterface(static_cast<uint32_t>(*id)).GetValue().GetString();
        WriteMacroName(r.mMacroNameParamIds[k], name);
    }
    if (resolved == kNone)
        return resolved;

    Write(MappingSource::kDerived, At(family.mTotalValueParamIds, i), FloatValue(resolved));
    const float cur = FloatValue(resolved);
    // Formulas in the defaults may refer to the target's present value as _CUR_, which is why it
    // is read before the curve and range are written.
    const ArithmeticExpression::HashValues named{{"_CUR_", static_cast<double>(cur)}};
    auto formula = [&named](const std::string& f, float fallback) { return EvaluateFormula(f, fallback, named); };
    auto set = [this](int32_t id, float v) {
        if (id == kNone)
            return;
        ParamValue value(v);
        mController->SetParamValueIfChanged(MappingSource::kDerived, static_cast<uint32_t>(id), value);
    };

    // The response curve: a straight line from (0, env_ymin) to (1, env_ymax),
    // or the steps spread evenly over the macro's course.
    const MappingEnvelopeParams& env = family.mEnvelopes.at(i);
    const uint32_t nX = env.mPointXCount;
    auto point = [&](uint32_t j, float x, float y) {
        if (j < env.mPointXCount)
            set(env.mPointXParamIds[j], x);
        if (j < env.mPointYCount)
            set(env.mPointYParamIds[j], y);
    };
    // The count parameter holds the number of points less one, divided by the number of points
    // available. A straight line has two points, so with eight available it is 1/8 = 0.125.
    if (nX > 0)
        set(env.mPointCountParamId, 1.0f / static_cast<float>(nX));
    point(0, 0.0f, formula(envelope.mEnvYMin, 0.0f));
    point(1, 1.0f, formula(envelope.mEnvYMax, 1.0f));
    if (!envelope.mEnvYMid.empty())
        EnsureEnvelopePassesThrough(env, formula(envelope.mEnvXMid, 0.5f), formula(envelope.mEnvYMid, 0.5f));
    else if (!envelope.mSteps.empty())
    {
        // n steps need n + 1 points, the last of which repeats the final step so that the curve
        // reaches x = 1. Four steps lie at x = 0, 0.25, 0.5, 0.75 and 1 with the step values 0, 1,
        // 2, 3, 3 by number. With eight points available the count parameter becomes 4/8 = 0.5.
        const auto n = static_cast<uint32_t>(envelope.mSteps.size());
        for (uint32_t j = 0; j <= n; ++j)
            point(j, static_cast<float>(j) / static_cast<float>(n),
                  formula(envelope.mSteps[std::min(j, n - 1)], 0.0f));
        if (nX > 0)
            set(env.mPointCountParamId, static_cast<float>(n) / static_cast<float>(nX));
    }

    // The range always holds the target's present value.
    const float lo = formula(envelope.mMin, 0.0f);
    // The range is widened, not the value moved. From 0.2 to 0.6 with a present value of 0.7 the
    // maximum becomes 0.7. A falling range keeps its direction: 0.8 to 0.3 with a present value of
    // 0.9 becomes 0.9 to 0.3.
    const float hi = formula(envelope.mMax, 1.0f);
    const int32_t minParam = At(family.mMinValueParamIds, i);
    const int32_t maxParam = At(family.mMaxValueParamIds, i);
    if (lo < hi)
    {
        set(minParam, std::min(lo, cur));
        set(maxParam, std::max(hi, cur));
    }
    else
    {
        set(minParam, std::max(lo, cur));
        set(maxParam, std::min(hi, cur));
    }
    // The refit places the macro where the target keeps its value; it needs
    // the current preset to tell a fresh load from a restored one, so a
    // manager without preset manager keeps the macro's restored value, as
    // does the controller's start-up selection.
    if (mPresetManager != nullptr && !mKeepMacroPositions)
    {
        RefitMacro(static_cast<int32_t>(k), static_cast<uint32_t>(i));
        // The macro's place after the refit is the value that the
        // controllers assigned to it take over from.
        if (const int32_t source = At(family.mSourceParamIds, i); source != kNone)
            mPresetManager->SetSlotValueDirect(source, FloatValue(source), false, static_cast<int32_t>(mCurrentSlot));
    }
    return resolved;
}

// Brings the live mappings of the current slot to life in three stages: read or replace the stored
// targets, repair base values and amounts after a preset load, then propagate each target and
// refresh names. Targets have to be complete before the first propagation, since a total sums over
// all mappings of a parameter. The load flags replace stored targets by defaults; without them the
// stored targets stay.
void ParamMappingMgr::LoadCurrentSlot(int32_t source, bool loadMappings, bool loadMacros, bool loadPairedControls,
                                      uint32_t slot, std::optional<uint32_t> familyRestriction)
{
    CTiming timing("LoadCurrentSlot " + std::to_string(slot) + " Mappings (" + (loadMappings ? "1" : "0") +
                       ") and macros (" + (loadMacros ? "1" : "0") + ")",
                   kLogInfo, "timing");
    const uint32_t saved = mCurrentSlot;
    // With a restriction, the call works on the given slot and applies defaults for the macro of
    // that number. Without one, the current slot is loaded, and slot serves the log text and the
    // preset checks below.
    if (familyRestriction)
        mCurrentSlot = slot;
    // Puts the current slot back on the early returns and when an exception ends the load, for
    // example from ApplyDefaultMacroMapping.
    struct Restore
    {
        ParamMappingMgr& m;
        uint32_t slot;
        bool active;
        ~Restore()
        {
            if (active)
                m.mCurrentSlot = slot;
        }
    } restore{*this, saved, familyRestriction.has_value()};
    if (mCurrentSlot >= 3)
        return;
    SlotMappings& r = mSlotMappings[mCurrentSlot];
    const auto current = static_cast<int32_t>(mCurrentSlot);
    // The selectors start blank: the names of the loaded mappings are
    // written back at the end, a selector of no loaded mapping stays blank.
    for (const auto& [id, widgets] : r.mParamSelectors)
        for (ParamSelector* selector : widgets)
        {
            selector->SetText("");
            selector->repaint();
        }

    // Multi presets saved by older host versions stored their part targets
    // in another id layout.
    const JuceKorvaneLib::PresetData& preset = CurrentPreset();
    const PresetLoadFlags flags = PresetLoadFlags::Of(preset);
    const int32_t part1 = preset.mId.mInstrumentPart1;
    const int32_t part2 = preset.mId.mInstrumentPart2;
    auto olderThan = [&flags](const std::string& version) {
        // A preset without a version counts as older than any. The parts are compared as numbers,
        // so 5.10.0 is newer than 5.8.5, which a comparison of the texts would get wrong.
        if (flags.mLastHostVersion.empty())
            return true;
        const Version a = ParseVersion(flags.mLastHostVersion);
        const Version b = ParseVersion(version);
        return std::tie(a.major, a.minor, a.patch) < std::tie(b.major, b.minor, b.patch);
    };
    auto isMacroMovedProduct = [](int32_t product) {
        static constexpr int32_t kProducts[] = {71, 77, 78, 82, 84, 86, 96, 101, 110};
        return std::find(std::begin(kProducts), std::end(kProducts), product) != std::end(kProducts);
    };
    const bool eligible = mPresetManager != nullptr && flags.mMulti == 1 && slot == 0 && !flags.mPartLock1;
    const bool old520 = eligible && olderThan("5.2.0");
    const bool part22 = old520 && (part1 == 22 || part2 == 22);
    const bool old585 =
        eligible && olderThan("5.8.5") && (isMacroMovedProduct(part1) || isMacroMovedProduct(part2));
    auto firstMacroOf = [this](int32_t product, uint32_t q) {
        return SlotParamId(product, "__Macro1", static_cast<int32_t>(q));
    };

    // Read every stored target and apply the default destinations asked for.
    std::vector<LoadedMapping> loaded;
    for (auto& [name, family] : r.mFamilies)
    {
        const MappedParamDesc* desc = FindMappedParamDesc(name);
        if (desc == nullptr)
        {
            CLog::LogWithLocation(__FILE__, __LINE__, __func__, "parameters", kLogNotice,
                                  "Can't find mapping family ", name);
            continue;
        }
        const int32_t s = desc->mDestSlot == -1 ? current : desc->mDestSlot;
        const int32_t instrument = s < 0 ? 0 : mController->GetSlotInstrumentId(static_cast<uint32_t>(s));
        const uint32_t page = GetCurrentMappingPage(desc->mMappingType);
        // A description need not have a page for each slot or instrument. With pages for slots 0
        // and 1, a load of slot 2 logs the family and leaves its mappings as they are.
        if (page >= desc->mPages.size())
        {
            std::string suffix;
            if (desc->mMappingType == ByInstrument)
                suffix = " in instrument " + ProductNameOf(page);
            else if (desc->mMappingType == BySlot)
                suffix = " in slot " + std::to_string(page);
            CLog::LogWithLocation(__FILE__, __LINE__, __func__, "parameters", kLogError, "No mapping for param ",
                                  name, suffix);
            continue;
        }
        const DefaultParamList& dests = desc->mPages[page];
        int32_t previousSource = kNone;
        uint32_t occurrence = 0;
        for (std::size_t i = 0; i < family.mMappingParamIds.size(); ++i)
        {
            const int32_t p = family.mMappingParamIds[i];
            const int32_t src = At(family.mSourceParamIds, i);
            // Numbers the consecutive rows of one source: sources {5, 5, 5, 9} give 0, 1, 2, 0.
            // FindMapping gets this number later and counts the rows of the source over the whole
            // family, so the two agree as long as those rows stand together.
            occurrence = (i > 0 && src != kNone && src == previousSource) ? occurrence + 1 : 0;
            previousSource = src;
            const auto index = static_cast<uint32_t>(i);

            int32_t resolved = GetAssignedTarget(p, s);
            if (i < family.mTargetParamIds.size())
                family.mTargetParamIds[i] = resolved;
            // Ids beyond the third slot cannot belong to a parameter of this manager, so the
            // stored target is cleared before it is used.
            if (resolved != kNone && (static_cast<uint32_t>(resolved) & ~kInternalParamBit) >= 3 * kSlotIdStride)
            {
                CLog::Log("common", kLogError, "Incorrect mapped id ", resolved, " on slot ", mCurrentSlot,
                          " mapping_family ", name, " idx ", i);
                SetMappingTarget(p, s, kNone, family, index);
                resolved = kNone;
            }
            if (old520 && s == 0 && resolved != kNone)
            {
                const uint32_t bits = static_cast<uint32_t>(resolved);
                const uint32_t l = bits & ~kInternalParamBit;
                if (l < 180000)
                {
                    // The old layout had 60000 ids per slot. An id of 60025 is number 25 of slot 1
                    // and becomes kSlotIdStride + 25. The internal bit is taken off for the
                    // division and put back afterwards. The new id is also stored, not just used
                    // for this load.
                    resolved = static_cast<int32_t>(((l / 60000) * kSlotIdStride + l % 60000) |
                                                    (bits & kInternalParamBit));
                    SetMappingTarget(p, 0, resolved, family, index);
                }
            }
            // Slot and local number of the target; the local number still carries the internal
            // bit. For kNone both are meaningless, so the branches below test resolved first.
            const uint32_t q = (static_cast<uint32_t>(resolved) & ~kInternalParamBit) / kSlotIdStride;
            const uint32_t l = static_cast<uint32_t>(resolved) - q * kSlotIdStride;
            if (part22 && mCurrentSlot == 0 && resolved != kNone && ((q == 1 && part1 == 22) || (q == 2 && part2 == 22)) &&
                l >= 1180 && l <= 1183)
            {
                if (const auto m = firstMacroOf(22, q))
                {
                    // The four macros keep their order and are counted from the id that "__Macro1"
                    // has now: old number 1182 is 1180 + 2 and becomes the third macro.
                    resolved = *m + static_cast<int32_t>(l - 1180);
                    SetMappingTarget(p, s, resolved, family, index);
                }
            }
            else if (old585 && mCurrentSlot == 0 && resolved != kNone && (q == 1 || q == 2) &&
                     isMacroMovedProduct(q == 1 ? part1 : part2) && (l & kInternalParamBit) != 0 &&
                     (l & ~kInternalParamBit) >= 142 && (l & ~kInternalParamBit) <= 145)
            {
                if (const auto m = firstMacroOf(q == 1 ? part1 : part2, q))
                {
                    // The same shift as above with other old numbers: 144 is 142 + 2 and becomes
                    // the third macro of the part's product.
                    resolved = *m + static_cast<int32_t>((l & ~kInternalParamBit) - 142);
                    SetMappingTarget(p, s, resolved, family, index);
                }
            }

            // Without loadMappings, the paired flag still applies defaults to rows 1, 3, 5 and 7
            // and leaves the others with their stored targets.
            const bool load = loadMappings || (loadPairedControls && (i == 1 || i == 3 || i == 5 || i == 7));
            if (name == kHwMapped && !familyRestriction)
            {
                if (load)
                    resolved = ApplyDefaultHardwareMapping(family, dests, i, s, instrument, resolved);
                else
                    SetMappingTarget(p, s, resolved, family, index);
            }
            else if (name == kPlainMapped && !familyRestriction)
            {
                if (load)
                {
                    if (!desc->mDefaultMapping || i >= dests.size())
                    {
                        // The stored target stays, unheard: its selectors say so.
                        if (src != kNone)
                            if (const auto it = r.mParamSelectors.find(src); it != r.mParamSelectors.end())
                                for (ParamSelector* selector : it->second)
                                {
                                    selector->SetText("-");
                                    selector->repaint();
                                }
                        continue;
                    }
                    resolved = kNone;
                    const std::string target = ResolveDefaultParam(dests[i], r.mInstrumentId, current, *mController,
                                                                   *mParamDescProxy)
                                                   .first;
                    if (target.empty())
                        SetMappingTarget(p, s, kNone, family, index);
                    else if (const auto id = SlotParamId(instrument, target, s))
                    {
                        resolved = *id;
                        SetMappingTarget(p, s, *id, family, index);
                    }
                    else
                        CLog::Log("parameters", kLogError, "ParamMappingMgr: Can't find parameter '", target,
                                  "' in slot ", s);
                }
                else if (resolved != kNone && mController->FindParamInterface(static_cast<uint32_t>(resolved)))
                {
                    // A stored target that is not among the defaults is remembered by name in
                    // mCustomTargetNames.
                    const std::string& targetName = Descriptor(resolved).mName;
                    if (std::none_of(dests.begin(), dests.end(),
                                     [&targetName](const DefaultParam& d) { return d.mName == targetName; }))
                        family.mCustomTargetNames.insert(targetName);
                }
            }
            else if (loadMacros || (familyRestriction && *familyRestriction == static_cast<uint32_t>(desc->mBlockIndex)))
                resolved = ApplyDefaultMacroMapping(family, *desc, i, s, resolved, loaded);

            // Follow the target; one that names no parameter is unmapped.
            if (resolved != kNone && mController->FindParamInterface(static_cast<uint32_t>(resolved)) == nullptr)
            {
                CLog::Log("common", kLogError, "Mapped Param Id not found ", resolved);
                SetMappingTarget(p, s, kNone, family, index);
                continue;
            }
            ListenToParam(resolved);
            // Rows without target are recorded too, because the names shown for their sources have
            // to be refreshed as well.
            loaded.push_back({src, resolved, kNone, occurrence});
        }
    }

    // A load from a preset repairs the base values and the amounts of the
    // macro mappings from their ranges.
    if (source == 4)
    {
        for (SlotMappings& g : mSlotMappings)
        {
            for (std::size_t n = 0; n < g.mMacroParamIds.size(); ++n)
            {
                const MappingFamily* f = FindMacroFamily(g, n);
                if (f == nullptr)
                    continue;
                for (std::size_t l = 0; l < f->mMappingParamIds.size(); ++l)
                {
                    const int32_t t = GetAssignedTarget(f->mMappingParamIds[l], g.mSlot > 0 ? g.mSlot : -2);
                    const int32_t minParam = At(f->mMinValueParamIds, l);
                    const int32_t maxParam = At(f->mMaxValueParamIds, l);
                    if (t == kNone || minParam == kNone)
                        continue;
                    if (At(f->mBaseValueParamIds, l) != kNone)
                        SetBaseValue(t, MappingValue(minParam));
                    const int32_t amount = At(f->mAmountParamIds, l);
                    if (amount == kNone || maxParam == kNone)
                        continue;
                    const float a = FloatValue(amount);
                    // Only amounts at 0.5 or 1.0 are computed again; others are kept as stored. A
                    // range of 0.3 to 0.6 turns a stored 0.5 into (0.6 - 0.3 + 1) * 0.5 = 0.65.
                    if (a == 0.5f || a == 1.0f)
                        Write(MappingSource::kDerived, amount,
                              (MappingValue(maxParam) - MappingValue(minParam) + 1.0f) * 0.5f);
                }
            }
        }
    }

    // Re-propagate every loaded target once.
    std::set<int32_t> propagated;
    std::set<int32_t> named;
    for (const LoadedMapping& e : loaded)
    {
        if (e.mSource == kNone)
            continue;
        int32_t mappingParam = kNone;
        DrivingMapping d;
        const bool found = FindMapping(e.mSource, e.mOccurrence, mappingParam, d);
        // A macro mapping without target passes its source straight through.
        if (found && d.mAmountParamId != kNone && GetAssignedTarget(mappingParam, -2) == kNone)
            ResetMappingParams(d);
        // Several sources may share a target, and the set makes sure it is propagated once. kNone
        // is tested first and so does not enter the set. The selector names below are updated for
        // every mapping with a source, since each has its own label.
        if (e.mTarget != kNone && propagated.insert(e.mTarget).second)
            RepropagateLoadedTarget(source, e, d, found ? mappingParam : kNone);
        UpdateSelectorNames(e.mSource, e.mTarget, static_cast<int32_t>(e.mOccurrence));
        named.insert(e.mSource);
    }
    for (int32_t id : named)
        RefreshMappedNames(id);
    // The loop runs over a copy of the list, so a change to the original during OnMacroNameChanged
    // cannot invalidate it.
    for (int32_t id : std::vector<int32_t>(r.mMacroNameParamIds))
        if (id != kNone)
            OnMacroNameChanged(id);

    // The hardware controls show the values of the parameters they drive.
    if (const auto hw = r.mFamilies.find(kHwMapped); hw != r.mFamilies.end())
        for (int32_t x : hw->second.mSourceParamIds)
        {
            // Written at the end, when the targets have their final values. A control without a
            // target keeps its own value.
            int32_t y = kNone;
            if (x != kNone && FindMappingOfParam(x, y))
                Write(MappingSource::kTotal, x, FloatValue(y));
        }
    UpdateHardwareMappingIndicators();
    PublishBaseValues();
}

// Recomputes one target from its value after a load. Which side is taken as given depends on the
// mapping: an ordinary parameter's present value is its total and the base is derived from it,
// while a macro as target starts from its base and then moves its own targets.
void ParamMappingMgr::RepropagateLoadedTarget(int32_t source, const LoadedMapping& e, const DrivingMapping& d,
                                              int32_t mappingParam)
{
    if (mController->FindParamInterface(static_cast<uint32_t>(e.mTarget)) == nullptr)
    {
        CLog::Log("common", kLogError, "Mapped Param Id not found ", e.mTarget);
        if (mappingParam != kNone)
        {
            const int32_t none = kNone;
            ParamValue cleared;
            cleared.SetData(&none, sizeof none);
            mController->SetParamValueIfChanged(MappingSource::kEdit, static_cast<uint32_t>(mappingParam), cleared);
        }
        return;
    }
    {
        const float v = FloatValue(e.mTarget);
        if (d.mMinValueParamId != kNone && d.mMaxValueParamId != kNone)
        {
            const float lo = MappingValue(d.mMinValueParamId);
            const float hi = MappingValue(d.mMaxValueParamId);
            // Within 0 to 1 the stored range is plausible and the present value is kept as the
            // total. If one end lies outside, for example a minimum of -0.2, the minimum is taken
            // as the base and the total is computed from it.
            if (lo >= 0.0f && lo <= 1.0f && hi >= 0.0f && hi <= 1.0f)
                SetTotalValue(source, e.mTarget, v);
            else
                PropagateBaseValue(source, e.mTarget, lo);
        }
        else if (Descriptor(e.mTarget).mNbMapping <= 1)
            SetTotalValue(source, e.mTarget, v);
        else
        {
            if (d.mSourceId != kNone)
            {
                // The control and whatever drives it show the macro's base, not its total. If no
                // base is known yet, the loaded value becomes the base.
                const float b = GetOrAddBaseValue(e.mTarget, v);
                WriteIfChanged(MappingSource::kDerived, d.mSourceId, b);
                for (int32_t u : GetMappablesTargeting(d.mSourceId))
                    WriteIfChanged(MappingSource::kDerived, u, b);
            }
            OnMacroValueChanged(e.mTarget, v);
        }
    }
}

} // namespace Korvane::WrapperLib
