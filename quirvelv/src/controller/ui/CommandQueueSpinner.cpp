/*
 * Carries the command queue's three signals over to the message thread and turns them into a
 * label, visibility and an item count. InitAfterAllGUILoaded connects one handler to them, Post
 * hands name and count across, and ShowQueueState applies them to the component. Until that
 * initialisation, or with an empty queue source, nothing is connected.
 */
#include "ui/CommandQueueSpinner.h"

#include <boost/format.hpp>

#include <juce_events/juce_events.h>

#include "hwstorage/CommandQueue.h"

namespace Korvane::Quirvel {

CommandQueueSpinner::CommandQueueSpinner(const std::string& title, QueueSource queue)
    : SmartComponent(title), mQueueSource(std::move(queue)), mSelf(std::make_shared<CommandQueueSpinner*>(this))
{
}

CommandQueueSpinner::~CommandQueueSpinner()
{
    // disconnect() does not wait for a handler already running on another thread; such a handler
    // still holds just the weak reference.
    mAdded.disconnect();
    mStarted.disconnect();
    mFinished.disconnect();
    // Updates still on their way find no spinner.
    mSelf.reset();
}

void CommandQueueSpinner::InitAfterAllGUILoaded()
{
    if (!mQueueSource)
        return;
    Hardware::CommandQueue& queue = mQueueSource();
    // The handlers run on the queue's threads and hold only the weak
    // reference: nothing of the component is touched there.
    auto handler = [self = std::weak_ptr<CommandQueueSpinner*>(mSelf)](std::string_view name, uint64_t count) {
        Post(self, name, count);
    };
    // Dropping the old connection first keeps a repeated call from having two handlers connected
    // at once, which could post one event twice.
    mAdded.disconnect();
    mAdded = queue.QueueChanged.connect(handler);
    mStarted.disconnect();
    mStarted = queue.CommandStarted.connect(handler);
    mFinished.disconnect();
    mFinished = queue.CommandFinished.connect(handler);
}

void CommandQueueSpinner::Post(const std::weak_ptr<CommandQueueSpinner*>& self, std::string_view name,
                               uint64_t count)
{
    // The name is copied because the view may not outlive the signal call.
    juce::MessageManager::callAsync([self, text = std::string(name), count] {
        if (const auto spinner = self.lock())
            (*spinner)->ShowQueueState(text, count);
    });
}

void CommandQueueSpinner::ShowQueueState(const std::string& name, uint64_t count)
{
    if (count == 0) {
        if (mNbItemsChanged)
            (*mNbItemsChanged)(0);
        setVisible(false);
        return;
    }
    setVisible(true);
    // The count includes the named command, so 4 gives "(+3)".
    const std::string text = count == 1 ? (boost::format("%1%") % name).str()
                                        : (boost::format("%1% (+%2%)") % name % (count - 1)).str();
    SetText(text);
    if (mNbItemsChanged)
        (*mNbItemsChanged)(static_cast<int>(count));
}

bool CommandQueueSpinner::RegisterSignalImpl(const std::string& name)
{
    if (name != "NbItemsChanged")
        return SmartComponent::RegisterSignalImpl(name);
    // Made on first request; until then ShowQueueState finds null and skips the emission.
    if (!mNbItemsChanged) {
        mNbItemsChanged = std::make_unique<boost::signals2::signal<void(int)>>();
        RegisterSignal(name, mNbItemsChanged.get());
    }
    return true;
}

}  // namespace Korvane::Quirvel
