/*
 * Turns a drag description into a local path and emits that path's text when the drag is dropped.
 * The interest test and the drop both go through the same parser, so they accept the same
 * descriptions, and nothing is kept between the two calls. The signal object exists once it has
 * been asked for by name; until then a drop has no effect.
 */
#include "ui/QuirvelHardwareDragAndDropTarget.h"

#include <filesystem>

#include "ui/DragDropContainer.h"

namespace Korvane::Quirvel {

std::optional<Hardware::LocalPath> QuirvelHardwareDragAndDropTarget::ParseDndSourceDescription(
    const juce::var& description)
{
    const juce::Array<juce::var>* items = description.getArray();
    // Elements after the second are ignored.
    if (items == nullptr || items->size() < 2)
        return std::nullopt;
    const juce::var& tag = items->getReference(0);
    const juce::var& path = items->getReference(1);
    if (!tag.isString() || tag.toString() != DragDropContainer::kSourceTag || !path.isString())
        return std::nullopt;
    try
    {
        return Hardware::LocalPath(std::filesystem::u8path(path.toString().toStdString()));
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

bool QuirvelHardwareDragAndDropTarget::isInterestedInDragSource(const SourceDetails& details)
{
    return ParseDndSourceDescription(details.description).has_value();
}

void QuirvelHardwareDragAndDropTarget::itemDropped(const SourceDetails& details)
{
    const std::optional<Hardware::LocalPath> path = ParseDndSourceDescription(details.description);
    if (path && mSendToHardware)
        (*mSendToHardware)(path->ToString());
}

bool QuirvelHardwareDragAndDropTarget::RegisterSignalImpl(const std::string& name)
{
    if (name != "SendToHardware")
        return SmartComponent::RegisterSignalImpl(name);
    // The signal is created on the first request; a repeated one keeps the object and its
    // connections.
    if (!mSendToHardware)
    {
        mSendToHardware = std::make_unique<boost::signals2::signal<void(const std::string&)>>();
        RegisterSignal(name, mSendToHardware.get());
    }
    return true;
}

} // namespace Korvane::Quirvel
