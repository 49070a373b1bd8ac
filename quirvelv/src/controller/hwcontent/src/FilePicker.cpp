/*
 * Opens a file chooser when the Open slot is called and emits FilePicked once for each chosen path
 * that is not empty. The answer may arrive after Open has returned, or after the picker is gone,
 * so the callback carries its own copy of mAlive, which the destructor sets to false.
 */
#include "hwcontent/FilePicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <boost/algorithm/string/predicate.hpp>

#include "jucekorvanelib/DeclarativeUI/SShared.h"

namespace Korvane::JuceKorvaneLib {

std::unique_ptr<FilePicker> FilePicker::Create(const XmlNode* node, const std::string& name,
                                               DeclarativeUI::SShared& shared, ChooserFactory factory)
{
    const std::string title = shared.GetRequiredAttribute("win-title", node, nullptr, "");
    const std::string filters = shared.GetRequiredAttribute("filter", node, nullptr, "");
    const std::string mode = shared.GetRequiredAttribute("mode", node, nullptr, "");
    // A caller can supply the chooser through factory; an empty factory falls back to
    // MakeFileChooser.
    auto chooser = factory ? factory(title, filters) : MakeFileChooser({title, filters, {}});
    // Compared without regard to case: "Save" selects save mode, and a value other than save means
    // opening.
    return std::make_unique<FilePicker>(name, std::move(chooser), boost::algorithm::iequals(mode, "save"));
}

FilePicker::FilePicker(std::string name, std::unique_ptr<IFileChooser> chooser, bool saveMode)
    : ISmartComponentListener(std::move(name)), mFileChooser(std::move(chooser)), mSaveMode(saveMode)
{
}

FilePicker::~FilePicker()
{
    *mAlive = false;
}

bool FilePicker::RegisterSignalImpl(const std::string& name)
{
    if (name != "FilePicked")
        return false;
    mFilePickedSignal = std::make_unique<boost::signals2::signal<void(const std::string&)>>();
    RegisterSignal("FilePicked", mFilePickedSignal.get());
    return true;
}

bool FilePicker::RegisterSlotImpl(const std::string& name)
{
    if (name != "Open")
        return false;
    RegisterSlot<void()>("Open", [this] { Open(); });
    return true;
}

void FilePicker::Open()
{
    const int flags = juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::canSelectMultipleItems |
                      (mSaveMode ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode);
    mFileChooser->Launch(flags, [this, alive = mAlive](const std::vector<std::string>& paths) {
        // Checked before anything else, because this and its members must not be touched after
        // destruction; the flag itself lives on through the captured pointer.
        if (!*alive)
            return;
        for (const std::string& path : paths)
            if (!path.empty() && mFilePickedSignal)
                (*mFilePickedSignal)(path);
    });
}

} // namespace Korvane::JuceKorvaneLib
