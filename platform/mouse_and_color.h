#pragma once
// The mouse position in the desktop frame (platform/screen.h) and the modal colour picker.
#include <functional>
#include <string>

#include "platform/color.h"

namespace platform {

// Where the pointer is now, in desktop coordinates (the main screen's top-left is 0,0).
int MouseX();
int MouseY();

// The modal colour picker, starting at `color`, with the prompt as its title. True when the user
// chose a colour, which is then left in `color`; false (colour unchanged) when cancelled.
bool SelectColor(Color& color, const std::string& prompt);

// Tests: while set, SelectColor asks the chooser instead of opening the picker.
void SetSelectColorChooser(std::function<bool(Color& color, const std::string& prompt)> chooser);

}  // namespace platform

namespace platform {
// Wheel deltas as a control's MouseWheel got them while Alt was held: the window system's toolkit
// turns the axes then (a vertical notch arrives as horizontal); this turns them back.
void UnswapAltWheel(int& deltaX, int& deltaY);
}  // namespace platform
