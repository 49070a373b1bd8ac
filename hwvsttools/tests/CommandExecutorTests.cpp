#include <gtest/gtest.h>

#include "CommandExecutor.h"

using namespace Korvane::HwVstTools;

TEST(CommandExecutor, FirstRegistrationWinsAndDestructionRemovesOwnNames)
{
    ICommandDispatcher dispatcher;
    auto first = std::make_unique<ICommandExecutor>(&dispatcher);
    ICommandExecutor other(&dispatcher);
    EXPECT_TRUE(first->RegisterCommand(
        "[sync].VersionRequest",
        [](const std::vector<std::string>&, std::string& out, std::string&) {
            out = "first";
            return true;
        },
        HwCommand::kCallingThread));
    EXPECT_FALSE(other.RegisterCommand(
        "[sync].VersionRequest",
        [](const std::vector<std::string>&, std::string& out, std::string&) {
            out = "second";
            return true;
        },
        HwCommand::kMessageThread));
    EXPECT_TRUE(other.RegisterCommand(
        "other", [](const std::vector<std::string>&, std::string&, std::string&) { return true; },
        HwCommand::kCallingThread));

    const auto entry = dispatcher.FindCommand("[sync].VersionRequest");
    ASSERT_TRUE(entry.has_value());
    std::string out, err;
    EXPECT_TRUE(entry->function({}, out, err));
    EXPECT_EQ(out, "first");
    EXPECT_EQ(entry->threadMode, HwCommand::kCallingThread);

    first.reset();
    EXPECT_FALSE(dispatcher.HasCommand("[sync].VersionRequest"));
    EXPECT_TRUE(dispatcher.HasCommand("other")); // the other executor's stays
}
