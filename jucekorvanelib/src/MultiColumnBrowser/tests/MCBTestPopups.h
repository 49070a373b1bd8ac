// The shared popups every browser of these tests finds when the whole GUI
// is loaded: the message popup (removal and replace confirmations) and,
// for the file browser, the text input popup of Save As.
#pragma once

#include <string>

#include "BuilderTestSupport.h"

namespace MCBTest {

using BuilderTest::kMessagePopup;

inline const std::string kTextInputPopup =
    "<text-input-popup title=\"TextInputPopup\" x=\"0\" y=\"0\" w=\"300\" h=\"160\" hide=\"1\">"
    "<smartcomponent title=\"TextInputPopup Title\" x=\"10\" y=\"5\" w=\"280\" h=\"30\"/>"
    "<smartcomponent title=\"TextInputPopup Message\" x=\"10\" y=\"40\" w=\"280\" h=\"30\"/>"
    "<textbox title=\"TextInputPopup Text Entry\" x=\"10\" y=\"80\" w=\"280\" h=\"30\" editable=\"1\"/>"
    "<ibutton title=\"TextInputPopup Buttons 1\" x=\"20\" y=\"120\" w=\"80\" h=\"30\"/>"
    "<ibutton title=\"TextInputPopup Buttons 2\" x=\"110\" y=\"120\" w=\"80\" h=\"30\"/></text-input-popup>";

// Both, as a GUI that holds file browsers declares them.
inline const std::string kPopups = kMessagePopup + kTextInputPopup;

}  // namespace MCBTest
