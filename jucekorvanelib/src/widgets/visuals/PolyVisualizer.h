#pragma once
// An animated picture drawn wholly with shader programs: on every second
// frame a scene shader draws into an off-screen frame buffer, a chain of
// post effects ("common/PolyVisualizer/<effect>") processes it, each pass
// reading one of two frame buffers and writing the other, and the fill
// shader puts the latest picture over two background colours on every
// frame. Blur passes can also soften the area behind a named panel.
//
// The 62 parameters arrive on the message thread; the frame reads them on
// the OpenGL pass. They are kept as atomic floats, so a frame may mix values
// from before and after a change but never reads a half-written one.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <juce_opengl/juce_opengl.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class PolyVisualizer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    static constexpr std::size_t kParamCount = 62;
    static constexpr int kBlurPassCount = 3;
    static constexpr float kPanelBlurAmount = 5.0f;
    static constexpr const char* kFillShader = "common/PolyVisualizer/Fill";
    static constexpr const char* kBlurXShader = "common/PolyVisualizer/BlurX";
    static constexpr const char* kBlurYShader = "common/PolyVisualizer/BlurY";

    // Where a parameter's value is kept: its index in the value table.
    enum Value : std::size_t
    {
        kSpread = 0,
        kSpreadRandomness,
        kSpeed,
        kBaseSize,
        kSizeRandomness,
        kColorA,  // four values
        kSaturationA = kColorA + 4,
        kLightnessA,
        kColorB,  // four values
        kSaturationB = kColorB + 4,
        kLightnessB,
        kGradient,
        kColorRandomness,
        kBlendingMode,
        kBackgroundA,  // three values
        kBackgroundB = kBackgroundA + 3,  // three values
        kBlurAmount = kBackgroundB + 3,
        kPosterize,
        kEmboss,
        kZoomBlur,
        kGlitch,
        kFishEye,
        kChromaticAberration,
        kRoughenEdges,
        kNoise,
        kVHS,
        kVignette,
        kAmount1,  // 25 values
    };
    static_assert(kAmount1 + 25 == kParamCount);

    struct UniformBinding
    {
        std::string name;
        std::size_t value;  // first value in the table
        int type;           // 0 float, 1 vec2, 2 vec3, 3 vec4
    };
    struct EffectPass
    {
        std::size_t amount;  // the value table's index; kPanelAmount for the panel blur
        std::string shader;
        bool masked;  // the panel rectangle as mask
    };
    // The pass amount of the panel blur passes.
    static constexpr std::size_t kPanelAmount = kParamCount;

    // The animation clock: time moves at the current speed without jumping
    // when the speed changes.
    struct Clock
    {
        float lastSpeed = 1.0f;
        float offset = 0.0f;
        float Advance(float elapsed, float speed)
        {
            if (speed != lastSpeed) {
                offset = offset + lastSpeed * elapsed - speed * elapsed;
                lastSpeed = speed;
            }
            return offset + speed * elapsed;
        }
    };

    // The 62 expected names, in the table's order.
    static const std::vector<std::string>& GetParamNames();

    // The factory function of "poly_visualizer"; throws CException.
    static PolyVisualizer* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    PolyVisualizer(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                   const DeclarativeUI::ParamList& params, DeclarativeUI::SShared& shared);
    ~PolyVisualizer() override;

    void ReadShaderAttributes(const XmlNode* node, DeclarativeUI::SShared& shared);
    void InitAfterAllGUILoaded() override;
    void PaintContent(juce::Graphics&) override {}
    void RenderOpenGLContent() override;
    void OpenGLContextClosing() override;
    void UpdateChildrenBounds() override;
    bool RegisterSlotImpl(const std::string& name) override;
    void UpdateViewFromModel(int paramId) override;

    virtual void PrepareGLResources(int width, int height);
    virtual void RenderScene(float width, float height, float time);

    float GetValue(std::size_t index) const { return mValues[index].load(); }
    // Stores a value as its parameter would (message thread).
    void SetValue(std::size_t index, float value) { mValues[index].store(value); }
    float GetPanelBlurAmount() const { return mPanelBlur.load(); }
    void SetPanelBlurDisabled(bool disabled) { mPanelBlur.store(disabled ? 0.0f : kPanelBlurAmount); }
    const std::vector<EffectPass>& GetPasses() const { return mPasses; }
    const std::vector<UniformBinding>& GetCommonUniforms() const { return mCommonUniforms; }
    const std::vector<UniformBinding>& GetAmountUniforms() const { return mAmountUniforms; }

    // What the last frame drew (OpenGL pass; tests read it between frames):
    // the shaders of its passes in order, the frame buffer of the latest
    // picture, "uTime", the mask of each pass and the frame buffers' size.
    // The frame buffer names: the one bound as each pass drew, the one bound
    // when the frame began and the one the scene and effects left bound.
    struct FrameRecord
    {
        std::vector<std::string> shaders;
        std::vector<juce::Rectangle<float>> masks;
        std::vector<int> targets;
        int frameTarget = 0;
        int afterPasses = 0;
        int latest = 0;
        float time = 0.0f;
        bool rendered = false;  // the scene and effects ran in this frame
        juce::Point<int> frameBufferSize;
        int frame = 0;
    };
    FrameRecord GetLastFrame() const;

private:
    void DrawPass(float w, float h, float time, const std::string& shader, juce::Rectangle<float> mask, float amount,
                  unsigned int texture, const std::vector<UniformBinding>* extra);
    void SetUniform(unsigned int program, const UniformBinding& binding);
    void FreeGLResources();

    DeclarativeUI::SShared& mShared;
    std::string mSceneShader;
    std::string mPanelName;
    SmartComponent* mPanel = nullptr;
    std::array<std::atomic<float>, kParamCount> mValues{};
    std::atomic<float> mPanelBlur{kPanelBlurAmount};
    std::atomic<bool> mPrepared{false};
    std::vector<EffectPass> mPasses;
    std::vector<UniformBinding> mCommonUniforms, mBackgroundUniforms, mAmountUniforms;

    // OpenGL pass only.
    std::array<std::unique_ptr<juce::OpenGLFrameBuffer>, 2> mFrameBuffers;
    int mLatest = 0;
    unsigned int mQuadBuffer = 0;
    int32_t mFrameCounter = 0;
    Clock mClock;
    juce::Rectangle<float> mPanelRect;
    mutable std::mutex mRecordMutex;
    FrameRecord mRecord, mFrameInProgress;
};

}  // namespace Korvane::JuceKorvaneLib
