#pragma once
// A container that can replace its children by a blurred snapshot of itself,
// drawn with OpenGL shaders: the sliding pages show a motion blur along the
// slide while they move, their children hidden and their clicks blocked.
//
// The message thread drives the blur (SetMotionBlur, ClearMotionBlur) and
// takes the snapshot; the OpenGL pass draws it. The snapshot image and the
// blur values are exchanged under a short lock; the GL objects belong to the
// OpenGL pass and are freed when its context closes.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <juce_opengl/juce_opengl.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class BlurableComponent : public DeclarativeUI::SmartComponent
{
public:
    enum BlurMode : int32_t
    {
        kBlurOff = 0,
        kBlurHorizontal = 1,
        kBlurVertical = 2,
        kBlurBoth = 3,
    };
    static constexpr const char* kBlurXShader = "common/BlurX";
    static constexpr const char* kBlurYShader = "common/BlurY";

    explicit BlurableComponent(const std::string& name = {});
    ~BlurableComponent() override;

    // Blurs along the axis by the amount in pixels. The first call of a blur
    // blocks the clicks of the component and its children and takes a fresh
    // snapshot; a different amount or axis asks for a redraw.
    void SetMotionBlur(float amount, BlurMode mode);
    // Ends the blur: the clicks come back as they were, the children show
    // again, and a redraw is asked when a blur was shown.
    void ClearMotionBlur();

    // The snapshot pass: a pending capture takes the snapshot and hides the
    // children.
    void RefreshSnapshots() override;
    void RenderOpenGLContent() override;
    void OpenGLContextClosing() override;
    bool NeedsOpenGLRender() const override;

    float GetBlurSize() const;
    BlurMode GetBlurMode() const;
    bool IsRedrawNeeded() const { return mRedrawNeeded; }
    bool IsCapturePending() const;
    bool HasSnapshot() const;
    // The passes of the last drawing, as "<shader>:<uniform>=<value>" per pass
    // (tests read them after a frame).
    std::vector<std::string> GetLastPasses() const;
    // GL objects the OpenGL pass holds (0 or 1 each).
    int GetHeldFrameBuffers() const { return mFrameBuffer != kNoName ? 1 : 0; }

private:
    static constexpr int64_t kNoName = -1;
    void CaptureSnapshot();
    void FreeGLObjects();

    mutable std::mutex mMutex;  // guards the snapshot, the blur values and the pending capture
    juce::Image mSnapshot;
    float mBlurSize = 0.0f;
    BlurMode mBlurMode = kBlurOff;
    bool mCapturePending = false;
    bool mSnapshotChanged = false;
    std::vector<std::string> mLastPasses;

    bool mRedrawNeeded = false;
    bool mSavedInterceptsClicks = true;
    bool mSavedChildrenClicks = true;
    bool mBlurring = false;
    std::vector<juce::Component::SafePointer<SmartComponent>> mHiddenByBlur;

    // OpenGL pass only.
    juce::OpenGLTexture mSnapshotTexture;
    bool mSnapshotLoaded = false;
    int64_t mFrameBuffer = kNoName;
    int64_t mIntermediateTexture = kNoName;
    int mIntermediateWidth = 0, mIntermediateHeight = 0;
};

}  // namespace Korvane::JuceKorvaneLib
