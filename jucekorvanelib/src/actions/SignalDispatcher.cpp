/*
 * Forwards one incoming signal to several targets, converting, indexing, combining or dropping its
 * arguments according to a mode name. Create reads the mode and targets, SetupMode checks them,
 * builds one signal per connected target and registers the slots of that mode, and only then is
 * the source connected. At run time a slot calls one of the Send helpers, which all end in Send,
 * where the enabled flag is tested. The signal type used to connect the targets must be the one
 * used to send, as the stored pointer carries no type.
 */
#include "jucekorvanelib/actions/SignalDispatcher.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kSignalDispatcherSource = "jucekorvanelib/src/actions/SignalDispatcher";

using SigVoid = void();
using SigInt = void(int);
using SigIntInt = void(int, int);
using SigString = void(const std::string&);
using SigStringInt = void(const std::string&, int);
using SigDouble = void(double);
using SigDoubleDouble = void(double, double);
using SigDoubleInt = void(double, int);

// The empty string is refused first because all_of is true for an empty range. Signs are not
// digits, so "-1" is refused too.
bool IsReindexArgument(const std::string& item)
{
    if (item.empty())
        return false;
    if (item == "_")
        return true;
    return std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ISmartComponentListener* SignalDispatcher::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const std::string slotTransfered = shared.GetRequiredAttribute("slot_transfered", node, nullptr, "");
    // Strips a signature: "SignalAllInt(int)" becomes the mode "SignalAllInt". The full text is
    // kept for the connection at the end.
    std::string mode = slotTransfered;
    if (!slotTransfered.empty() && slotTransfered.back() == ')')
        mode = slotTransfered.substr(0, slotTransfered.find('('));
    // The value is an expression whose result is cut toward zero, so 3.9 gives 3. Without the
    // attribute the count is 0.
    int32_t nb = 0;
    if (auto raw = Actions::OwnValue(node, "nb-generated-slots"))
        nb = static_cast<int32_t>(std::trunc(ArithmeticExpression::Evaluate(*raw, shared.mNumericConstants)));
    std::vector<std::string> arguments;
    if (auto raw = Actions::OwnValue(node, "arguments"))
        SplitString(*raw, arguments, ",", true);

    // Held by unique_ptr while targets are read, so an exception from a bad target or from
    // SetupMode destroys the half-built dispatcher.
    auto dispatcher = std::make_unique<SignalDispatcher>(title, mode, nb, std::move(arguments));
    dispatcher->SetAlwaysEvaluateAndSignal(Actions::OwnBool(node, "always-evaluate-and-signal", false, shared));

    DeclarativeUI::ForEachMacroItem(
        node, shared,
        [&](const XmlNode* child) {
            const std::string name = DeclarativeUI::NodeNameOf(child);
            if (name != "target")
                throw CException("[SIGNAL DISPATCHER] Unknown node " + name, kSignalDispatcherSource, __LINE__);
            Target target;
            // A target without attributes is a placeholder: it takes up an index but receives
            // nothing. With targets A, placeholder, C, index 2 reaches C and index 1 does nothing.
            if (child->first_attribute() == nullptr) {
                dispatcher->AddTarget(std::move(target));
                return;
            }
            auto targetTitle = Actions::OwnText(child, "title", shared);
            if (!targetTitle)
                throw CException("SignalDispatcher : a child with no title can't have any attributes", kSignalDispatcherSource,
                                 __LINE__);
            target.title = *targetTitle;
            // Components are searched before listeners, so a component hides a listener of the
            // same title. A listener is found only if it is already in the map when this node is
            // read.
            if (SmartComponent* c = Actions::FindComponent(shared, target.title))
                target.slots = c;
            else if (auto it = shared.mComponentListeners.find(target.title); it != shared.mComponentListeners.end())
                target.slots = dynamic_cast<Slots*>(it->second);
            if (target.slots == nullptr)
                throw CException("The SignalDispatcher target component \"" + target.title +
                                     "\" has not been found or has no slots.",
                                 kSignalDispatcherSource, __LINE__);
            auto slot = Actions::OwnText(child, "slot", shared);
            if (!slot)
                ThrowRequiredNotDefined("slot", "");
            target.slot = *slot;
            dispatcher->AddTarget(std::move(target));
        },
        0);
    // Must come after the targets, which it counts and connects, and before the source is
    // connected, which needs the registered slot.
    dispatcher->SetupMode();

    std::string signal, src;
    if (Signals* source = shared.ReadSignalAttributes(node, signal, src)) {
        SignalConnector connector(source, dispatcher.get());
        (void)connector.Connect(signal, slotTransfered);
    }
    // Gives up ownership only now that nothing more can throw here; the caller receives the raw
    // pointer.
    return dispatcher.release();
}

