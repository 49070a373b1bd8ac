// The device-protocol updater without a unit: the install progress read
// from the unit's command output, and the answers of an updater that was
// never set up.
#include <gtest/gtest.h>

#include "fwupdate/CobwireUpdater.h"
#include "korvaneusblib/DeviceManager.h"

namespace Korvane::FwUpdate {
namespace {

// The second argument to OnCommandOutput carries a progression of 0.9 in every case while no case
// expects 0.9, so a parser that read the wrong argument would fail at once.
TEST(CobwireUpdaterOutput, TheLastProgressionOfTheInstallOutputIsTheInstallingProgress)
{
    struct Case
    {
        const char* output;
        // Any negative value works as the marker, since the branch below tests for less than zero.
        float expected; // -1: left as it was
    };
    const Case cases[] = {
        {"Progression:0.5\n", 0.5f},
        {"Progression:50\n", 50.0f}, // taken as it is, unscaled
        {"Progression:0.25\nchecking\nProgression:0.75\n", 0.75f},
        {"booting\nProgression:", -1.0f},
        {"Progression:..\n", -1.0f},
        {"no progress here", -1.0f},
    };
    for (const Case& c : cases)
    {
        Progression progression;
        CobwireUpdater updater(0x61, &progression);
        // Each case starts from a status and a progress that no output contains, so an ignored
        // output shows as 0.125 still in place under kStatusUploading.
        progression.SetStatus(kStatusUploading, 0.125f);
        updater.OnCommandOutput(c.output, "Progression:0.9");
        if (c.expected < 0.0f)
        {
            EXPECT_EQ(progression.GetStatus(), kStatusUploading) << c.output;
            EXPECT_FLOAT_EQ(progression.GetStatusProgress(), 0.125f) << c.output;
        }
        else
        {
            EXPECT_EQ(progression.GetStatus(), kStatusInstalling) << c.output;
            EXPECT_FLOAT_EQ(progression.GetStatusProgress(), c.expected) << c.output;
        }
    }
}

TEST(CobwireUpdaterSetup, AnUpdaterNotSetUpRefusesItsWork)
{
    Progression progression;
    CobwireUpdater updater(0x61, &progression);
    USB::NullDeviceManager other(4);
    UpdaterContext context;
    context.deviceManager = &other;
    Result setup;
    updater.UpdateSetup(setup, context);
    EXPECT_EQ(setup.code, kCommunicationError) << "only the libusb device manager carries the link";

    CobwireUpdateParameters parameters;
    parameters.imagePath = "/nowhere/image.swu";
    parameters.imageCount = 1;
    // The image path does not exist, yet the setup error is expected: the missing setup is
    // reported ahead of the missing file.
    EXPECT_EQ(updater.UpdateFW(&parameters).code, kUpdaterSetupError);
    Result down;
    updater.UpdateTearDown(down, context, true);
    EXPECT_EQ(down.code, kUpdaterSetupError);
    EXPECT_EQ(updater.CheckHash("00"), CobwireUpdater::kCheckFailed);
}

TEST(CobwireUpdaterSetup, TheFactoryMakesTheDeviceProtocolUpdater)
{
    Progression progression;
    // The cast gives null both for an empty result and for an updater of another type, so either
    // one fails the check.
    EXPECT_NE(dynamic_cast<CobwireUpdater*>(CreateUpdater(kMethodCobwire, 0x61, &progression).get()), nullptr);
}

} // namespace
} // namespace Korvane::FwUpdate
