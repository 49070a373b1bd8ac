#pragma once
// Type-erased command that lives entirely inside its holder: no heap storage,
// so a command can be built, copied through a lock-free queue and destroyed on
// the processing thread without touching the allocator.
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace Korvane::stlutils {

// Interface of a stored callable. Invoke(skip) runs the command unless skip is
// true. CopyTo / MoveTo construct the callable in the given destination
// storage. Destroy ends its life; the holders never ask it to free memory.
template <typename R, typename Flag>
class stack_function_base
{
public:
    virtual R Invoke(Flag skip) = 0;
    virtual void CopyTo(void* destination) const = 0;
    virtual void MoveTo(void* destination) = 0;
    virtual void Destroy(bool freeObject) = 0;

protected:
    ~stack_function_base() = default;
};

// One lambda type stored by value.
template <typename Lambda, typename R, typename Flag>
class stack_function_impl final : public stack_function_base<R, Flag>
{
public:
    explicit stack_function_impl(const Lambda& lambda) : mLambda(lambda) {}
    explicit stack_function_impl(Lambda&& lambda) : mLambda(std::move(lambda)) {}

    R Invoke(Flag skip) override
    {
        if (skip)
        {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        return mLambda();
    }
    void CopyTo(void* destination) const override { ::new (destination) stack_function_impl(mLambda); }
    void MoveTo(void* destination) override { ::new (destination) stack_function_impl(std::move(mLambda)); }
    void Destroy(bool freeObject) override
    {
        this->~stack_function_impl();
        if (freeObject)
            ::operator delete(static_cast<void*>(this));
    }

private:
    Lambda mLambda;
};

// Holder of one command with StorageSize bytes of inline storage (the stored
// object's dispatch pointer included). A callable that does not fit is
// refused at compile time.
template <std::size_t StorageSize, typename R = void, typename Flag = bool>
class stack_function
{
public:
    using Base = stack_function_base<R, Flag>;

    template <typename Lambda>
    static constexpr bool Fits = sizeof(stack_function_impl<std::decay_t<Lambda>, R, Flag>) <= StorageSize
        && alignof(stack_function_impl<std::decay_t<Lambda>, R, Flag>) <= alignof(std::max_align_t);

    stack_function() noexcept = default;

    template <typename Lambda,
              typename = std::enable_if_t<!std::is_same_v<std::decay_t<Lambda>, stack_function>>>
    stack_function(Lambda&& lambda) // NOLINT: implicit on purpose, commands are built from lambdas
    {
        using Impl = stack_function_impl<std::decay_t<Lambda>, R, Flag>;
        static_assert(Fits<Lambda>, "command captures too much for the inline storage");
        ::new (static_cast<void*>(mStorage)) Impl(std::forward<Lambda>(lambda));
        empty = false;
    }

    stack_function(const stack_function& other)
    {
        if (!other.empty)
            other.Get()->CopyTo(mStorage);
        empty = other.empty;
    }

    stack_function(stack_function&& other) noexcept
    {
        if (!other.empty)
        {
            other.Get()->MoveTo(mStorage);
            empty = false;
            other.reset();
        }
    }

    stack_function& operator=(const stack_function& other)
    {
        if (this != &other)
        {
            reset();
            if (!other.empty)
                other.Get()->CopyTo(mStorage);
            empty = other.empty;
        }
        return *this;
    }

    stack_function& operator=(stack_function&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            if (!other.empty)
            {
                other.Get()->MoveTo(mStorage);
                empty = false;
                other.reset();
            }
        }
        return *this;
    }

    ~stack_function() { reset(); }

    // Runs the stored command unless skip is true; an empty holder does nothing.
    R operator()(Flag skip = Flag{})
    {
        if (empty)
        {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        return Get()->Invoke(skip);
    }

    // Destroys the stored command (releasing what it captured).
    void reset() noexcept
    {
        if (!empty)
        {
            Get()->Destroy(false);
            empty = true;
        }
    }

    bool is_empty() const noexcept { return empty; }
    explicit operator bool() const noexcept { return !empty; }

private:
    Base* Get() noexcept { return std::launder(reinterpret_cast<Base*>(mStorage)); }
    const Base* Get() const noexcept { return std::launder(reinterpret_cast<const Base*>(mStorage)); }

    alignas(std::max_align_t) unsigned char mStorage[StorageSize];
    bool empty = true;
};

} // namespace Korvane::stlutils
