/*
 * Shows item trees as pop-up menus and runs the menu bar's items as window shortcuts. PopUp ends
 * in PopUpOnMain, directly or by way of the main context, where FillMenu builds the Qt menu and
 * reports which action stands for which row. The bar is one shared record of items, windows and
 * shortcuts. Adding an item or a window creates shortcuts, and an activated shortcut calls Invoke,
 * which works out what is enabled and then offers the item to its takers in turn.
 */
#include "platform/menu.h"
#include "platform/menu_qt.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <map>

#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/fonts_qt.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "platform/window_qt.h"

namespace platform {
namespace {

MenuItem::Responder& TestResponder() {
  static MenuItem::Responder r;
  return r;
}

int gPopUps = 0;

MenuItemPtr PopUpOnMain(const MenuItem& item) {
  // Counted before the responder is asked, so pop-ups answered by a test count too.
  ++gPopUps;
  if (TestResponder()) return TestResponder()(item);
  QMenu menu;
  menu.setFont(PlatformFont("System", 13));
  std::map<QAction*, MenuItemPtr> actions;
  FillMenu(menu, item, [&actions](QAction* a, const MenuItemPtr& row) { actions[a] = row; });
  QAction* chosen = menu.exec(QCursor::pos());
  // A dismissed menu gives a null action, which is not in the map, so the caller gets nullptr.
  auto it = actions.find(chosen);
  return it == actions.end() ? nullptr : it->second;
}

}  // namespace

QString MenuCaption(const std::string& text) {
  QString caption = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  for (QChar& c : caption)
    if (c.category() == QChar::Other_Control) c = QChar(' ');
  return caption.replace("&", "&&");
}

void FillMenu(QMenu& menu, const MenuItem& item,
              const std::function<void(QAction* action, const MenuItemPtr& row)>& row) {
  InstallPopupTyping();
  InstallFlushBeforeWaiting();
  for (int i = 0; i < item.Count(); ++i) {
    MenuItemPtr child = item.Item(i);
    // Separators are tested first, then children: a row with children becomes a submenu and is not
    // handed to the callback itself, though the rows inside it are.
    if (child->IsSeparator()) {
      menu.addSeparator();
    } else if (child->Count() > 0) {
      QMenu* sub = menu.addMenu(MenuCaption(child->Text));
      sub->setEnabled(child->Enabled);
      FillMenu(*sub, *child, row);
    } else {
      QAction* a = menu.addAction(MenuCaption(child->Text));
      a->setEnabled(child->Enabled);
      // Qt ignores setChecked on an action that is not checkable, so this has to come first.
      a->setCheckable(child->Checked);
      a->setChecked(child->Checked);
      row(a, child);
    }
  }
}

MenuItem::MenuItem(std::string text, std::string tag) : Text(std::move(text)), Tag(std::move(tag)) {}

MenuItemPtr MenuItem::New(std::string text, std::string tag) {
  return std::make_shared<MenuItem>(std::move(text), std::move(tag));
}

MenuItemPtr MenuItem::Separator() {
  auto s = New();
  s->mSeparator = true;
  return s;
}

void MenuItem::Append(MenuItemPtr item) {
  // Refusing null here lets FillMenu use each child without a test.
  if (!item) throw NilObjectException();
  mItems.push_back(std::move(item));
}

MenuItemPtr MenuItem::Item(int index) const {
  if (index < 0 || index >= Count()) throw OutOfBoundsException("MenuItem " + std::to_string(index));
  return mItems[static_cast<size_t>(index)];
}

MenuItemPtr MenuItem::PopUp() {
  // Past this line the item must be owned by a MenuItemPtr, as New makes it; otherwise
  // shared_from_this throws std::bad_weak_ptr.
  if (!CurrentThreadIsFiber()) return PopUpOnMain(*this);
  // The thread may be unwound while the menu is open: the job holds its own references.
  auto self = shared_from_this();
  auto result = std::make_shared<MenuItemPtr>();
  RunOnMainContext([self, result] { *result = PopUpOnMain(*self); });
  return *result;
}

void MenuItem::SetTestResponder(Responder responder) { TestResponder() = std::move(responder); }

int PopUpCount() { return gPopUps; }

}  // namespace platform

// ---- MenuBar

