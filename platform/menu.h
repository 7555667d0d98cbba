#pragma once
// Menus: a tree of items with plain captions ("-" and "&" show as written; a separator only
// through Separator()), tags, check marks and submenus. PopUp shows a menu at the mouse and waits
// for the choice.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class MenuItem;
using MenuItemPtr = std::shared_ptr<MenuItem>;

class MenuItem : public std::enable_shared_from_this<MenuItem> {
 public:
  explicit MenuItem(std::string text = "", std::string tag = "");
  static MenuItemPtr New(std::string text = "", std::string tag = "");
  static MenuItemPtr Separator();

  std::string Text;
  std::string Tag;
  bool Checked = false;
  bool Enabled = true;
  bool IsSeparator() const { return mSeparator; }

  void Append(MenuItemPtr item);
  int Count() const { return static_cast<int>(mItems.size()); }
  MenuItemPtr Item(int index) const;  // OutOfBoundsException outside 0 to Count() - 1
  void RemoveAll() { mItems.clear(); }

  // Shows this item's submenu at the mouse and returns the chosen item, or nullptr when the menu
  // was dismissed. Timers and threads go on meanwhile; from inside a thread the menu runs on the
  // main context while the thread waits.
  MenuItemPtr PopUp();

  // Tests: while set, PopUp shows nothing and returns what the responder answers for the menu.
  using Responder = std::function<MenuItemPtr(const MenuItem& menu)>;
  static void SetTestResponder(Responder responder);

 private:
  bool mSeparator = false;
  std::vector<MenuItemPtr> mItems;
};

// The menu bar. Linux shows none; each of its items with a key is a shortcut of every window
// (Command in a key is Control). A shortcut first decides what is enabled: the items enabled
// automatically, those the active window has bound a handler to, the Edit items the focused text
// control can do, then whatever the active window's EnableMenuItems changes. An enabled item goes
// to the focused text control ("EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear",
// "EditSelectAll" on its text), then to the active window's MenuAction, then to the fallback
// handler (the application's); the quit item nobody took quits. An editable text control with the
// focus keeps the keys it uses itself (Control+C, X, V, Z) before any shortcut sees them.
class MenuBar {
 public:
  // key: "Cmd+C", "Cmd+Shift+V", "" for none. Adding a name again replaces its key and flag.
  static void AddItem(const std::string& name, const std::string& key, bool autoEnable = true);
  // The platform's quit item: taken by no one, it closes the open windows (their Close events run;
  // one that refuses to close stops the quit) and ends the application's run.
  static void SetQuitItem(const std::string& name);
  static void SetEnabled(const std::string& name, bool enabled);
  static bool Enabled(const std::string& name);
  static void SetFallback(std::function<bool(const std::string& name)> handler);
  // What the shortcut does; true when someone handled the item.
  static bool Invoke(const std::string& name);
  static void RemoveAll();
};

}  // namespace platform