SignalDispatcher::SignalDispatcher(const std::string& name, std::string mode, int32_t nbGeneratedSlots,
                                   std::vector<std::string> arguments)
    : ISmartComponentListener(name),
      mName(name),
      mMode(std::move(mode)),
      mNbGeneratedSlots(nbGeneratedSlots),
      mArguments(std::move(arguments))
{
    // Available in every mode. Zero or a negative value turns sending off, but the slots still
    // record what they receive, so a later "Reemit" can send a value that arrived while disabled.
    RegisterSlot<void(int)>("Enable", [this](int value) { mEnabled = value > 0; });
}

// Always throws, so the checks that call it need no return after it.
void SignalDispatcher::Fail(const std::string& message, int line) const
{
    throw CException(message, kSignalDispatcherSource, line);
}

// Gives each target that has slots a signal of its own, so that one target can be called without
// the others. The signal names count connected targets only: for A, placeholder, C they are "__1"
// and "__2", while the target indices stay 0 and 2.
template <class Sig>
void SignalDispatcher::ConnectChildren()
{
    int n = 1;
    // A failed connection is noted rather than thrown at once, so the log names every target that
    // could not be connected before setup is abandoned.
    bool failed = false;
    for (Target& target : mTargets) {
        if (target.slots == nullptr)
            continue;
        // target.signal is a bare pointer, so the shared pointer in mSignalStore is what keeps the
        // signal alive after this loop.
        auto signal = std::make_shared<boost::signals2::signal<Sig>>();
        mSignalStore.push_back(signal);
        target.signal = signal.get();
        const std::string name = "__" + std::to_string(n);
        RegisterSignal<Sig>(name, signal.get());
        SignalConnector connector(this, target.slots);
        if (!connector.Connect(name, target.slot)) {
            // The signal stays registered (and alive) but feeds nothing.
            target.signal = nullptr;
            CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, "SignalDispatcher ", mName,
                                  ": Can't connect ", mMode, " to slot ", target.slot, " of component ", target.title);
            failed = true;
        }
        ++n;
    }
    if (failed)
        Fail("SignalDispatcher " + mName + ": failed to connect to children slots.", __LINE__);
}

// Sig must be the type given to ConnectChildren: the static_cast is not checked at run time. A
// placeholder has no signal and is passed over.
template <class Sig, class... Args>
void SignalDispatcher::Send(Target& target, Args&&... args)
{
    if (target.signal == nullptr || !mEnabled)
        return;
    (*static_cast<boost::signals2::signal<Sig>*>(target.signal))(std::forward<Args>(args)...);
}

// Passes the arguments on without std::forward, so no target can move a value away from the ones
// after it.
template <class Sig, class... Args>
void SignalDispatcher::SendAll(Args&&... args)
{
    for (Target& target : mTargets)
        Send<Sig>(target, args...);
}

// Does nothing when there are no targets, since front() on an empty vector is undefined.
template <class Sig, class... Args>
void SignalDispatcher::SendFirst(Args&&... args)
{
    if (!mTargets.empty())
        Send<Sig>(mTargets.front(), std::forward<Args>(args)...);
}

// The index counts placeholders as well. An index out of range is logged and dropped rather than
// thrown, as it comes from a signal at run time.
template <class Sig, class... Args>
void SignalDispatcher::SendIndex(int index, Args&&... args)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mTargets.size()) {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, "The SignalDispatcher ", mName,
                              " doesnt have children index ", index);
        return;
    }
    Send<Sig>(mTargets[static_cast<std::size_t>(index)], std::forward<Args>(args)...);
}

// Looks the index up in the argument list. With "2,_,0", index 0 gives 2, index 2 gives 0, index 1
// is dropped silently, and index 3 is logged as out of range. On false, value is left unchanged
// and the caller must send nothing.
bool SignalDispatcher::Reindex(int index, int& value, const char* modeText)
{
    const auto position = static_cast<std::size_t>(static_cast<unsigned int>(index));
    if (index < 0 || position >= mArguments.size() || mTargets.empty()) {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, "Index ", index,
                              " out of range for SignalDispatcher ", mName, " in ", modeText, " mode.");
        return false;
    }
    const std::string& item = mArguments[position];
    if (item == "_")
        return false;
    // SetupMode has accepted only digits or "_" in the list, so no error check on the text is made
    // here.
    value = static_cast<int>(std::strtol(item.c_str(), nullptr, 10));
    return true;
}

