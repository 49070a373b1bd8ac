// The host's side of a plug-in's edit road: what the plug-in reports with
// performEdit (in order, for the checks) and what is still to be handed to
// its processing, and the restarts it asks for. A host hands the edits of a
// single-component plug-in to its audio processing in the parameter changes
// of the next block; without that an edit of a host-visible parameter would
// change what the host reads but never what it hears.
#pragma once

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "testhost/RawVst3.h"

namespace testhost {

class HostEdits : public HostObject<Steinberg::Vst::IComponentHandler> {
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Vst::IComponentHandler::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)) {
            *obj = static_cast<Steinberg::Vst::IComponentHandler*>(this);
            addRef();
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        gestures.emplace_back(true, id);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending[id] = value;
        performed.emplace_back(id, value);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        gestures.emplace_back(false, id);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++restarts[flags];
        return Steinberg::kResultOk;
    }

    // The edits not yet handed to the processing, as one block's changes.
    void TakePending(ParameterChanges& changes)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [id, value] : pending)
            changes.Add(id, 0, value);
        pending.clear();
    }
    // The values performed for one parameter, oldest first.
    std::vector<double> Performed(Steinberg::Vst::ParamID id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<double> values;
        for (const auto& [which, value] : performed)
            if (which == id)
                values.push_back(value);
        return values;
    }
    // The gestures opened (true) and closed (false), oldest first; taken
    // away by the call.
    std::vector<std::pair<bool, Steinberg::Vst::ParamID>> TakeGestures()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(gestures, {});
    }
    int Restarts(Steinberg::int32 flags)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return restarts[flags];
    }

private:
    std::mutex mutex;
    std::map<Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue> pending;
    std::vector<std::pair<Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue>> performed;
    std::map<Steinberg::int32, int> restarts;
    std::vector<std::pair<bool, Steinberg::Vst::ParamID>> gestures;
};

}  // namespace testhost
