#pragma once
// The application object: its Open starts every module in order and then starts the link, asks
// the first-use question or opens the pairing panel; its Close saves the clips and settings once,
// however the program ends. Also the menu bar's items, the file types and window placement.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/screen.h"
#include "platform/thread.h"

class App : public platform::Application {
 public:
  using Application::Application;

  // Shows the main window on its pairing panel; installed by the window code. Unset: logged.
  static std::function<void()> gShowPairingPanel;

 protected:
  void Open() override;
  void Close() override;
};

// The menu bar's items in order; a menu's own row has an empty menu name.
struct MenuEntry {
  std::string menu, name, text, shortcut;
  bool autoEnable;
};
const std::vector<MenuEntry>& MenuEntries();
// The menu bar, installed at launch: its items become the keys of every window, "FileQuit" the
// platform's quit item. No bar is shown.
void InstallMenu();

// The file types of save dialogs and drops.
struct FileTypeEntry {
  std::string name, extensions, macType;
};
const std::vector<FileTypeEntry>& FileTypes1();

namespace Utilities {

// The screen that holds the point strictly inside, or -1 (giving way once per screen passed).
int32_t ScreenHolding(int32_t x, int32_t y);

// Moves the window to a stored point only when the point lies on a screen; a 0 coordinate keeps
// the window's own. W has SetLeft(int) and SetTop(int).
template <class W>
void SetWindowPosition(W& window, int32_t x, int32_t y) {
  if (ScreenHolding(x, y) < 0) return;
  if (x != 0) window.SetLeft(x);
  if (y != 0) window.SetTop(y);
}

}  // namespace Utilities