// Recomputes the result from all inputs after one has changed. The first mNbGeneratedSlots entries
// are the inputs, where any value above 0 counts as on; the entry after them holds the last
// result.
void SignalDispatcher::Combine(bool isOr)
{
    const auto nb = static_cast<std::size_t>(mNbGeneratedSlots);
    bool any = false;
    bool all = true;
    for (std::size_t i = 0; i < nb; ++i) {
        any = any || mCombineInputs[i] > 0;
        all = all && mCombineInputs[i] > 0;
    }
    const int result = (isOr ? any : all) ? 1 : 0;
    int32_t& last = mCombineInputs[nb];
    // Suppresses repeats: with "Or" and two inputs, turning the first on sends 1, and turning the
    // second on sends nothing more. INT32_MIN means no result yet, so the first evaluation gets
    // through even when it is 0.
    if (result == (last > 0 ? 1 : 0) && last != INT32_MIN && !mAlwaysEvaluateAndSignal)
        return;
    // Stored before sending, so if a target triggers an input again, the nested call compares
    // against this result.
    last = result;
    // The void modes can't carry a 0, so they signal only when the result is 1. Unless repeats are
    // enabled, that is each time the combination becomes true.
    if (mMode == "Or" || mMode == "And")
        SendAll<SigInt>(result);
    else if (result == 1)
        SendAll<SigVoid>();
}

