#pragma once
// Helpers of the file widget tests: a builder whose parameters record what
// the widgets write (SliderTest's recording controllers), with the file
// widgets registered as the product registers them, and a chooser the test
// answers.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "SliderTestSupport.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"

namespace FileTest {

using namespace BuilderTest;
using SliderTest::Param;

class FileBuilder : public TestBuilder
{
public:
    FileBuilder(IGuiMacroStore* macros, SmartComponent* root, std::map<int, Param>& values,
                std::map<std::string, int>& names,
                const std::function<void(Korvane::JuceKorvaneLib::DeclarativeUI::ElementRegistry&)>& extra);
    IParameterController* CreateParameterController(int paramId, SmartComponent*, IViewControlled* view) override;
    std::pair<int32_t, bool> FindParamId(const std::string& name) override;
    std::map<int, Param>& values;
    std::map<std::string, int>& names;
};

// Every dialog asked for, answered by the test (or at once with `answer`).
struct ChooserLog
{
    struct Request
    {
        Korvane::JuceKorvaneLib::FileChooserRequest request;
        int flags = 0;
        std::function<void(const std::vector<std::string>&)> done;
    };
    std::vector<Request> requests;
    // When set, each dialog answers these paths as soon as it is launched.
    std::optional<std::vector<std::string>> answer;
};

class FileFixture : public BuilderFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    Param& Add(int id, const std::string& name, float value = 0.0f);
    Param& AddData(int id, const std::string& name, int32_t size, const std::string& bytes = {});
    // Builds the components (placed) into a fresh root.
    bool BuildFiles(const std::string& components);
    template <class T>
    T* As(const std::string& name)
    {
        auto* c = dynamic_cast<T*>(Comp(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // A file of that path (folders made), holding "x".
    std::string Touch(const std::string& path) const;

    std::map<int, Param> values;
    std::map<std::string, int> names;
    ChooserLog chooser;
    std::function<void(Korvane::JuceKorvaneLib::DeclarativeUI::ElementRegistry&)> extraElements;

private:
    std::unique_ptr<Korvane::JuceKorvaneLib::ScopedFileChooserFactory> mFactory;
};

// The text up to the first zero byte of a block.
std::string CText(const std::string& block);

}  // namespace FileTest
