// The file picker with a chooser the test answers: dialog flags by mode,
// what is emitted for the chosen files, and a picker wired to a converter
// as a GUI description wires them.
#include <gtest/gtest.h>

#include <boost/any.hpp>

#include "ContentTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "basictools/XmlTools.h"
#include "hwcontent/FilePicker.h"
#include "hwcontent/SampleConverter.h"

using namespace Korvane::Quirvel;
using namespace Korvane::Quirvel::Testing;
using Korvane::JuceKorvaneLib::FilePicker;
using Korvane::JuceKorvaneLib::IFileChooser;
using Korvane::JuceKorvaneLib::DeclarativeUI::SignalConnector;
using Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry;
using Korvane::JuceKorvaneLib::DeclarativeUI::SShared;
namespace fs = std::filesystem;

namespace {

// Keeps the dialog's request; the test answers it.
class ScriptedChooser : public IFileChooser
{
public:
    struct Record
    {
        std::string title, filters;
        int flags = 0;
        std::function<void(const std::vector<std::string>&)> done;
    };
    explicit ScriptedChooser(std::shared_ptr<Record> record) : mRecord(std::move(record)) {}
    void Launch(int flags, std::function<void(const std::vector<std::string>&)> done) override
    {
        mRecord->flags = flags;
        mRecord->done = std::move(done);
    }

private:
    std::shared_ptr<Record> mRecord;
};

struct Picked
{
    std::unique_ptr<FilePicker> picker;
    std::shared_ptr<ScriptedChooser::Record> record = std::make_shared<ScriptedChooser::Record>();
};

Picked Create(const std::string& attributes)
{
    SShared shared;
    Picked picked;
    auto doc = Korvane::ParseXmlString("<file-picker " + attributes + "/>", false);
    picked.picker = FilePicker::Create(doc->mRoot, "picker", shared,
                                       [record = picked.record](const std::string& title, const std::string& filters) {
                                           record->title = title;
                                           record->filters = filters;
                                           return std::make_unique<ScriptedChooser>(record);
                                       });
    return picked;
}

void Open(FilePicker& picker)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(picker.GetSlot("Open", entry));
    boost::any_cast<std::function<void()>>(entry.mValue)();
}

} // namespace

TEST(FilePickerTest, ModeChoosesTheDialogAndEveryChosenFileIsEmitted)
{
    struct Case
    {
        const char* mode;
        int flags;
    };
    // JUCE: open 1, save 2, files 4, several items 16.
    const Case cases[] = {{"save", 22}, {"SaVe", 22}, {"open", 21}, {"saveas", 21}, {"", 21}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        Picked picked = Create(std::string(R"(win-title="Import" filter="*.wav;*.aif" mode=")") + c.mode + "\"");
        EXPECT_EQ(picked.record->title, "Import");
        EXPECT_EQ(picked.record->filters, "*.wav;*.aif");
        SignalSlotEntry entry;
        ASSERT_TRUE(picked.picker->GetSignal("FilePicked", entry));
        std::vector<std::string> emitted;
        boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)
            ->connect([&](const std::string& path) { emitted.push_back(path); });
        Open(*picked.picker);
        EXPECT_EQ(picked.record->flags, c.flags);
        picked.record->done({"/a/b.wav", "", "/c/d\xc3\xa9.wav"});
        EXPECT_EQ(emitted, (std::vector<std::string>{"/a/b.wav", "/c/d\xc3\xa9.wav"}));
        picked.record->done({}); // cancelled
        EXPECT_EQ(emitted.size(), 2u);
    }
}

TEST(FilePickerTest, AttributesAreRequiredAndUnknownNamesRefused)
{
    for (const char* attributes : {R"(filter="*" mode="open")", R"(win-title="t" mode="open")",
                                   R"(win-title="t" filter="*")"})
        EXPECT_ANY_THROW(Create(attributes)) << attributes;
    Picked picked = Create(R"(win-title="t" filter="*" mode="open")");
    SignalSlotEntry entry;
    EXPECT_FALSE(picked.picker->GetSlot("Close", entry));
    EXPECT_FALSE(picked.picker->GetSignal("Picked", entry));
}

TEST(FilePickerTest, PickedFileFeedsAConnectedConverter)
{
    ClearSamplesFolder();
    ParamHost host;
    RecordingPopup popup;
    SampleConverter converter(host, [&] { return &popup; }, ConverterSettings{"conv", 1, "User/Samples/Imported"},
                              SamplesFolder());
    Picked picked = Create(R"(win-title="t" filter="*.wav" mode="open")");
    ASSERT_TRUE(SignalConnector(picked.picker.get(), &converter).Connect("FilePicked", "Input"));

    const fs::path input = InputFolder() / "snare.wav";
    WriteSound(input, 32000, 1, 1000, [](long i, int) { return (i % 50) / 100.0f; });
    Open(*picked.picker);
    picked.record->done({input.string()});
    EXPECT_EQ(host.value, "User/Samples/Imported/USR snare.raw12b");
    EXPECT_TRUE(fs::exists(SamplesFolder() / host.value));
}
