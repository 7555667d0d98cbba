// Text areas, rectangles, group boxes, up-down arrows and the progress wheel.
#include <QGroupBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/controls.h"
#include "platform/fonts_qt.h"
#include "platform/log.h"
#include "platform/window_qt.h"

namespace platform {
namespace {

QString QStr(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QColor QCol(Color c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

template <class W>
W* WidgetOf(const Control::Impl& d) {
  return qobject_cast<W*>(d.widget.data());
}

template <class T>
void Raise(T* control, void (T::*event)(), const char* name) {
  CatchAndLog(control->impl().EventName(name), [&] { ControlAccess::Raise(*control, event); });
}

class RectangleWidget : public QWidget {
 public:
  Color fill = 0xFFFFFF, border = 0x000000;
  int borderWidth = 1;
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QCol(border));
    const int b = std::max(0, borderWidth);
    p.fillRect(rect().adjusted(b, b, -b, -b), QCol(fill));
  }
};

class WheelWidget : public QWidget {
 public:
  WheelWidget() {
    mTimer.setInterval(80);
    QObject::connect(&mTimer, &QTimer::timeout, this, [this] {
      mStep = (mStep + 1) % 12;
      update();
    });
  }
  void showEvent(QShowEvent*) override { mTimer.start(); }
  void hideEvent(QHideEvent*) override { mTimer.stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    const double r = std::min(width(), height()) / 2.0;
    for (int i = 0; i < 12; ++i) {
      const int age = (mStep - i + 12) % 12;
      p.setPen(QPen(QColor(80, 80, 80, 255 - age * 18), std::max(1.0, r / 6), Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.9));
      p.rotate(30);
    }
  }

 private:
  QTimer mTimer;
  int mStep = 0;
};

}  // namespace

// ---- TextArea

TextArea::TextArea() : Control(std::make_unique<Impl>(ControlKind::TextField, new QPlainTextEdit())) {
  auto* e = WidgetOf<QPlainTextEdit>(impl());
  e->setFont(PlatformFont("System", 12));
  std::shared_ptr<bool> alive = impl().alive;
  QObject::connect(e, &QPlainTextEdit::textChanged, e, [this, alive] {
    if (*alive) Raise(this, &TextArea::TextChange, "TextChange");
  });
}
std::string TextArea::Text() const { return WidgetOf<QPlainTextEdit>(impl())->toPlainText().toStdString(); }
void TextArea::SetText(const std::string& text) {
  auto* e = WidgetOf<QPlainTextEdit>(impl());
  if (e->toPlainText() != QStr(text)) e->setPlainText(QStr(text));
}
bool TextArea::ReadOnly() const { return WidgetOf<QPlainTextEdit>(impl())->isReadOnly(); }
void TextArea::SetReadOnly(bool readOnly) { WidgetOf<QPlainTextEdit>(impl())->setReadOnly(readOnly); }
void TextArea::SetTextSize(double size) { WidgetOf<QPlainTextEdit>(impl())->setFont(PlatformFont("System", size)); }
void TextArea::SetBackColor(Color color) {
  auto* e = WidgetOf<QPlainTextEdit>(impl());
  QPalette pal = e->palette();
  pal.setColor(QPalette::Base, QCol(color));
  e->setPalette(pal);
}
void TextArea::TextChange() {
  if (OnTextChange) OnTextChange();
}

// ---- Rectangle

Rectangle::Rectangle() : Control(std::make_unique<Impl>(ControlKind::Canvas, new RectangleWidget())) {}
Color Rectangle::FillColor() const { return static_cast<RectangleWidget*>(impl().widget.data())->fill; }
void Rectangle::SetFillColor(Color color) {
  static_cast<RectangleWidget*>(impl().widget.data())->fill = color;
  impl().widget->update();
}
Color Rectangle::BorderColor() const { return static_cast<RectangleWidget*>(impl().widget.data())->border; }
void Rectangle::SetBorderColor(Color color) {
  static_cast<RectangleWidget*>(impl().widget.data())->border = color;
  impl().widget->update();
}
int Rectangle::BorderWidth() const { return static_cast<RectangleWidget*>(impl().widget.data())->borderWidth; }
void Rectangle::SetBorderWidth(int pixels) {
  static_cast<RectangleWidget*>(impl().widget.data())->borderWidth = pixels;
  impl().widget->update();
}

// ---- GroupBox

GroupBox::GroupBox() : Control(std::make_unique<Impl>(ControlKind::Button, new QGroupBox())) {
  WidgetOf<QGroupBox>(impl())->setFont(PlatformFont("System", 12));
}
std::string GroupBox::Caption() const {
  return WidgetOf<QGroupBox>(impl())->title().replace("&&", "&").toStdString();
}
void GroupBox::SetCaption(const std::string& caption) {
  WidgetOf<QGroupBox>(impl())->setTitle(QStr(caption).replace("&", "&&"));
}

// ---- UpDownArrows

namespace {
QWidget* MakeArrows(QToolButton*& up, QToolButton*& down) {
  auto* w = new QWidget();
  auto* box = new QVBoxLayout(w);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  up = new QToolButton();
  down = new QToolButton();
  up->setArrowType(Qt::UpArrow);
  down->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up, down}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    box->addWidget(b);
  }
  return w;
}
}  // namespace

namespace {
std::unique_ptr<Control::Impl> MakeArrowsImpl() {
  QToolButton *up = nullptr, *down = nullptr;
  QWidget* w = MakeArrows(up, down);
  up->setObjectName("up");
  down->setObjectName("down");
  return std::make_unique<Control::Impl>(ControlKind::Button, w);
}
}  // namespace

UpDownArrows::UpDownArrows() : Control(MakeArrowsImpl()) {
  std::shared_ptr<bool> alive = impl().alive;
  auto* up = impl().widget->findChild<QToolButton*>("up");
  auto* down = impl().widget->findChild<QToolButton*>("down");
  QObject::connect(up, &QToolButton::clicked, up, [this, alive] {
    if (*alive) Raise(this, &UpDownArrows::Up, "Up");
  });
  QObject::connect(down, &QToolButton::clicked, down, [this, alive] {
    if (*alive) Raise(this, &UpDownArrows::Down, "Down");
  });
}

void UpDownArrows::Up() {
  if (OnUp) OnUp();
}
void UpDownArrows::Down() {
  if (OnDown) OnDown();
}

// ---- ProgressWheel

ProgressWheel::ProgressWheel() : Control(std::make_unique<Impl>(ControlKind::Canvas, new WheelWidget())) {}

}  // namespace platform
