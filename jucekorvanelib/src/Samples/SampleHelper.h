#pragma once
// Which parameters of an instrument's presets hold samples: the instrument's
// entry of "SamplesParameters.xml" in the development tree.
#include <cstdint>
#include <string>
#include <vector>

namespace Korvane::JuceKorvaneLib {

struct SampleParameter
{
    std::string mName;
    int mPreview = 0;  // non-zero: the preview slot
};

struct SampleParameterList
{
    std::vector<SampleParameter> mSamples;
    std::string mProductKey;
    std::vector<std::string> mExportSubfolders;  // one per sample, empty when none
    bool mExportAll = false;
};

// The development (or install) tree of a plug-in module at `modulePath`: the
// module's folder and three more levels up, '/' separators.
std::string GetInstallRootFolder(const std::string& modulePath);

// The list's file for a plug-in module at `modulePath`: four folders up from
// the module, then "jucekorvanelib/data/resources/samples/SamplesParameters.xml".
std::string GetSamplesParametersPath(const std::string& modulePath);

// True when the instrument has at least one sample parameter in the file;
// `result` is filled as far as the file allows. A file that cannot be read
// or has no "rootnode" throws; a missing file is logged and answers false.
bool GetSampleHelper(int productId, SampleParameterList& result);
// The same with the module path given.
bool GetSampleHelper(int productId, SampleParameterList& result, const std::string& modulePath);

}  // namespace Korvane::JuceKorvaneLib
