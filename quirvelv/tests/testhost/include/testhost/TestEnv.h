// Where the tests find the bundles and how they keep the plug-in away from
// the user's folders.
#pragma once

#include <functional>
#include <string>

namespace testhost {

// A new empty folder under the system's temporary folder; removed with its
// contents when the process exits.
std::string MakeTempFolder(const std::string& tag);

// Points KORVANE_PROGRAMDATA at a temporary folder of this process (once;
// later calls return the same folder). Call before any plug-in is loaded.
const std::string& UseTempProgramData();

// The "<name>.vst3" folder: `path` itself when it is one, else the first such
// folder directly inside `path`; empty when there is none.
std::string FindBundle(const std::string& path);

// Copies a bundle folder into `folder` (keeping its name) and returns the
// copy's path.
std::string CopyBundle(const std::string& bundle, const std::string& folder);

// The engine library inside a bundle (Contents/Resources/libquirvelvProcessor.so).
std::string EngineInBundle(const std::string& bundle);

// Chooses the stub engine's behaviour for processors created from now on in
// this process ("key=value;key=value", see the stub engine). Empty clears it.
void SetStubEngine(const std::string& settings);

// Edits a file of the instrument description in this program's own bundle
// (its Contents/Resources/description folder): `edit` changes the text,
// which is written back.
void EditOwnDescription(const std::string& fileName, const std::function<void(std::string& text)>& edit);

// Adds parameter elements (XML text) at the end of the parameters of this
// program's own "engine.xml", unless it holds them already.
void AddOwnDescriptionParams(const std::string& params);

}  // namespace testhost
