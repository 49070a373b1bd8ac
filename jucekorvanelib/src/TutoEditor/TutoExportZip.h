#pragma once
// The zip file of an export of all tutorials.
#include <filesystem>
#include <string>

namespace Korvane::JuceKorvaneLib::TutoEditor {

// Writes `zipPath` holding the content of `folder`, entry names relative to
// the folder (its own name is not part of them), each entry deflated at the
// maximum level. False with `error` set when the archive cannot be written.
bool ZipFolderContents(const std::filesystem::path& folder, const std::filesystem::path& zipPath,
                       std::string& error);

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
