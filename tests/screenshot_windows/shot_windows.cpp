// Windows of another program for the shot tests, driven line by line on stdin:
//   window NAME X Y W H RRGGBB   a solid window whose client area is at X,Y of the X screen
//   menu X Y                     pops up a 200 x 300 menu at X,Y
//   close NAME                   closes that window
//   closemenu
//   desktop X Y W H RRGGBB       a solid window typed _NET_WM_WINDOW_TYPE_DESKTOP
//   closedesktop                 destroys it
//   state                        "menu open" or "menu closed"
//   quit
// Every command is answered by one line once it has taken effect: "window NAME ID", "menu ID",
// "desktop ID", "ok" (ids in decimal). Run it with QT_XCB_NO_GRAB_SERVER set so that its menu,
// like another program's menu under the pointer, takes no grab and other windows stay clickable.
#include <QApplication>
#include <QMenu>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

void Reply(const std::string& line) {
  std::cout << line << std::endl;
}

// Answers once the widget is on screen and painted (after the step, when there is one).
void WhenShown(QWidget* w, const std::string& line, std::function<void()> step = nullptr) {
  auto* poll = new QTimer(w);
  poll->setInterval(50);
  QObject::connect(poll, &QTimer::timeout, w, [w, poll, line, step] {
    if (!w->windowHandle() || !w->windowHandle()->isExposed()) return;
    poll->stop();
    poll->deleteLater();
    QTimer::singleShot(200, w, [w, line, step] {
      if (step) step();
      Reply(line + " " + std::to_string(w->winId()));
    });
  });
  poll->start();
}

QColor Hex(const std::string& rrggbb) { return QColor(QString::fromStdString("#" + rrggbb)); }

class Helper {
 public:
  Helper() : mDisplay(XOpenDisplay(nullptr)) {
    mMenu = std::make_unique<QMenu>();
    for (const char* t : {"First", "Second", "Third"}) mMenu->addAction(t);
    mMenu->setFixedSize(200, 300);
  }
  ~Helper() {
    if (mDisplay) XCloseDisplay(mDisplay);
  }

  void Command(const std::string& line) {
    std::istringstream in(line);
    std::string what;
    in >> what;
    if (what == "window") {
      std::string name, colour;
      int x = 0, y = 0, w = 0, h = 0;
      in >> name >> x >> y >> w >> h >> colour;
      auto& win = mWindows[name];
      win = std::make_unique<QWidget>();
      win->setWindowTitle(QString::fromStdString(name));
      win->setAutoFillBackground(true);
      QPalette pal = win->palette();
      pal.setColor(QPalette::Window, Hex(colour));
      win->setPalette(pal);
      win->setGeometry(x, y, w, h);
      win->show();
      WhenShown(win.get(), "window " + name);
    } else if (what == "menu") {
      int x = 0, y = 0;
      in >> x >> y;
      // Mapped as Qt maps a menu without a parent widget: override-redirect, typed "normal".
      mMenu->popup(QPoint(x, y));
      WhenShown(mMenu.get(), "menu");
    } else if (what == "close") {
      std::string name;
      in >> name;
      mWindows.erase(name);
      // The destruction is on its way to the server once the event loop has flushed it.
      QTimer::singleShot(300, [] { Reply("ok"); });
    } else if (what == "closemenu") {
      mMenu->hide();
      Reply("ok");
    } else if (what == "state") {
      Reply(mMenu->isVisible() ? "menu open" : "menu closed");
    } else if (what == "desktop") {
      std::string colour;
      int x = 0, y = 0, w = 0, h = 0;
      in >> x >> y >> w >> h >> colour;
      Desktop(x, y, w, h, Hex(colour));
    } else if (what == "closedesktop") {
      if (mDesktop) XDestroyWindow(mDisplay, mDesktop);
      mDesktop = 0;
      XSync(mDisplay, False);
      Reply("ok");
    } else if (what == "quit") {
      QApplication::quit();
    }
  }

 private:
  void SetType(unsigned long window, const char* typeName) {
    if (!mDisplay) return;
    Atom type = XInternAtom(mDisplay, "_NET_WM_WINDOW_TYPE", False);
    Atom value = XInternAtom(mDisplay, typeName, False);
    XChangeProperty(mDisplay, window, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
    XSync(mDisplay, False);
  }
  // A plain X window: its background pixel paints it, so it needs no event handling.
  void Desktop(int x, int y, int w, int h, QColor c) {
    if (!mDisplay) return Reply("no display");
    const int s = DefaultScreen(mDisplay);
    mDesktop = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, s), x, y, static_cast<unsigned>(w),
                                   static_cast<unsigned>(h), 0, 0, c.rgb() & 0xFFFFFF);
    SetType(mDesktop, "_NET_WM_WINDOW_TYPE_DESKTOP");
    long pid = getpid();
    XChangeProperty(mDisplay, mDesktop, XInternAtom(mDisplay, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    XMapWindow(mDisplay, mDesktop);
    XSync(mDisplay, False);
    const unsigned long id = mDesktop;
    QTimer::singleShot(400, [id] { Reply("desktop " + std::to_string(id)); });
  }

  Display* mDisplay;
  Window mDesktop = 0;
  std::map<std::string, std::unique_ptr<QWidget>> mWindows;
  std::unique_ptr<QMenu> mMenu;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Helper helper;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  std::string pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buf[512];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      QApplication::quit();
      return;
    }
    pending.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      helper.Command(line);
    }
  });
  return app.exec();
}
