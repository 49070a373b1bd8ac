// The GUI parameter controllers against a parameter manager of the test's
// own: edits carry the controller's own source, its own changes are not
// echoed back, hardware values take their own path, and the value texts.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "Params/BaseParameter.h"
#include "Params/ParamDescriptor.h"
#include "VST3/IParamManager.h"
#include "VST3/VuvivUIBuilder.h"

namespace Korvane::WrapperLib {
namespace {

class PlainParam : public BaseParameter
{
public:
    PlainParam(int32_t id, float value) : BaseParameter(id, "p", false, nullptr, "", 0.5f, nullptr)
    {
        InitValue(ParamValue(value));
    }
    void OnValueSet(const ParamValue&, int32_t) override {}
};

// Keeps the values and the listeners; every change reaches every listener
// of the id with its source.
class FakeManager : public IParamManager
{
public:
    struct Edit
    {
        const char* what;
        int32_t source;
        uint32_t id;
    };
    std::vector<Edit> edits;
    std::map<uint32_t, std::unique_ptr<PlainParam>> params;
    std::map<uint32_t, ParamDescriptor> descriptors;
    std::multimap<int32_t, IParamListener*> listeners;
    int32_t nextId = kPredefinedControllerIdsCount;

    void BeginEdit(int32_t source, uint32_t id) override { edits.push_back({"begin", source, id}); }
    void EndEdit(int32_t source, uint32_t id) override { edits.push_back({"end", source, id}); }
    bool SetParamValue(int32_t source, uint32_t id, ParamValue& value) override
    {
        edits.push_back({"set", source, id});
        params.at(id)->InitValue(value);
        for (auto [it, end] = listeners.equal_range(static_cast<int32_t>(id)); it != end; ++it)
            it->second->ParamChangedNotification(id, value, source);
        return true;
    }
    int32_t RegisterController(int32_t id, IParamListener* listener) override
    {
        listeners.emplace(id, listener);
        return nextId++;
    }
    void UnregisterController(int32_t id, IParamListener* listener) override
    {
        for (auto [it, end] = listeners.equal_range(id); it != end; ++it)
            if (it->second == listener)
            {
                listeners.erase(it);
                return;
            }
    }
    void ChangeRegisteredController(IParamListener* listener, int32_t oldId, int32_t newId) override
    {
        UnregisterController(oldId, listener);
        listeners.emplace(newId, listener);
    }
    BaseParameter& GetParamInterface(uint32_t id) override { return *params.at(id); }
    std::optional<uint32_t> GetReservedSlotParamId(uint32_t, uint32_t) const override { return std::nullopt; }
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t, uint32_t) const override { return std::nullopt; }
    std::optional<uint32_t> GetReservedVstParamId(uint32_t, uint32_t) const override { return std::nullopt; }
    const ParamDescriptor& GetParamDescriptor(uint32_t id) const override { return descriptors.at(id); }

