#pragma once
// How widgets ask the user for files: every file dialog of the editor goes
// through IFileChooser. The toolkit's chooser (native dialog, launched
// asynchronously) is the default; tests install a factory that answers the
// dialogs without showing anything.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Korvane::JuceKorvaneLib {

// An asynchronous file dialog.
class IFileChooser
{
public:
    virtual ~IFileChooser() = default;
    // flags: the toolkit's FileBrowserComponent flags. done gets the chosen
    // full paths (none when cancelled).
    virtual void Launch(int flags, std::function<void(const std::vector<std::string>&)> done) = 0;
};

// What a dialog shows: its title, its file patterns ("*.wav;*.aif") and the
// file or folder it starts in (empty: the toolkit's choice).
struct FileChooserRequest
{
    std::string title;
    std::string filters;
    std::string start;
};

using FileChooserFactory = std::function<std::unique_ptr<IFileChooser>(const FileChooserRequest&)>;

// The toolkit's FileChooser, native dialog.
std::unique_ptr<IFileChooser> MakeJuceFileChooser(const std::string& title, const std::string& filters,
                                                  const std::string& start = {});

// The chooser of the installed factory, else the toolkit's.
std::unique_ptr<IFileChooser> MakeFileChooser(const FileChooserRequest& request);

// Makes a chooser for the request, launches it and keeps it alive until it
// has answered.
void LaunchFileChooser(const FileChooserRequest& request, int flags,
                       std::function<void(const std::vector<std::string>&)> done);

// Installs `factory` in place of the toolkit's chooser (message thread); an
// empty factory restores the toolkit.
void SetFileChooserFactory(FileChooserFactory factory);

class ScopedFileChooserFactory
{
public:
    explicit ScopedFileChooserFactory(FileChooserFactory factory) { SetFileChooserFactory(std::move(factory)); }
    ~ScopedFileChooserFactory() { SetFileChooserFactory({}); }
    ScopedFileChooserFactory(const ScopedFileChooserFactory&) = delete;
    ScopedFileChooserFactory& operator=(const ScopedFileChooserFactory&) = delete;
};

// A path as the widgets report it: UTF-8 with forward slashes.
std::string ForwardSlashes(std::string path);

}  // namespace Korvane::JuceKorvaneLib
