#include "platform/menu.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <map>

#include "platform/exceptions.h"
#include "platform/fonts_qt.h"
#include "platform/thread.h"

namespace platform {
namespace {

MenuItem::Responder& TestResponder() {
  static MenuItem::Responder r;
  return r;
}

// Qt takes "&" for a mnemonic marker; captions are shown as written.
QString Caption(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).replace("&", "&&");
}

void Fill(QMenu& menu, const MenuItem& item, std::map<QAction*, MenuItemPtr>& actions) {
  for (int i = 0; i < item.Count(); ++i) {
    MenuItemPtr child = item.Item(i);
    if (child->IsSeparator()) {
      menu.addSeparator();
    } else if (child->Count() > 0) {
      QMenu* sub = menu.addMenu(Caption(child->Text));
      sub->setEnabled(child->Enabled);
      Fill(*sub, *child, actions);
    } else {
      QAction* a = menu.addAction(Caption(child->Text));
      a->setEnabled(child->Enabled);
      a->setCheckable(child->Checked);
      a->setChecked(child->Checked);
      actions[a] = child;
    }
  }
}

MenuItemPtr PopUpOnMain(const MenuItem& item) {
  if (TestResponder()) return TestResponder()(item);
  QMenu menu;
  menu.setFont(PlatformFont("System", 13));
  std::map<QAction*, MenuItemPtr> actions;
  Fill(menu, item, actions);
  QAction* chosen = menu.exec(QCursor::pos());
  auto it = actions.find(chosen);
  return it == actions.end() ? nullptr : it->second;
}

}  // namespace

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
  if (!item) throw NilObjectException();
  mItems.push_back(std::move(item));
}

MenuItemPtr MenuItem::Item(int index) const {
  if (index < 0 || index >= Count()) throw OutOfBoundsException("MenuItem " + std::to_string(index));
  return mItems[static_cast<size_t>(index)];
}

MenuItemPtr MenuItem::PopUp() {
  if (!CurrentThreadIsFiber()) return PopUpOnMain(*this);
  // The thread may be unwound while the menu is open: the job holds its own references.
  auto self = shared_from_this();
  auto result = std::make_shared<MenuItemPtr>();
  RunOnMainContext([self, result] { *result = PopUpOnMain(*self); });
  return *result;
}

void MenuItem::SetTestResponder(Responder responder) { TestResponder() = std::move(responder); }

}  // namespace platform
