#pragma once
// The Qt side of menus, for platform/ and plugins/ sources that show a MenuItem tree in a QMenu of
// their own (the pop-up menu, the tray's menu).
#include <QMenu>
#include <QString>

#include <functional>
#include <string>

#include "platform/menu.h"

namespace platform {

// A caption as a menu shows it: as written and on one line. Qt would take "&" for a mnemonic
// marker and a tab for the start of a shortcut, and a name from outside may hold line breaks:
// control characters show as spaces.
QString MenuCaption(const std::string& text);

// Fills the menu with the rows of ITEM: separators, submenus (disabled as their item is), rows
// enabled and checked as their items are. Every row that can be chosen is handed to ROW with its
// action, for the caller to tell the choice.
void FillMenu(QMenu& menu, const MenuItem& item,
              const std::function<void(QAction* action, const MenuItemPtr& row)>& row);

}  // namespace platform
