/*
 * Turns the argument text of a slot, such as "$2, 'dB'", into a function with the signal's own
 * signature and connects that function. ParseAdapterArgs has the text split into tokens,
 * ConvertAdapterArg gives each slot argument either a literal or the number of a signal argument,
 * and AdapterFunction keeps both lists beside the slot. Parsing and type checks thus happen once,
 * while connecting; an emission just picks references and calls the slot. A token that doesn't fit
 * is logged and no connection is made.
 */
#pragma once
// Definitions behind SignalAdapter: reading adapter arguments ("$1".."$3" or
// literals) and the adapter function that maps a signal's arguments onto a
// slot's. Included only by the units that instantiate the 169 pairs.
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/Signals.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace AdapterDetail {

// The general template stays undefined, so a signature that doesn't return void fails to compile.
// Decaying the arguments makes "const std::string&" and "std::string" the same type for the
// comparisons below.
template <class Sig>
struct Traits;
template <class... A>
struct Traits<void(A...)>
{
    using Values = std::tuple<std::decay_t<A>...>;
    static constexpr std::size_t kArity = sizeof...(A);
};

// The word for the error text. Whatever is neither int nor float is called double, so this is for
// numeric types; strings are handled before it is reached.
template <class T>
constexpr const char* TypeWord()
{
    if constexpr (std::is_same_v<T, int>)
        return "int";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else
        return "double";
}

// Reads a numeric literal from a copy of the token; on failure `reason`
// receives the reason text and false is answered.
template <class T>
bool ReadNumber(std::string_view token, T& out, const char*& reason)
{
    // The strto functions need a terminated string and a view has none: without the copy they
    // could read beyond the token.
    const std::string copy(token);
    const char* begin = copy.c_str();
    char* end = nullptr;
    // The strto functions set errno on a range error but never clear it, so an older value would
    // look like a failure here.
    errno = 0;
    if constexpr (std::is_same_v<T, int>) {
        const long v = std::strtol(begin, &end, 10);
        // Only a token that doesn't start with a number fails. Text after the number is ignored,
        // as std::stoi does, so "12px" reads as 12 and "1.5" as 1.
        if (end == begin) {
            reason = "invalid stoi argument";
            return false;
        }
        // Both tests are needed: where long is wider than int, 3000000000 parses without ERANGE
        // and the limits catch it; where both have 32 bits, only ERANGE tells.
        if (errno == ERANGE || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
            reason = "stoi argument out of range";
            return false;
        }
        out = static_cast<int>(v);
    } else if constexpr (std::is_same_v<T, float>) {
        const float v = std::strtof(begin, &end);
        if (end == begin) {
            reason = "invalid stof argument";
            return false;
        }
        // underflow is accepted as the rounded value
        if (errno == ERANGE && std::isinf(v)) {
            reason = "stof argument out of range";
            return false;
        }
        out = v;
    } else {
        const double v = std::strtod(begin, &end);
        if (end == begin) {
            reason = "invalid stod argument";
            return false;
        }
        // An overflow such as 1e999 gives ERANGE and an infinity and is refused. The literal "inf"
        // gives no ERANGE and is accepted, and a tiny 1e-400 is not infinite, so it passes as its
        // rounded value.
        if (errno == ERANGE && std::isinf(v)) {
            reason = "stod argument out of range";
            return false;
        }
        out = v;
    }
    return true;
}

}  // namespace AdapterDetail