namespace platform {
namespace {

// autoEnable is the lasting flag. enabled is worked out afresh by each Invoke, so a value from
// SetEnabled holds until the next one.
struct BarItem {
  std::string name;
  QKeySequence key;
  bool autoEnable = true;
  bool enabled = true;
};

// The QPointers turn null when Qt destroys a window or shortcut, so nothing has to sign off;
// RebuildShortcuts drops the dead windows.
struct Bar {
  std::vector<BarItem> items;
  std::vector<QPointer<QWidget>> windows;
  std::vector<QPointer<QShortcut>> shortcuts;
  std::function<bool(const std::string&)> fallback;
  std::string quitItem;
};

Bar& TheBar() {
  static Bar bar;
  return bar;
}

QKeySequence KeyOf(const std::string& key) {
  // Command is Control here, as Qt maps it.
  QString k = QString::fromStdString(key);
  k.replace("Cmd+", "Ctrl+", Qt::CaseInsensitive).replace("Command+", "Ctrl+", Qt::CaseInsensitive);
  return QKeySequence(k, QKeySequence::PortableText);
}

void AddShortcut(QWidget* window, const BarItem& item) {
  if (item.key.isEmpty()) return;
  auto* s = new QShortcut(item.key, window);
  s->setContext(Qt::WindowShortcut);
  s->setObjectName(QString::fromStdString(item.name));
  // The lambda keeps its own copy of the name, as the item it came from may be moved or removed
  // while the shortcut lives.
  const std::string name = item.name;
  QObject::connect(s, &QShortcut::activated, s, [name] { MenuBar::Invoke(name); });
  TheBar().shortcuts.push_back(s);
}

void RebuildShortcuts() {
  Bar& bar = TheBar();
  for (auto& s : bar.shortcuts)
    if (s) s->deleteLater();
  bar.shortcuts.clear();
  bar.windows.erase(std::remove_if(bar.windows.begin(), bar.windows.end(), [](const QPointer<QWidget>& w) { return !w; }),
                    bar.windows.end());
  for (auto& w : bar.windows)
    for (const BarItem& item : bar.items) AddShortcut(w, item);
}

// The pointer leads into the items vector and is good just until an item is added or the bar is
// emptied.
BarItem* FindItem(const std::string& name) {
  for (BarItem& i : TheBar().items)
    if (i.name == name) return &i;
  return nullptr;
}

// The Edit items of a text control, as the platform handles them on its text: whether it can do
// the item now, and (run) doing it.
template <class Edit>
bool TextTakes(Edit* f, const std::string& item, bool run, bool selected, bool undoable,
               const std::function<void()>& clear) {
  // An unknown item name leaves can false, so the empty act is never called.
  const bool editable = !f->isReadOnly();
  bool can = false;
  std::function<void()> act;
  if (item == "EditUndo") can = editable && undoable, act = [f] { f->undo(); };
  else if (item == "EditCut") can = editable && selected, act = [f] { f->cut(); };
  else if (item == "EditCopy") can = selected, act = [f] { f->copy(); };
  else if (item == "EditPaste") can = editable, act = [f] { f->paste(); };
  else if (item == "EditClear") can = editable && selected, act = clear;
  else if (item == "EditSelectAll") can = true, act = [f] { f->selectAll(); };
  if (can && run) act();
  return can;
}

bool FocusedTextTakes(const std::string& item, bool run) {
  QWidget* focus = QApplication::focusWidget();
  if (auto* f = qobject_cast<QLineEdit*>(focus))
    return TextTakes(f, item, run, f->hasSelectedText(), f->isUndoAvailable(), [f] { f->del(); });
  if (auto* f = qobject_cast<QPlainTextEdit*>(focus))
    return TextTakes(f, item, run, f->textCursor().hasSelection(), f->document()->isUndoAvailable(), [f] {
      // textCursor returns a copy, but removing text through it edits the document itself.
      QTextCursor c = f->textCursor();
      c.removeSelectedText();
    });
  return false;
}

}  // namespace

void InstallMenuShortcuts(QWidget* window) {
  // Remembered so that items added later reach this window too.
  TheBar().windows.push_back(window);
  for (const BarItem& item : TheBar().items) AddShortcut(window, item);
}

void MenuBar::AddItem(const std::string& name, const std::string& key, bool autoEnable) {
  if (BarItem* i = FindItem(name)) {
    i->key = KeyOf(key);
    // Adding a name again also resets its current state, undoing an earlier SetEnabled.
    i->autoEnable = i->enabled = autoEnable;
  } else {
    TheBar().items.push_back(BarItem{name, KeyOf(key), autoEnable, autoEnable});
  }
  RebuildShortcuts();
}

void MenuBar::SetQuitItem(const std::string& name) { TheBar().quitItem = name; }

void MenuBar::SetEnabled(const std::string& name, bool enabled) {
  if (BarItem* i = FindItem(name)) i->enabled = enabled;
}

bool MenuBar::Enabled(const std::string& name) {
  BarItem* i = FindItem(name);
  return i && i->enabled;
}

void MenuBar::SetFallback(std::function<bool(const std::string& name)> handler) {
  TheBar().fallback = std::move(handler);
}

bool MenuBar::Invoke(const std::string& name) {
  Window* active = Window::Active();
  // Asks with run false, so the text is only queried. EditCopy with autoEnable off, for example,
  // is enabled here by a handler of the active window or by selected text in the focused control.
  for (BarItem& i : TheBar().items)
    i.enabled = i.autoEnable || (active && active->HasMenuHandler(i.name)) || FocusedTextTakes(i.name, false);
  // Runs after the automatic pass, so that SetEnabled calls made in EnableMenuItems have the last
  // word.
  if (active) RunHandler(active, active->Name() + ".EnableMenuItems", [&] { active->EnableMenuItems(); });
  if (!Enabled(name)) return false;
  // A control that cannot do the item now passes it on: EditCopy with nothing selected goes to the
  // window's MenuAction.
  if (FocusedTextTakes(name, true)) return true;
  bool handled = false;
  active = Window::Active();  // the handler may have closed it
  if (active) RunHandler(active, active->Name() + ".MenuAction", [&] { handled = active->MenuAction(name); });
  // A handler that throws leaves handled false, so the item moves on to the next taker.
  if (!handled && TheBar().fallback) CatchAndLog("MenuBar " + name, [&] { handled = TheBar().fallback(name); });
  if (!handled && !name.empty() && name == TheBar().quitItem) {
    // Counts as handled even when a window refuses to close and the application stays.
    handled = true;
    if (CloseAllWindows())
      if (Application* app = Application::Current()) app->Quit(0);
  }
  return handled;
}

void MenuBar::RemoveAll() {
  TheBar().items.clear();
  TheBar().fallback = nullptr;
  TheBar().quitItem.clear();
  // With no items left this just removes the shortcuts. The windows stay known, so items added
  // afterwards work in them again.
  RebuildShortcuts();
}

}  // namespace platform
