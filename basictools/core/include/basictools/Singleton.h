#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "basictools/ModuleExit.h"

// Process-wide (module-wide) single instances. Each T gets one holder, built on
// first use; GetInstance is lock-free once the instance exists.
//
// The holders are never destroyed, so that any code, a static destructor or a
// thread still running while the process ends, may ask for a singleton or
// destroy one. The instances that still exist are destroyed in the reverse
// order of their creation (a later one may use an earlier one, and one may
// destroy another in its own destructor) when the module that holds them is
// unloaded or the process ends, unless KeepSingletonsToProcessEnd was called.

namespace SingletonDetail {

// The module's live singletons, oldest first, by their Destroy functions.
struct Instances
{
    std::mutex lock;
    std::vector<void (*)()> destroyers;
    std::atomic<bool> keepToProcessEnd{false};
};

inline void DestroyLiveInstances();

inline Instances& GetInstances()
{
    static Instances* const instances = [] {
        auto* made = new Instances();
        // When the library is unloaded, or at the process's end when it
        // stays loaded.
        Korvane::ModuleExit::Register<&DestroyLiveInstances>();
        return made;
    }();
    return *instances;
}

inline void Remember(void (*destroy)())
{
    Instances& all = GetInstances();
    std::lock_guard<std::mutex> lock(all.lock);
    all.destroyers.erase(std::remove(all.destroyers.begin(), all.destroyers.end(), destroy), all.destroyers.end());
    all.destroyers.push_back(destroy);
}

inline void DestroyLiveInstances()
{
    Instances& all = GetInstances();
    if (all.keepToProcessEnd.load())
        return;
    for (;;)
    {
        void (*destroy)() = nullptr;
        {
            std::lock_guard<std::mutex> lock(all.lock);
            if (all.destroyers.empty())
                return;
            destroy = all.destroyers.back();
            all.destroyers.pop_back();
        }
        destroy();
    }
}

} // namespace SingletonDetail

// Leaves this module's singletons alive to the end of the process: for a
// process that ends (exit) while threads of the module may still use them.
inline void KeepSingletonsToProcessEnd()
{
    SingletonDetail::GetInstances().keepToProcessEnd.store(true);
}

template <typename T>
class CSingleton
{
public:
    virtual ~CSingleton() = default;

    static T& GetInstance()
    {
        Holder& h = GetHolder();
        if (!h.created.load(std::memory_order_acquire))
        {
            std::lock_guard<std::mutex> lock(h.lock);
            if (!h.created.load(std::memory_order_relaxed))
            {
                T* fresh = new T();
                delete h.instance;
                h.instance = fresh;
                h.created.store(true, std::memory_order_release);
                sExisting.store(fresh, std::memory_order_release);
                SingletonDetail::Remember(&CSingleton<T>::Destroy);
            }
        }
        return *h.instance;
    }

    static void Destroy()
    {
        Holder& h = GetHolder();
        if (h.created.load(std::memory_order_acquire))
        {
            std::lock_guard<std::mutex> lock(h.lock);
            if (h.created.load(std::memory_order_relaxed))
            {
                T* old = h.instance;
                sExisting.store(nullptr, std::memory_order_release);
                h.instance = nullptr;
                h.created.store(false, std::memory_order_release);
                delete old;
            }
        }
    }

    // True while an instance exists (does not create one).
    static bool Exists() { return GetHolder().created.load(std::memory_order_acquire); }

    // The current instance, or null when there is none. Never creates one and
    // never touches the holder: one atomic load, no lock, no allocation, also
    // before the first instance was ever made.
    static T* GetExisting() noexcept { return sExisting.load(std::memory_order_acquire); }

private:
    // Constant-initialised, so reading it needs no guard of a local static.
    static inline std::atomic<T*> sExisting{nullptr};

    struct Holder
    {
        T* instance = nullptr;
        std::atomic<bool> created{false};
        std::mutex lock;
    };

    static Holder& GetHolder()
    {
        static Holder* const holder = new Holder();
        return *holder;
    }
};

// A singleton that lives while at least one Ref exists.
template <typename T>
class CRefCountedSingleton : public CSingleton<T>
{
public:
    class Ref
    {
    public:
        Ref()
        {
            Count& c = GetCount();
            std::lock_guard<std::mutex> lock(c.lock);
            if (c.count++ == 0)
            {
                try
                {
                    CSingleton<T>::GetInstance();
                }
                catch (...)
                {
                    --c.count;
                    throw;
                }
            }
        }
        Ref(const Ref&) : Ref() {}
        Ref& operator=(const Ref&) { return *this; }
        virtual ~Ref()
        {
            Count& c = GetCount();
            std::lock_guard<std::mutex> lock(c.lock);
            if (c.count-- == 1)
                CSingleton<T>::Destroy();
        }
        T& Get() const { return CSingleton<T>::GetInstance(); }
    };

    static int64_t GetRefCount()
    {
        Count& c = GetCount();
        std::lock_guard<std::mutex> lock(c.lock);
        return c.count;
    }

private:
    struct Count
    {
        int64_t count = 0;
        std::mutex lock;
    };
    static Count& GetCount()
    {
        static Count count;
        return count;
    }
};
