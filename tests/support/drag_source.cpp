// A small drag source for drop tests, run as a process of its own so the drop crosses the X server
// (XDND). Usage: drag_source X Y [--file PATH]... [--text TEXT] [--png PATH]
// It shows an 80 x 80 square at X, Y; a press on it starts the drag of everything named. It prints
// "ready" once shown and "done" when the drag has ended, and exits two seconds later.
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class Source : public QWidget {
 public:
  QList<QUrl> urls;
  QString text;
  QByteArray png;
  bool hasText = false;

  void mousePressEvent(QMouseEvent*) override {
    auto* data = new QMimeData();
    if (!urls.isEmpty()) data->setUrls(urls);
    if (hasText) data->setText(text);
    if (!png.isEmpty()) data->setData("image/png", png);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
    std::printf("done\n");
    std::fflush(stdout);
    // The target asks for the data after the drop: the source must still be there to answer.
    QTimer::singleShot(2000, qApp, &QApplication::quit);
  }
  void showEvent(QShowEvent*) override {
    QTimer::singleShot(300, this, [] {
      std::printf("ready\n");
      std::fflush(stdout);
    });
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  Source s;
  for (int i = 3; i < argc; ++i) {
    QString a = QString::fromLocal8Bit(argv[i]);
    if (i + 1 >= argc) return 2;
    QString v = QString::fromLocal8Bit(argv[++i]);
    if (a == "--file") {
      s.urls << QUrl::fromLocalFile(v);
    } else if (a == "--text") {
      s.text = v;
      s.hasText = true;
    } else if (a == "--png") {
      QFile f(v);
      if (!f.open(QIODevice::ReadOnly)) return 2;
      s.png = f.readAll();
    } else {
      return 2;
    }
  }
  s.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  QPalette pal = s.palette();
  pal.setColor(QPalette::Window, Qt::red);
  s.setPalette(pal);
  s.setAutoFillBackground(true);
  s.setGeometry(std::atoi(argv[1]), std::atoi(argv[2]), 80, 80);
  s.show();
  // Never outlive the test that started it.
  QTimer::singleShot(30000, &app, &QApplication::quit);
  return app.exec();
}
