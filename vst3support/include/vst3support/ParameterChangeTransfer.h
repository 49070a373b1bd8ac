#pragma once
// A host's single-producer single-consumer ring of parameter changes (id,
// value, sample offset) from a user-interface thread to the audio thread, or
// back. Storage is made by SetMaxChanges (not on the audio thread); a ring of
// capacity n holds n - 1 changes, and a change into a full ring is lost.
// Each side writes only its own position, on its own cache line.
#include <atomic>
#include <cstdint>
#include <memory>

#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace Korvane::vst3support {

class ParameterChangeTransfer
{
public:
    struct Change
    {
        Steinberg::Vst::ParamID id = 0;
        double value = 0.0;
        int32_t offset = 0;
    };

    // Replaces the storage when the capacity changes; 0 means no storage.
    // Neither side may run meanwhile.
    void SetMaxChanges(int32_t capacity);
    int32_t Capacity() const { return mCapacity; }
    bool HasStorage() const { return mCapacity > 0; }

    // Producer side; false when the ring is full (the change is lost).
    bool AddChange(Steinberg::Vst::ParamID id, double value, int32_t offset);
    // Consumer side; false when empty.
    bool GetNextChange(Change& out);
    void RemoveChanges();

private:
    std::unique_ptr<Change[]> mChanges;
    int32_t mCapacity = 0;
    alignas(64) std::atomic<int32_t> mWrite{0};
    alignas(64) std::atomic<int32_t> mRead{0};
};

} // namespace Korvane::vst3support
