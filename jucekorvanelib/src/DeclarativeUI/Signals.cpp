/*
 * Connects named signals to named slots through boost::signals2 and records each connection in the
 * sending table. A plain slot name needs a slot of the signal's own signature; text ending in ")"
 * goes through the adapter, which fits the arguments one by one. Both roads end in the typed
 * Connect, which refuses a live duplicate, ties the connection to the life token of the receiving
 * table and stores the record in mConnections. Lookups may let the owner create a missing signal
 * or slot on demand, so even a query can add entries.
 */
#include "jucekorvanelib/DeclarativeUI/Signals.h"

#include <tuple>

#include <boost/make_shared.hpp>

#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

constexpr const char* kInternal = "internal";
constexpr const char* kDescription = "description";

// The life token: its only owner is the slot table; it holds the object that
// connections track, so they expire together with the table. Tracking a
// boost::weak_ptr keeps emissions free of allocation.
struct LifeToken
{
    // The character is never read; what counts is whether its shared pointer still has an owner.
    boost::shared_ptr<char> tracked = boost::make_shared<char>('\0');
};

// Copies the entry of a name, asking the owner's hook once when it is absent.
template <class Hook>
bool FindOrCreate(SignalsDetail::EntryMap& entries, std::string_view name, SignalSlotEntry& entry, Hook&& hook,
                  const char* function, const char* kind)
{
    auto it = entries.find(name);
    if (it == entries.end()) {
        // The hook has to add the entry to the table itself. Its answer alone is not enough, which
        // is why the table is searched again below.
        if (!hook(std::string(name))) {
            CLog::LogWithLocation(__FILE__, __LINE__, function, kInternal, kLogWarning, "this ", kind,
                                  " has not been created: ", name);
            return false;
        }
        it = entries.find(name);
        if (it == entries.end()) {
            CLog::LogWithLocation(__FILE__, __LINE__, function, kInternal, kLogError, "SHOULD NEVER HAPPEN - this ",
                                  kind, " is not registered: ", name);
            return false;
        }
    }
    // The caller gets a copy, and its entry stays untouched when the lookup fails.
    entry = it->second;
    return true;
}

}  // namespace

const char* SignatureTypeName(int32_t value)
{
    // Indexed by the numeric value of SignatureType, so the order must follow that enum. A new
    // signature needs a name here and a higher bound below; a value outside 0 to 13 gives an empty
    // text, not null.
    static const char* const names[] = {
        "e_void_void",          "e_void_int",          "e_void_int_int",       "e_void_int_int_int",
        "e_void_int_float",     "e_void_string",       "e_void_string_string", "e_void_string_int",
        "e_void_string_int_int", "e_void_double",      "e_void_double_double", "e_void_double_int",
        "e_void_string_double", "e_void_bytes",
    };
    return value >= 0 && value <= 13 ? names[value] : "";
}

bool ConnectionKey::operator<(const ConnectionKey& other) const
{
    // Compares member by member in this order, as the map of records needs a strict ordering. Two
    // keys are the same connection only when both tables and both names agree.
    return std::tie(mSignals, mSignalName, mSlots, mSlotName) <
           std::tie(other.mSignals, other.mSignalName, other.mSlots, other.mSlotName);
}

// ---- Signals -----------------------------------------------------------------

void Signals::LogDuplicate(std::string_view name)
{
    KLOG(kInternal, kLogWarning, "[RegisterSignal] signal is registered for the second time : ", name);
}

bool Signals::RegisterSignalImpl(const std::string&)
{
    // The base answer creates nothing, so looking up an unregistered name fails.
    return false;
}

bool Signals::GetSignal(std::string_view name, SignalSlotEntry& entry)
{
    return FindOrCreate(
        mEntries, name, entry, [this](const std::string& n) { return RegisterSignalImpl(n); }, "GetSignal", "signal");
}

SignatureType Signals::GetSignalType(std::string_view name)
{
    SignalSlotEntry entry;
    // Unlike GetSignal, which answers false, an unknown name throws here, after the owner had its
    // chance to create it.
    if (!GetSignal(name, entry))
        KORVANE_THROW("this signal is not registered: " + std::string(name));
    return entry.mType;
}

bool Signals::RemoveConnection(const ConnectionKey& key)
{
    // The records of a signal live in the table that sends it, so a key of another sender can't be
    // found here.
    if (key.mSignals != this || key.mSlots == nullptr)
        return false;
    // The connector looks the slot up again, so key.mSlots must point to a living table.
    SignalConnector connector(this, key.mSlots);
    return connector.Disconnect(key.mSignalName, key.mSlotName);
}

