/*
 * Binds named shader programs, tracks nested drawing areas and copies the finished frame into an
 * image. SetShader loads a program the first time its name is asked for and caches the outcome,
 * which GetCurrentProgram then looks up by the current name. PushViewport and PopViewport only
 * edit two parallel stacks; ApplyViewport has to follow them before OpenGL sees the change.
 * UpdateSnapshot provides the image that CaptureSnapshot fills, so it must run first.
 */
#include "jucekorvanelib/graphics/RootRenderContext.h"

#include <cmath>
#include <iostream>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/XmlTools.h"
#include "platform/PathConversion.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// Rounds outwards: x and y go down, the right and bottom edges go up, so no partly covered pixel
// is lost.
juce::Rectangle<int> Enclosing(float x, float y, float w, float h)
{
    return juce::Rectangle<float>(x, y, w, h).getSmallestIntegerContainer();
}

// The shader text with its lines joined by "\n"; empty when unreadable.
juce::String ReadShaderText(const std::string& windowsPath)
{
    const juce::File file(juce::String(Korvane::Platform::ToNativePath(windowsPath)));
    if (!file.existsAsFile())
        return {};
    juce::StringArray lines;
    lines.addLines(file.loadFileAsString());
    return lines.joinIntoString("\n");
}

}  // namespace

RootRenderContext::~RootRenderContext() = default;

// The result keeps backslashes, as ReadShaderText converts it later. When the search fails the
// folder part is empty and the path starts with a backslash.
std::string RootRenderContext::GetShaderFilePath(std::string_view name, std::string_view file)
{
    const std::string relative = "shaders\\" + std::string(name) + "\\" + std::string(file);
    std::string folder;
    // The resources search works on the native form of the relative path.
    if (!Korvane::Resources::GetInstance().FindFile(Korvane::Platform::ToNativePath(relative), folder, true))
        folder.clear();
    return folder + "\\" + relative;
}

void RootRenderContext::SetShader(std::string_view name)
{
    // Only the name is compared, so a program bound elsewhere with glUseProgram goes unnoticed
    // here.
    if (name.empty() || name == mCurrentShader)
        return;
    // The default shader is program 0 and never enters mPrograms, so GetCurrentProgram gives
    // nullptr for it.
    if (name == kDefaultShader) {
        juce::gl::glUseProgram(0);
        mCurrentShader = std::string(name);
        return;
    }
    auto it = mPrograms.find(name);
    if (it == mPrograms.end()) {
        // Returning without a context leaves mCurrentShader and the cache unchanged, so a later
        // call with this name tries again.
        juce::OpenGLContext* current = juce::OpenGLContext::getCurrentContext();
        if (current == nullptr)
            return;  // programs are made on the render thread only
        auto program = std::make_unique<juce::OpenGLShaderProgram>(*current);
        const juce::String vertex = ReadShaderText(GetShaderFilePath(name, "vertex.glsl"));
        const juce::String fragment = ReadShaderText(GetShaderFilePath(name, "fragment.glsl"));
        // A text that states its own language version ("#version" on its first
        // line) is compiled as written; others are translated to the
        // context's shading-language version.
        auto ownVersion = [](const juce::String& text) { return text.trimStart().startsWith("#version"); };
        bool linked = false;
        if (vertex.isEmpty() || fragment.isEmpty()) {
            // Without both stages nothing is linked: some drivers would accept
            // an empty program and draw with the fixed pipeline instead.
            KLOG("gui", kLogError, "Shader program ", std::string(name), ": missing or empty shader file");
        } else {
            // The && chain stops at the first failure, so the error read below belongs to that
            // stage.
            linked = program->addVertexShader(ownVersion(vertex)
                                                  ? vertex
                                                  : juce::OpenGLHelpers::translateVertexShaderToV3(vertex)) &&
                     program->addFragmentShader(ownVersion(fragment)
                                                    ? fragment
                                                    : juce::OpenGLHelpers::translateFragmentShaderToV3(fragment)) &&
                     program->link();
            // The driver's error log goes to the standard output, where the
            // shader author looks for it, and to the "gui" log.
            if (const juce::String error = program->getLastError(); error.isNotEmpty()) {
                std::cout << error.toStdString() << std::endl;
                KLOG("gui", kLogError, "Shader program ", std::string(name), ": ", error.toStdString());
            }
        }
        if (!linked)
            program.reset();  // kept as a failed entry: never loaded again
        it = mPrograms.emplace(std::string(name), std::move(program)).first;
    }
    // A failed entry binds program 0, yet its name still becomes current.
    juce::gl::glUseProgram(it->second ? it->second->getProgramID() : 0);
    mCurrentShader = std::string(name);
}

