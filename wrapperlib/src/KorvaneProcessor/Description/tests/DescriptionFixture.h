/*
 * Turns short XML snippets into description files, loads them through MultiThreadLoader and lets
 * tests look up the resulting entries by name. Doc wraps the snippets in a whole document, Read
 * writes and loads it, and Set, Param and Has then query the descriptor singletons that the load
 * filled. Those singletons are shared by the whole process, so SetUp and TearDown both destroy
 * them to keep entries from leaking between tests.
 */
#pragma once
// Writes description files into a fresh temporary folder and reads them with
// a fresh descriptor store and processor list.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "wrapperlib/KorvaneProcessor/Description/ContentLoader.h"
#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"
#include "../../../Params/tests/LogCapture.h"

namespace Korvane::WrapperLib::Testing {

using Korvane::MultiThreadLoader;

inline constexpr int32_t kTestInstrument = 42;

// A main description: one processor, the two mandatory names first in "vst".
inline std::string Doc(const std::string& vst, const std::string& internal = {}, const std::string& extra = {},
                       const std::string& rootAttributes = {})
{
    // The root attributes follow the tag name directly, so a caller must pass them with a leading
    // space. Constants, lists and tables in extra come before the entries that refer to them.
    return "<rootnode" + rootAttributes +
           ">\n<processor instance=\"eng\" libname=\"engine\" libpath=\".\" libpath64=\".\"/>\n" + extra +
           "\n<vst>\n<param name=\"VST3_CtrlAllSoundsOff\"/><param name=\"VST3_CtrlAllNotesOff\"/>\n" + vst +
           "\n</vst>\n<internal>\n" + internal + "\n</internal>\n</rootnode>\n";
}

class DescriptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetStores();
        static std::atomic<int> counter{0};
        // The process id separates test binaries running in parallel, and the counter separates
        // tests within one process.
        mDir = std::filesystem::temp_directory_path() /
               ("qv_description_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(mDir);
        std::filesystem::create_directories(mDir);
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
        ResetStores();
    }
    static void ResetStores()
    {
        CSingleton<InstrumentParamDescArray>::Destroy();
        CSingleton<ProcessorDescriptors>::Destroy();
    }

    std::string Write(const std::string& relative, const std::string& text)
    {
        const auto path = mDir / relative;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before a loader opens the path.
        std::ofstream(path) << text;
        return path.string();
    }

    // Reads `text` as "main.xml" (or the given name); returns the status.
    int32_t Read(const std::string& text, bool isMain = true, std::vector<std::string> controllers = {},
                 const std::string& name = "main.xml")
    {
        const std::string path = Write(name, text);
        // The loader is kept as a member so that a test can inspect its parsing context after the
        // read.
        mLoader = std::make_unique<ContentLoader>(kTestInstrument, isMain, std::move(controllers));
        return MultiThreadLoader::Load(*mLoader, path);
    }

    // Expects a failed read whose error line holds the message.
    void ExpectFailure(const std::string& text, const std::string& message, bool isMain = true)
    {
        LogCapture log;
        EXPECT_EQ(Read(text, isMain), MultiThreadLoader::kFailed) << message;
        EXPECT_TRUE(log.Contains(message)) << "expected: " << message << "\nlog:\n" << log.All();
        EXPECT_TRUE(log.Contains("[XML] Error on parse file ")) << log.All();
    }

    InstrumentParamDesc& Set() { return InstrumentParamDescArray::Get().GetInstrumentParamDesc(kTestInstrument); }
    const ParamDescriptor& Param(const std::string& name)
    {
        const auto id = Set().GetParamIdFromName(name);
        EXPECT_TRUE(id.has_value()) << name;
        // An unknown name fails the expectation above but still yields a valid reference, so the
        // test goes on without dereferencing an empty optional.
        return id ? Set().GetDescriptor(*id) : Set().GetDefaultDescriptor();
    }
    bool Has(const std::string& name) { return Set().GetParamIdFromName(name).has_value(); }

    std::filesystem::path mDir;
    std::unique_ptr<ContentLoader> mLoader;
};

} // namespace Korvane::WrapperLib::Testing
