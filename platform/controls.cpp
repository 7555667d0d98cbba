/*
 * Builds the canvas, label, push button and container controls on Qt widgets. Each control's
 * widget is made first and then handed to the Impl that the Control base keeps. Paint, click,
 * resize and pointer events run through RunHandler and end in a virtual method, whose base version
 * calls the matching On function if one is set. The canvas, the container and the button's click
 * connection share the Impl's alive flag and drop events once it is false. Label setters record
 * their value in the Impl first and then pass the whole look to the widget.
 */
#include "platform/controls.h"

#include <QChildEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>

#include "platform/fonts_qt.h"
#include "platform/log.h"
#include "platform/picture_codecs.h"
#include "platform/picture_qt.h"
#include "platform/window_qt.h"

namespace platform {
namespace {

QString QStr(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QColor QCol(Color c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

class CanvasWidget : public QWidget {
 public:
  // The widget exists before its Impl, so the link is made in this second step. Until then mAlive
  // is null and paintEvent draws nothing.
  void Attach(Control::Impl* impl) {
    mImpl = impl;
    mAlive = impl->alive;
  }

  void paintEvent(QPaintEvent*) override {
    // Both tests are needed: a null pointer means not attached yet, a false flag means the control
    // is gone and mImpl must not be touched.
    if (!mAlive || !*mAlive) return;
    Control::Impl* d = mImpl;
    QPainter p(this);
    if (d->backdrop) p.drawImage(0, 0, CompositeImage(*d->backdrop));
    // The unchecked cast relies on MakeCanvasImpl, which serves the Canvas constructor, being
    // where this widget is created.
    auto* canvas = static_cast<Canvas*>(d->self);
    // Declared after the painter, so this reference is released before the painter is destroyed.
    // Drawing goes to the same painter and so lands on top of the backdrop.
    std::shared_ptr<Graphics> g = GraphicsForPainter(&p, width(), height());
    RunHandler(*d, "Paint", [&] { ControlAccess::Paint(*canvas, *g); });
  }

 private:
  Control::Impl* mImpl = nullptr;
  std::shared_ptr<bool> mAlive;  // false once the control is gone
};

// The platform side of one control, with its widget made before it.
template <class W>
std::unique_ptr<Control::Impl> MakeImpl(ControlKind kind, W* widget) {
  return std::make_unique<Control::Impl>(kind, widget);
}

}  // namespace

// ---- Canvas

namespace {
std::unique_ptr<Control::Impl> MakeCanvasImpl() {
  // The widget keeps a plain pointer to the Impl. Returning the unique_ptr moves ownership but not
  // the object, so that pointer stays valid.
  auto* w = new CanvasWidget();
  auto impl = MakeImpl(ControlKind::Canvas, w);
  w->Attach(impl.get());
  return impl;
}
}  // namespace

Canvas::Canvas() : Control(MakeCanvasImpl()) {}

PicturePtr Canvas::Backdrop() const { return impl().backdrop; }
void Canvas::SetBackdrop(PicturePtr picture) {
  impl().backdrop = std::move(picture);
  if (impl().widget) impl().widget->update();
}
bool Canvas::SetBackdropFile(const std::string& path) {
  PicturePtr picture = OpenPictureFile(path);
  if (!picture) DebugLog(impl().EventName("Backdrop") + ": cannot read " + path);
  SetBackdrop(picture);
  return picture != nullptr;
}
void Canvas::Refresh(bool) {
  // update() queues a repaint instead of painting at once, so several calls before the next paint
  // event cost one repaint. The argument has no effect.
  if (impl().widget) impl().widget->update();
}
void Canvas::Paint(Graphics& g) {
  // An override that does not call this base version silences OnPaint.
  if (OnPaint) OnPaint(g);
}
void Canvas::DoubleClick(int x, int y) {
  if (OnDoubleClick) OnDoubleClick(x, y);
}

// ---- Label

namespace {
// A label's text look. Taken on by the widget when it is polished, before it is first shown, and
// at once afterwards: a label given its size, weight and colour one by one while its window is
// built sets its font and palette once.
struct LabelLook {
  double textSize = 0;
  bool bold = false;
  Color textColor = 0;
  bool enabled = true;
  int align = 0;
};

class LabelWidget : public QLabel {
 public:
  void SetLook(const LabelLook& look) {
    mLook = look;
    // Before the polish the look is only stored and the latest one wins; the Polish event then
    // applies it once.
    if (testAttribute(Qt::WA_WState_Polished)) Apply();
  }

 protected:
  bool event(QEvent* e) override {
    const bool taken = QLabel::event(e);
    if (e->type() == QEvent::Polish) Apply();  // after the style's own polish
    return taken;
  }

 private:
  void Apply() {
    const QFont font = PlatformFont("System", mLook.textSize, mLook.bold);
    // Font and palette are set only when they differ, so a change of colour alone does not set the
    // font again.
    if (font != this->font()) setFont(font);
    QPalette pal = palette();
    QColor shown = QCol(mLook.textColor);
    // Disabled: its own colour at a little over half strength over whatever lies behind it, the
    // look of a disabled label of any colour on any backdrop (white on a dark bar turns grey).
    if (!mLook.enabled) shown.setAlpha(140);
    // Qt would take a disabled widget's text colour from the Disabled group. Giving all three
    // groups the same colour leaves the alpha above as the one sign of the state.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      pal.setColor(group, QPalette::WindowText, shown);
    if (pal != palette()) setPalette(pal);
    // AlignDefault and unknown values fall through to left.
    Qt::Alignment h = mLook.align == Label::AlignCenter ? Qt::AlignHCenter
                      : mLook.align == Label::AlignRight ? Qt::AlignRight
                                                         : Qt::AlignLeft;
    setAlignment(h | Qt::AlignTop);
  }

  LabelLook mLook;
};
}  // namespace

void ApplyLabelLook(Control::Impl& d) {
  // LabelWidget declares no Q_OBJECT, so qobject_cast cannot identify it and dynamic_cast is used.
  // The look is a snapshot of the Impl's fields: a change to one of them, enabled included, shows
  // only after another call.
  auto* label = dynamic_cast<LabelWidget*>(d.widget.data());
  if (!label) return;
  label->SetLook({d.textSize, d.bold, d.textColor, d.enabled, d.align});
}

namespace {
std::unique_ptr<Control::Impl> MakeLabelImpl() {
  auto* w = new LabelWidget();
  // Qt's default format guesses, and would render text that looks like HTML as markup.
  w->setTextFormat(Qt::PlainText);
  w->setTextInteractionFlags(Qt::NoTextInteraction);
  w->setAttribute(Qt::WA_TranslucentBackground);
  w->setAutoFillBackground(false);
  w->setContentsMargins(0, 0, 0, 0);
  w->setMargin(0);
  w->setIndent(0);
  auto impl = MakeImpl(ControlKind::Label, w);
  // The widget is not polished yet, so this only stores the Impl's starting look for the first
  // show.
  ApplyLabelLook(*impl);
  return impl;
}
QLabel* LabelOf(const Control::Impl& d) { return qobject_cast<QLabel*>(d.widget.data()); }
}  // namespace

Label::Label() : Control(MakeLabelImpl()) {}

std::string Label::Text() const {
  // Text and word wrap live in the widget itself, so without one they read as empty and false.
  // Colour, size, weight and alignment come from the Impl and do not depend on it.
  QLabel* l = LabelOf(impl());
  return l ? l->text().toStdString() : std::string();
}
void Label::SetText(const std::string& text) {
  if (QLabel* l = LabelOf(impl())) l->setText(QStr(text));
}
Color Label::TextColor() const { return impl().textColor; }
void Label::SetTextColor(Color color) {
  impl().textColor = color;
  ApplyLabelLook(impl());
}
double Label::TextSize() const { return impl().textSize; }
void Label::SetTextSize(double size) {
  impl().textSize = size;
  ApplyLabelLook(impl());
}
bool Label::Bold() const { return impl().bold; }
void Label::SetBold(bool bold) {
  impl().bold = bold;
  ApplyLabelLook(impl());
}
int Label::TextAlign() const { return impl().align; }
void Label::SetTextAlign(int align) {
  impl().align = align;
  ApplyLabelLook(impl());
}
bool Label::Multiline() const {
  QLabel* l = LabelOf(impl());
  return l && l->wordWrap();
}
void Label::SetMultiline(bool multiline) {
  if (QLabel* l = LabelOf(impl())) l->setWordWrap(multiline);
}

// ---- PushButton

namespace {
QPushButton* ButtonOf(const Control::Impl& d) { return qobject_cast<QPushButton*>(d.widget.data()); }
}  // namespace

PushButton::PushButton() : Control(MakeImpl(ControlKind::PushButton, new QPushButton())) {
  QPushButton* b = ButtonOf(impl());
  // Inside a dialog Qt makes push buttons auto-default, which would let Return press a button that
  // was never set as the default.
  b->setAutoDefault(false);
  b->setFont(PlatformFont("System", 12));
  // The lambda holds its own reference to the flag, so it can test it even after the control is
  // gone, before using this. The virtual call happens at click time and so reaches a subclass's
  // Action.
  std::shared_ptr<bool> alive = impl().alive;
  QObject::connect(b, &QPushButton::clicked, b, [this, alive] {
    if (!*alive) return;
    RunHandler(impl(), "Action", [this] { Action(); });
  });
}

std::string PushButton::Caption() const {
  QPushButton* b = ButtonOf(impl());
  // Shown as written: "&" is doubled for Qt, so undo that on the way out.
  return b ? b->text().replace("&&", "&").toStdString() : std::string();
}
void PushButton::SetCaption(const std::string& caption) {
  // Qt would take a single "&" as a mnemonic mark. "A && B" is stored as "A &&&& B", and Caption,
  // replacing pairs from the left, returns "A && B".
  if (QPushButton* b = ButtonOf(impl())) b->setText(QStr(caption).replace("&", "&&"));
}
bool PushButton::Default() const { return impl().isDefault; }
void PushButton::SetDefault(bool isDefault) {
  impl().isDefault = isDefault;
  if (QPushButton* b = ButtonOf(impl())) b->setDefault(isDefault);
}
bool PushButton::Cancel() const { return impl().isCancel; }
// Only recorded here, with nothing passed to the widget, unlike SetDefault: whatever handles the
// cancel key has to read the flag.
void PushButton::SetCancel(bool isCancel) { impl().isCancel = isCancel; }
void PushButton::Push() {
  QPushButton* b = ButtonOf(impl());
  // isVisible and isEnabled also take the parents into account, so a button in a hidden or
  // disabled container is not pushed. click() emits clicked and thus takes the same path as a
  // user's press.
  if (b && b->isEnabled() && b->isVisible()) b->click();
}
void PushButton::Action() {
  if (OnAction) OnAction();
}

// ---- ContainerControl

namespace {
// Raises the container's size changes and the pointer's moves over it and its own controls.
class ContainerWidget : public QWidget {
 public:
  // Without tracking Qt sends moves only while a button is held, which are the very ones Move is
  // not called for.
  ContainerWidget() { setMouseTracking(true); }
  void Attach(Control::Impl* impl) {
    mImpl = impl;
    mAlive = impl->alive;
  }

 protected:
  bool event(QEvent* e) override {
    // A press never propagates to a parent, so the moves over the container's own controls are
    // watched on them.
    if (e->type() == QEvent::ChildAdded)
      if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child())) {
        w->setMouseTracking(true);
        // Only direct children are watched; a widget nested deeper gets no filter from here.
        w->installEventFilter(this);
      }
    return QWidget::event(e);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::MouseMove)
      if (auto* w = qobject_cast<QWidget*>(watched); w && w->parentWidget() == this) {
        auto* m = static_cast<QMouseEvent*>(e);
        // Translates to container coordinates: point (5, 5) in a child placed at (20, 10) is
        // reported as (25, 15).
        if (m->buttons() == Qt::NoButton) Move(w->mapTo(this, m->position().toPoint()));
      }
    // False lets the child handle the event as usual; the container only observes.
    return false;
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    // Size changes that arrive before Attach, or after the control is gone, raise nothing.
    if (!mAlive || !*mAlive) return;
    auto* c = static_cast<ContainerControl*>(mImpl->self);
    RunHandler(*mImpl, "Resized", [&] { ControlAccess::Resized(*c); });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (e->buttons() == Qt::NoButton) Move(e->position().toPoint());
    QWidget::mouseMoveEvent(e);
  }
  void Move(QPoint p) {
    if (!mAlive || !*mAlive) return;
    auto* c = static_cast<ContainerControl*>(mImpl->self);
    RunHandler(*mImpl, "MouseMove", [&] { ControlAccess::MouseMove(*c, p.x(), p.y()); });
  }

 private:
  Control::Impl* mImpl = nullptr;
  std::shared_ptr<bool> mAlive;
};

std::unique_ptr<Control::Impl> MakeContainerImpl() {
  auto* w = new ContainerWidget();
  auto impl = MakeImpl(ControlKind::Container, w);
  w->Attach(impl.get());
  return impl;
}
}  // namespace

ContainerControl::ContainerControl() : Control(MakeContainerImpl()) {}
void ContainerControl::Resized() {
  if (OnResized) OnResized();
}
void ContainerControl::MouseMove(int x, int y) {
  if (OnMouseMove) OnMouseMove(x, y);
}

}  // namespace platform
