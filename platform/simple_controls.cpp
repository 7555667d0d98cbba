// Text areas, rectangles, group boxes, up-down arrows and the progress wheel.
#include <QGroupBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/controls.h"
#include "platform/fonts_qt.h"
#include "platform/log.h"
#include "platform/window_qt.h"

namespace platform {
namespace {

QString QStr(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QColor QCol(Color c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

// W must be the class the control's constructor made, since qobject_cast gives null for another
// one and the callers use the result directly.
template <class W>
W* WidgetOf(const Control::Impl& d) {
  return qobject_cast<W*>(d.widget.data());
}

template <class T>
void Raise(T* control, void (T::*event)(), const char* name) {
  RunHandler(control->impl(), name, [&] { ControlAccess::Raise(*control, event); });
}

// Paints the whole area in the border colour and then the fill over it, inset on each side: 20 x
// 10 with a border of 3 leaves a fill of 14 x 4.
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

// A busy wheel of twelve spokes. The timer moves the leading spoke every 80 ms, about one turn a
// second, and runs only between the show and hide events, so a hidden wheel costs no repaints.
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
      // How many steps ago spoke i led; adding 12 keeps the remainder from going negative. With
      // mStep 2 and spoke 5 the age is 9 and the opacity 255 - 162 = 93; the oldest, 11, still has
      // 57.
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

class ArrowWidget : public QWidget {
 public:
  int facing = PopupArrow::FacingDown;
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? QColor(0x40, 0x40, 0x40) : QColor(0xA0, 0xA0, 0xA0));
    const double w = width(), h = height();
    QPolygonF t;
    switch (facing) {
      case PopupArrow::FacingUp: t << QPointF(0, h) << QPointF(w, h) << QPointF(w / 2, 0); break;
      case PopupArrow::FacingRight: t << QPointF(0, 0) << QPointF(0, h) << QPointF(w, h / 2); break;
      case PopupArrow::FacingLeft: t << QPointF(w, 0) << QPointF(w, h) << QPointF(0, h / 2); break;
      // Values outside the four directions also point down, since SetFacing stores what it is
      // given.
      default: t << QPointF(0, 0) << QPointF(w, 0) << QPointF(w / 2, h); break;
    }
    p.drawPolygon(t);
  }
};

// A bar with five grip dots along its longer side; a square one counts as horizontal. On an
// upright bar of height 100 the dots lie at 42, 46, 50, 54 and 58.
class DividerWidget : public QWidget {
 public:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xD8, 0xD8, 0xD8));
    p.setPen(QColor(0x90, 0x90, 0x90));
    if (height() > width()) {
      const int x = width() / 2;
      for (int y = height() / 2 - 8; y <= height() / 2 + 8; y += 4) p.drawPoint(x, y);
    } else {
      const int y = height() / 2;
      for (int x = width() / 2 - 8; x <= width() / 2 + 8; x += 4) p.drawPoint(x, y);
    }
  }
};

}  // namespace

// ---- PopupArrow

PopupArrow::PopupArrow() : Control(std::make_unique<Impl>(ControlKind::Button, new ArrowWidget())) {}
// ArrowWidget declares no Q_OBJECT for qobject_cast to test, so the static_cast rests on the
// constructor having made this widget.
int PopupArrow::Facing() const { return static_cast<ArrowWidget*>(impl().widget.data())->facing; }
void PopupArrow::SetFacing(int facing) {
  static_cast<ArrowWidget*>(impl().widget.data())->facing = facing;
  impl().widget->update();
}

// ---- WindowSplitter

WindowSplitter::WindowSplitter() : Control(std::make_unique<Impl>(ControlKind::Canvas, new DividerWidget())) {}

// Keeps only the address: the control is not owned and must still exist whenever SetPosition runs.
void WindowSplitter::AddControl(Control& control, bool beforeSplitter) {
  (beforeSplitter ? mBefore : mAfter).push_back(&control);
}

int WindowSplitter::Position() const { return Vertical() ? Left() : Top(); }

