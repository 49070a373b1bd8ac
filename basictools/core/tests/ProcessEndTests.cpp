#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "basictools/ProcessEnd.h"
#include "basictools/Singleton.h"

namespace {

using Korvane::ProcessEnd::Step;

// Each piece notes its end on the standard error stream, which a death test
// reads.
void NoteEnd(const char* text)
{
    (void)::write(2, text, std::strlen(text));
}

struct EndNoted
{
    explicit EndNoted(const char* t) : text(t) {}
    ~EndNoted() { NoteEnd(text); }
    const char* text;
};

// A static object of the process, made at its first use.
void MakeNotedStatic(const char* text)
{
    static EndNoted noted(text);
}
void MakeLaterNotedStatic(const char* text)
{
    static EndNoted noted(text);
}

struct NotedTable : CSingleton<NotedTable>
{
    ~NotedTable() override { NoteEnd("singleton;"); }
};

} // namespace

// The process ends on its main thread: the steps run newest first, before
// every static object (also one made after the last step), then the static
// objects go, and the module's singletons are kept. A step that was
// destroyed never runs.
TEST(ProcessEndDeathTest, StepsRunFirstWhenTheMainThreadEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            NotedTable::GetInstance();
            MakeNotedStatic("static;");
            new Step([] { NoteEnd("first;"); });
            new Step([] { NoteEnd("second;"); });
            delete new Step([] { NoteEnd("gone;"); });
            MakeLaterNotedStatic("later static;");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^second;first;later static;static;$");
}

// The process ends on another thread: the steps run before the static
// objects made up to the last Prepare.
TEST(ProcessEndDeathTest, StepsRunBeforeThePreparedStaticsWhenAnotherThreadEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread([] {
                NotedTable::GetInstance();
                new Step([] { NoteEnd("step;"); });
                MakeNotedStatic("static;");
                Korvane::ProcessEnd::Prepare();
                std::exit(0);
            }).join();
        },
        ::testing::ExitedWithCode(0), "^step;static;$");
}

// Without a live step nothing runs, and the singletons go as usual.
TEST(ProcessEndDeathTest, WithoutStepsTheProcessEndsAsUsual)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            NotedTable::GetInstance();
            delete new Step([] { NoteEnd("gone;"); });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^singleton;$");
}
