/*
 * Gives the slider tests a controller that logs what a slider writes, builds sliders from XML
 * text, makes mouse events, paints a component with the pointer over it or beside it, and writes
 * throwaway PNG files. The generator's map of Param entries is the shared state: a test sets an
 * entry, the built slider reads and writes it through its controller, and the test then inspects
 * the logs. Painting goes through a real desktop window, because JUCE derives the hover state from
 * the window under the pointer.
 */
#include "SliderTestSupport.h"

#include <algorithm>

namespace SliderTest {

void RecordingController::SetValueFromGui(float value, bool notify)
{
    // Stored before the view is notified, so a view that reads the value back during the
    // notification gets the new one.
    mParam->value = value;
    mParam->writes.push_back(value);
    mParam->notifies.push_back(notify);
    mParam->journal.push_back("set");
    if (notify && mView != nullptr)
        mView->NotifyViewFromModel(mId);
}

void RecordingController::SetDataFromGui(DeclarativeUI::DataView data, bool notify)
{
    // A negative size counts as an empty block. The bytes are copied by length, so zeros inside
    // the block are kept and the log does not depend on the caller's buffer.
    mParam->data.assign(reinterpret_cast<const char*>(data.data), static_cast<std::size_t>(std::max(data.size, 0)));
    mParam->dataWrites.push_back(mParam->data);
    mParam->notifies.push_back(notify);
    mParam->journal.push_back("data");
    if (notify && mView != nullptr)
        mView->NotifyViewFromModel(mId);
}

SliderFixture::SliderFixture()
    : shared([](const std::string& name) -> std::pair<int32_t, bool> {
          // Exactly one digit after the p: "p7" gives id 7, while "p10" and "q1" are unknown and
          // give -1 with false.
          if (name.size() == 2 && name[0] == 'p' && name[1] >= '0' && name[1] <= '9')
              return {name[1] - '0', true};
          return {-1, false};
      })
{
    shared.mControllerGenerator = &generator;
}

std::unique_ptr<ISlider> SliderFixture::Build(const std::string& xml)
{
    return std::unique_ptr<ISlider>(CreateSliderFromXML(nodes.Node(xml), "knob", nullptr, shared));
}

juce::MouseEvent Mouse(juce::Component& c, float x, float y, juce::ModifierKeys mods)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> p(x, y);
    return juce::MouseEvent(source, p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}

juce::Image PaintWithPointer(juce::Component& c, bool pointerOver, const std::function<void(juce::Graphics&)>& paint)
{
    const juce::Point<int> pointer = juce::Desktop::getMousePosition();
    // For a width of 10 and a pointer at x = 500, the window starts at 495 or at 465. In the
    // second case the component ends at 475 and the window at 505, so the pointer is still in the
    // window but beside the component.
    const int left = pointerOver ? pointer.x - 5 : pointer.x - c.getWidth() - 25;
    juce::Component window;
    window.setBounds(left, pointer.y - 5, c.getWidth() + 30, std::max(c.getHeight(), 10));
    c.setTopLeftPosition(0, 0);
    window.addAndMakeVisible(c);
    window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.setVisible(true);
    // The pointer itself does not move, so a mouse event is handed to the peer to make JUCE work
    // out again which component lies under it.
    if (juce::ComponentPeer* peer = window.getPeer())
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse,
                               (pointer - window.getPosition()).toFloat(), {}, 0.0f, 0.0f,
                               juce::Time::currentTimeMillis());
    EXPECT_EQ(c.isMouseOver(false), pointerOver);
    juce::Image out(juce::Image::ARGB, std::max(c.getWidth(), 1), std::max(c.getHeight(), 1), true);
    {
        juce::Graphics g(out);
        paint(g);
    }
    window.removeChildComponent(&c);
    window.removeFromDesktop();
    return out;
}

TempImages::TempImages() : mDir(juce::File::createTempFile("sliderimages"))
{
    mDir.createDirectory();
}

TempImages::~TempImages()
{
    mDir.deleteRecursively();
}

std::string TempImages::Write(const std::string& name, juce::Colour colour, int w, int h)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), colour);
    const juce::File file = mDir.getChildFile(name);
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    return file.getFullPathName().toStdString();
}

std::vector<HoverTintCase> HoverTintCases(bool withTransparent)
{
    std::vector<HoverTintCase> cases = {
        {"hover colour as the background", 0xFFFF0000u, true, 0xFFFF0000u},
        {"other hover colour", 0xFF0000FFu, true, 0xFF0000FFu},
        {"no hover colour", std::nullopt, true, 0xFFFFFFFFu},
        {"pointer elsewhere", 0xFF0000FFu, false, 0xFFFFFFFFu},
    };
    if (withTransparent)
        cases.push_back({"transparent hover colour", 0x000000FFu, true, 0xFFFFFFFFu});
    return cases;
}

}  // namespace SliderTest