// Moves the divider within its limits, stretches the controls on both sides to meet it, then
// reports the move. The outer edges of the controls are meant as fixed points; the edges facing
// the divider shift.
void WindowSplitter::SetPosition(int position) {
  const bool v = Vertical();
  auto start = [v](const Control* c) { return v ? c->Left() : c->Top(); };
  auto extent = [v](const Control* c) { return v ? c->Width() : c->Height(); };
  const int thickness = v ? Width() : Height();
  // The outer edges of the two sides.
  int low = 0;
  // Used when no control follows the divider: the window's far edge or, with no window, the
  // divider's own far edge at the requested position.
  int high = TrueWindow() ? (v ? TrueWindow()->Width() : TrueWindow()->Height()) : position + thickness;
  if (!mBefore.empty()) {
    low = start(mBefore.front());
    for (const Control* c : mBefore) low = std::min(low, start(c));
  }
  if (!mAfter.empty()) {
    high = start(mAfter.front()) + extent(mAfter.front());
    for (const Control* c : mAfter) high = std::max(high, start(c) + extent(c));
  }
  const int lowest = low + std::max(0, MinBeforeArea);
  const int highest = high - std::max(0, MinAfterArea) - thickness;
  // With low 0, high 400, thickness 8 and minimums of 50 and 100, the range is 50 to 292, so 350
  // becomes 292. When both minimums do not fit, max is applied last and the side before the
  // divider wins.
  position = std::max(lowest, std::min(position, highest));
  // A drag held against a limit ends here, without resizing or an event.
  if (position == Position()) return;
  if (v) SetLeft(position); else SetTop(position);
  for (Control* c : mBefore) {
    if (v) c->SetWidth(std::max(0, position - c->Left()));
    else c->SetHeight(std::max(0, position - c->Top()));
  }
  for (Control* c : mAfter) {
    // Taken before SetLeft or SetTop, which would shift it. A control reaching from 208 to 400
    // keeps its end at 400: with the divider at 292, from is 300 and the width 100.
    const int end = start(c) + extent(c);
    const int from = position + thickness;
    if (v) {
      c->SetLeft(from);
      c->SetWidth(std::max(0, end - from));
    } else {
      c->SetTop(from);
      c->SetHeight(std::max(0, end - from));
    }
  }
  // Comes last, so that the handler sees the final layout.
  RunHandler(impl(), "SplitterMoved", [&] { SplitterMoved(position); });
}

bool WindowSplitter::MouseDown(int x, int y) {
  Control::MouseDown(x, y);
  mGrab = Vertical() ? x : y;
  return true;  // the divider always follows its own press
}

void WindowSplitter::MouseDrag(int x, int y) {
  Control::MouseDrag(x, y);
  // x and y count from the divider, which moves along: grabbed at 3, a pointer at 13 takes it from
  // 200 to 210, and the pointer is then at 3 again. Without mGrab the divider's edge would jump to
  // the pointer.
  SetPosition(Position() + (Vertical() ? x : y) - mGrab);
}

void WindowSplitter::MouseUp(int x, int y) {
  SetPosition(Position() + (Vertical() ? x : y) - mGrab);
  Control::MouseUp(x, y);
}

void WindowSplitter::SplitterMoved(int position) {
  if (OnSplitterMoved) OnSplitterMoved(position);
}

// ---- TextArea

namespace {
// The mouse reaches a text area through its viewport.
std::unique_ptr<Control::Impl> MakeTextAreaImpl() {
  auto* e = new QPlainTextEdit();
  return std::make_unique<Control::Impl>(ControlKind::TextField, e, e->viewport());
}
}  // namespace

