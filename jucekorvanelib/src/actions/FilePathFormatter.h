#pragma once
// The "file-path-formatter" action: takes a file path from a data parameter
// or from its slot "FormatFilePath" and emits the whole path, the file name
// with and without extension and the name of the folder holding the file.
// A path where nothing exists can be blanked; placeholder texts stand in for
// empty parts.
#include <filesystem>
#include <string>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class FilePathFormatter : public Signals, public Slots, public ISmartComponentListener, public DeclarativeUI::IViewControlled
{
public:
    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    // paramId -1: no parameter, the slot "FormatFilePath" takes the paths.
    FilePathFormatter(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                      int paramId);
    ~FilePathFormatter() override = default;

    void Format(const std::filesystem::path& path);

    void onAllGUILoaded() override;
    void UpdateViewFromModel(int paramId) override;

    boost::signals2::signal<void(const std::string&)> mFilePath;
    boost::signals2::signal<void(const std::string&)> mFileNameWithExt;
    boost::signals2::signal<void(const std::string&)> mFileName;
    boost::signals2::signal<void(const std::string&)> mParentFolderName;

    std::string mEmptyPathFileName;
    std::string mEmptyPathParentFolderName;
    bool mCheckIfPathExists = true;

private:
    void FormatParameter();
    int mParamId = -1;
};

}  // namespace Korvane::JuceKorvaneLib
