#pragma once
// The drop zone of local sample and wavetable files dragged out of the
// content browser ("qv-hw-dnd-target"): a drag that carries a unit-content
// description is taken, and its local path goes out through the signal
// "SendToHardware", which the page connects to the send to the unit.
#include <memory>
#include <optional>
#include <string>

#include <boost/signals2/signal.hpp>

#include "hwstorage/StandardPaths.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::Quirvel {

class QuirvelHardwareDragAndDropTarget : public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                                         public juce::DragAndDropTarget
{
public:
    explicit QuirvelHardwareDragAndDropTarget(const std::string& name) : SmartComponent(name) {}

    // The local path of a drag description of version 1: an array of the
    // tag and the path's text; nothing for any other value.
    static std::optional<Hardware::LocalPath> ParseDndSourceDescription(const juce::var& description);

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool RegisterSignalImpl(const std::string& name) override;

private:
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> mSendToHardware;
};

} // namespace Korvane::Quirvel
