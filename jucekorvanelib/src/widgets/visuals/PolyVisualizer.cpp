/*
 * Renders a moving scene through a chain of shader passes and shows the result over two background
 * colours. Parameter changes land in the atomic value table; RenderOpenGLContent reads it on the
 * OpenGL pass, draws the scene into the first of two frame buffers, lets each active effect read
 * one and write the other, then fills the original target from the latest. The pass and uniform
 * lists must be built by InitAfterAllGUILoaded before the first frame, and the buffers by
 * PrepareGLResources, which a size change or a closing context makes necessary again.
 */
#include "jucekorvanelib/widgets/visuals/PolyVisualizer.h"

#include <cmath>
#include <mutex>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

using namespace juce::gl;

namespace {

// Stands for a pass without a source picture: DrawPass binds texture 0 for it.
constexpr GLuint kNoTexture = 0xFFFFFFFFu;

// The row order matters twice. Row i names the parameter at index kPosterize + i, so it must
// follow the Value enum (row 3, Glitch, is 27 + 3 = 30 = kGlitch), and it is also the order in
// which the effects are applied.
const char* const kEffects[][2] = {
    {"PosterizeAmount", "common/PolyVisualizer/Posterize"},
    {"EmbossAmount", "common/PolyVisualizer/Emboss"},
    {"ZoomBlurAmount", "common/PolyVisualizer/ZoomBlur"},
    {"GlitchAmount", "common/PolyVisualizer/Glitch"},
    {"FishEyeAmount", "common/PolyVisualizer/FishEye"},
    {"ChromaticAberrationAmount", "common/PolyVisualizer/ChromaticAberration"},
    {"RoughenEdgesAmount", "common/PolyVisualizer/RoughenEdges"},
    {"NoiseAmount", "common/PolyVisualizer/Noise"},
    {"VHSAmount", "common/PolyVisualizer/VHS"},
    {"VignetteAmount", "common/PolyVisualizer/Vignette"},
};

// In the order of the Value enum; the entries not listed are zero. That includes the blur and all
// effect amounts, so those passes are skipped until a parameter raises them.
constexpr float kInitial[PolyVisualizer::kParamCount] = {0.05f, 0.03f, 0.5f, 0.01f, 0.005f, 0, 0, 0, 0, 0, 0, 0, 0,
                                                         0, 0, 0, 0, 0, 0.1f};

}  // namespace

// The position of a name is its index in the value table, so a name added or moved here needs the
// same change in the Value enum. The literal names fill 0 to 26, the effects 27 to 36 and Amount1
// to Amount25 the rest, 37 to 61.
const std::vector<std::string>& PolyVisualizer::GetParamNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n{"Spread", "SpreadRandomness", "Speed", "BaseSize", "SizeRandomness",
                                   "ColorARed", "ColorAGreen", "ColorABlue", "ColorAAlpha", "ColorASaturation",
                                   "ColorALightness", "ColorBRed", "ColorBGreen", "ColorBBlue", "ColorBAlpha",
                                   "ColorBSaturation", "ColorBLightness", "GradientEnabled", "ColorRandomness",
                                   "BlendingMode", "BackgroundColorARed", "BackgroundColorAGreen",
                                   "BackgroundColorABlue", "BackgroundColorBRed", "BackgroundColorBGreen",
                                   "BackgroundColorBBlue", "BlurAmount"};
        for (const auto& effect : kEffects)
            n.emplace_back(effect[0]);
        for (int i = 1; i <= 25; ++i)
            n.push_back("Amount" + std::to_string(i));
        return n;
    }();
    return names;
}

PolyVisualizer* PolyVisualizer::Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared)
{
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, title, shared));
    // Held by a unique_ptr until the attributes are read, so an exception on the way deletes the
    // widget; release() then hands ownership to the caller.
    auto visualizer = std::make_unique<PolyVisualizer>(title, shared.mControllerGenerator, list, shared);
    visualizer->ReadShaderAttributes(node, shared);
    return visualizer.release();
}

PolyVisualizer::PolyVisualizer(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                               const DeclarativeUI::ParamList& params, DeclarativeUI::SShared& shared)
    : SmartComponent(title), IViewControlledWithParamList(generator, this, params.WithParamNames(GetParamNames())),
      mShared(shared)
{
    static_assert(sizeof(kInitial) / sizeof(kInitial[0]) == kParamCount);
    for (std::size_t i = 0; i < kParamCount; ++i)
        mValues[i].store(kInitial[i]);
    SetOpenGLRendered(true);
}

PolyVisualizer::~PolyVisualizer()
{
    // GL objects can only be deleted with their context current; without it
    // the context's own teardown frees them.
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
        FreeGLResources();
    else
        for (auto& fb : mFrameBuffers)
            (void)fb.release();
}

