// Presets of earlier plug-in editions and the wheel mirroring.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "wrapperlib/Interfaces/IParamManager.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "basictools/CException.h"
#include "basictools/XmlTools.h"
#include "hwpresets/AudioSampleRecord.h"
#include "hwpresets/QLXPresetConverter.h"
#include "hwpresets/QuirvelWheels.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "ProductRig.h"

namespace Korvane::Quirvel {
namespace {

using JuceKorvaneLib::PresetData;

// Gives nullopt when the preset has no record under the key, so that a missing record can be told
// from one with an empty path.
std::optional<std::string> WavetablePath(const PresetData& p, const std::string& key = kOsc1WavetableObject)
{
    const auto it = p.mDataParameters.find(key);
    if (it == p.mDataParameters.end())
        return std::nullopt;
    return DeserializeAudioSample(it->second).path;
}

TEST(QLXPresetConverter, WavetableReferences)
{
    // A path of nullopt means the preset starts without a record; a result of nullopt means no
    // record is there after the conversion.
    struct Case
    {
        const char* version;
        std::optional<std::string> path;
        bool changed;
        std::optional<std::string> result;
    };
    // The limit is 2.80.0. Below it, or with an empty version, the folder is dropped and the file
    // name goes under Factory/WT/Factory, so "User/My Table.raw" becomes "Factory/WT/Factory/My
    // Table.raw". A few names are also respelled, such as "Growl II" to "Growl 2", while "Growl
    // III" keeps its spelling. From 2.80.0 on the path stays. An empty path loses its record even
    // at 3.0.0, and so does a bare ".raw" at 2.79.9.
    const Case cases[] = {
        {"2.79.9", "Factory/WT/Growl I.raw", true, "Factory/WT/Factory/Growl 1.raw"},
        {"2.79.9", "Growl II.raw", true, "Factory/WT/Factory/Growl 2.raw"},
        {"1.0.0", "x/Fm Filter Woo.raw", true, "Factory/WT/Factory/FM Filter Woo.raw"},
        {"2.79.9", "Growl III.raw", true, "Factory/WT/Factory/Growl III.raw"},
        {"2.79.9", "User/My Table.raw", true, "Factory/WT/Factory/My Table.raw"},
        {"", "User/My Table.raw", true, "Factory/WT/Factory/My Table.raw"},
        {"2.80.0", "User/My Table.raw", false, "User/My Table.raw"},
        {"2.80.0.5", "Growl I.raw", false, "Growl I.raw"},
        {"3.0.0", "", true, std::nullopt},
        {"2.79.9", "Factory/WT/.raw", true, std::nullopt},
        {"2.79.9", std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases)
    {
        PresetData p;
        p.mId.mInstrumentVersion = c.version;
        // Without a path the key is not created at all, which is a different case from storing an
        // empty path.
        if (c.path)
            p.mDataParameters[kOsc1WavetableObject] = SerializeAudioSample({*c.path});
        // The context works on p itself, so the converted record is read from p afterwards.
        SlotParamContext context(nullptr, 0, 0u, p);
        EXPECT_EQ(QLXPresetConverter::Get().Convert(context), c.changed) << c.version << " " << c.path.value_or("-");
        EXPECT_EQ(WavetablePath(p), c.result) << c.version << " " << c.path.value_or("-");
    }
}

TEST(QLXPresetConverter, SlotPrefixAndSlotVersion)
{
    // The preset as a whole is at 2.90.0, which needs no move, while its child is at 2.70.1, which
    // does. That the conversion happens shows that the child's own version decides.
    PresetData p;
    p.mId.mInstrumentVersion = "2.90.0";
    p.mChildren.resize(1);
    p.mChildren[0].mInstrumentVersion = "2.70.1";
    p.mDataParameters["_Slot1_Osc1WavetableObject"] = SerializeAudioSample({"Growl I.raw"});
    p.mDataParameters[kOsc1WavetableObject] = SerializeAudioSample({"Growl I.raw"});
    // Slot 1 reads the keys with the "_Slot1_" prefix; the key without a prefix must not be
    // touched by it.
    SlotParamContext child(nullptr, 0, 1u, p);
    EXPECT_TRUE(QLXPresetConverter::Get().Convert(child));
    EXPECT_EQ(WavetablePath(p, "_Slot1_Osc1WavetableObject"), "Factory/WT/Factory/Growl 1.raw");
    EXPECT_EQ(WavetablePath(p), "Growl I.raw") << "another slot's parameter is left alone";
}

TEST(QLXPresetConverter, FactoryMoveKeepsTheRestOfTheStoredRecord)
{
    using Sample = JuceKorvaneLib::ISamplesManager;
    Sample::AudioSample stored;
    stored.SetPath("User/Growl I.raw");
    // The kind and the root index must come out as they went in. A record rebuilt from the new
    // path alone would not carry these two values.
    stored.mKind = 3;
    stored.mRootIndex = 5;
    PresetData p;
    p.mId.mInstrumentVersion = "2.79.9";
    p.mDataParameters[kOsc1WavetableObject] = Sample::SerializeAudioSample(stored);
    SlotParamContext context(nullptr, 0, 0u, p);
    ASSERT_TRUE(QLXPresetConverter::Get().Convert(context));

    const Sample::AudioSample moved = Sample::DeserializeAudioSample(p.mDataParameters.at(kOsc1WavetableObject));
    EXPECT_EQ(moved.GetPath(), "Factory/WT/Factory/Growl 1.raw");
    EXPECT_EQ(moved.mKind, 3);
    EXPECT_EQ(moved.mRootIndex, 5);
}

// A parameter manager that records the values set and tells the wheel
// action about them at once, as the controller's notifier does.
class RecordingParams : public WrapperLib::IParamManager
{
public:
    // One call of SetParamValue. The value is kept as a float, since the caller's ParamValue
    // belongs to the caller.
    struct Set
    {
        int32_t source;
        uint32_t id;
        float value;
    };
    void BeginEdit(int32_t, uint32_t) override {}
    void EndEdit(int32_t, uint32_t) override {}
    // Notifies the listener before it returns, so the wheel action is entered again in the middle
    // of its own write. If the action did not ignore that call, the two would call each other
    // without end.
    bool SetParamValue(int32_t source, uint32_t id, WrapperLib::ParamValue& value) override
    {
        // Recorded before the listener is told, so that the sets stand in the order in which they
        // were asked for, even when one causes another.
        sets.push_back({source, id, value.GetFloat()});
        if (listener != nullptr)
            listener->ParamChangedNotification(id, value, source);
        return true;
    }
    // Keeps one listener for all ids, which is enough because each test registers a single action
    // under its four ids.
    int32_t RegisterController(int32_t id, WrapperLib::IParamListener* l) override
    {
        registered.push_back(id);
        listener = l;
        return 0;
    }
    // Only the order of the ids is recorded, to be compared with the registrations.
    void UnregisterController(int32_t id, WrapperLib::IParamListener*) override { unregistered.push_back(id); }
    void ChangeRegisteredController(WrapperLib::IParamListener*, int32_t, int32_t) override {}
    // The ids of `missing` have no parameter, as the controller answers for them.
    WrapperLib::BaseParameter& GetParamInterface(uint32_t id) override
    {
        if (std::find(missing.begin(), missing.end(), id) != missing.end())
            throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
        return parameter;
    }
    std::optional<uint32_t> GetReservedSlotParamId(uint32_t, uint32_t) const override { return std::nullopt; }
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t, uint32_t) const override { return std::nullopt; }
    std::optional<uint32_t> GetReservedVstParamId(uint32_t, uint32_t) const override { return std::nullopt; }
    const WrapperLib::ParamDescriptor& GetParamDescriptor(uint32_t) const override { return descriptor; }
    void SetParamDisplayName(uint32_t, const std::string&) override {}
    void SetParamDefaultValue(uint32_t, double) override {}
    void SetParamMapping(uint32_t, const MappingTools::MappingHolder&) override {}
    void SetParamUnit(uint32_t, const std::string&) override {}
    bool IsGuiBuilding() const override { return false; }

    std::vector<Set> sets;
    std::vector<int32_t> registered;
    std::vector<int32_t> unregistered;
    std::vector<uint32_t> missing;
    WrapperLib::IParamListener* listener = nullptr;
    WrapperLib::ParamDescriptor descriptor;
    // The least that can be built from BaseParameter; setting a value on it does nothing, as the
    // tests look at sets instead.
    struct Parameter final : WrapperLib::BaseParameter
    {
        Parameter() : BaseParameter(1, "p", false, nullptr, "", 0.0f, nullptr) {}
        void OnValueSet(const WrapperLib::ParamValue&, int32_t) override {}
    } parameter;
};

TEST(QuirvelWheels, MirrorsEachWheelOnceInBothDirections)
{
    RecordingParams params;
    bool loading = false;
    // The query captures loading by reference, so each case below can switch it after the action
    // has been built.
    QuirvelWheels wheels(nullptr, &params, {10, 20, 30, 40}, [&] { return loading; });
    EXPECT_EQ(params.registered, (std::vector<int32_t>{10, 20, 30, 40}));

    struct Case
    {
        uint32_t id;
        int32_t source;
        bool whileLoading;
        std::optional<uint32_t> target;
    };
    // The first four cases go through each id and its partner. Then sources 0 and 3 are left
    // unmirrored, a change from an otherwise accepted source is dropped during loading, and 99 is
    // none of the four ids.
    const Case cases[] = {{10, 11, false, 20}, {20, 5, false, 10},          {30, 2, false, 40},
                          {40, 10, false, 30}, {10, 0, false, std::nullopt}, {20, 3, false, std::nullopt},
                          {10, 11, true, std::nullopt}, {99, 11, false, std::nullopt}};
    for (const Case& c : cases)
    {
        params.sets.clear();
        loading = c.whileLoading;
        wheels.ParamChangedNotification(c.id, WrapperLib::ParamValue(0.75f), c.source);
        if (!c.target)
        {
            EXPECT_TRUE(params.sets.empty()) << c.id << "/" << c.source;
            continue;
        }
        // The mirrored change comes back as a notification and is not sent again.
        ASSERT_EQ(params.sets.size(), 1u) << c.id;
        EXPECT_EQ(params.sets[0].id, *c.target);
        // The mirrored write keeps the source of the first change, so other listeners see where it
        // came from.
        EXPECT_EQ(params.sets[0].source, c.source);
        EXPECT_EQ(params.sets[0].value, 0.75f);
    }
}

// An id without a parameter refuses the action as the controller refuses
// any action's use of it; the parameters registered before are left again.
TEST(QuirvelWheels, AWheelWithoutAParameterRefusesTheActionAndLeavesTheOthers)
{
    RecordingParams params;
    // 30 is the third id in registration order, so two registrations are already in place when the
    // constructor fails.
    params.missing = {30};
    try
    {
        // The empty loading query is allowed and plays no part in the registration.
        QuirvelWheels wheels(nullptr, &params, {10, 20, 30, 40}, {});
        ADD_FAILURE() << "no error";
    }
    catch (const std::out_of_range& e)
    {
        // The constructor cleans up and then rethrows the same exception, so both its type and its
        // text reach the caller.
        EXPECT_STREQ(e.what(), "ParamInterface 30 not found");
    }
    EXPECT_EQ(params.registered, (std::vector<int32_t>{10, 20}));
    // 30 is not released because it was never registered, and 40 was never tried.
    EXPECT_EQ(params.unregistered, (std::vector<int32_t>{10, 20}));
}

// A failure while mirroring is the action's own: it is logged and the change
// that caused it goes on.
TEST(QuirvelWheels, AFailedMirrorStaysInsideTheAction)
{
    // Throws instead of recording or notifying, so the action sees its write fail in the middle of
    // mirroring.
    struct Throwing : RecordingParams
    {
        bool SetParamValue(int32_t, uint32_t, WrapperLib::ParamValue&) override { throw std::runtime_error("refused"); }
    } params;
    QuirvelWheels wheels(nullptr, &params, {10, 20, 30, 40}, {});
    // OnParamChanged resets its flag and rethrows; the exception has to end in
    // ParamChangedNotification, before it gets to this caller.
    EXPECT_NO_THROW(wheels.ParamChangedNotification(10, WrapperLib::ParamValue(0.5f), 11));
    // Not left mirroring: the next change is mirrored again (and fails again).
    EXPECT_NO_THROW(wheels.ParamChangedNotification(20, WrapperLib::ParamValue(0.5f), 11));
}

TEST(QuirvelWheels, BuiltFromTheActionsElementThroughTheReadingContext)
{
    const int32_t instrument = Testing::ProductInstrument();
    // Dereferences the lookup's result, so a name used with it must exist in the product's
    // instrument.
    const auto id = [&](const char* name) {
        return *WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(instrument, name);
    };
    // The context of a slot's actions file: names of its instrument, its ids
    // moved by the slot's offset.
    constexpr int32_t kSlotOffset = 0x10000;
    // The resolver answers with an id and a found flag. The offset makes a slot id differ from the
    // plain instrument id, which proves that Create asks this context and not the instrument's own
    // table.
    JuceKorvaneLib::DeclarativeUI::SShared shared([&](const std::string& name) -> std::pair<int32_t, bool> {
        const auto local = WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(instrument, name);
        return local ? std::pair{static_cast<int32_t>(*local) + kSlotOffset, true} : std::pair{-1, false};
    });
    // Both pitch attributes name the same parameter: Create does not ask for four different names.
    // The two mod wheel names differ, so mixing those attributes up would show.
    auto doc = ParseXmlString("<quirvel_wheels vst_modwheel_param=\"VST3_CtrlModWheel\" hw_modwheel_param=\"Mod_Wheel\" "
                              "vst_pitchwheel_param=\"Pitch_Wheel\" hw_pitchwheel_param=\"Pitch_Wheel\"/>",
                              false);
    // With a null manager the constructor registers nothing, which leaves just the resolved ids to
    // be checked.
    const auto wheels = QuirvelWheels::Create(nullptr, nullptr, *doc->mRoot, shared, {});
    EXPECT_EQ(wheels->GetIds().vstModWheel, id("VST3_CtrlModWheel") + kSlotOffset);
    EXPECT_EQ(wheels->GetIds().hwModWheel, id("Mod_Wheel") + kSlotOffset);
    EXPECT_EQ(wheels->GetIds().vstPitchWheel, id("Pitch_Wheel") + kSlotOffset);
    EXPECT_EQ(wheels->GetIds().hwPitchWheel, id("Pitch_Wheel") + kSlotOffset);

    struct Bad
    {
        const char* element;
        const char* message; // part of the error's text
    };
    // With only the first attribute given, the error names hw_modwheel_param, the next one Create
    // reads. In the second case every attribute is there, so the error comes from resolving the
    // first name.
    const Bad cases[] = {
        {"<quirvel_wheels vst_modwheel_param=\"VST3_CtrlModWheel\"/>", "Attribute (hw_modwheel_param) required"},
        {"<quirvel_wheels vst_modwheel_param=\"NoSuchParam\" hw_modwheel_param=\"Mod_Wheel\" "
         "vst_pitchwheel_param=\"Pitch_Wheel\" hw_pitchwheel_param=\"Pitch_Wheel\"/>",
         "Parameter name \"NoSuchParam\" not found for component quirvel_wheels"},
    };
    for (const Bad& c : cases)
    {
        SCOPED_TRACE(c.element);
        auto bad = ParseXmlString(c.element, false);
        try
        {
            QuirvelWheels::Create(nullptr, nullptr, *bad->mRoot, shared, {});
            ADD_FAILURE() << "no error";
        }
        catch (const CException& e)
        {
            // Only a part of the text is compared, so the message may carry more around it.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace Korvane::Quirvel