// Works on the records alone and never follows mSlots itself. The predicate must not add or remove
// connections of this table, since the loop holds an iterator into it.
std::size_t Signals::RemoveConnectionsIf(const std::function<bool(const ConnectionKey&)>& ends)
{
    std::size_t removed = 0;
    for (auto it = mConnections.begin(); it != mConnections.end();) {
        if (ends(it->first)) {
            // Needed before the erase: destroying a boost connection object does not disconnect
            // it.
            it->second.disconnect();
            it = mConnections.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

// ---- Slots -------------------------------------------------------------------

Slots::Slots() : mLifeToken(std::make_shared<LifeToken>()) {}

Slots::~Slots()
{
    mEntries.clear();
    // With the token gone, the weak pointers given out by TrackedLife expire and the signals stop
    // calling these slots. The senders' tables are not touched, so their records remain and merely
    // answer false to connected().
    mLifeToken.reset();
}

void Slots::LogDuplicate(std::string_view name)
{
    KLOG(kInternal, kLogWarning, "[RegisterSlot] slot is registered for the second time : ", name);
}

bool Slots::RegisterSlotImpl(const std::string&)
{
    return false;
}

boost::weak_ptr<void> Slots::TrackedLife() const
{
    // The cast is valid because the constructor puts a LifeToken there. A weak pointer is handed
    // out so that a connection doesn't keep the token alive.
    return boost::weak_ptr<void>(static_cast<const LifeToken*>(mLifeToken.get())->tracked);
}

bool Slots::GetSlot(std::string_view name, SignalSlotEntry& entry)
{
    return FindOrCreate(
        mEntries, name, entry, [this](const std::string& n) { return RegisterSlotImpl(n); }, "GetSlot", "slot");
}

SignatureType Slots::GetSlotType(std::string_view name)
{
    SignalSlotEntry entry;
    if (!GetSlot(name, entry))
        KORVANE_THROW("this slot is not registered: " + std::string(name));
    return entry.mType;
}

// ---- SignalConnector ---------------------------------------------------------

void SignalConnector::LogUnknownSignature(int line)
{
    CLog::LogWithLocation(__FILE__, line, "CallWithSignature", kDescription, kLogError,
                          "This signal type does not exist");
}

bool SignalConnector::CheckConnection(std::string_view signalName, std::string_view slotName,
                                      SignalSlotEntry& signalEntry, SignalSlotEntry& slotEntry)
{
    if (!mSignals->GetSignal(signalName, signalEntry)) {
        KLOG_LOC(kDescription, kLogError, "The signal ", signalName, " does not exist in this component");
        return false;
    }
    if (!mSlots->GetSlot(slotName, slotEntry)) {
        KLOG_LOC(kDescription, kLogError, "The slot ", slotName, " does not exist in this component");
        return false;
    }
    // The types must be equal because ConnectDirect casts both entries with one signature.
    if (signalEntry.mType != slotEntry.mType) {
        KLOG_LOC(kDescription, kLogError, "The signal type ", SignatureTypeName(signalEntry.mType),
                 " is not compatible with the slot type ", SignatureTypeName(slotEntry.mType));
        return false;
    }
    return true;
}

bool SignalConnector::Connect(std::string_view signalName, std::string_view slotText)
{
    if (!slotText.empty() && slotText.back() == ')') {
        // The first "(" ends the name, so parentheses inside a quoted argument stay in the
        // argument text. "SetValue($1, 5)" has 15 characters and p = 8, so the arguments are the
        // 15 - 8 - 2 = 5 characters from position 9: "$1, 5".
        const std::size_t p = slotText.find('(');
        if (p == std::string_view::npos) {
            KLOG(kDescription, kLogError, " Bad slot name '", slotText, "' : Missing parenthesis.");
            return false;
        }
        return ConnectWithAdapter(signalName, slotText.substr(0, p), slotText.substr(p + 1, slotText.size() - p - 2));
    }
    SignalSlotEntry signalEntry;
    SignalSlotEntry slotEntry;
    if (!CheckConnection(signalName, slotText, signalEntry, slotEntry))
        return false;
    // Turns the type known at run time into a compile-time tag. One tag serves both ends, since
    // CheckConnection found their types equal.
    return CallWithSignature(signalEntry.mType, [&](auto tag) {
        using Sig = typename decltype(tag)::type;
        return ConnectDirect<Sig>(mSignals, mSlots, signalEntry, slotEntry);
    });
}

namespace {

// Lets Disconnect and IsConnected take the same text as Connect: "SetValue($1, 5)" becomes
// "SetValue", the name in the record. Text with ")" but no "(" is returned whole.
std::string_view SlotNameOf(std::string_view slotText)
{
    if (!slotText.empty() && slotText.back() == ')') {
        const std::size_t p = slotText.find('(');
        if (p != std::string_view::npos)
            return slotText.substr(0, p);
    }
    return slotText;
}

}  // namespace

bool SignalConnector::Disconnect(std::string_view signalName, std::string_view slotText)
{
    const std::string_view slotName = SlotNameOf(slotText);
    SignalSlotEntry signalEntry;
    SignalSlotEntry slotEntry;
    if (!mSignals->GetSignal(signalName, signalEntry)) {
        KLOG_LOC(kDescription, kLogError, "The signal ", signalName, " does not exist in this component");
        return false;
    }
    if (!mSlots->GetSlot(slotName, slotEntry)) {
        KLOG_LOC(kDescription, kLogError, "The slot ", slotName, " does not exist in this component");
        return false;
    }
    auto& records = mSignals->mConnections;
    // The key is built from the names in the entries, just as Connect builds it.
    const auto it = records.find(ConnectionKey{mSignals, signalEntry.mName, mSlots, slotEntry.mName});
    if (it == records.end()) {
        KLOG(kInternal, kLogError, "[SignalConnector::Disconnect] connection does not exist ", signalEntry.mName);
        return false;
    }
    it->second.disconnect();
    records.erase(it);
    return true;
}

bool SignalConnector::IsConnected(std::string_view signalName, std::string_view slotText)
{
    // An unknown signal or slot answers false here without the description errors that Disconnect
    // logs.
    const std::string_view slotName = SlotNameOf(slotText);
    SignalSlotEntry signalEntry;
    SignalSlotEntry slotEntry;
    if (!mSignals->GetSignal(signalName, signalEntry) || !mSlots->GetSlot(slotName, slotEntry))
        return false;
    auto& records = mSignals->mConnections;
    const auto it = records.find(ConnectionKey{mSignals, signalEntry.mName, mSlots, slotEntry.mName});
    if (it == records.end())
        return false;
    // A record whose receiving table has gone (a new table may now live at
    // the same address) no longer counts.
    if (!it->second.connected()) {
        // Dropping the stale record means that this query can change the sender's table.
        records.erase(it);
        return false;
    }
    return true;
}

template <class Sig>
bool SignalConnector::ConnectDirect(Signals* signals, Slots* slots, const SignalSlotEntry& signalEntry,
                                    const SignalSlotEntry& slotEntry)
{
    // The cast throws when the stored type differs, but an empty function of the right type passes
    // it, hence the separate test.
    std::function<Sig> function = boost::any_cast<std::function<Sig>>(slotEntry.mValue);
    if (!function) {
        KLOG(kInternal, kLogError, "[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ");
        return false;
    }
    return Connect<Sig>(signals, slots, signalEntry, slotEntry.mName, std::move(function));
}

template <class Sig>
bool SignalConnector::Connect(Signals* signals, Slots* slots, const SignalSlotEntry& signalEntry,
                              std::string_view slotName, std::function<Sig> function)
{
    using Signal = boost::signals2::signal<Sig>;
    // The entry holds a pointer to the signal, not the signal itself, so the signal must still
    // exist when a connection is made.
    Signal* signal = boost::any_cast<Signal*>(signalEntry.mValue);
    if (!signal) {
        KLOG(kInternal, kLogError, "[SignalConnector::Connect] any_cast<boost::signals2::signal<??? *> failed ");
        return false;
    }
    auto& records = signals->mConnections;
    ConnectionKey key{signals, signalEntry.mName, slots, std::string(slotName)};
    const auto found = records.find(key);
    // The key has no arguments, so one signal can be connected to a given slot once at a time:
    // after "SetValue(1)", "SetValue(2)" is refused until the first is disconnected.
    if (found != records.end() && found->second.connected()) {
        KLOG(kInternal, kLogError, "[SignalConnector::Connect] connection already exists ", signalEntry.mName);
        return false;
    }
    typename Signal::slot_type slot(std::move(function));
    // Must come before connect, which takes its own copy of the slot. Once the token has expired
    // the signal skips this slot and connected() answers false, which is what the record checks
    // rely on.
    slot.track(slots->TrackedLife());
    // A stale record (its receiving table went, and a new one took its
    // address) is replaced; other stale records stay until Disconnect or the
    // sending table's end.
    if (found != records.end())
        found->second = signal->connect(slot);
    else
        records.emplace(std::move(key), signal->connect(slot));
    return true;
}

// The template bodies exist only in this unit. The adapter units call Connect with the signal's
// signature and link against these instantiations.
#define QV_INSTANTIATE_CONNECT(N)                                                                              \
    template bool SignalConnector::ConnectDirect<SignatureAt<N>::type>(Signals*, Slots*, const SignalSlotEntry&, \
                                                                       const SignalSlotEntry&);                 \
    template bool SignalConnector::Connect<SignatureAt<N>::type>(Signals*, Slots*, const SignalSlotEntry&,       \
                                                                 std::string_view,                              \
                                                                 std::function<SignatureAt<N>::type>);
QV_INSTANTIATE_CONNECT(0)
QV_INSTANTIATE_CONNECT(1)
QV_INSTANTIATE_CONNECT(2)
QV_INSTANTIATE_CONNECT(3)
QV_INSTANTIATE_CONNECT(4)
QV_INSTANTIATE_CONNECT(5)
QV_INSTANTIATE_CONNECT(6)
QV_INSTANTIATE_CONNECT(7)
QV_INSTANTIATE_CONNECT(8)
QV_INSTANTIATE_CONNECT(9)
QV_INSTANTIATE_CONNECT(10)
QV_INSTANTIATE_CONNECT(11)
QV_INSTANTIATE_CONNECT(12)
#undef QV_INSTANTIATE_CONNECT

// ---- adapter road --------------------------------------------------------------

bool SignalConnector::TokenizeAdapterArgs(std::string_view& argumentText, std::vector<std::string_view>& tokens,
                                          std::string_view slotName)
{
    // An empty or blank text is a valid list without tokens, as in "Reset()".
    const std::size_t last = argumentText.find_last_not_of(' ');
    if (last == std::string_view::npos)
        return true;
    // Cuts the trailing blanks in the caller's view too, since the parameter is a reference.
    argumentText = argumentText.substr(0, last + 1);
    const std::string_view text = argumentText;
    // Tested up front because the loop would miss it: after the comma of "1," it finds no further
    // text and would answer true with one token.
    if (text.back() == ',') {
        KLOG_LOC(kDescription, kLogError, "Bad argument list: ", slotName, "(", text,
                 "): missing argument after last comma");
        return false;
    }
    // With "$1, 'a,b'" the first token ends at 2, where the comma is, and the search goes on at 3.
    // The quote at 4 closes at 8, so the second token is 'a,b' with its quotes, and nothing
    // follows it.
    std::size_t search = 0;
    for (;;) {
        const std::size_t start = text.find_first_not_of(' ', search);
        if (start == std::string_view::npos)
            return true;
        const char c = text[start];
        // A comma where a token should begin, as in ",1" or "1,,2".
        if (c == ',') {
            KLOG_LOC(kDescription, kLogError, "Bad argument list: ", slotName, "(", text,
                     "): missing argument before comma.");
            return false;
        }
        std::size_t next;
        if (c == '\'' || c == '`') {
            // Only the same kind of quote closes the token, so back quotes can enclose a single
            // quote. Blanks and commas in between belong to the text; there is no escape
            // character.
            const std::size_t close = text.find(c, start + 1);
            if (close == std::string_view::npos) {
                KLOG_LOC(kDescription, kLogError, "Bad argument list: ", slotName, "(", text, "): mismatched ", c,
                         " quote.");
                return false;
            }
            next = close + 1;
        } else {
            // An unquoted token ends at the first blank or comma; a quote inside it has no special
            // meaning.
            next = text.find_first_of(" ,", start);
            if (next == std::string_view::npos)
                next = text.size();
        }
        const std::string_view token = text.substr(start, next - start);
        tokens.push_back(token);
        const std::size_t after = text.find_first_not_of(' ', next);
        if (after == std::string_view::npos)
            return true;
        // Something other than a comma follows the token, as in "1 2" or "'a'b".
        if (text[after] != ',') {
            KLOG_LOC(kDescription, kLogError, "Bad argument list: ", slotName, "(", text, "): missing comma after ",
                     token);
            return false;
        }
        search = after + 1;
    }
}

bool SignalConnector::ConnectWithAdapter(std::string_view signalName, std::string_view slotName,
                                         std::string_view argumentText)
{
    SignalSlotEntry signalEntry;
    if (!mSignals->GetSignal(signalName, signalEntry)) {
        KLOG_LOC(kDescription, kLogError, "The signal ", signalName, " does not exist in this component");
        return false;
    }
    SignalSlotEntry slotEntry;
    if (!mSlots->GetSlot(slotName, slotEntry)) {
        KLOG_LOC(kDescription, kLogError, "The slot ", slotName, " does not exist in this component");
        return false;
    }
    // The two signatures needn't match here: ParseAdapterArgs compares single argument types
    // instead. The nested calls fix first the signal's signature and then the slot's, which
    // selects one instantiated pair.
    return CallWithSignature(signalEntry.mType, [&](auto signalTag) {
        using SignalSig = typename decltype(signalTag)::type;
        return CallWithSignature(slotEntry.mType, [&](auto slotTag) {
            using SlotSig = typename decltype(slotTag)::type;
            return SignalAdapter<SlotSig>::template ParseAdapterArgs<SignalSig>(mSignals, mSlots, signalEntry,
                                                                               slotEntry, argumentText);
        });
    });
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
