#pragma once
// The MIDI controller assignments as the audio thread reads them: one entry
// per (controller, channel) pair, 130 controllers on 16 channels, each packed
// into one lock-free 64-bit word. The configuration manager writes the
// effective assignment of every pair (the current configuration, else the
// controller model's fallback) on the message thread after each change; the
// audio thread reads an entry with one atomic load, so it never locks,
// allocates or sees half of an edit. While MIDI learn is on, controllers
// only learn: the table then tells the audio thread to pass them over.
//
// The RPN and NRPN assignments (16,384 numbers a channel) do not fit such a
// table: they travel as an immutable snapshot that the message thread
// replaces as a whole with one atomic exchange. The audio thread marks the
// snapshot it reads (one reader: the audio thread); a replaced snapshot is
// freed by the message thread once the reader has let go of it, never on the
// audio thread.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Korvane::WrapperLib {

// The RPN and NRPN assignments of one configuration, sorted by key.
class MidiRpnSnapshot
{
public:
    struct Entry
    {
        uint32_t key = 0; // number + channel x 16384
        bool nrpn = false;
        int32_t paramId = -1;
        float minimum = 0.0f;
        float maximum = 1.0f;
        bool operator==(const Entry&) const = default;
    };

    explicit MidiRpnSnapshot(std::vector<Entry> entries) : mEntries(std::move(entries))
    {
        std::sort(mEntries.begin(), mEntries.end(), Less);
    }
    bool Find(bool nrpn, uint32_t key, Entry& out) const noexcept
    {
        const Entry probe{key, nrpn};
        auto it = std::lower_bound(mEntries.begin(), mEntries.end(), probe, Less);
        if (it == mEntries.end() || it->key != key || it->nrpn != nrpn)
            return false;
        out = *it;
        return true;
    }
    std::size_t Size() const noexcept { return mEntries.size(); }

private:
    static bool Less(const Entry& a, const Entry& b)
    {
        return a.nrpn != b.nrpn ? b.nrpn : a.key < b.key;
    }
    std::vector<Entry> mEntries;
};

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

public:
    MidiAssignmentTable() = default;
    MidiAssignmentTable(const MidiAssignmentTable&) = delete;
    MidiAssignmentTable& operator=(const MidiAssignmentTable&) = delete;
    ~MidiAssignmentTable()
    {
        delete mRpn.load(std::memory_order_acquire);
    }

    // Message thread: the new RPN/NRPN assignments replace the old ones; the
    // old snapshot is freed here once the audio thread no longer reads it.
    void PublishRpn(std::unique_ptr<const MidiRpnSnapshot> snapshot)
    {
        std::lock_guard<std::mutex> lock(mRetireLock);
        const MidiRpnSnapshot* old = mRpn.exchange(snapshot.release(), std::memory_order_seq_cst);
        if (old != nullptr)
            mRetired.emplace_back(old);
        FreeRetiredLocked();
    }
    // Message thread, now and then: frees what the reader let go of.
    void FreeRetired()
    {
        std::lock_guard<std::mutex> lock(mRetireLock);
        FreeRetiredLocked();
    }
    std::size_t RetiredCount() const
    {
        std::lock_guard<std::mutex> lock(mRetireLock);
        return mRetired.size();
    }

    // Audio thread, lock-free: the assignment of an RPN or NRPN number on a
    // channel, copied out.
    bool FindRpn(bool nrpn, int32_t number, int32_t channel, MidiRpnSnapshot::Entry& out) const noexcept
    {
        if (number < 0 || number >= 16384 || channel < 0 || channel >= kNbChannels)
            return false;
        const MidiRpnSnapshot* s = nullptr;
        do
        {
            s = mRpn.load(std::memory_order_seq_cst);
            mReading.store(s, std::memory_order_seq_cst);
        } while (s != mRpn.load(std::memory_order_seq_cst));
        const bool found = s != nullptr && s->Find(nrpn, static_cast<uint32_t>(number + channel * 16384), out);
        mReading.store(nullptr, std::memory_order_release);
        return found;
    }

    // The takeover states of the audio thread start over when this count
    // changes (a new configuration was selected).
    void RequestTakeoverReset() { mTakeoverResets.fetch_add(1, std::memory_order_release); }
    uint32_t TakeoverResetCount() const noexcept { return mTakeoverResets.load(std::memory_order_acquire); }

private:
    void FreeRetiredLocked()
    {
        const MidiRpnSnapshot* reading = mReading.load(std::memory_order_seq_cst);
        mRetired.erase(std::remove_if(mRetired.begin(), mRetired.end(),
                                      [reading](const std::unique_ptr<const MidiRpnSnapshot>& r) {
                                          return r.get() != reading;
                                      }),
                       mRetired.end());
    }

    static_assert(std::atomic<const MidiRpnSnapshot*>::is_always_lock_free &&
                      std::atomic<uint32_t>::is_always_lock_free,
                  "the audio thread reads the snapshot without a lock");
    std::atomic<const MidiRpnSnapshot*> mRpn{nullptr};
    mutable std::atomic<const MidiRpnSnapshot*> mReading{nullptr};
    std::atomic<uint32_t> mTakeoverResets{0};
    mutable std::mutex mRetireLock; // message thread only
    std::vector<std::unique_ptr<const MidiRpnSnapshot>> mRetired;
};

} // namespace Korvane::WrapperLib
