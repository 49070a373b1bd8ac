// A callable of the sequencer: a pair {object, function} called as
// function(object, arguments...). Plain data, so holding, copying and calling
// one never allocates; an empty one does nothing and returns a zero value.
#pragma once

namespace Korvane::Quirvel {

template <class Signature>
struct SeqCallback;

template <class R, class... Args>
struct SeqCallback<R(Args...)> {
    using Function = R (*)(void* object, Args... args);

    void* object = nullptr;
    Function function = nullptr;

    constexpr SeqCallback() noexcept = default;
    constexpr SeqCallback(void* o, Function f) noexcept : object(o), function(f) {}

    explicit operator bool() const noexcept { return function != nullptr; }

    R operator()(Args... args) const
    {
        if (function == nullptr)
            return R();
        return function(object, args...);
    }

    // A callback calling member function M of object o.
    template <class T, R (T::*M)(Args...)>
    static SeqCallback Member(T* o) noexcept
    {
        return SeqCallback(o, [](void* self, Args... args) -> R { return (static_cast<T*>(self)->*M)(args...); });
    }
};

}  // namespace Korvane::Quirvel
