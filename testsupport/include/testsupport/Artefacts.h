#pragma once
// Pictures that widget and editor tests leave for reviewers: PNG files under
// the build tree's "artefacts/" folder (the folder holding CMakeCache.txt
// above the test program), or under $QV_ARTEFACT_DIR when it is set.
#include <cstdlib>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvane::TestSupport {

inline juce::File ArtefactRoot()
{
    if (const char* dir = std::getenv("QV_ARTEFACT_DIR"); dir != nullptr && *dir != '\0')
        return juce::File(dir);
    juce::File dir = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    for (juce::File d = dir; d.getFullPathName() != d.getParentDirectory().getFullPathName(); d = d.getParentDirectory())
        if (d.getChildFile("CMakeCache.txt").existsAsFile())
            return d.getChildFile("artefacts");
    return dir.getChildFile("artefacts");
}

// Writes `image` as artefacts/<relativePath> (sub-folders made as needed);
// returns the file, or a null file when it could not be written.
inline juce::File SaveArtefactPng(const juce::Image& image, const std::string& relativePath)
{
    const juce::File file = ArtefactRoot().getChildFile(juce::String(relativePath));
    if (!file.getParentDirectory().createDirectory())
        return {};
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, out))
        return {};
    return file;
}

// Paints `component` at its size into an image, saves it and returns the
// image for checks.
inline juce::Image PaintAndSave(juce::Component& component, const std::string& relativePath, float scale = 1.0f)
{
    juce::Image image = component.createComponentSnapshot(component.getLocalBounds(), true, scale);
    SaveArtefactPng(image, relativePath);
    return image;
}

}  // namespace Korvane::TestSupport
