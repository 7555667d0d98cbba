#pragma once
// The status item: an icon in the desktop's tray (the freedesktop system tray) that always carries
// a menu. A click on the icon (either button) pops the menu up at the pointer; a chosen row is
// handed to Chosen once the menu has closed, as a copy of its caption and tag, so the menu can be
// replaced meanwhile (also while it is open: the open one goes once it has closed).
//
// When no tray is there the item waits and docks as soon as one appears.
#include <functional>
#include <memory>
#include <string>

#include "platform/menu.h"
#include "platform/picture.h"

namespace plugins {

// A picture with its transparency mask (black opaque, white clear) as the tray shows it.
class NSImageMBS {
 public:
  NSImageMBS(const platform::PicturePtr& picture, const platform::PicturePtr& mask);
  platform::PicturePtr Picture() const { return mPicture; }

 private:
  platform::PicturePtr mPicture;
};

class NSStatusItemMBS {
 public:
  NSStatusItemMBS();
  ~NSStatusItemMBS();
  NSStatusItemMBS(const NSStatusItemMBS&) = delete;
  NSStatusItemMBS& operator=(const NSStatusItemMBS&) = delete;

  // Puts the item into the tray (now, or when a tray appears); the length is not used on this
  // desktop. True when a tray is there now.
  bool CreateMenuRight(float length);
  // The tool tip; the tray shows no text beside the icon.
  void SetTitle(const std::string& title);
  void SetHighlightMode(bool on) { mHighlight = on; }
  void SetImage(const NSImageMBS& image);
  // Mouse events that pop the menu up; any mask with the left button's bits (2, 4) does.
  void SendActionOn(int mask) { mActionMask = mask; }
  // The menu the next click shows: its rows are the items of this item (separators, submenus,
  // check marks; Tag holds the row's number).
  void SetMenu(const platform::MenuItemPtr& menu);
  platform::MenuItemPtr Menu() const { return mMenu; }

  // A chosen row: a fresh item with the row's caption and tag.
  std::function<void(const platform::MenuItemPtr& chosen)> Chosen;

  // The icon as last set, and whether the item sits in a tray now.
  platform::PicturePtr Image() const { return mImage; }
  bool Docked() const;
  // The icon's place on the screen while it sits in a tray; false otherwise.
  bool Geometry(int& x, int& y, int& width, int& height) const;
  // Pops the menu up at the pointer, as a click does.
  void PopUpMenu();
  // The item made last (tests and the test channel), or nullptr.
  static NSStatusItemMBS* Current();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  platform::MenuItemPtr mMenu;
  platform::PicturePtr mImage;
  bool mHighlight = false;
  int mActionMask = 0;
};

}  // namespace plugins
