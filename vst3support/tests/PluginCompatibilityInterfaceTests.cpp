#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vst3support/PluginCompatibilityInterface.h"

using namespace Steinberg;

namespace {

std::vector<std::uint8_t> Bytes(const TUID id)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(id);
    return {b, b + sizeof(TUID)};
}

// A host asks for the interface with the id the SDK's class-id macro makes
// from the four published words on its platform: ours must be those 16 bytes.
TEST(PluginCompatibilityInterface, IdIsWhatTheSdkMacroMakesOfThePublishedWords)
{
    const TUID published = INLINE_UID(0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6);
    EXPECT_EQ(Bytes(IPluginCompatibility::iid.toTUID()), Bytes(published));
    EXPECT_TRUE(IPluginCompatibility::iid == FUID(0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6));
#if !COM_COMPATIBLE
    // Outside Windows the words lie in memory most significant byte first.
    EXPECT_EQ(Bytes(IPluginCompatibility::iid.toTUID()),
              (std::vector<std::uint8_t>{0x4A, 0xFD, 0x4B, 0x6A, 0x35, 0xD7, 0xC2, 0x40, 0xA5, 0xC3, 0x14, 0x14, 0xFB,
                                         0x7D, 0x15, 0xE6}));
#endif
}

} // namespace
