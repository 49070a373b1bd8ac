#pragma once
// The busy indicator of the hardware command queue: while the queue runs or
// holds commands it shows the running command's name and how many more wait
// ("Sending kick (+2)"); when the queue is idle it hides. Its look (text
// style, animated image) is its drawable's, from the GUI description.
//
// The queue's signals fire on the thread that adds a command and on the
// queue's worker; the spinner's handlers only copy the name and post the
// update to the message thread, through a reference that dies with the
// spinner (a posted update that finds no spinner is dropped).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::Quirvel {

namespace Hardware {
class CommandQueue;
}

class CommandQueueSpinner : public JuceKorvaneLib::DeclarativeUI::SmartComponent
{
public:
    // The controller's command queue, asked for once the GUI is loaded (the
    // controller creates it on first use).
    using QueueSource = std::function<Hardware::CommandQueue&()>;

    CommandQueueSpinner(const std::string& title, QueueSource queue);
    ~CommandQueueSpinner() override;

    void InitAfterAllGUILoaded() override;
    // "NbItemsChanged" (int): the item count last shown.
    bool RegisterSignalImpl(const std::string& name) override;
    using SmartComponent::RegisterSlotImpl;

    // On the message thread: shows "name" for a count of 1, "name (+n)" for
    // n more, hides for 0; tells "NbItemsChanged" the count.
    void ShowQueueState(const std::string& name, uint64_t count);

private:
    // Posts ShowQueueState to the message thread for the spinner behind
    // `self`, dropped there when the spinner has gone.
    static void Post(const std::weak_ptr<CommandQueueSpinner*>& self, std::string_view name, uint64_t count);

    QueueSource mQueueSource;
    std::unique_ptr<boost::signals2::signal<void(int)>> mNbItemsChanged;
    // Posted updates hold a weak reference to this; it dies with the spinner.
    std::shared_ptr<CommandQueueSpinner*> mSelf;
    boost::signals2::scoped_connection mAdded;
    boost::signals2::scoped_connection mStarted;
    boost::signals2::scoped_connection mFinished;
};

}  // namespace Korvane::Quirvel