void PolyVisualizer::ReadShaderAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    // Looks in the node and its style, and turns an absent attribute into an empty text: without a
    // shader RenderScene draws nothing, and without a panel name no panel is looked up.
    auto text = [&](const char* name) {
        const XmlAttribute* a = FindAttribute(name, node, style);
        return a == nullptr ? std::string()
                            : shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
    };
    mSceneShader = text("shader");
    mPanelName = text("blurred-control-panel");
}

void PolyVisualizer::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    mPanel = nullptr;
    // The lookup needs the finished GUI, since the panel may be created after this widget. A name
    // that is not found leaves mPanel null, and no panel passes are added.
    if (!mPanelName.empty())
        if (const auto it = mShared.mComponents.find(mPanelName); it != mShared.mComponents.end())
            mPanel = it->second;
    // Emptied first so that a second call does not double the chain. It holds 3 x 2 blur passes
    // and 10 effects, 16 in all, or 22 with a panel.
    mPasses.clear();
    for (int i = 0; i < kBlurPassCount; ++i) {
        mPasses.push_back({kBlurAmount, kBlurXShader, false});
        mPasses.push_back({kBlurAmount, kBlurYShader, false});
    }
    for (std::size_t i = 0; i < std::size(kEffects); ++i)
        mPasses.push_back({kPosterize + i, kEffects[i][1], false});
    // Last in the chain, so the panel area is softened with the effects already in the picture.
    if (mPanel != nullptr)
        for (int i = 0; i < kBlurPassCount; ++i) {
            // kPanelAmount is 62, one past the value table. It only marks the pass and must never
            // be used as an index into mValues.
            mPasses.push_back({kPanelAmount, kBlurXShader, true});
            mPasses.push_back({kPanelAmount, kBlurYShader, true});
        }
    // The last number is the uniform's type, which also sets how many table values it takes: type
    // 3 at kColorA reads the four entries 5 to 8.
    mCommonUniforms = {{"uSpread", kSpread, 0},         {"uSpreadRandomness", kSpreadRandomness, 0},
                       {"uBaseSize", kBaseSize, 0},     {"uSizeRandomness", kSizeRandomness, 0},
                       {"uColorRandomness", kColorRandomness, 0}, {"uGradientEnabled", kGradient, 0},
                       {"uColorA", kColorA, 3},         {"uSaturationFactorA", kSaturationA, 0},
                       {"uLightnessFactorA", kLightnessA, 0}, {"uColorB", kColorB, 3},
                       {"uSaturationFactorB", kSaturationB, 0}, {"uLightnessFactorB", kLightnessB, 0}};
    mBackgroundUniforms = {{"uBackgroundColorA", kBackgroundA, 2}, {"uBackgroundColorB", kBackgroundB, 2}};
    mAmountUniforms.clear();
    for (std::size_t i = 0; i < 25; ++i)
        mAmountUniforms.push_back({"uAmount" + std::to_string(i + 1), kAmount1 + i, 0});
}

// Finds the table entry whose ordered id matches and copies the controller's value into it; an id
// that matches none changes nothing. The OpenGL pass picks the value up when it next loads that
// entry.
void PolyVisualizer::UpdateViewFromModel(int paramId)
{
    if (paramId == -1)
        return;
    for (std::size_t i = 0; i < kParamCount; ++i) {
        if (GetOrderedId(i) != paramId)
            continue;
        const DeclarativeUI::IParameterController& c = *GetParameterController(paramId);
        // The blending mode is kept as the index of the choice, cast because the table holds only
        // floats.
        mValues[i].store(i == kBlendingMode ? static_cast<float>(c.GetValueIndex())
                                            : c.GetPlainValue());
        return;
    }
}

