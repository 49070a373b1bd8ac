/*
 * Runs libresample's ratio 1.0 conversion as a plain FIR filter. Configure measures the taps and
 * the input size of one pass on copies of a fresh handle, then runs its own Process against
 * another copy and accepts only bit-identical results. Process slides a window over the input, has
 * Filter compute one output per centre sample, and parks output the caller has no room for in a
 * held buffer. A width of zero marks an instance that is not configured, so Process is for use
 * only after Configure has returned true.
 */
#include "resampling/UnitRateFir.h"

#include <algorithm>
#include <cstring>

#include <libresample.h>

#include "UnitRateFirLanes.h"
#include "resampling/SimdLanes.h"

namespace Korvane::dsp {

namespace {

// Passed as libresample's last-block flag: zero says that more input follows, so the handle does
// not flush its tail.
constexpr int kProbeNotLast = 0;
constexpr int kProbeMaxWidth = 1024;
constexpr int kPassProbe = 1 << 16;

// A copy of a fresh handle, closed on leaving.
class Probe
{
public:
    explicit Probe(const void* fresh) : handle(resample_dup(fresh)) {}
    ~Probe()
    {
        if (handle != nullptr)
            resample_close(handle);
    }
    // A copied Probe would close the same handle twice.
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    int Process(std::vector<float>& in, int n, float* out, int room, int* used)
    {
        return resample_process(handle, 1.0, in.data(), n, kProbeNotLast, used, out, room);
    }
    void* handle;
};

} // namespace

bool UnitRateFir::Configure(const void* freshHandle)
{
    // Stays zero through every early return below, so a failed call also disables an earlier
    // configuration.
    width = 0;
    if (freshHandle == nullptr)
        return false;
    const int w = resample_get_filter_width(freshHandle);
    if (w <= 0 || w > kProbeMaxWidth)
        return false;

    // The impulse response after priming: output w + k is left tap k (k >= 0),
    // output w - k right tap k (k >= 1).
    std::vector<float> in(static_cast<std::size_t>(kPassProbe), 0.0f);
    std::vector<float> out(static_cast<std::size_t>(kPassProbe) + 64, 0.0f);
    int used = 0;
    {
        Probe p(freshHandle);
        if (p.handle == nullptr || p.Process(in, w, out.data(), 0, &used) != 0 || used != w)
            return false;
        in[0] = 1.0f;
        // Enough outputs to see the impulse from w samples before its centre to w after. With w =
        // 2, n is 5: out[2] is left tap 0, out[3] and out[4] are left taps 1 and 2, out[1] and
        // out[0] are right taps 1 and 2.
        const int n = 2 * w + 1;
        const int produced = p.Process(in, n, out.data(), n, &used);
        in[0] = 0.0f;
        if (produced != n || used != n)
            return false;
        left.clear();
        right.clear();
        // The last resize that happens is for the outermost nonzero tap, so zeros beyond it are
        // dropped while zeros between taps keep their place.
        for (int k = 0; k <= w; ++k)
            if (out[static_cast<std::size_t>(w + k)] != 0.0f)
                left.resize(static_cast<std::size_t>(k + 1));
        for (int k = 1; k <= w; ++k)
            if (out[static_cast<std::size_t>(w - k)] != 0.0f)
                right.resize(static_cast<std::size_t>(k));
        for (std::size_t k = 0; k < left.size(); ++k)
            left[k] = out[static_cast<std::size_t>(w) + k];
        for (std::size_t k = 0; k < right.size(); ++k)
            right[k] = out[static_cast<std::size_t>(w) - 1 - k];
        if (left.empty())
            return false;
    }
    // The most new input one pass takes in: with no room for output, a
    // handle stops after its first pass.
    {
        Probe p(freshHandle);
        if (p.handle == nullptr || p.Process(in, w, out.data(), 0, &used) != 0)
            return false;
        // Using up the whole probe input would mean that the input, not the handle, ended the
        // pass, so that count is rejected.
        if (p.Process(in, kPassProbe, out.data(), 0, &used) != 0 || used <= 0 || used >= kPassProbe)
            return false;
        passInput = used;
    }
    // The self-check below feeds about w + 3 passes of input and asks for up
    // to three passes of output at once: both must fit the probe's buffers,
    // or the general converter stays in charge.
    if (w + 3 * passInput + 1100 > kPassProbe)
        return false;

    leftCount = static_cast<int>(left.size());
    rightCount = static_cast<int>(right.size());
    // Left taps come first, then right taps, each repeated kRow times so that a row can be loaded
    // as a vector of one tap.
    broadcast.assign(static_cast<std::size_t>(unitratefir::kRow * (leftCount + rightCount)), 0.0f);
    for (int k = 0; k < leftCount + rightCount; ++k) {
        const float tap = k < leftCount ? left[static_cast<std::size_t>(k)] : right[static_cast<std::size_t>(k - leftCount)];
        for (int l = 0; l < unitratefir::kRow; ++l)
            broadcast[static_cast<std::size_t>(unitratefir::kRow * k + l)] = tap;
    }
    window.assign(static_cast<std::size_t>(2 * w + passInput), 0.0f);
    held.assign(static_cast<std::size_t>(passInput), 0.0f);
    avx2 = HaveAvx2();
    width = w;
    Fresh();

    // Side by side with a handle over calls of every kind (priming, short and
    // long blocks, no room, little room, more than one pass): any difference
    // in a sample, a count or the input used, and libresample stays.
    bool same = true;
    {
        Probe p(freshHandle);
        uint32_t seed = 0x2545F491u;
        for (float& v : in) {
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits map to [-1, 1): 0 gives -1 and 8388608 gives 0. Mixing in tiny and
            // large values makes a different order of summation show up in the rounding.
            const float unit = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
            const int scale = static_cast<int>(seed & 7u);
            v = scale == 0 ? unit * 1e-30f : scale == 1 ? unit * 3e4f : unit;
        }
        std::vector<float> ours(out.size(), 0.0f);
        struct Call
        {
            int n;
            int room;
        };
        // The n values add up to w + 3 * passInput + 1060, which the 1100 in the size check above
        // covers; adding calls means raising that number.
        const Call calls[] = {{w, 0},   {1, 1},   {7, 7},        {33, 40},       {100, 10}, {0, 200},
                              {50, 0},  {0, 0},   {0, 500},      {passInput + 300, passInput + 300},
                              {500, 250}, {0, 1000}, {2 * passInput + 5, 3 * passInput}, {64, 64}};
        std::size_t at = 0;
        for (const Call& c : calls) {
            // The extra element keeps the vector non-empty when c.n is 0; only c.n samples are
            // offered.
            std::vector<float> chunk(in.begin() + static_cast<std::ptrdiff_t>(at),
                                     in.begin() + static_cast<std::ptrdiff_t>(at) + c.n + 1);
            int theirsUsed = 0, oursUsed = 0;
            const int theirs = p.Process(chunk, c.n, out.data(), c.room, &theirsUsed);
            const int mine = Process(chunk.data(), c.n, ours.data(), c.room, &oursUsed);
            same = same && theirs == mine && theirsUsed == oursUsed && mine >= 0 &&
                   std::memcmp(out.data(), ours.data(), static_cast<std::size_t>(mine) * sizeof(float)) == 0;
            // Advances by what was consumed, not by c.n, so refused input is offered again in the
            // next call.
            at += static_cast<std::size_t>(theirsUsed);
        }
    }
    if (!same) {
        width = 0;
        return false;
    }
    // Clears the self-check's samples out of the window and the held output.
    Fresh();
    return true;
}

void UnitRateFir::Fresh() noexcept
{
    if (width == 0)
        return;
    // These zeros stand in for the samples before the start. The rest of the window needs no
    // clearing, as it is written before windowFill reaches it.
    std::fill(window.begin(), window.begin() + width, 0.0f);
    windowFill = width;
    heldCount = 0;
}

// Returns the number of samples written. When output is still held on return, *used may be below
// n, and the caller must offer the remainder again.
int UnitRateFir::Process(const float* in, int n, float* out, int room, int* used) noexcept
{
    *used = 0;
    int count = 0;
    auto giveHeld = [&]() {
        if (heldCount > 0 && room - count > 0) {
            const int len = std::min(room - count, heldCount);
            std::memcpy(out + count, held.data(), static_cast<std::size_t>(len) * sizeof(float));
            count += len;
            std::memmove(held.data(), held.data() + len, static_cast<std::size_t>(heldCount - len) * sizeof(float));
            heldCount -= len;
        }
    };
    // Held samples are older than anything computed now, so they go out first; while some remain,
    // no input is taken.
    giveHeld();
    if (heldCount > 0)
        return count;
    const int capacity = 2 * width + passInput;
    for (;;) {
        const int len = std::min(capacity - windowFill, n - *used);
        if (len > 0)
            std::memcpy(window.data() + windowFill, in + *used, static_cast<std::size_t>(len) * sizeof(float));
        *used += len;
        windowFill += len;
        // Each output needs width samples on both sides of its centre. With width 2 and passInput
        // 8, a fresh window holds 2 samples; 5 more make 7, which gives 3 outputs.
        const int produced = windowFill - 2 * width;
        if (produced <= 0)
            break;
        // Output i is centred on window sample width + i.
        if (room - count >= produced) {
            Filter(window.data() + width, out + count, produced);
            count += produced;
        } else {
            // The whole pass is computed even when room is short, and the surplus waits in held.
            // It fits, because produced never exceeds passInput.
            Filter(window.data() + width, held.data(), produced);
            heldCount = produced;
        }
        // The last 2 * width samples are the context for the next centre; the ranges can overlap,
        // hence memmove.
        std::memmove(window.data(), window.data() + produced, static_cast<std::size_t>(2 * width) * sizeof(float));
        windowFill = 2 * width;
        giveHeld();
        if (heldCount > 0)
            break;
    }
    return count;
}

// Reads from x[1 - leftCount] up to x[n - 1 + rightCount], so x must point inside the window with
// width samples before it.
void UnitRateFir::Filter(const float* x, float* y, int n) const noexcept
{
    const float* rows = broadcast.data();
    // Each stage continues at the index where the previous one stopped, and the scalar loop
    // finishes the rest.
    int i = avx2 ? unitratefir::FilterAvx2(x, y, n, rows, leftCount, rightCount) : 0;
    i += unitratefir::FilterLanes<Sse2Lanes>(x + i, y + i, n - i, rows, leftCount, rightCount);
    for (; i < n; ++i) {
        // The two sides are summed separately, from the centre outwards, and added last. Float
        // addition depends on order, so merging or reversing the loops could break the bitwise
        // match Configure demands.
        float l = 0.0f;
        for (int k = 0; k < leftCount; ++k)
            l += left[static_cast<std::size_t>(k)] * x[i - k];
        float r = 0.0f;
        for (int k = 0; k < rightCount; ++k)
            r += right[static_cast<std::size_t>(k)] * x[i + 1 + k];
        y[i] = l + r;
    }
}

} // namespace Korvane::dsp
