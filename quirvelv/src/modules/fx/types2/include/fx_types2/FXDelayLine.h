// Ring delay line over caller-owned storage (carved from an effect arena).
//
// A fresh line reads 0 until its cells have been written: `written` counts
// the cells 0..written-1 stored since the last Clear, so the contents need no
// zeroing on reset. Every read distance is clamped into the ring, so no
// setting of size, modulation or time can address memory outside it.
#pragma once

#include <cstdint>
#include <cstring>

namespace Korvane::fw_dsp {

class FXDelayLine {
public:
    FXDelayLine() = default;

    void Bind(float* storage, std::uint32_t capacity) noexcept
    {
        cells_ = storage;
        capacity_ = capacity;
        Clear();
    }

    // Forgets everything written; the cells read 0 until written again.
    void Clear() noexcept
    {
        write_ = 0;
        written_ = 0;
        zeroRun_ = 0;
    }

    // Cell `distance` samples behind the write position (0 = the cell about
    // to be overwritten, the oldest one of a full ring).
    [[gnu::always_inline]] float Read(std::int32_t distance) const noexcept
    {
        if (capacity_ == 0)
            return 0.0f;
        return Cell(IndexAt(distance));
    }

    // Cell index `distance` behind the write position, the distance clamped
    // to 0..capacity-1 first.
    std::uint32_t IndexAt(std::int32_t distance) const noexcept
    {
        const std::int32_t maxDistance = static_cast<std::int32_t>(capacity_) - 1;
        if (distance < 0)
            distance = 0;
        else if (distance > maxDistance)
            distance = maxDistance;
        std::int32_t index = static_cast<std::int32_t>(write_) - distance;
        if (index < 0)
            index += static_cast<std::int32_t>(capacity_);
        return static_cast<std::uint32_t>(index);
    }

    // Content of cell `index` (0..capacity-1), 0 while not yet written.
    float Cell(std::uint32_t index) const noexcept { return index < written_ ? cells_[index] : 0.0f; }

    void Write(float x) noexcept
    {
        if (capacity_ == 0)
            return;
        cells_[write_] = x;
        zeroRun_ = 0;
        if (written_ == write_)
            ++written_;
        if (++write_ >= capacity_)
            write_ = 0;
    }

    // What Read(distance - i) gives now, for i = 0..n-1, into out: the
    // values a reader at `distance` meets over the next n samples while one
    // value a sample is written, as long as distance - n + 1 is at least 1
    // and distance below the capacity (none of those cells is overwritten
    // meanwhile).
    void ReadRun(std::int32_t distance, std::uint32_t n, float* out) const noexcept
    {
        const std::int32_t last = distance - static_cast<std::int32_t>(n) + 1;
        if (capacity_ == 0 || last < 0 || distance >= static_cast<std::int32_t>(capacity_)) {
            for (std::uint32_t i = 0; i < n; ++i)
                out[i] = Read(distance - static_cast<std::int32_t>(i));
            return;
        }
        // No distance is clamped: the cells follow each other from IndexAt(distance).
        std::uint32_t index = IndexAt(distance);
        if (index + n <= written_) {
            // Written cells without the ring's end in between.
            std::memcpy(out, cells_ + index, n * sizeof(float));
            return;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            out[i] = Cell(index);
            if (++index == capacity_)
                index = 0;
        }
    }

    // n writes of 0.0f, as n calls of Write(0.0f). Once the zeros alone
    // have gone round the whole ring, every cell holds the +0 they would
    // store again (and every cell counts as written): only the write
    // position moves.
    void WriteZeros(std::uint32_t n) noexcept
    {
        if (capacity_ == 0)
            return;
        if (zeroRun_ >= capacity_) {
            write_ += n % capacity_;
            if (write_ >= capacity_)
                write_ -= capacity_;
            return;
        }
        zeroRun_ = n < capacity_ - zeroRun_ ? zeroRun_ + n : capacity_;
        while (n > 0) {
            const std::uint32_t run = n < capacity_ - write_ ? n : capacity_ - write_;
            std::memset(cells_ + write_, 0, run * sizeof(float));
            // The written count follows the write position once they meet.
            if (written_ >= write_ && written_ < write_ + run)
                written_ = write_ + run;
            write_ += run;
            if (write_ >= capacity_)
                write_ = 0;
            n -= run;
        }
    }

    // Allpass of coefficient g and delay d: u = read(d); v = x - g u;
    // write(v); y = g v + u.
    float Allpass(float x, float g, std::int32_t d) noexcept
    {
        const float u = Read(d);
        const float v = x - g * u;
        Write(v);
        return g * v + u;
    }

    std::uint32_t Capacity() const noexcept { return capacity_; }
    std::uint32_t WritePosition() const noexcept { return write_; }
    std::uint32_t Written() const noexcept { return written_; }
    // Whether the latest stores, all from WriteZeros, have filled the whole ring.
    bool ZeroFilled() const noexcept { return capacity_ != 0 && zeroRun_ >= capacity_; }

private:
    float* cells_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t write_ = 0;
    std::uint32_t written_ = 0;
    std::uint32_t zeroRun_ = 0;  // cells most recently stored by WriteZeros, up to the capacity
};

}  // namespace Korvane::fw_dsp