bool PolyVisualizer::RegisterSlotImpl(const std::string& name)
{
    if (name == "DisableControlPanelBackgroundBlur") {
        // A non-zero argument sets the panel blur amount to 0, which makes the frame skip the
        // masked passes; zero brings back 5. The pass list itself stays as it is.
        RegisterSlot<void(int)>(name, [this](int disabled) { SetPanelBlurDisabled(disabled != 0); });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void PolyVisualizer::UpdateChildrenBounds()
{
    // The frame buffers follow the size: they are made again at the next frame.
    mPrepared.store(false);
}

PolyVisualizer::FrameRecord PolyVisualizer::GetLastFrame() const
{
    // The copy is made under the lock, so the caller gets one whole frame's record and not a mix
    // of two.
    const std::lock_guard<std::mutex> lock(mRecordMutex);
    return mRecord;
}

void PolyVisualizer::PrepareGLResources(int width, int height)
{
    RootRenderContext* ctx = GetRenderContext();
    juce::OpenGLContext* gl = juce::OpenGLContext::getCurrentContext();
    // Returning here leaves mPrepared false, so the next frame tries again; a widget that still
    // has no size simply waits.
    if (ctx == nullptr || gl == nullptr || width <= 0 || height <= 0)
        return;
    for (auto& fb : mFrameBuffers) {
        // Frame buffers of another size are made again at this one.
        if (fb != nullptr && (fb->getWidth() != width || fb->getHeight() != height)) {
            fb->release();
            fb.reset();
        }
        if (fb == nullptr) {
            fb = std::make_unique<juce::OpenGLFrameBuffer>();
            fb->initialise(*gl, width, height);
        }
    }
    // Two triangles covering clip space from -1 to 1. They do not depend on the widget's size, so
    // a resize keeps this buffer and it is made only once per context.
    if (mQuadBuffer == 0) {
        static constexpr float quad[12] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
        glGenBuffers(1, &mQuadBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, mQuadBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    mPrepared.store(true);
}

// A uniform the program does not use has location -1, which OpenGL ignores, so the same list can
// be set on every shader. The binding's index plus its component count must stay within the table.
void PolyVisualizer::SetUniform(unsigned int program, const UniformBinding& binding)
{
    const GLint location = glGetUniformLocation(program, binding.name.c_str());
    const auto v = [&](std::size_t k) { return mValues[binding.value + k].load(); };
    switch (binding.type) {
    case 0:
        glUniform1f(location, v(0));
        break;
    case 1:
        glUniform2f(location, v(0), v(1));
        break;
    case 2:
        glUniform3f(location, v(0), v(1), v(2));
        break;
    default:
        glUniform4f(location, v(0), v(1), v(2), v(3));
        break;
    }
}

// Draws one full quad with the given shader into whichever frame buffer is bound, so the caller
// chooses the target beforehand. The amounts and colours come from the value table at the moment
// of drawing.
void PolyVisualizer::DrawPass(float w, float h, float time, const std::string& shader, juce::Rectangle<float> mask,
                              float amount, unsigned int texture, const std::vector<UniformBinding>* extra)
{
    RootRenderContext* ctx = GetRenderContext();
    if (ctx == nullptr)
        return;
    ctx->SetShader(shader);
    juce::OpenGLShaderProgram* program = ctx->GetCurrentProgram();
    // Recorded before the program check, so a shader that fails to load still shows in the record,
    // and the three lists keep one entry per pass at the same index.
    mFrameInProgress.shaders.push_back(shader);
    mFrameInProgress.masks.push_back(mask);
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    mFrameInProgress.targets.push_back(target);
    if (program == nullptr)
        return;
    const GLuint id = program->getProgramID();
    // Each pass replaces what its target holds; mixing with the source is left to the shader.
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture == kNoTexture ? 0 : texture);
    // An empty mask means the whole area: the shader then gets the rectangle 0, 0, w, h.
    const bool masked = mask.getWidth() > 0 && mask.getHeight() > 0;
    glUniform4f(glGetUniformLocation(id, "uMaskRect"), masked ? mask.getX() : 0.0f, masked ? mask.getY() : 0.0f,
                masked ? mask.getWidth() : w, masked ? mask.getHeight() : h);
    glUniform1i(glGetUniformLocation(id, "uSceneTex"), 0);
    glUniform2f(glGetUniformLocation(id, "uResolution"), w, h);
    glUniform1f(glGetUniformLocation(id, "uAmount"), amount);
    glUniform1f(glGetUniformLocation(id, "uTime"), time);
    for (const UniformBinding& b : mCommonUniforms)
        SetUniform(id, b);
    if (extra != nullptr)
        for (const UniformBinding& b : *extra)
            SetUniform(id, b);
    const GLint position = glGetAttribLocation(id, "aPos");
    if (position < 0)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, mQuadBuffer);
    glEnableVertexAttribArray(static_cast<GLuint>(position));
    glVertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisableVertexAttribArray(static_cast<GLuint>(position));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void PolyVisualizer::RenderScene(float width, float height, float time)
{
    if (mSceneShader.empty())
        return;
    DrawPass(width, height, time, mSceneShader, {}, 1.0f, kNoTexture, &mAmountUniforms);
}

void PolyVisualizer::RenderOpenGLContent()
{
    RootRenderContext* ctx = GetRenderContext();
    if (ctx == nullptr)
        return;
    // The scene moves with time: every frame asks for the next one.
    TriggerOpenGLRepaint();
    float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    // The passes work in unscaled units: 300 pixels at a scale factor of 1.5 give a width of 200.
    if (const float s = GetScaleFactor(); s > 0) {
        W /= s;
        H /= s;
    }
    // Preparing takes a frame of its own, so after a resize the picture is drawn again one frame
    // later.
    if (!mPrepared.load()) {
        PrepareGLResources(static_cast<int>(W), static_cast<int>(H));
        return;
    }
    // DrawPass appends to this record, so it must start empty.
    mFrameInProgress = {};
    // The target this frame draws into: the view's buffer on screen, or the
    // buffer of a layer being read back. The scene and the effects go to the
    // widget's own frame buffers; the picture is put back on this one.
    GLint frameTarget = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frameTarget);
    mFrameInProgress.frameTarget = frameTarget;
    const int32_t old = mFrameCounter++;
    // The clock advances on every frame, also on those that reuse the picture. With speed going
    // from 1 to 0.5 at 10 elapsed, the offset becomes 10 - 5 = 5 and the time 5 + 5 = 10, the same
    // as before the change.
    const float time = mClock.Advance(ctx->mTime, mValues[kSpeed].load());
    // The counter starts at 0, so frames 0, 2, 4 draw the scene and effects, while odd ones only
    // run the fill pass on the picture kept in mFrameBuffers[mLatest].
    const bool render = old % 2 == 0;
    if (render) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (mPanel != nullptr)
            mPanelRect = getLocalArea(mPanel, mPanel->getLocalBounds()).toFloat();
        mLatest = 0;
        const juce::Colour transparent(0x00000000u);
        OpenGLGraphicalUtility::RenderToFrameBuffer(&mFrameBuffers[0], [&] { RenderScene(W, H, time); },
                                                    transparent);
        for (const EffectPass& pass : mPasses) {
            const float amount = pass.amount == kPanelAmount ? mPanelBlur.load() : mValues[pass.amount].load();
            // Skipped passes do not switch buffers, so the chain stays unbroken whichever effects
            // are off. Written this way, the test also skips a NaN amount.
            if (!(amount > 0))
                continue;
            // Taken before the switch below, as a pass must not read the buffer it writes. With
            // three active passes mLatest goes 0, 1, 0, 1 and the fill reads buffer 1.
            const GLuint source = mFrameBuffers[static_cast<std::size_t>(mLatest)]->getTextureID();
            mLatest = 1 - mLatest;
            OpenGLGraphicalUtility::RenderToFrameBuffer(
                &mFrameBuffers[static_cast<std::size_t>(mLatest)],
                [&] {
                    DrawPass(W, H, time, pass.shader, pass.masked ? mPanelRect : juce::Rectangle<float>(), amount,
                             source, nullptr);
                },
                transparent);
        }
    }
    GLint afterPasses = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &afterPasses);
    mFrameInProgress.afterPasses = afterPasses;
    // The fill pass draws into what is bound, so the frame's own target is bound again explicitly.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(frameTarget));
    const auto& latest = mFrameBuffers[static_cast<std::size_t>(mLatest)];
    DrawPass(W, H, time, kFillShader, {}, 1.0f, latest != nullptr ? latest->getTextureID() : 0,
             &mBackgroundUniforms);
    ctx->SetShader(RootRenderContext::kDefaultShader);
    OpenGLGraphicalUtility::CheckGLError(__FILE__, __LINE__);
    mFrameInProgress.latest = mLatest;
    mFrameInProgress.time = time;
    mFrameInProgress.rendered = render;
    mFrameInProgress.frame = old;
    if (latest != nullptr)
        mFrameInProgress.frameBufferSize = {latest->getWidth(), latest->getHeight()};
    {
        const std::lock_guard<std::mutex> lock(mRecordMutex);
        mRecord = std::move(mFrameInProgress);
    }
    // The picture animates: the view asks for frames while an OpenGL widget
    // is on screen.
}

