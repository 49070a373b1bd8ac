#pragma once
// Named signals and slots. An object that can be talked to by name carries a
// table of named signals (Signals) and/or of named slots (Slots); a
// SignalConnector joins a signal of one table to a slot of another, either
// directly (same signature) or through an adapter expression
// "Slot($1, 'text', 2.5)" that maps the signal's arguments and literal values
// onto the slot's arguments. Thirteen signatures exist on both sides.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/any.hpp>
#include <boost/signals2/signal.hpp>

#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

enum SignatureType : int32_t
{
    e_void_void = 0,
    e_void_int = 1,
    e_void_int_int = 2,
    e_void_int_int_int = 3,
    e_void_int_float = 4,
    e_void_string = 5,
    e_void_string_string = 6,
    e_void_string_int = 7,
    e_void_string_int_int = 8,
    e_void_double = 9,
    e_void_double_double = 10,
    e_void_double_int = 11,
    e_void_string_double = 12,
    e_void_bytes = 13,
};

// Enumerator name of a value ("e_void_int"); "" outside 0..13.
const char* SignatureTypeName(int32_t value);

// Signature of each value, and value of each signature.
template <int N>
struct SignatureAt;
template <> struct SignatureAt<0> { using type = void(); };
template <> struct SignatureAt<1> { using type = void(int); };
template <> struct SignatureAt<2> { using type = void(int, int); };
template <> struct SignatureAt<3> { using type = void(int, int, int); };
template <> struct SignatureAt<4> { using type = void(int, float); };
template <> struct SignatureAt<5> { using type = void(const std::string&); };
template <> struct SignatureAt<6> { using type = void(const std::string&, const std::string&); };
template <> struct SignatureAt<7> { using type = void(const std::string&, int); };
template <> struct SignatureAt<8> { using type = void(const std::string&, int, int); };
template <> struct SignatureAt<9> { using type = void(double); };
template <> struct SignatureAt<10> { using type = void(double, double); };
template <> struct SignatureAt<11> { using type = void(double, int); };
template <> struct SignatureAt<12> { using type = void(const std::string&, double); };

namespace SignalsDetail {
template <class Sig, int N = 0>
constexpr int ValueOf()
{
    if constexpr (N > 12)
        return -1;
    else if constexpr (std::is_same_v<Sig, typename SignatureAt<N>::type>)
        return N;
    else
        return ValueOf<Sig, N + 1>();
}
}  // namespace SignalsDetail

template <class Sig>
inline constexpr SignatureType SignatureValue = static_cast<SignatureType>(SignalsDetail::ValueOf<Sig>());

template <class Sig>
struct SignatureTag
{
    using type = Sig;
};

// What both tables hold per name: for a signal a raw pointer to a
// boost::signals2::signal<Sig>, for a slot a std::function<Sig> by value.
struct SignalSlotEntry
{
    std::string mName;
    SignatureType mType = e_void_void;
    boost::any mValue;
};

class Signals;
class Slots;

// Identity of one connection: sending table, signal name, receiving table,
// slot's registered name; compared in that order.
struct ConnectionKey
{
    Signals* mSignals = nullptr;
    std::string mSignalName;
    Slots* mSlots = nullptr;
    std::string mSlotName;

    bool operator<(const ConnectionKey& other) const;
};

namespace SignalsDetail {
struct NameHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
// Looked up through a view of the caller's text: no copy per lookup.
using EntryMap = std::unordered_map<std::string, SignalSlotEntry, NameHash, std::equal_to<>>;
}  // namespace SignalsDetail

class Signals
{
public:
    using Connections = std::map<ConnectionKey, boost::signals2::connection>;

    Signals() = default;
    virtual ~Signals() = default;
    Signals(const Signals&) = delete;
    Signals& operator=(const Signals&) = delete;

    // The first registration of a name wins; a second one logs a warning.
    // The signal stays owned by the caller.
    template <class Sig>
    void RegisterSignal(std::string_view name, boost::signals2::signal<Sig>* signal)
    {
        static_assert(SignatureValue<Sig> >= 0, "not one of the thirteen signatures");
        if (mEntries.find(name) != mEntries.end()) {
            LogDuplicate(name);
            return;
        }
        mEntries.emplace(std::string(name), SignalSlotEntry{std::string(name), SignatureValue<Sig>, signal});
    }

    // Copies the entry of that name, asking RegisterSignalImpl once when absent.
    bool GetSignal(std::string_view name, SignalSlotEntry& entry);
    // Signature of a signal that must exist; throws CException otherwise.
    SignatureType GetSignalType(std::string_view name);

    const Connections& GetConnections() const { return mConnections; }
    // Disconnects and forgets one recorded connection of this table.
    bool RemoveConnection(const ConnectionKey& key);
    // Disconnects and forgets every recorded connection whose key `ends`
    // accepts, without asking its receiver (which may be gone); returns how
    // many.
    std::size_t RemoveConnectionsIf(const std::function<bool(const ConnectionKey&)>& ends);

