#pragma once
// The root component of the plug-in's GUI as the frame's widgets know it: a
// widget that works only inside the plug-in's editor checks that the root of
// the GUI it is built into is one.
namespace Korvane::WrapperLib {

class IEditorRootView
{
public:
    virtual ~IEditorRootView() = default;
};

} // namespace Korvane::WrapperLib
