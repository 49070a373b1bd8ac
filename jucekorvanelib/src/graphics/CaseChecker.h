#pragma once
// Makes differences of case between resource paths and the names stored on
// disk visible: when enabled, every checked path is compared element by
// element with the folder listings, and a mismatch throws naming the name on
// disk. Verified paths are remembered until Reset.
#include <string>
#include <unordered_set>

namespace Korvane::JuceKorvaneLib {

class CaseChecker
{
public:
    CaseChecker() = default;
    virtual ~CaseChecker() = default;

    // Throws CException on a case mismatch or a missing element; silent when disabled.
    void CheckPathCase(const std::string& path);
    // The check itself, whatever the switch.
    static void VerifyPathCase(const std::wstring& path);
    virtual void Reset();
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool IsEnabled() const { return mEnabled; }

private:
    bool mEnabled = false;
    std::unordered_set<std::string> mVerifiedPaths;
};

}  // namespace Korvane::JuceKorvaneLib
