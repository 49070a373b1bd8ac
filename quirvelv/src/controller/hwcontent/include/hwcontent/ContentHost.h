#pragma once
// What the content actions (converters, the send to the unit, the factory
// reload) need around them: the product controller's services and
// parameters, and the GUI's popups. Each is an interface so that the editor
// gives the real ones and tests give their own.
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

// The GUI's progress popup.
class IProgressPopup
{
public:
    virtual ~IProgressPopup() = default;
    // Shows the popup in front with the title, the message, progress 0 and
    // what its cancel button does.
    virtual void Open(const std::string& title, const std::string& message, std::function<void()> cancel) = 0;
    // A fraction between 0 and 1.
    virtual void SetProgress(float fraction) = 0;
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

// The GUI's component "ProgressBarPopup" after the prefix (the hardware
// views' is "Quirvel ProgressBarPopup"), found on first use; without one (or
// of another class) the progress operations do nothing.
std::unique_ptr<IProgressPopup> SharedProgressPopup(JuceKorvaneLib::DeclarativeUI::SShared& shared,
                                                    std::string prefix = {});

// The popups of an action: the message popup and, when the GUI has one, the
// progress popup, with the common ways of showing them.
class PopupsHelper : public MessagePopupMixin
{
public:
    PopupsHelper(Lookup lookup, IProgressPopup* progress) : MessagePopupMixin(std::move(lookup)), mProgress(progress)
    {
    }
    // Takes over a progress popup of its own (the GUI's, through an adapter).
    void AdoptProgressPopup(std::unique_ptr<IProgressPopup> progress)
    {
        mOwnedProgress = std::move(progress);
        mProgress = mOwnedProgress.get();
    }

    // Information popup with one button "Ok" that closes it; while the
    // owner works (wait) no button shows and the owner closes it.
    void ShowMessage(const std::string& title, const std::string& message, bool wait = false);
    // A question with "Ok" (or `okText`) and "Cancel"; `onOk` runs on Ok.
    // Throws as GetMessagePopup does.
    void AskConfirmation(PopupKind kind, const std::string& title, const std::string& message,
                         const std::string& okText, std::function<void()> onOk);
    // The progress popup "Synchronization" with the message at 0.
    void ShowSynchronizationProgress(const std::string& message, std::function<void()> cancel);
    void SetProgress(float fraction);
    void CloseProgress();
    IProgressPopup* GetProgressPopup() const { return mProgress; }

private:
    std::unique_ptr<IProgressPopup> mOwnedProgress;
    IProgressPopup* mProgress{};
};

} // namespace Korvane::Quirvel
