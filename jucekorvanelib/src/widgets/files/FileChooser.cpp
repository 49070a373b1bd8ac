/*
 * Runs the editor's file dialogs through one replaceable factory. A request goes to the installed
 * factory first and to the toolkit's chooser when that gives nothing. The launched chooser then
 * stays alive until its answer arrives as a list of full paths. The factory is a single static
 * object that all callers share.
 */
#include "jucekorvanelib/widgets/files/FileChooser.h"

#include <algorithm>

#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvane::JuceKorvaneLib {

namespace {

class JuceFileChooser : public IFileChooser
{
public:
    JuceFileChooser(const std::string& title, const std::string& filters, const std::string& start)
        : mChooser(juce::String::fromUTF8(title.c_str()),
                   start.empty() ? juce::File() : juce::File(juce::String::fromUTF8(start.c_str())),
                   juce::String::fromUTF8(filters.c_str()), true)
    {
    }
    void Launch(int flags, std::function<void(const std::vector<std::string>&)> done) override
    {
        // mChooser is a member because it must outlive the open dialog. A cancelled dialog has no
        // results, so done gets an empty vector.
        mChooser.launchAsync(flags, [done = std::move(done)](const juce::FileChooser& chooser) {
            std::vector<std::string> paths;
            for (const juce::File& file : chooser.getResults())
                paths.push_back(file.getFullPathName().toStdString());
            done(paths);
        });
    }

private:
    juce::FileChooser mChooser;
};

FileChooserFactory& InstalledFactory()
{
    static FileChooserFactory factory;
    return factory;
}

}  // namespace

std::unique_ptr<IFileChooser> MakeJuceFileChooser(const std::string& title, const std::string& filters,
                                                  const std::string& start)
{
    return std::make_unique<JuceFileChooser>(title, filters, start);
}

std::unique_ptr<IFileChooser> MakeFileChooser(const FileChooserRequest& request)
{
    // A factory may return null to decline a request; the toolkit's chooser then serves it.
    if (InstalledFactory())
        if (auto chooser = InstalledFactory()(request))
            return chooser;
    return MakeJuceFileChooser(request.title, request.filters, request.start);
}

void LaunchFileChooser(const FileChooserRequest& request, int flags,
                       std::function<void(const std::vector<std::string>&)> done)
{
    // The chooser owns the dialog; it lives in the callback until the answer.
    std::shared_ptr<IFileChooser> chooser = MakeFileChooser(request);
    // The extra pointer level lets the const callback move the chooser out, which ends the circle
    // of chooser and callback owning each other.
    auto keep = std::make_shared<std::shared_ptr<IFileChooser>>(chooser);
    chooser->Launch(flags, [keep, done = std::move(done)](const std::vector<std::string>& paths) {
        done(paths);
        // Released after the chooser has returned from its own callback.
        juce::MessageManager::callAsync([hold = std::move(*keep)] {});
    });
}

void SetFileChooserFactory(FileChooserFactory factory)
{
    InstalledFactory() = std::move(factory);
}

std::string ForwardSlashes(std::string path)
{
    // Backslashes are replaced on every platform.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace Korvane::JuceKorvaneLib