// The cache keeps ownership: the pointer is valid only until ReleaseShaders. It is null for a
// failed program too.
juce::OpenGLShaderProgram* RootRenderContext::GetCurrentProgram() const
{
    auto it = mPrograms.find(mCurrentShader);
    return it == mPrograms.end() ? nullptr : it->second.get();
}

// Scales the caller's rectangle in place to whole pixels: at scale 1.5, (1, 1, 3, 3) becomes (1,
// 1, 5, 5). The viewport is stored uncut, so the drawing keeps its proportions, while the clip is
// cut to the enclosing one.
void RootRenderContext::PushViewport(juce::Rectangle<int>& area)
{
    area = Enclosing(area.getX() * mRenderScale, area.getY() * mRenderScale, area.getWidth() * mRenderScale,
                     area.getHeight() * mRenderScale);
    mViewportStack.push_back(area);
    if (mClipStack.empty()) {
        // Only the outermost area meets the frame clip; nested areas inherit it through the top of
        // the stack.
        mClipStack.push_back(mFrameClip ? area.getIntersection(*mFrameClip) : area);
        return;
    }
    const auto& top = mClipStack.back();
    const int x = std::max(area.getX(), top.getX());
    const int y = std::max(area.getY(), top.getY());
    // With a top of (0, 0, 100, 100), an area of (80, 90, 50, 50) gives a clip of (80, 90, 20,
    // 10).
    const int w = std::min(area.getRight(), top.getRight()) - x;
    const int h = std::min(area.getBottom(), top.getBottom()) - y;
    // Areas that don't meet give a negative size, which glScissor rejects as an error, so an empty
    // rectangle is stored.
    mClipStack.push_back(w < 0 || h < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>(x, y, w, h));
}

void RootRenderContext::ApplyViewport() const
{
    using namespace juce::gl;
    if (mClipStack.empty() || mViewportStack.empty())
        return;
    const auto& c = mClipStack.back();
    const auto& v = mViewportStack.back();
    glEnable(GL_SCISSOR_TEST);
    glScissor(c.getX(), c.getY(), c.getWidth(), c.getHeight());
    glViewport(v.getX(), v.getY(), v.getWidth(), v.getHeight());
}

void RootRenderContext::PopViewport()
{
    // Each push adds one entry to both stacks, so both must shrink together.
    if (!mViewportStack.empty())
        mViewportStack.pop_back();
    if (!mClipStack.empty())
        mClipStack.pop_back();
}

void RootRenderContext::UpdateSnapshot()
{
    if (!mHasOpenGLContent) {
        mSnapshot.reset();
        mSnapshotPixels = nullptr;
        return;
    }
    // An owner without a size leaves an existing snapshot as it is.
    if (mOwner == nullptr || mOwner->getWidth() <= 0 || mOwner->getHeight() <= 0)
        return;
    const auto b = mOwner->getBounds().toFloat();
    const auto needed =
        Enclosing(b.getX() * mRenderScale, b.getY() * mRenderScale, b.getWidth() * mRenderScale,
                  b.getHeight() * mRenderScale);
    // An image that is large enough is kept, so it can exceed the owner's size. If one side is too
    // small, both are made anew: 200 x 100 with 150 x 120 needed becomes 150 x 120.
    if (mSnapshot && mSnapshot->getWidth() >= needed.getWidth() && mSnapshot->getHeight() >= needed.getHeight())
        return;
    auto image = std::make_unique<juce::Image>(juce::Image::ARGB, needed.getWidth(), needed.getHeight(), true,
                                               juce::NativeImageType());
    juce::Image::BitmapData data(*image, juce::Image::BitmapData::readWrite);
    mSnapshotPixels = data.data;
    mSnapshot = std::move(image);
}

void RootRenderContext::CaptureSnapshot()
{
    using namespace juce::gl;
    if (!mSnapshot)
        return;
    // If the rows turn out not to be packed, the read is skipped and the image stays transparent
    // instead of showing an older frame.
    mSnapshot->clear(mSnapshot->getBounds());
    juce::Image::BitmapData data(*mSnapshot, juce::Image::BitmapData::readWrite);
    mSnapshotPixels = data.data;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The image rows must be packed for one read; JUCE's software ARGB image is.
    if (data.lineStride == data.width * data.pixelStride)
        glReadPixels(0, 0, mSnapshot->getWidth(), mSnapshot->getHeight(), GL_BGRA, GL_UNSIGNED_BYTE, data.data);
}

void RootRenderContext::ReleaseShaders()
{
    // Deleting the programs needs their OpenGL context current. Failed entries go too, so they are
    // loaded afresh on next use.
    mPrograms.clear();
    // Otherwise SetShader would return early for the same name and bind nothing.
    mCurrentShader.clear();
}

}  // namespace Korvane::JuceKorvaneLib
