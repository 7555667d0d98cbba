#include "plugins/status_item_mbs.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include "platform/log.h"
#include "platform/picture_qt.h"

namespace plugins {
namespace {

NSStatusItemMBS*& CurrentItem() {
  static NSStatusItemMBS* item = nullptr;
  return item;
}

// Captions are shown as written, on one line: Qt would take "&" for a mnemonic marker, and a
// name from outside may hold line breaks or other control characters (shown as spaces).
QString Caption(const std::string& s) {
  QString text = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
  for (QChar& c : text)
    if (c.category() == QChar::Other_Control) c = QChar(' ');
  return text.replace("&", "&&");
}

}  // namespace

NSImageMBS::NSImageMBS(const platform::PicturePtr& picture, const platform::PicturePtr& mask) {
  if (!picture) return;
  mPicture = picture->Clone();
  if (mask && mask->Width() == picture->Width() && mask->Height() == picture->Height()) {
    mPicture->SetMask(mask->Clone());
  } else if (mask) {
    platform::DebugLog("NSImageMBS: the mask's size differs from the picture's; shown opaque");
  }
}

struct NSStatusItemMBS::Impl {
  QSystemTrayIcon tray;
  QTimer watch;  // docks the icon when a tray appears later
  bool wanted = false;
  bool trayThere = false;
  QPointer<QMenu> open;
};

NSStatusItemMBS::NSStatusItemMBS() : d(std::make_unique<Impl>()) {
  CurrentItem() = this;
  QObject::connect(&d->tray, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context ||
        reason == QSystemTrayIcon::MiddleClick) {
      if ((mActionMask & 6) != 0 || reason == QSystemTrayIcon::Context) PopUpMenu();
    }
  });
  d->watch.setInterval(1000);
  QObject::connect(&d->watch, &QTimer::timeout, [this] {
    const bool there = QSystemTrayIcon::isSystemTrayAvailable();
    if (there && !d->trayThere && d->wanted) {
      // A tray came (back): show the icon again so it docks there.
      d->tray.hide();
      d->tray.show();
    }
    d->trayThere = there;
  });
}

NSStatusItemMBS::~NSStatusItemMBS() {
  if (d->open) d->open->deleteLater();
  if (CurrentItem() == this) CurrentItem() = nullptr;
}

NSStatusItemMBS* NSStatusItemMBS::Current() { return CurrentItem(); }

bool NSStatusItemMBS::CreateMenuRight(float) {
  d->wanted = true;
  d->trayThere = QSystemTrayIcon::isSystemTrayAvailable();
  if (!d->trayThere) platform::DebugLog("NSStatusItemMBS: no tray yet; the icon docks when one appears");
  d->tray.show();
  d->watch.start();
  return d->trayThere;
}

void NSStatusItemMBS::SetTitle(const std::string& title) { d->tray.setToolTip(Caption(title)); }

void NSStatusItemMBS::SetImage(const NSImageMBS& image) {
  mImage = image.Picture();
  if (!mImage) {
    d->tray.setIcon(QIcon());
    return;
  }
  d->tray.setIcon(QIcon(QPixmap::fromImage(platform::ToQImage(*mImage))));
}

bool NSStatusItemMBS::Docked() const { return d->wanted && d->tray.isVisible() && QSystemTrayIcon::isSystemTrayAvailable(); }

bool NSStatusItemMBS::Geometry(int& x, int& y, int& width, int& height) const {
  const QRect r = d->tray.geometry();
  if (!Docked() || r.isEmpty()) return false;
  x = r.x();
  y = r.y();
  width = r.width();
  height = r.height();
  return true;
}

void NSStatusItemMBS::SetMenu(const platform::MenuItemPtr& menu) { mMenu = menu; }

namespace {

void Fill(QMenu& menu, const platform::MenuItem& item, const std::function<void(const platform::MenuItemPtr&)>& choose) {
  for (int i = 0; i < item.Count(); ++i) {
    platform::MenuItemPtr child = item.Item(i);
    if (child->IsSeparator()) {
      menu.addSeparator();
    } else if (child->Count() > 0) {
      QMenu* sub = menu.addMenu(Caption(child->Text));
      sub->setEnabled(child->Enabled);
      Fill(*sub, *child, choose);
    } else {
      QAction* a = menu.addAction(Caption(child->Text));
      a->setEnabled(child->Enabled);
      a->setCheckable(child->Checked);
      a->setChecked(child->Checked);
      // What the row stands for is copied out now: the menu may be rebuilt before it is handled.
      const std::string text = child->Text, tag = child->Tag;
      QObject::connect(a, &QAction::triggered, [choose, text, tag] {
        QTimer::singleShot(0, [choose, text, tag] { choose(platform::MenuItem::New(text, tag)); });
      });
    }
  }
}

}  // namespace

void NSStatusItemMBS::PopUpMenu() {
  if (!mMenu) return;
  if (d->open) d->open->close();
  auto* menu = new QMenu;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  Fill(*menu, *mMenu, [this](const platform::MenuItemPtr& chosen) {
    if (CurrentItem() == this && Chosen) Chosen(chosen);
  });
  d->open = menu;
  menu->popup(QCursor::pos());
}

}  // namespace plugins