    void Add(uint32_t id, float value, ParamDescriptor descriptor)
    {
        params[id] = std::make_unique<PlainParam>(static_cast<int32_t>(id), value);
        descriptors[id] = std::move(descriptor);
    }
};

struct RecordingView : IViewControlled
{
    std::vector<int32_t> updates;
    std::vector<double> hardware;
    std::optional<std::string> ownText;
    std::optional<int32_t> GetMainParamId() const override { return std::nullopt; }
    std::vector<BoundParam> GetBoundParams() const override { return {}; }
    void OnValueNotification(int32_t, double value) override { hardware.push_back(value); }
    void OnModelUpdate(int32_t id) override { updates.push_back(id); }
    bool UpdateViewFromModel(int32_t) override { return true; }
    std::optional<std::string> GetOwnValueText(int32_t) const override { return ownText; }
};

ParamDescriptor Descriptor(const std::string& name, const std::string& unit, ItemList* items = nullptr)
{
    ParamDescriptor d;
    d.mName = name;
    d.mUnit = unit;
    d.mItemList = items;
    d.mIsDiscrete = items != nullptr;
    return d;
}

TEST(GuiParamController, OwnChangesAreNotEchoedButOthersHearThem)
{
    FakeManager manager;
    manager.Add(5, 0.2f, Descriptor("Cutoff", "Hz"));
    RecordingView viewA;
    RecordingView viewB;
    VuvivGuiParamController a(manager, 5, nullptr, &viewA);
    VuvivGuiParamController b(manager, 5, nullptr, &viewB);
    EXPECT_NE(a.GetControllerId(), b.GetControllerId());
    EXPECT_GE(a.GetControllerId(), kPredefinedControllerIdsCount);

    EXPECT_TRUE(a.BeginEdit());
    EXPECT_TRUE(a.SetValueFromGui(0.7f, false));
    EXPECT_TRUE(a.EndEdit());
    ASSERT_EQ(manager.edits.size(), 3u);
    for (const auto& edit : manager.edits)
        EXPECT_EQ(edit.source, a.GetControllerId()) << edit.what;
    EXPECT_FLOAT_EQ(a.GetValue(), 0.7f);
    EXPECT_TRUE(viewA.updates.empty());
    EXPECT_EQ(viewB.updates, (std::vector<int32_t>{5}));

    // A hardware value goes to the value notification, not the model update.
    ParamValue hw(0.25f);
    manager.SetParamValue(kHardwareValue, 5, hw);
    EXPECT_EQ(viewA.hardware, (std::vector<double>{0.25}));
    EXPECT_EQ(viewA.updates.size(), 0u);
}

TEST(GuiParamController, ValueTexts)
{
    FakeManager manager;
    ItemList items;
    items.mNames = {"Saw", "Square", "Triangle", "Sine"};
    manager.Add(1, 1.0f, Descriptor("Wave", "", &items));
    ParamDescriptor time = Descriptor("Attack", "ms-s");
    time.mMapping.min = 0.0f;
    time.mMapping.max = 4000.0f;
    manager.Add(2, 0.5f, time);
    manager.Add(3, 0.5f, Descriptor("Level", "dB"));

    VuvivGuiParamController wave(manager, 1, nullptr, nullptr);
    EXPECT_EQ(wave.GetValueText(), "Sine");  // four items, value 1.0: the fourth
    EXPECT_EQ(wave.GetValueTextOf(0.3), "Square");
    EXPECT_EQ(wave.GetItemIndex(), 3);

    VuvivGuiParamController attack(manager, 2, nullptr, nullptr);
    EXPECT_EQ(attack.GetValueTextOf(0.5), "2.00 s");
    EXPECT_EQ(attack.GetValueTextOf(0.0625), "250 ms");
    EXPECT_EQ(attack.GetValueText(), "");  // no view: no formatter

    RecordingView view;
    view.ownText = "-3.5";
    VuvivGuiParamController level(manager, 3, nullptr, &view);
    EXPECT_EQ(level.GetValueText(), "-3.5 dB");
}

TEST(GuiParamController, RebindMovesTheRegistration)
{
    FakeManager manager;
    manager.Add(1, 0.0f, Descriptor("A", ""));
    manager.Add(2, 0.0f, Descriptor("B", ""));
    RecordingView view;
    auto controller = std::make_unique<VuvivGuiParamController>(manager, 1, nullptr, &view);
    controller->Rebind(2);
    controller->SetDescriptor(manager.GetParamDescriptor(2));
    EXPECT_EQ(controller->GetName(), "B");
    ParamValue v(0.4f);
    manager.SetParamValue(kInternal, 1, v);
    EXPECT_TRUE(view.updates.empty());
    manager.SetParamValue(kInternal, 2, v);
    EXPECT_EQ(view.updates, (std::vector<int32_t>{2}));
    controller.reset();
    EXPECT_TRUE(manager.listeners.empty());
}

} // namespace
} // namespace Korvane::WrapperLib