    // On-demand hook: create and register the named signal, or answer false.
    virtual bool RegisterSignalImpl(const std::string& name);

private:
    friend class SignalConnector;
    static void LogDuplicate(std::string_view name);

    SignalsDetail::EntryMap mEntries;
    Connections mConnections;
};

class Slots
{
public:
    Slots();
    virtual ~Slots();
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;

    // The first registration of a name wins; a second one logs a warning.
    template <class Sig>
    void RegisterSlot(std::string_view name, const std::function<Sig>& slot)
    {
        static_assert(SignatureValue<Sig> >= 0, "not one of the thirteen signatures");
        if (mEntries.find(name) != mEntries.end()) {
            LogDuplicate(name);
            return;
        }
        mEntries.emplace(std::string(name), SignalSlotEntry{std::string(name), SignatureValue<Sig>, slot});
    }

    bool GetSlot(std::string_view name, SignalSlotEntry& entry);
    SignatureType GetSlotType(std::string_view name);

    // Owned by this table alone; connections to its slots end with it.
    const std::shared_ptr<void>& GetLifeToken() const { return mLifeToken; }

    virtual bool RegisterSlotImpl(const std::string& name);

private:
    friend class SignalConnector;
    static void LogDuplicate(std::string_view name);
    // What the connections track: expires when mLifeToken is released.
    boost::weak_ptr<void> TrackedLife() const;

    std::shared_ptr<void> mLifeToken;
    SignalsDetail::EntryMap mEntries;
};

class SignalConnector
{
public:
    SignalConnector(Signals* signals, Slots* slots) : mSignals(signals), mSlots(slots) {}
    virtual ~SignalConnector() = default;

    // A slot text ending in ")" is an adapter expression; otherwise a slot name.
    bool Connect(std::string_view signalName, std::string_view slotText);
    bool Disconnect(std::string_view signalName, std::string_view slotText);
    bool IsConnected(std::string_view signalName, std::string_view slotText);
    bool CheckConnection(std::string_view signalName, std::string_view slotName, SignalSlotEntry& signalEntry,
                         SignalSlotEntry& slotEntry);

    // Calls op(SignatureTag<Sig>{}) for the signature of a value 0..12.
    template <class Op>
    static bool CallWithSignature(int32_t value, Op&& op)
    {
        switch (value) {
        case 0: return op(SignatureTag<SignatureAt<0>::type>{});
        case 1: return op(SignatureTag<SignatureAt<1>::type>{});
        case 2: return op(SignatureTag<SignatureAt<2>::type>{});
        case 3: return op(SignatureTag<SignatureAt<3>::type>{});
        case 4: return op(SignatureTag<SignatureAt<4>::type>{});
        case 5: return op(SignatureTag<SignatureAt<5>::type>{});
        case 6: return op(SignatureTag<SignatureAt<6>::type>{});
        case 7: return op(SignatureTag<SignatureAt<7>::type>{});
        case 8: return op(SignatureTag<SignatureAt<8>::type>{});
        case 9: return op(SignatureTag<SignatureAt<9>::type>{});
        case 10: return op(SignatureTag<SignatureAt<10>::type>{});
        case 11: return op(SignatureTag<SignatureAt<11>::type>{});
        case 12: return op(SignatureTag<SignatureAt<12>::type>{});
        default: break;
        }
        LogUnknownSignature(__LINE__);
        return false;
    }

    template <class Sig>
    static bool ConnectDirect(Signals* signals, Slots* slots, const SignalSlotEntry& signalEntry,
                              const SignalSlotEntry& slotEntry);

    // Makes and records one connection; consumes `function` on every path.
    template <class Sig>
    static bool Connect(Signals* signals, Slots* slots, const SignalSlotEntry& signalEntry,
                        std::string_view slotName, std::function<Sig> function);

    bool ConnectWithAdapter(std::string_view signalName, std::string_view slotName, std::string_view argumentText);

    // Cuts an argument list into tokens (views into argumentText, quoted
    // tokens with their quotes); trims trailing blanks of argumentText.
    static bool TokenizeAdapterArgs(std::string_view& argumentText, std::vector<std::string_view>& tokens,
                                    std::string_view slotName);

private:
    static void LogUnknownSignature(int line);

    Signals* mSignals;
    Slots* mSlots;
};

// Builds the adapter function for a pair of signatures from an argument list
// and connects it. Instances for all 169 pairs are compiled in the library.
template <class SlotSig>
struct SignalAdapter
{
    template <class SignalSig>
    static bool ParseAdapterArgs(Signals* signals, Slots* slots, const SignalSlotEntry& signalEntry,
                                 const SignalSlotEntry& slotEntry, std::string_view argumentText);
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