// Binds one slot argument of type T to a token: a reference "$k" to a signal
// argument of exactly that type (index = k), or a literal (index = 0).
template <class SignalSig, class T>
bool ConvertAdapterArg(std::string_view token, T& literal, int32_t& index, uint64_t position,
                       const SignalSlotEntry& signalEntry, const SignalSlotEntry& slotEntry)
{
    using SignalValues = typename AdapterDetail::Traits<SignalSig>::Values;
    constexpr std::size_t kSignalArity = AdapterDetail::Traits<SignalSig>::kArity;
    // Set before any check, so the index says "literal" unless a reference is accepted below.
    index = 0;
    // Only these three exact tokens are references. "$4" goes on as a literal and fails there,
    // while '$1' in quotes is plain text.
    if (token == "$1" || token == "$2" || token == "$3") {
        const std::size_t k = static_cast<std::size_t>(token[1] - '0');
        if (k > kSignalArity) {
            KLOG("description", kLogError, "Can't connect argument ", token, " of signal ", signalEntry.mName,
                 " to argument ", position, " of slot ", slotEntry.mName, ": signal has ",
                 static_cast<uint64_t>(kSignalArity), " arguments.");
            return false;
        }
        // Compares T with the type at position k - 1. For a signal (string, int) and the token
        // "$2", K = 1 matches when T is int. Nothing is converted: an int argument is refused for
        // a float or double slot argument.
        const bool sameType = [&]<std::size_t... K>(std::index_sequence<K...>) {
            return ((k == K + 1 && std::is_same_v<std::tuple_element_t<K, SignalValues>, T>) || ...);
        }(std::make_index_sequence<kSignalArity>{});
        if (!sameType) {
            KLOG("description", kLogError, "Can't connect argument ", token, " of signal ", signalEntry.mName,
                 " to argument ", position, " of slot ", slotEntry.mName, ": not the same type");
            return false;
        }
        index = static_cast<int32_t>(k);
        return true;
    }
    if constexpr (std::is_same_v<T, std::string>) {
        // The length test keeps a lone quote from serving as both the opening and the closing one.
        if (token.size() < 2 || (token.front() != '\'' && token.front() != '`') || token.back() != token.front()) {
            KLOG("description", kLogError, "Bad value ", token, " for argument ", position, " of slot ",
                 slotEntry.mName, ": Strings need to be between single quotes ' or back quotes `.");
            return false;
        }
        // Drops the two quotes: 'dB' has 4 characters, so 2 are taken from position 1. Two quotes
        // with nothing between them give an empty string.
        literal.assign(token.substr(1, token.size() - 2));
        return true;
    } else {
        const char* reason = "";
        // Parsed into a local first, so a failure leaves the caller's literal as it was.
        T value{};
        if (!AdapterDetail::ReadNumber<T>(token, value, reason)) {
            KLOG("description", kLogError, "Bad value '", token, "' for argument ", position, " of slot ",
                 slotEntry.mName, ". Expected a ", AdapterDetail::TypeWord<T>(), ".\n(exception: ", reason, ")");
            return false;
        }
        literal = value;
        return true;
    }
}

// The callable of the signal's signature that stands for the slot: per slot
// argument a literal and a source index (0: the literal, k: signal argument k,
// taken only when it has exactly the slot argument's type). A call copies
// numbers, passes strings by reference and allocates nothing.
template <class SignalSig, class SlotSig>
class AdapterFunction;

// mLiterals and mSources run in parallel, one element per slot argument. The sources are taken as
// already checked: a number that fits no signal argument of the right type silently yields the
// literal.
template <class... SignalArgs, class... SlotArgs>
class AdapterFunction<void(SignalArgs...), void(SlotArgs...)>
{
public:
    using Literals = std::tuple<std::decay_t<SlotArgs>...>;
    using Sources = std::array<int32_t, sizeof...(SlotArgs)>;

    AdapterFunction(std::function<void(SlotArgs...)> slot, Literals literals, Sources sources)
        : mSlot(std::move(slot)), mLiterals(std::move(literals)), mSources(sources)
    {
    }

    void operator()(SignalArgs... args) const
    {
        // Holds references to the parameters of this call, so it must not outlive the call.
        const std::tuple<const std::decay_t<SignalArgs>&...> signalArgs(args...);
        Call(signalArgs, std::index_sequence_for<SlotArgs...>{});
    }

private:
    using SignalTuple = std::tuple<const std::decay_t<SignalArgs>&...>;

    template <std::size_t... I>
    void Call(const SignalTuple& signalArgs, std::index_sequence<I...>) const
    {
        mSlot(Pick<I>(signalArgs)...);
    }

    // The reference returned points into mLiterals or to an argument of the running emission. Take
    // a signal (string, int), a slot (int, string) and "$2, 'dB'": the sources are {2, 0}, so
    // Pick<0> takes the signal's int at K = 1, and Pick<1> keeps "dB" because source 0 matches no
    // K + 1.
    template <std::size_t I>
    const std::tuple_element_t<I, Literals>& Pick(const SignalTuple& signalArgs) const
    {
        using T = std::tuple_element_t<I, Literals>;
        const T* chosen = &std::get<I>(mLiterals);
        const int32_t source = mSources[I];
        [&]<std::size_t... K>(std::index_sequence<K...>) {
            (
                [&] {
                    // Signal arguments of other types must be left out at compile time, since
                    // their address could not be assigned to chosen.
                    if constexpr (std::is_same_v<std::decay_t<std::tuple_element_t<K, SignalTuple>>, T>) {
                        if (source == static_cast<int32_t>(K + 1))
                            chosen = &std::get<K>(signalArgs);
                    }
                }(),
                ...);
        }(std::index_sequence_for<SignalArgs...>{});
        return *chosen;
    }