TextArea::TextArea() : Control(MakeTextAreaImpl()) {
  auto* e = WidgetOf<QPlainTextEdit>(impl());
  e->setFont(PlatformFont("System", 12));
  // The lambda holds its own share of the flag, so the flag can be read before the control is
  // touched, even if the control has gone while the signal is still connected.
  std::shared_ptr<bool> alive = impl().alive;
  QObject::connect(e, &QPlainTextEdit::textChanged, e, [this, alive] {
    if (*alive) Raise(this, &TextArea::TextChange, "TextChange");
  });
}
std::string TextArea::Text() const { return WidgetOf<QPlainTextEdit>(impl())->toPlainText().toStdString(); }
void TextArea::SetText(const std::string& text) {
  auto* e = WidgetOf<QPlainTextEdit>(impl());
  // Setting the same text again would still reset the caret and the undo history and raise
  // TextChange, so it is skipped.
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
namespace {
// Text positions: the platform counts characters, the toolkit UTF-16 units.
int UnitsToChars(const QString& text, int units) {
  units = std::clamp(units, 0, static_cast<int>(text.size()));
  int chars = 0;
  // A surrogate pair takes two units but counts once. For a letter, a pair and a letter, 3 units
  // give 2 characters; 2 units, in the middle of the pair, also give 2.
  for (int i = 0; i < units; ++i, ++chars)
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
  return chars;
}
// The way back: 2 characters of the same text give 3 units. A count past the end stops at the
// text's size and a negative one gives 0, so the result is a valid cursor position.
int CharsToUnits(const QString& text, int chars) {
  int i = 0;
  for (int c = 0; c < chars && i < text.size(); ++c, ++i)
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
  return i;
}
}  // namespace

int TextArea::SelStart() const {
  auto* e = WidgetOf<QPlainTextEdit>(impl());
  return UnitsToChars(e->toPlainText(), e->textCursor().selectionStart());
}
// Moving the cursor without keeping the anchor drops the selection, so SelStart has to be set
// before SelLength. textCursor returns a copy, which takes effect through setTextCursor.
void TextArea::SetSelStart(int start) {
  auto* e = WidgetOf<QPlainTextEdit>(impl());
  QTextCursor c = e->textCursor();
  c.setPosition(CharsToUnits(e->toPlainText(), std::max(0, start)));
  e->setTextCursor(c);
}
int TextArea::SelLength() const {
  auto* e = WidgetOf<QPlainTextEdit>(impl());
  const QString text = e->toPlainText();
  const QTextCursor c = e->textCursor();
  return UnitsToChars(text, c.selectionEnd()) - UnitsToChars(text, c.selectionStart());
}
// Collapses the cursor at the start of the selection, making that the anchor, then extends it.
// Lengths are in characters: in a letter, a pair and a letter, start 1 and length 1 select units 1
// to 3.
void TextArea::SetSelLength(int length) {
  auto* e = WidgetOf<QPlainTextEdit>(impl());
  const QString text = e->toPlainText();
  QTextCursor c = e->textCursor();
  const int start = c.selectionStart();
  c.setPosition(start);
  const int startChars = UnitsToChars(text, start);
  c.setPosition(CharsToUnits(text, startChars + std::max(0, length)), QTextCursor::KeepAnchor);
  e->setTextCursor(c);
}
std::string TextArea::SelText() const {
  // The selected text with its line breaks as typed (the toolkit marks them as paragraph ends).
  return WidgetOf<QPlainTextEdit>(impl())->textCursor().selectedText().replace(QChar(0x2029), QChar('\n')).toStdString();
}
void TextArea::SetSelText(const std::string& text) {
  auto* e = WidgetOf<QPlainTextEdit>(impl());
  QTextCursor c = e->textCursor();
  c.insertText(QStr(text));
  e->setTextCursor(c);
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
  // A single & in a title marks a shortcut letter, so it is doubled here and undone in Caption: "A
  // & B" is held as "A && B".
  WidgetOf<QGroupBox>(impl())->setTitle(QStr(caption).replace("&", "&&"));
}

// ---- UpDownArrows

namespace {
// The layout makes both buttons children of w, so they are destroyed with it; up and down only
// point at them.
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
  // The UpDownArrows constructor finds the buttons again by these names, so both places must
  // agree.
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
