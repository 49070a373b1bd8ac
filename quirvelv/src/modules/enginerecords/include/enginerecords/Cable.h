// A typed message connection between two processing stages: a sender hands
// a message to the cable, which calls each connected receiver whose channel
// mask accepts it. Receivers are a context pointer and a plain function, so
// sending never allocates.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Korvane::Quirvel {

template <class T, std::size_t N>
class Cable {
public:
    using Handler = void (*)(void* context, const T& message);

    // Connects one more receiver; false when all N places are taken.
    bool Connect(void* context, Handler handler, std::uint8_t channelMask) noexcept
    {
        if (count_ >= N || handler == nullptr)
            return false;
        receivers_[count_++] = Receiver{context, handler, channelMask};
        return true;
    }

    bool HasReceiver() const noexcept { return count_ != 0; }

    // Delivers the message to every receiver listening on `channel` (0..7).
    void Send(const T& message, std::uint8_t channel = 0) const
    {
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << (channel & 7u));
        for (std::size_t i = 0; i < count_; ++i)
            if ((receivers_[i].mask & bit) != 0)
                receivers_[i].handler(receivers_[i].context, message);
    }

private:
    struct Receiver {
        void* context = nullptr;
        Handler handler = nullptr;
        std::uint8_t mask = 0;
    };
    Receiver receivers_[N] = {};
    std::size_t count_ = 0;
};

}  // namespace Korvane::Quirvel
