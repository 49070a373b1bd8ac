// The flashing tool's progress lines and the boot-loader image names, read
// through the patterns as the updater and the update controller compile them.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "fwupdate/FlashingToolWords.h"

using namespace Korvane::FwUpdate;

// The match must cover the whole name, so boot.img.sig is refused although it begins like an image
// name, and Boot.img shows that case counts.
TEST(FlashingToolWords, BootLoaderImagesMatchByTheirWholeName)
{
    const std::regex pattern(FlashingToolWords::kBootLoaderImagePattern, std::regex::ECMAScript);
    const std::pair<const char*, bool> cases[] = {
        {"boot_a.img", true},   {"trust.bin", true},     {"uboot-loader.ext4", true}, {"my_loader_v2.bin", true},
        {"loader.bin", true},   {"rootfs.ext4", false},  {"boot.img.sig", false},     {"kernel_v1.img", false},
        {"Boot.img", false},    {"boot.tar", false},
    };
    for (const auto& [name, matches] : cases)
        EXPECT_EQ(std::regex_match(std::string(name), pattern), matches) << name;
}

TEST(FlashingToolWords, ProgressIsThePercentageInParentheses)
{
    const std::regex pattern(FlashingToolWords::kProgressPattern, std::regex::ECMAScript);
    // The digits must stand directly between the opening parenthesis and the percent sign: "(42
    // %)" fails on its space, and "()%" has no digits inside the parentheses.
    const std::pair<const char*, const char*> cases[] = {
        {"Write LBA from file (42%)", "42"}, {"(100%) done", "100"}, {"Download boot... (7%)", "7"},
        {"Write LBA 42% done", ""},          {"(42 %)", ""},         {"()%", ""},
    };
    for (const auto& [line, percent] : cases)
    {
        std::smatch match;
        const std::string text(line);
        const bool found = std::regex_search(text, match, pattern);
        // Group 1 holds the digits alone. A line without a match counts as the empty text, so an
        // empty expectation stands for no progress found.
        EXPECT_EQ(found ? match[1].str() : std::string(), percent) << line;
    }
}