// Needs the owning context current. Resetting the id, the pointers and mPrepared makes a second
// call do nothing and lets PrepareGLResources build everything anew when a context opens again.
void PolyVisualizer::FreeGLResources()
{
    if (mQuadBuffer != 0) {
        glDeleteBuffers(1, &mQuadBuffer);
        mQuadBuffer = 0;
    }
    for (auto& fb : mFrameBuffers) {
        if (fb != nullptr)
            fb->release();
        fb.reset();
    }
    mPrepared.store(false);
}

void PolyVisualizer::OpenGLContextClosing()
{
    SmartComponent::OpenGLContextClosing();
    // The buffers belong to the editor's context: it is made current for
    // their release when it is not.
    RootRenderContext* root = GetRenderContext();
    juce::OpenGLContext* context = root != nullptr ? root->mOpenGLContext : nullptr;
    // True only when the context was made current here, so one that was already current for the
    // caller is not deactivated below.
    const bool activated =
        context != nullptr && juce::OpenGLContext::getCurrentContext() != context && context->makeActive();
    FreeGLResources();
    if (activated)
        juce::OpenGLContext::deactivateCurrentContext();
}

namespace {
// The visualizer's parameter list is built once when the module loads.
[[maybe_unused]] const bool kPolyVisualizerNamesBuilt = (PolyVisualizer::GetParamNames(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
