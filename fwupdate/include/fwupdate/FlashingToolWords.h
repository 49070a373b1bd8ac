#pragma once
// The words of the external flashing tool that writes "rkupdate" images, the
// patterns that read its progress and pick the boot-loader images of a
// package (ECMAScript grammar), and the image-file words that decide where an
// image goes.
namespace Korvane::FwUpdate::FlashingToolWords {

// Commands, the first argument of each run of the tool.
inline constexpr char kListDevices[] = "ld";
inline constexpr char kResetDevice[] = "rd";
inline constexpr char kWriteAtOffset[] = "wl";
inline constexpr char kWritePartition[] = "wlx";
inline constexpr char kReadFlashInfo[] = "rfi";
inline constexpr char kWritePartitionTable[] = "gpt";

// Searched in every output line; its group is the running command's percentage.
inline constexpr char kProgressPattern[] = R"(\((\d+)%\))";
// Matched against a whole image file name.
inline constexpr char kBootLoaderImagePattern[] = R"(.*(boot|trust|loader).*\.(img|ext4|bin))";

// A file-system image goes to the partition "rootfs"; a partition
// description file is written with the partition-table command.
inline constexpr char kFileSystemImageExtension[] = ".ext4";
inline constexpr char kFileSystemPartition[] = "rootfs";
inline constexpr char kPartitionTableExtension[] = ".parameter";

} // namespace Korvane::FwUpdate::FlashingToolWords
