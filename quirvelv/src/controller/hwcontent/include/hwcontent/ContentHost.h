#pragma once
// What the content actions (converters, the send to the unit, the factory
// reload) need around them: the product controller's services and
// parameters, and the GUI's message popup the converters and the send hold.
// Each is an interface so that the editor gives the real ones and tests give
// their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class SShared;
}

namespace Korvane::Quirvel {

namespace Hardware {
class CommandQueue;
class IFilesystemProvider;
class StorageController;
} // namespace Hardware

// Change source of the values the converters set.
inline constexpr int32_t kConverterChangeSource = 11;
// Change source of the value a send to the unit sets.
inline constexpr int32_t kSendChangeSource = 2;

// The product controller as the content actions use it.
class IContentHost
{
public:
    virtual ~IContentHost() = default;
    virtual Hardware::CommandQueue& GetCommandQueue() = 0;
    virtual Hardware::IFilesystemProvider& GetHardwareFilesystem() = 0;
    virtual Hardware::StorageController& GetStorageController() = 0;
    // Queues the rescan of the unit's content ("Hardware content scan").
    virtual void ScanHardwareContent() = 0;
    // Runs the function later on the message thread.
    virtual void PostToMessageThread(std::function<void()> function) = 0;
    // The bytes held by a data parameter.
    virtual std::string GetParamText(uint32_t id) = 0;
    // Sets a data parameter to the bytes of text (no terminating NUL)
    // through the hardware link, which forwards it to a synchronised unit.
    virtual void SetParamText(int32_t source, uint32_t id, const std::string& text) = 0;
    // The same, doing nothing when the parameter already holds the text.
    virtual void SetParamTextIfChanged(int32_t source, uint32_t id, const std::string& text) = 0;
};

// Kinds of the message popup.
enum class PopupKind : int32_t
{
    Delete = 1,
    Error = 4,
    Warning = 5,
    Info = 6,
};

// The GUI's shared message popup.
class IContentPopup
{
public:
    virtual ~IContentPopup() = default;
    // Kind label and look; clears title and message; first button "Ok"
    // closing the popup, second and third buttons hidden, details hidden.
    virtual void Reset(PopupKind kind) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    // Sets the message and fits the popup to it.
    virtual void SetMessage(const std::string& message) = 0;
    // Sets the details text and shows it.
    virtual void SetDetails(const std::string& details) = 0;
    // Button 1 to 3: its text and what a click does; the popup closes when
    // the action answers true. An empty text hides the button.
    virtual void SetButton(int32_t index, const std::string& text, std::function<bool()> action) = 0;
    // Button 1 to 3 keeps its text and action but is not shown.
    virtual void HideButton(int32_t index) = 0;
    virtual void Show() = 0;
    virtual void Close() = 0;
};

// Lazy access to the message popup: looked up on first use, then reused.
class MessagePopupMixin
{
public:
    // Answers the popup or throws (a missing or mistyped component).
    using Lookup = std::function<IContentPopup*()>;

    explicit MessagePopupMixin(Lookup lookup) : mLookup(std::move(lookup)) {}
    virtual ~MessagePopupMixin() = default;

    IContentPopup& GetMessagePopup();

private:
    Lookup mLookup;
    IContentPopup* mMessagePopup = nullptr;
};

// The lookup of the component "MessagePopup" in a GUI build context.
MessagePopupMixin::Lookup SharedMessagePopupLookup(JuceKorvaneLib::DeclarativeUI::SShared& shared);

} // namespace Korvane::Quirvel
