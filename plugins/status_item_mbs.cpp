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
#include "platform/menu_qt.h"
#include "platform/picture_qt.h"

namespace plugins {
namespace {

NSStatusItemMBS*& CurrentItem() {
  static NSStatusItemMBS* item = nullptr;
  return item;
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
    if (there && !d->trayThere && d->wanted && !d->tray.icon().isNull()) {
      // A tray came (back): show the icon again so it docks there.
      d->tray.hide();
      d->tray.show();
    }
    d->trayThere = there;
    // Once docked, the platform itself docks the icon again in a tray that restarts.
    if (there) d->watch.stop();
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
  // Shown once it has an image (SetImage): the tray shows nothing without one.
  if (!d->tray.icon().isNull()) d->tray.show();
  // Looking for a tray every second costs a wake-up each time: only while there is none.
  if (!d->trayThere) d->watch.start();
  return d->trayThere;
}

void NSStatusItemMBS::SetTitle(const std::string& title) { d->tray.setToolTip(platform::MenuCaption(title)); }

void NSStatusItemMBS::SetImage(const NSImageMBS& image) {
  mImage = image.Picture();
  if (!mImage) {
    d->tray.hide();
    d->tray.setIcon(QIcon());
    return;
  }
  d->tray.setIcon(QIcon(QPixmap::fromImage(platform::ToQImage(*mImage))));
  if (d->wanted && !d->tray.isVisible()) d->tray.show();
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

void NSStatusItemMBS::PopUpMenu() {
  if (!mMenu) return;
  if (d->open) d->open->close();
  auto* menu = new QMenu;
  // Taken apart a moment after it closes: the row chosen is handled first (a window it opens is
  // on screen sooner).
  QObject::connect(menu, &QMenu::aboutToHide, menu,
                   [menu] { QTimer::singleShot(250, menu, &QObject::deleteLater); });
  platform::FillMenu(*menu, *mMenu, [this](QAction* a, const platform::MenuItemPtr& row) {
    // What the row stands for is copied out now: the menu may be rebuilt before it is handled,
    // which is once the menu has closed.
    const std::string text = row->Text, tag = row->Tag;
    QObject::connect(a, &QAction::triggered, [this, text, tag] {
      QTimer::singleShot(0, [this, text, tag] {
        if (CurrentItem() == this && Chosen) Chosen(platform::MenuItem::New(text, tag));
      });
    });
  });
  d->open = menu;
  menu->popup(QCursor::pos());
}

}  // namespace plugins
