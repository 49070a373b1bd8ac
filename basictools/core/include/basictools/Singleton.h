#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

// Process-wide (module-wide) single instances. Each T gets one holder, built on
// first use; GetInstance is lock-free once the instance exists.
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
                h.instance = nullptr;
                h.created.store(false, std::memory_order_release);
                delete old;
            }
        }
    }

    // True while an instance exists (does not create one).
    static bool Exists() { return GetHolder().created.load(std::memory_order_acquire); }

private:
    struct Holder
    {
        T* instance = nullptr;
        std::atomic<bool> created{false};
        std::mutex lock;
        ~Holder()
        {
            delete instance;
            instance = nullptr;
        }
    };

    static Holder& GetHolder()
    {
        static Holder holder;
        return holder;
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
