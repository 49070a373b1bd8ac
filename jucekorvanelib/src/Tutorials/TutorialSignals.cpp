// The delivery of a screen's signals: one pre-signal per slot signature,
// connected to the receiving slot for one call and disconnected again, so a
// tutorial reaches every slot a GUI connection could reach, with the same
// checks, and leaves no connection behind.
#include <stdexcept>
#include <string>
#include <vector>

#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Tutorials/TutorialAction.h"

namespace Korvane::JuceKorvaneLib {

using namespace DeclarativeUI;

// This is a macro so that the logged file, line and function are those of the failing statement.
#define TUTO_ERROR(...) CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, __VA_ARGS__)

namespace {

// The signature of the slots that each pre-signal reaches, in the order of
// the signature words.
constexpr SignatureType kPreSignalTypes[TutorialAction::kPreSignalCount] = {
    e_void_void,   e_void_int,           e_void_int_int,        e_void_int_float,
    e_void_string, e_void_string_string, e_void_string_int,     e_void_string_int_int,
    e_void_double, e_void_double_double, e_void_double_int,
};

// Throws when the text has no leading number or the number overflows an int; SendPreSignal catches
// that. Text after the number is ignored, so "12px" reads as 12.
int ToInt(const std::string& text)
{
    return std::stoi(text, nullptr, 10);
}

// Gives the bare name of a slot written with its argument list: "SetPage(int)" becomes "SetPage".
// A name without a closing parenthesis comes back unchanged.
std::string SlotNameOf(const std::string& text)
{
    if (!text.empty() && text.back() == ')')
        return text.substr(0, text.find('('));
    return text;
}

}  // namespace

// Makes the pre-signal whose full name is the prefix plus a signature word. The position i ties
// three things together: the word, the entry of kPreSignalTypes and the place in mPreSignals.
// Reordering one of them without the others would make Deliver cast to the wrong signal type.
// Other names give false.
bool TutorialAction::RegisterSignalImpl(const std::string& name)
{
    const std::string prefix = kPreActionPrefix;
    for (std::size_t i = 0; i < kPreSignalCount; ++i) {
        if (name != prefix + PreActionSignatureWords[i])
            continue;
        bool made = false;
        // The callback gets the signature as a tag type, which turns the runtime enum value into
        // the template argument for the signal. `made` stays false if the callback is not run.
        SignalConnector::CallWithSignature(kPreSignalTypes[i], [&](auto tag) {
            using Sig = typename decltype(tag)::type;
            auto signal = std::make_shared<boost::signals2::signal<Sig>>();
            RegisterSignal<Sig>(name, signal.get());
            // RegisterSignal gets only a raw pointer, so this shared pointer is what keeps the
            // signal alive.
            mPreSignals[i] = signal;
            made = true;
            return true;
        });
        return made;
    }
    return false;
}

// `Sig` must be the signature at `index` in kPreSignalTypes, because the cast below is unchecked.
// The emission runs the slot before it returns, so `emit` may capture the caller's locals by
// reference. True means that the signal was connected and emitted, not that the slot did anything
// with it.
template <class Sig>
bool TutorialAction::Deliver(Slots* receiver, const std::string& slot, std::size_t index,
                             const std::function<void(boost::signals2::signal<Sig>&)>& emit)
{
    const std::string signalName = std::string(kPreActionPrefix) + PreActionSignatureWords[index];
    SignalConnector connector(this, receiver);
    if (!connector.Connect(signalName, slot)) {
        TUTO_ERROR("Tutorials - [SendPreSignal] Couldn't connect signal ", signalName);
        return false;
    }
    emit(*static_cast<boost::signals2::signal<Sig>*>(mPreSignals[index].get()));
    // Connect takes the slot as the screen wrote it, with its argument list if there is one, while
    // Disconnect is given the bare name.
    connector.Disconnect(signalName, SlotNameOf(slot));
    return true;
}

// The receiving slot's declared signature, not the look of the value, decides how the value is
// read. For an int and float slot, "3|0.5" splits into "3" and "0.5", is converted to 3 and 0.5f,
// and goes out through pre-signal 3. An unknown receiver or slot, a wrong token count, an
// unreadable number or a failed connection gives false.
bool TutorialAction::SendPreSignal(const TutoSignal& signal)
{
    try {
        Slots* receiver = mShared.GetSlots(signal.dest);
        if (receiver == nullptr)
            throw std::runtime_error("no slots for " + signal.dest);
        std::vector<std::string> tokens;
        SplitString(signal.value, tokens, "|", false);
        SignalSlotEntry entry;
        if (!receiver->GetSlot(signal.slot, entry)) {
            TUTO_ERROR("Tutorials - [SendPreSignal] slot doesn't exist : ", signal.slot);
            return false;
        }
        const std::size_t n = tokens.size();
        const std::string& slot = signal.slot;
        bool delivered = false;
        // The number passed to Deliver in each case is the signature's position in
        // kPreSignalTypes. Cases with several arguments need exactly that many tokens; otherwise
        // `delivered` stays false. The single number cases read the first token and ignore the
        // rest, so "5|6" delivers 5.
        switch (entry.mType) {
        case e_void_void:
            delivered = Deliver<void()>(receiver, slot, 0, [](auto& s) { s(); });
            break;
        case e_void_int:
            // An empty value has nothing to read: the delivery fails.
            if (n >= 1) {
                // Numbers are converted before Deliver is called, so a bad one throws while
                // nothing is connected yet.
                const int a = ToInt(tokens[0]);
                delivered = Deliver<void(int)>(receiver, slot, 1, [a](auto& s) { s(a); });
            }
            break;
        case e_void_int_int:
            if (n == 2) {
                const int a = ToInt(tokens[0]), b = ToInt(tokens[1]);
                delivered = Deliver<void(int, int)>(receiver, slot, 2, [a, b](auto& s) { s(a, b); });
            }
            break;
        case e_void_int_float:
            if (n == 2) {
                const int a = ToInt(tokens[0]);
                const float b = std::stof(tokens[1]);
                delivered = Deliver<void(int, float)>(receiver, slot, 3, [a, b](auto& s) { s(a, b); });
            }
            break;
        case e_void_string: {
            // The whole value is the argument, separators included: "a|b" arrives as one string.
            // The token count is not checked, so an empty value is delivered as an empty string.
            const std::string text = signal.value;
            delivered = Deliver<void(const std::string&)>(receiver, slot, 4, [&text](auto& s) { s(text); });
            break;
        }
        case e_void_string_string:
            if (n == 2)
                delivered = Deliver<void(const std::string&, const std::string&)>(
                    receiver, slot, 5, [&tokens](auto& s) { s(tokens[0], tokens[1]); });
            break;
        case e_void_string_int:
            if (n == 2) {
                const int b = ToInt(tokens[1]);
                delivered = Deliver<void(const std::string&, int)>(receiver, slot, 6,
                                                                   [&tokens, b](auto& s) { s(tokens[0], b); });
            }
            break;
        case e_void_string_int_int:
            if (n == 3) {
                const int b = ToInt(tokens[1]), c = ToInt(tokens[2]);
                delivered = Deliver<void(const std::string&, int, int)>(
                    receiver, slot, 7, [&tokens, b, c](auto& s) { s(tokens[0], b, c); });
            }
            break;
        case e_void_double:
            if (n >= 1) {
                const double a = std::stod(tokens[0]);
                delivered = Deliver<void(double)>(receiver, slot, 8, [a](auto& s) { s(a); });
            }
            break;
        case e_void_double_double:
            if (n == 2) {
                const double a = std::stod(tokens[0]), b = std::stod(tokens[1]);
                delivered =
                    Deliver<void(double, double)>(receiver, slot, 9, [a, b](auto& s) { s(a, b); });
            }
            break;
        case e_void_double_int:
            if (n == 2) {
                const double a = std::stod(tokens[0]);
                const int b = ToInt(tokens[1]);
                delivered = Deliver<void(double, int)>(receiver, slot, 10, [a, b](auto& s) { s(a, b); });
            }
            break;
        default:
            // No pre-signal of these signatures: nothing is delivered and the
            // screen goes on.
            delivered = true;
            break;
        }
        // A failed connection has already been logged by Deliver; for a wrong token count this is
        // the only message.
        if (!delivered) {
            if (entry.mType == e_void_void)
                TUTO_ERROR("Tutorials - [SendPreSignal] Couldn't send signal to : ", signal.dest);
            else
                TUTO_ERROR("Tutorials - [SendPreSignal] Couldn't send signal to", signal.dest);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // Numbers that cannot be read or are out of range end here too, as well as the missing
        // receiver thrown above; the exception's text tells them apart.
        TUTO_ERROR("Tutorials - [SendPreSignal] Slot destination doesn't exist ", e.what());
        return false;
    }
}

}  // namespace Korvane::JuceKorvaneLib