// Each block handles a family of modes: it checks the configuration, connects the targets with the
// signal type the mode sends, registers the incoming slots and returns. A new mode needs all of
// these steps, with one type used in connecting and sending.
void SignalDispatcher::SetupMode()
{
    const std::string& m = mMode;
    const std::size_t children = mTargets.size();
    const auto noArguments = [&] {
        if (!mArguments.empty())
            Fail("SignalDispatcher " + mName + ": \"arguments\" are useless for slot " + m, __LINE__);
    };
    const auto atMostOneChild = [&] {
        if (children > 1)
            Fail("The SignalDispatcher " + mName + " cannot have more than one child for slot " + m, __LINE__);
    };
    const auto needsChild = [&] {
        if (children == 0)
            Fail("The SignalDispatcher " + mName + " must have at least one child for slot " + m, __LINE__);
    };
    // A negative count would be taken as billions of generated slots.
    if (mNbGeneratedSlots < 0)
        Fail("SignalDispatcher " + mName + ": 'nb-generated-slots' can't be negative (" +
                 std::to_string(mNbGeneratedSlots) + ") for slot " + m,
             __LINE__);

    // The last argument of the incoming call is the target index and is not passed on:
    // TransfertIntToChildren(7, 1) sends 7 to the second target.
    if (m == "TransfertVoidToChildren" || m == "TransfertIntToChildren" || m == "TransfertStringToChildren") {
        noArguments();
        if (m == "TransfertVoidToChildren") {
            ConnectChildren<SigVoid>();
            RegisterSlot<void(int)>(m, [this](int index) { SendIndex<SigVoid>(index); });
        } else if (m == "TransfertIntToChildren") {
            ConnectChildren<SigInt>();
            RegisterSlot<void(int, int)>(m, [this](int value, int index) { SendIndex<SigInt>(index, value); });
        } else {
            ConnectChildren<SigString>();
            RegisterSlot<void(const std::string&, int)>(
                m, [this](const std::string& value, int index) { SendIndex<SigString>(index, value); });
        }
        return;
    }
    // These modes do the reverse of the transfer modes: several slots feed one target, and the
    // number of the slot is added as the last argument. With three generated slots, calling
    // "Void_AddIdx_2" sends 2.
    if (m == "Void_AddIdx" || m == "String_AddIdx" || m == "Double_AddIdx") {
        noArguments();
        atMostOneChild();
        // Every generated slot calls the first target: it must exist.
        if (mNbGeneratedSlots > 0)
            needsChild();
        if (m == "Void_AddIdx")
            ConnectChildren<SigInt>();
        else if (m == "String_AddIdx")
            ConnectChildren<SigStringInt>();
        else
            ConnectChildren<SigDoubleInt>();
        // The slots outlive this loop, so k is captured by value and each slot keeps its own
        // number.
        for (int k = 0; k < mNbGeneratedSlots; ++k) {
            const std::string name = m + "_" + std::to_string(k);
            if (m == "Void_AddIdx")
                RegisterSlot<void()>(name, [this, k] { SendFirst<SigInt>(k); });
            else if (m == "String_AddIdx")
                RegisterSlot<void(const std::string&)>(
                    name, [this, k](const std::string& value) { SendFirst<SigStringInt>(value, k); });
            else
                RegisterSlot<void(double)>(name, [this, k](double value) { SendFirst<SigDoubleInt>(value, k); });
        }
        return;
    }
    // There is no value to remember here, hence no "Reemit" slot, unlike in the other SignalAll
    // modes.
    if (m == "SignalAllVoid") {
        noArguments();
        ConnectChildren<SigVoid>();
        RegisterSlot<void()>(m, [this] { SendAll<SigVoid>(); });
        return;
    }
    if (m == "SignalAllInt") {
        noArguments();
        ConnectChildren<SigInt>();
        // The value is stored before it is sent, so a target that calls "Reemit" while handling it
        // gets the new value, not the previous one.
        RegisterSlot<void(int)>(m, [this](int v) {
            mLastInt = v;
            mHasLastValue = true;
            SendAll<SigInt>(v);
        });
        // Until a first value has arrived this does nothing, so targets never receive the member's
        // initial value.
        RegisterSlot<void()>("Reemit", [this] {
            if (mHasLastValue)
                SendAll<SigInt>(mLastInt);
        });
        return;
    }
    if (m == "SignalAllString") {
        noArguments();
        ConnectChildren<SigString>();
        RegisterSlot<void(const std::string&)>(m, [this](const std::string& v) {
            // Copies the text, since the reference is only sure to be valid during this call while
            // "Reemit" may come much later.
            mLastString = v;
            mHasLastValue = true;
            SendAll<SigString>(v);
        });
        RegisterSlot<void()>("Reemit", [this] {
            if (mHasLastValue)
                SendAll<SigString>(mLastString);
        });
        return;
    }
    if (m == "SignalAllStringInt") {
        noArguments();
        ConnectChildren<SigStringInt>();
        RegisterSlot<void(const std::string&, int)>(m, [this](const std::string& s, int v) {
            mLastStringArg = s;
            mLastStringIntArg = v;
            mHasLastValue = true;
            SendAll<SigStringInt>(s, v);
        });
        RegisterSlot<void()>("Reemit", [this] {
            if (mHasLastValue)
                SendAll<SigStringInt>(mLastStringArg, mLastStringIntArg);
        });
        return;
    }
    if (m == "SignalAllDoubleDouble") {
        noArguments();
        ConnectChildren<SigDoubleDouble>();
        // Both numbers are stored before the flag is set and the pair is sent, so "Reemit" repeats
        // them together.
        RegisterSlot<void(double, double)>(m, [this](double a, double b) {
            mLastDouble1 = a;
            mLastDouble2 = b;
            mHasLastValue = true;
            SendAll<SigDoubleDouble>(a, b);
        });
        RegisterSlot<void()>("Reemit", [this] {
            if (mHasLastValue)
                SendAll<SigDoubleDouble>(mLastDouble1, mLastDouble2);
        });
        return;
    }
    if (m == "SignalAllDouble") {
        noArguments();
        ConnectChildren<SigDouble>();
        RegisterSlot<void(double)>(m, [this](double v) {
            mLastDouble = v;
            mHasLastValue = true;
            SendAll<SigDouble>(v);
        });
        RegisterSlot<void()>("Reemit", [this] {
            if (mHasLastValue)
                SendAll<SigDouble>(mLastDouble);
        });
        return;
    }
    if (m == "Or" || m == "OrVoid" || m == "And" || m == "AndVoid") {
        noArguments();
        // The void variants differ only in what the targets receive. Their input slots still take
        // an int and have the same names, so "OrVoid" also listens on "Or_0", "Or_1" and so on.
        const bool isVoid = m == "OrVoid" || m == "AndVoid";
        if (isVoid)
            ConnectChildren<SigVoid>();
        else
            ConnectChildren<SigInt>();
        // Without inputs there would be no slot to call, so a count of 0 is refused here although
        // the AddIdx modes accept it.
        if (mNbGeneratedSlots == 0)
            Fail("SignalDispatcher " + mName + ": slot " + m + " requires a 'nb-generated-slots' attribute",
                 __LINE__);
        if (children == 0)
            Fail("The SignalDispatcher " + mName + " must have at least one child for slot " + m, __LINE__);
        const bool isOr = m == "Or" || m == "OrVoid";
        const std::string prefix = isOr ? "Or" : "And";
        // One entry more than there are inputs, for the last result. Inputs start at 0: with "And"
        // and two slots, a first And_0(1) gives 0, because the second input is still off, and that
        // 0 is sent as the first result.
        mCombineInputs.assign(static_cast<std::size_t>(mNbGeneratedSlots) + 1, 0);
        mCombineInputs.back() = INT32_MIN;
        for (int k = 0; k < mNbGeneratedSlots; ++k) {
            const auto index = static_cast<std::size_t>(k);
            RegisterSlot<void(int)>(prefix + "_" + std::to_string(k), [this, index, isOr](int v) {
                mCombineInputs[index] = v;
                Combine(isOr);
            });
            // Writes the same input as the plain slot of this number, inverted, so the later call
            // of the two wins. Only 0 turns it on; a negative value turns it off here, as it does
            // in the plain slot.
            RegisterSlot<void(int)>(prefix + "Not_" + std::to_string(k), [this, index, isOr](int v) {
                mCombineInputs[index] = v == 0 ? 1 : 0;
                Combine(isOr);
            });
        }
        return;
    }
    if (m == "ReindexVoid" || m == "ReindexInt1" || m == "ReindexInt2" || m == "ReindexString") {
        atMostOneChild();
        if (mArguments.empty())
            Fail("SignalDispatcher " + mName + ": must have an \"arguments\" attribute for slot " + m, __LINE__);
        // Checked once at setup, which lets Reindex convert entries without testing them on each
        // call.
        for (const std::string& item : mArguments)
            if (!IsReindexArgument(item))
                Fail("SignalDispatcher " + mName + ": bad argument \"" + item + "\"  for " + m +
                         ". Expected integer or \"_\".",
                     __LINE__);
        // The modes differ in which argument is looked up. With arguments "5,7", ReindexInt1(1, 9)
        // sends (7, 9) and ReindexInt2(9, 1) sends (9, 7); the other argument passes unchanged.
        if (m == "ReindexVoid") {
            ConnectChildren<SigInt>();
            RegisterSlot<void(int)>(m, [this](int index) {
                int value = 0;
                if (Reindex(index, value, "Reindex"))
                    SendFirst<SigInt>(value);
            });
        } else if (m == "ReindexInt1") {
            ConnectChildren<SigIntInt>();
            RegisterSlot<void(int, int)>(m, [this](int index, int other) {
                int value = 0;
                if (Reindex(index, value, "Reindex_IdxFirst"))
                    SendFirst<SigIntInt>(value, other);
            });
        } else if (m == "ReindexInt2") {
            ConnectChildren<SigIntInt>();
            RegisterSlot<void(int, int)>(m, [this](int other, int index) {
                int value = 0;
                if (Reindex(index, value, "Reindex"))
                    SendFirst<SigIntInt>(other, value);
            });
        } else {
            ConnectChildren<SigStringInt>();
            RegisterSlot<void(const std::string&, int)>(m, [this](const std::string& other, int index) {
                int value = 0;
                if (Reindex(index, value, "Reindex"))
                    SendFirst<SigStringInt>(other, value);
            });
        }
        return;
    }
    if (m == "DropInt" || m == "DropIntInt" || m == "DropString" || m == "DropStringInt") {
        if (m != "DropStringInt") {
            noArguments();
            if (children != 1)
                Fail("The SignalDispatcher " + mName + " must have exactly one child for slot " + m, __LINE__);
        } else {
            // Every call goes to the first target: it must exist.
            needsChild();
        }
        ConnectChildren<SigVoid>();
        // These modes register a single slot under the mode's own name, so a count has no meaning
        // and is refused.
        if (mNbGeneratedSlots != 0)
            Fail("SignalDispatcher " + mName + ": slot " + m + " doesn't use 'nb-generated-slots' attribute.",
                 __LINE__);
        // The parameters are unnamed because their values are discarded; they are there to give
        // the slot the signature of the incoming signal.
        if (m == "DropInt")
            RegisterSlot<void(int)>(m, [this](int) { SendFirst<SigVoid>(); });
        else if (m == "DropIntInt")
            RegisterSlot<void(int, int)>(m, [this](int, int) { SendFirst<SigVoid>(); });
        else if (m == "DropString")
            RegisterSlot<void(const std::string&)>(m, [this](const std::string&) { SendFirst<SigVoid>(); });
        else
            RegisterSlot<void(const std::string&, int)>(m, [this](const std::string&, int) { SendFirst<SigVoid>(); });
        return;
    }
    // Reached only when no block above recognised the mode, so a misspelt name stops the creation
    // instead of leaving a dispatcher without its slot.
    Fail("The SignalDispatcher " + mName + " cannot handle slot " + m, __LINE__);
}

}  // namespace Korvane::JuceKorvaneLib
