#pragma once
// Synthetic key presses through XTest. Key codes are the X server's key codes in the current
// keyboard mapping. Command maps to Control, Control to Meta (Super) and Option to Alt, as the
// desktop's shortcuts expect.
#include <cstdint>

namespace plugins {

class KeyCodesMBS {
 public:
  // The key that types the character in the current mapping; 0 when there is none or no display.
  static int AsciiToKeyCode(int charCode);
};

class PresskeyMBS {
 public:
  bool Command = false;
  bool Control = false;
  bool Option = false;
  bool Shift = false;
  int Charcode = 0;
  int Keycode = 0;       // used when above 0, else the key of Charcode
  int VirtualCode = -1;  // unused on X11

  // Posts the press (modifiers down, key down and up, modifiers up) to the focused window at
  // once. Without an X11 display it logs and does nothing.
  void Press();
};

}  // namespace plugins
