// Ports and cables of the task graphs (sequencer, arpeggiator, note path).
//
// A task reacts to a record pushed into one of its ports and pushes records
// onward through the port's output cable. Every push is a plain synchronous
// call: one trigger runs depth first through the whole chain before the
// pusher continues. Records are passed by pointer to the pusher's buffer; a
// receiver may write into the record (some tasks answer that way) but must
// not keep the pointer. Nothing here allocates or locks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace Korvane::staff::facets {

// Every target in this system is attached with this port number; a port
// takes it as port 0.
inline constexpr std::uint8_t kAnyPort = 255;

template <class T>
class IModuleBase;

// A cable delivers a record to its targets.
template <class T>
class ICable {
public:
    // Delivers the record to every target in table order.
    virtual void Send(T* record) = 0;
    // Delivers the record to the one target with that index; an index not
    // below the target count is ignored.
    virtual void SendTo(T* record, std::size_t index) = 0;

protected:
    ~ICable() = default;
};

// The port of a task for records of type T.
template <class T>
class IModuleBase {
public:
    // Calls Handle for port 255; any other port number is ignored.
    virtual void Receive(T* record, std::uint8_t port) = 0;
    // Makes the cable the port's output. Port 255 is taken as 0 and only
    // port 0 exists; fails for any other number and when the port already
    // has a cable (an output is never replaced or removed).
    virtual bool Connect(ICable<T>* cable, std::uint8_t port) = 0;
    // The task's class name.
    virtual std::string_view GetName() const = 0;
    // The task's behaviour for the record.
    virtual void Handle(T* record) = 0;

protected:
    ~IModuleBase() = default;
};

// The port implementation a task derives from, once per record type it
// takes or gives; each is a separate sub-object with its own output cable.
// `Task` names itself through a `static constexpr std::string_view kName`.
template <class Task, class T, int Ports = 1>
class ModuleBase : public IModuleBase<T> {
    static_assert(Ports == 1, "a port has exactly one output");

public:
    void Receive(T* record, std::uint8_t port) override
    {
        if (port == kAnyPort)
            this->Handle(record);
    }

    bool Connect(ICable<T>* cable, std::uint8_t port) override
    {
        if (port == kAnyPort)
            port = 0;
        if (port != 0 || output_ != nullptr || cable == nullptr)
            return false;
        output_ = cable;
        return true;
    }

    std::string_view GetName() const override { return Task::kName; }

    // Without an own behaviour the record goes on unchanged.
    void Handle(T* record) override { Forward(record); }

    // Pushes the record through the output cable; dropped without one.
    void Forward(T* record)
    {
        if (output_ != nullptr)
            output_->Send(record);
    }

    ICable<T>* Output() const noexcept { return output_; }

protected:
    ~ModuleBase() = default;

private:
    ICable<T>* output_ = nullptr;
};

// A cable of N targets, each a port and the port number it is attached with.
template <class T, std::size_t N>
class Cable final : public ICable<T> {
public:
    struct Target {
        IModuleBase<T>* module = nullptr;
        std::uint8_t port = kAnyPort;
    };

    Cable() = default;
    // Targets in table order; places beyond N are ignored.
    Cable(std::initializer_list<Target> targets) noexcept
    {
        std::size_t i = 0;
        for (const Target& t : targets)
            if (i < N)
                targets_[i++] = t;
    }

    // Sets target `index` (ignored when out of range).
    void Attach(std::size_t index, IModuleBase<T>* module, std::uint8_t port = kAnyPort) noexcept
    {
        if (index < N)
            targets_[index] = Target{module, port};
    }

    void Send(T* record) override
    {
        for (const Target& t : targets_)
            if (t.module != nullptr)
                t.module->Receive(record, t.port);
    }

    void SendTo(T* record, std::size_t index) override
    {
        if (index < N && targets_[index].module != nullptr)
            targets_[index].module->Receive(record, targets_[index].port);
    }

    static constexpr std::size_t TargetCount() noexcept { return N; }
    const Target& TargetAt(std::size_t index) const noexcept { return targets_[index]; }

private:
    std::array<Target, N> targets_{};
};

// Pushes a record into the port of type T of a task that may have several
// ports (the call through the task itself would be ambiguous).
template <class T, class Module>
void Push(Module& module, T* record, std::uint8_t port = kAnyPort)
{
    static_cast<IModuleBase<T>&>(module).Receive(record, port);
}

}  // namespace Korvane::staff::facets
