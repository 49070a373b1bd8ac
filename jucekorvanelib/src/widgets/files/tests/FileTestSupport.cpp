/*
 * Lets file widget tests run without real dialogs. FileFixture holds the parameters, the name
 * lookup and the chooser log; BuildFiles passes the first two by reference to a FileBuilder, which
 * answers lookups from them. While the factory from SetUp is installed, a request for a chooser
 * yields an AnsweredChooser that writes into the log. An id or name absent from the maps at lookup
 * counts as missing.
 */
#include "FileTestSupport.h"

#include <filesystem>
#include <fstream>

#include "jucekorvanelib/widgets/files/FileRegistration.h"

namespace FileTest {

namespace {

class AnsweredChooser : public Korvane::JuceKorvaneLib::IFileChooser
{
public:
    AnsweredChooser(ChooserLog& log, Korvane::JuceKorvaneLib::FileChooserRequest request)
        : mLog(log), mRequest(std::move(request))
    {
    }
    void Launch(int flags, std::function<void(const std::vector<std::string>&)> done) override
    {
        // Logged before any answer is given, with its own copy of done, so a test can answer later
        // and the entry already exists while done runs.
        mLog.requests.push_back({mRequest, flags, done});
        if (mLog.answer)
            done(*mLog.answer);
    }

private:
    ChooserLog& mLog;
    Korvane::JuceKorvaneLib::FileChooserRequest mRequest;
};

}  // namespace

FileBuilder::FileBuilder(IGuiMacroStore* macros, SmartComponent* root, std::map<int, Param>& valueMap,
                         std::map<std::string, int>& nameMap,
                         const std::function<void(Korvane::JuceKorvaneLib::DeclarativeUI::ElementRegistry&)>& extra)
    : TestBuilder(macros, root, 0), values(valueMap), names(nameMap)
{
    Korvane::JuceKorvaneLib::RegisterFileElements(GetElementRegistry());
    if (extra)
        extra(GetElementRegistry());
}

IParameterController* FileBuilder::CreateParameterController(int paramId, SmartComponent*, IViewControlled* view)
{
    const auto it = values.find(paramId);
    if (it == values.end())
        return nullptr;
    return new SliderTest::RecordingController(paramId, it->second, view);
}

std::pair<int32_t, bool> FileBuilder::FindParamId(const std::string& name)
{
    const auto it = names.find(name);
    return it == names.end() ? std::pair<int32_t, bool>{-1, false} : std::pair<int32_t, bool>{it->second, true};
}

void FileFixture::SetUp()
{
    BuilderFixture::SetUp();
    mFactory = std::make_unique<Korvane::JuceKorvaneLib::ScopedFileChooserFactory>(
        [this](const Korvane::JuceKorvaneLib::FileChooserRequest& request)
            -> std::unique_ptr<Korvane::JuceKorvaneLib::IFileChooser> {
            return std::make_unique<AnsweredChooser>(chooser, request);
        });
}

void FileFixture::TearDown()
{
    // The factory's lambda captures this fixture, so it is removed before the base class tears its
    // state down.
    mFactory.reset();
    BuilderFixture::TearDown();
}

Param& FileFixture::Add(int id, const std::string& name, float value)
{
    names[name] = id;
    // Map nodes don't move, so the returned reference stays valid while more parameters are added.
    // Adding an id again resets the same Param.
    Param& p = values[id];
    p = Param{};
    p.name = name;
    p.value = value;
    return p;
}

Param& FileFixture::AddData(int id, const std::string& name, int32_t size, const std::string& bytes)
{
    Param& p = Add(id, name);
    p.dataSize = size;
    p.data = bytes;
    return p;
}

bool FileFixture::BuildFiles(const std::string& components)
{
    // The old builder was given the old root's raw pointer, so it goes before that root is
    // replaced.
    builder.reset();
    root = std::make_unique<SmartComponent>("root");
    root->setSize(1000, 600);
    builder = std::make_unique<FileBuilder>(&macros, root.get(), values, names, extraElements);
    return Build("<rootnode><components>" + components + "</components></rootnode>");
}

std::string FileFixture::Touch(const std::string& path) const
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the file is written before the
    // path is returned.
    std::ofstream(path) << "x";
    return path;
}

std::string CText(const std::string& block)
{
    return std::string(block.c_str());
}

}  // namespace FileTest
