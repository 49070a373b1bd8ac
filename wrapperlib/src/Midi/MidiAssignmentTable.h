#pragma once
// The MIDI controller assignments as the audio thread reads them: one entry
// per (controller, channel) pair, 130 controllers on 16 channels, each packed
// into one lock-free 64-bit word. The configuration manager writes the
// effective assignment of every pair (the current configuration, else the
// controller model's fallback) on the message thread after each change; the
// audio thread reads an entry with one atomic load, so it never locks,
// allocates or sees half of an edit. While MIDI learn is on, controllers
// only learn: the table then tells the audio thread to pass them over.
#include <array>
#include <atomic>
#include <cstdint>

namespace Korvane::WrapperLib {

class MidiAssignmentTable
{
public:
    static constexpr int32_t kNbControllersPerChannel = 130;
    static constexpr int32_t kNbChannels = 16;
    static constexpr int32_t kSize = kNbControllersPerChannel * kNbChannels;

    // One pair's assignment: the parameter it drives, its range (0..127
    // integers, as the configurations keep it), takeover mode and relative
    // flag.
    struct Entry
    {
        int32_t paramId = -1;
        int32_t minimum = 0;
        int32_t maximum = 127;
        int32_t takeoverMode = 0;
        bool relative = false;

        float Minimum() const { return static_cast<float>(minimum) / 127.0f; }
        float Maximum() const { return static_cast<float>(maximum) / 127.0f; }
        bool operator==(const Entry&) const = default;
    };

    static_assert(std::atomic<uint64_t>::is_always_lock_free, "the audio thread reads entries without a lock");

    static bool ValidPair(int32_t controller, int32_t channel)
    {
        return controller >= 0 && controller < kNbControllersPerChannel && channel >= 0 && channel < kNbChannels;
    }

    // Message thread. A negative parameter id clears the pair.
    void Store(int32_t controller, int32_t channel, const Entry& entry)
    {
        if (ValidPair(controller, channel))
            mEntries[Index(controller, channel)].store(entry.paramId < 0 ? 0 : Pack(entry), std::memory_order_release);
    }
    void Clear(int32_t controller, int32_t channel) { Store(controller, channel, Entry{}); }
    void ClearAll()
    {
        for (auto& e : mEntries)
            e.store(0, std::memory_order_release);
    }

    // Message thread: MIDI learn switched on or off.
    void SetLearning(bool on) { mLearning.store(on, std::memory_order_release); }
    bool IsLearning() const noexcept { return mLearning.load(std::memory_order_acquire); }

    // Any thread, lock-free: true and the entry when the pair drives a
    // parameter.
    bool Find(int32_t controller, int32_t channel, Entry& out) const noexcept
    {
        if (!ValidPair(controller, channel))
            return false;
        const uint64_t word = mEntries[Index(controller, channel)].load(std::memory_order_acquire);
        if ((word & kAssignedBit) == 0)
            return false;
        out = Unpack(word);
        return true;
    }

private:
    // Bits 0-31 parameter id, 32-38 minimum, 39-45 maximum, 46-49 takeover
    // mode, 50 relative, 51 assigned; 0 is an unassigned pair.
    static constexpr uint64_t kAssignedBit = uint64_t{1} << 51;

    static int32_t Index(int32_t controller, int32_t channel)
    {
        return controller + channel * kNbControllersPerChannel;
    }
    static uint64_t Field(int32_t value, uint32_t bits)
    {
        const int32_t top = (1 << bits) - 1;
        return static_cast<uint64_t>(value < 0 ? 0 : (value > top ? top : value));
    }
    static uint64_t Pack(const Entry& e)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(e.paramId)) | Field(e.minimum, 7) << 32 |
               Field(e.maximum, 7) << 39 | Field(e.takeoverMode, 4) << 46 | (e.relative ? uint64_t{1} << 50 : 0) |
               kAssignedBit;
    }
    static Entry Unpack(uint64_t word)
    {
        Entry e;
        e.paramId = static_cast<int32_t>(static_cast<uint32_t>(word & 0xFFFFFFFFu));
        e.minimum = static_cast<int32_t>((word >> 32) & 0x7F);
        e.maximum = static_cast<int32_t>((word >> 39) & 0x7F);
        e.takeoverMode = static_cast<int32_t>((word >> 46) & 0xF);
        e.relative = ((word >> 50) & 1) != 0;
        return e;
    }

    std::array<std::atomic<uint64_t>, kSize> mEntries{};
    std::atomic<bool> mLearning{false};
};

} // namespace Korvane::WrapperLib