    std::function<void(SlotArgs...)> mSlot;
    Literals mLiterals;
    Sources mSources;
};

template <class SlotSig>
template <class SignalSig>
bool SignalAdapter<SlotSig>::ParseAdapterArgs(Signals* signals, Slots* slots, const SignalSlotEntry& signalEntry,
                                              const SignalSlotEntry& slotEntry, std::string_view argumentText)
{
    using Adapter = AdapterFunction<SignalSig, SlotSig>;
    constexpr std::size_t kArity = AdapterDetail::Traits<SlotSig>::kArity;

    std::vector<std::string_view> tokens;
    // The tokens are views into argumentText, which must stay alive until they are converted. The
    // literals are copies, so the finished adapter no longer needs the text.
    if (!SignalConnector::TokenizeAdapterArgs(argumentText, tokens, slotEntry.mName))
        return false;
    // The value form of any_cast throws boost::bad_any_cast when the entry holds another type, so
    // SlotSig must be the signature the slot was registered with. The adapter works on its own
    // copy of the function.
    std::function<SlotSig> slotFunction = boost::any_cast<std::function<SlotSig>>(slotEntry.mValue);
    typename Adapter::Literals literals{};
    typename Adapter::Sources sources{};
    // Has to come before the conversion, which reads tokens[0] to tokens[kArity - 1] unchecked. A
    // slot without arguments needs an empty list.
    if (tokens.size() != kArity) {
        KLOG_LOC("description", kLogError, "Bad number of arguments for slot ", slotEntry.mName, ". Expected ",
                 static_cast<uint64_t>(kArity), ", got ", static_cast<uint64_t>(tokens.size()), ".");
        return false;
    }
    // The && fold runs from left to right and stops at the first bad token, so one error is logged
    // per attempt.
    const bool converted = [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (ConvertAdapterArg<SignalSig>(tokens[I], std::get<I>(literals), sources[I],
                                             static_cast<uint64_t>(I + 1), signalEntry, slotEntry) &&
                ...);
    }(std::make_index_sequence<kArity>{});
    if (!converted)
        return false;
    // An empty slot function would throw at every emission, inside whatever
    // emitted the signal: refused here as for a direct connection.
    if (!slotFunction) {
        KLOG("internal", kLogError, "[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ");
        return false;
    }
    // The connection is recorded under the plain slot name, without its arguments, so Disconnect
    // finds it by that name.
    return SignalConnector::Connect<SignalSig>(
        signals, slots, signalEntry, slotEntry.mName,
        std::function<SignalSig>(Adapter(std::move(slotFunction), std::move(literals), sources)));
}

// Explicit instantiation of the thirteen slot signatures for one signal signature.
#define QV_ADAPTER_PAIR(SIGNAL, SLOT)                                                                            \
    template bool SignalAdapter<SignatureAt<SLOT>::type>::ParseAdapterArgs<SignatureAt<SIGNAL>::type>(           \
        Signals*, Slots*, const SignalSlotEntry&, const SignalSlotEntry&, std::string_view);
// Signals.cpp calls ParseAdapterArgs without including this header, so it relies on these
// instantiations: a pair that it uses and no unit instantiates fails at link time.
#define QV_ADAPTERS_FOR_SIGNAL(SIGNAL)                                                                           \
    QV_ADAPTER_PAIR(SIGNAL, 0)                                                                                   \
    QV_ADAPTER_PAIR(SIGNAL, 1)                                                                                   \
    QV_ADAPTER_PAIR(SIGNAL, 2)                                                                                   \
    QV_ADAPTER_PAIR(SIGNAL, 3)                                                                                   \
    QV_ADAPTER_PAIR(SIGNAL, 4)                                                                                   \
    QV_ADAPTER_PAIR(SIGNAL, 5)                                                                                   \
    QV_ADAPTER_PAIR(SIGNAL, 6)                                                                                   \
    QV_ADAPTER_PAIR(SIGNAL, 7)                                                                                   \
    QV_ADAPTER_PAIR(SIGNAL, 8)                                                                                   \
    QV_ADAPTER_PAIR(SIGNAL, 9)                                                                                   \
    QV_ADAPTER_PAIR(SIGNAL, 10)                                                                                  \
    QV_ADAPTER_PAIR(SIGNAL, 11)                                                                                  \
    QV_ADAPTER_PAIR(SIGNAL, 12)

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
