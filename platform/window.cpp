#include "platform/window.h"

#include <algorithm>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QEnterEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QThread>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <functional>

#include "platform/controls.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "platform/picture_codecs.h"
#include "platform/picture_qt.h"
#include "platform/screen.h"
#include "platform/thread.h"
#include "platform/type_name.h"
#include "platform/window_qt.h"

namespace platform {
namespace {

// How often a held, claimed press is reported while the pointer stays still.
constexpr int kDragReportMs = 50;

QString QStr(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

bool gContextualPress = false;

// Every control's mouse input passes here first: the press protocol of platform/window.h.
class PressFilter : public QObject {
 public:
  PressFilter(Control::Impl* impl, QWidget* input)
      : QObject(input), mImpl(impl), mInput(input), mAlive(impl->alive) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!*mAlive || watched != mInput) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        return Press(static_cast<QMouseEvent*>(event));
      case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        const bool eaten = Press(e);
        // A canvas hears of the second press as a double click too, after its MouseDown.
        if (auto* canvas = dynamic_cast<Canvas*>(mImpl->self); canvas && *mAlive && !mImpl->claimed &&
                                                              e->button() == Qt::LeftButton) {
          const QPoint p = Pos(e);
          Dispatch("DoubleClick", [&] { ControlAccess::DoubleClick(*canvas, p.x(), p.y()); });
        }
        return eaten;
      }
      case QEvent::ContextMenu:
        // The toolkit's own menu never follows a right press that MouseDown took or answered with
        // a menu of its own.
        if (static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Mouse || !mContextTaken)
          return false;
        mContextTaken = false;
        return true;
      case QEvent::MouseMove:
        if (!mImpl->claimed) return false;
        Drag(Pos(static_cast<QMouseEvent*>(event)));
        return true;
      case QEvent::MouseButtonRelease:
        return Release(static_cast<QMouseEvent*>(event));
      case QEvent::Wheel:
        return Wheel(static_cast<QWheelEvent*>(event));
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (!(mImpl->dropKinds & DropKindsOffered(e->mimeData()))) return false;
        e->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (!(mImpl->dropKinds & DropKindsOffered(e->mimeData()))) return false;
        e->acceptProposedAction();
        DragItem item = DragItemFrom(e->mimeData(), mImpl->dropKinds);
        const QPoint p = Pos(e);
        item.DropLeft = p.x();
        item.DropTop = p.y();
        Dispatch("DropObject", [&] { ControlAccess::DropObject(*mImpl->self, item); });
        return true;
      }
      case QEvent::Enter:
        Dispatch("MouseEnter", [this] { ControlAccess::MouseEnter(*mImpl->self); });
        return false;
      case QEvent::Leave:
        Dispatch("MouseExit", [this] { ControlAccess::MouseExit(*mImpl->self); });
        return false;
      default:
        return false;
    }
  }

 private:
  // A position in the control's own coordinates (the input may come from a part of it).
  template <class E>
  QPoint Pos(E* e) const {
    const QPoint p = e->position().toPoint();
    return mInput == mImpl->widget || !mImpl->widget ? p : mInput->mapTo(mImpl->widget, p);
  }

  // Runs one event handler; false when the control is gone afterwards.
  bool Dispatch(const char* event, const std::function<void()>& f) {
    std::shared_ptr<bool> alive = mAlive;
    RunHandler(*mImpl, event, f);
    return *alive;
  }

  bool Press(QMouseEvent* e) {
    if (mImpl->claimed) return true;  // a second button during a claimed press
    gContextualPress = e->button() == Qt::RightButton ||
                       (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier));
    const QPoint p = Pos(e);
    bool claim = false;
    std::shared_ptr<bool> alive = mAlive;
    mContextTaken = false;
    const int menus = PopUpCount();
    if (!Dispatch("MouseDown", [&] { claim = ControlAccess::MouseDown(*mImpl->self, p.x(), p.y()); }))
      return true;
    mContextTaken = e->button() == Qt::RightButton && (claim || PopUpCount() != menus);
    if (!claim) {
      // The control's own handling, never the parent's.
      e->setAccepted(true);
      return false;
    }
    // A handler that ran a menu or a dialog may have let the release go elsewhere: then the press
    // ends here, and the next one reaches the control again.
    if (!(QGuiApplication::mouseButtons() & e->button())) {
      const QPoint at = mImpl->widget ? mImpl->widget->mapFromGlobal(QCursor::pos()) : p;
      Dispatch("MouseUp", [&] { ControlAccess::MouseUp(*mImpl->self, at.x(), at.y()); });
      return true;
    }
    mImpl->claimed = true;
    mImpl->claimedButton = e->button();
    if (!mImpl->dragTimer) {
      mImpl->dragTimer = new QTimer(this);
      mImpl->dragTimer->setInterval(kDragReportMs);
      QObject::connect(mImpl->dragTimer, &QTimer::timeout, this, [this] {
        if (!*mAlive || !mImpl->claimed || !mImpl->widget) return;
        Drag(mImpl->widget->mapFromGlobal(QCursor::pos()));
      });
    }
    mImpl->dragTimer->start();
    Drag(p);
    return true;
  }

  bool Wheel(QWheelEvent* e) {
    // Qt counts 120 per notch, positive away from the user and to the left.
    const QPoint a = e->angleDelta();
    const int dx = -a.x() / 3, dy = -a.y() / 3;
    const QPoint p = Pos(e);
    bool consumed = false;
    if (!Dispatch("MouseWheel", [&] { consumed = ControlAccess::MouseWheel(*mImpl->self, p.x(), p.y(), dx, dy); }))
      return true;
    if (consumed) e->accept();
    return consumed;
  }

  void Drag(QPoint p) {
    Dispatch("MouseDrag", [&] { ControlAccess::MouseDrag(*mImpl->self, p.x(), p.y()); });
  }

  bool Release(QMouseEvent* e) {
    if (!mImpl->claimed) return false;
    if (e->button() != mImpl->claimedButton) return true;
    mImpl->claimed = false;
    if (mImpl->dragTimer) mImpl->dragTimer->stop();
    const QPoint p = Pos(e);
    Dispatch("MouseUp", [&] { ControlAccess::MouseUp(*mImpl->self, p.x(), p.y()); });
    return true;
  }

  Control::Impl* mImpl;
  QWidget* mInput;
  std::shared_ptr<bool> mAlive;
  bool mContextTaken = false;  // the last right press was taken by MouseDown
};

// The client widget of a window: draws the backdrop and turns Qt's window events into ours.
class WindowWidgetImpl : public QWidget {
 public:
  explicit WindowWidgetImpl(Window::Impl* impl) : mImpl(impl), mAlive(impl->alive) {}

  void paintEvent(QPaintEvent*) override {
    if (!*mAlive || !mImpl->backdrop) return;
    QPainter p(this);
    p.drawImage(0, 0, CompositeImage(*mImpl->backdrop));
  }
  void moveEvent(QMoveEvent* e) override {
    QWidget::moveEvent(e);
    Raise("Moved");
  }
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange) {
      Raise(isActiveWindow() ? "Activate" : "Deactivate");
    } else if (e->type() == QEvent::WindowStateChange) {
      const auto old = static_cast<QWindowStateChangeEvent*>(e)->oldState();
      const bool wasMin = old & Qt::WindowMinimized, isMin = windowState() & Qt::WindowMinimized;
      if (isMin && !wasMin) Raise("Minimize");
      if (!isMin && wasMin) Raise("Restore");
    }
  }
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (*mAlive && (mImpl->dropKinds & DropKindsOffered(e->mimeData()))) e->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (*mAlive && (mImpl->dropKinds & DropKindsOffered(e->mimeData()))) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override;
  void closeEvent(QCloseEvent* e) override {
    // The close box: our Close decides (and hides the window itself).
    e->ignore();
    if (!*mAlive || mImpl->closed) return;
    mImpl->self->Close();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (*mAlive && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape)) {
      const bool cancel = e->key() == Qt::Key_Escape;
      for (QPushButton* b : findChildren<QPushButton*>()) {
        auto* pb = dynamic_cast<PushButton*>(FindControl(b));
        if (pb && (cancel ? pb->Cancel() : pb->Default()) && b->isVisibleTo(this) && b->isEnabled()) {
          pb->Push();
          return;
        }
      }
    }
    const bool escape = e->key() == Qt::Key_Escape, enter = e->key() == Qt::Key_Enter;
    if (RaiseKeyDown(escape ? "\x1B" : enter ? "\r" : e->text().toStdString())) return;
    QWidget::keyPressEvent(e);
  }
  // The window's KeyDown for a key no control took; true when handled.
  bool RaiseKeyDown(const std::string& key);

  // Raises a window event once the window has opened (and until it closes).
  void Raise(const char* event);

  static Control* FindControl(QWidget* w);
  Window* Owner() const { return *mAlive && !mImpl->closed ? mImpl->self : nullptr; }

 private:
  Window::Impl* mImpl;
  std::shared_ptr<bool> mAlive;
};

}  // namespace

struct WindowAccess {
  static bool KeyDown(Window& w, const std::string& key) { return w.KeyDown(key); }
  static void ApplyLocks(Window& w, int dx, int dy) { w.ApplyLocks(dx, dy); }
  static void DropObject(Window& w, DragItem& obj) { w.DropObject(obj); }
  static void Raise(Window& w, const std::string& event) {
    if (event == "Moved") w.Moved();
    else if (event == "Resized") w.Resized();
    else if (event == "Activate") w.Activate();
    else if (event == "Deactivate") w.Deactivate();
    else if (event == "Minimize") w.MinimizeEvent();
    else if (event == "Restore") w.RestoreEvent();
  }
};

namespace {

void WindowWidgetImpl::dropEvent(QDropEvent* e) {
  if (!*mAlive || !(mImpl->dropKinds & DropKindsOffered(e->mimeData()))) return;
  e->acceptProposedAction();
  DragItem item = DragItemFrom(e->mimeData(), mImpl->dropKinds);
  item.DropLeft = e->position().toPoint().x();
  item.DropTop = e->position().toPoint().y();
  Window* w = mImpl->self;
  RunHandler(w, w->Name() + ".DropObject", [&] { WindowAccess::DropObject(*w, item); });
}

bool WindowWidgetImpl::RaiseKeyDown(const std::string& key) {
  if (!*mAlive || !mImpl->opened || mImpl->closed || key.empty()) return false;
  bool handled = false;
  Window* w = mImpl->self;
  RunHandler(w, w->Name() + ".KeyDown", [&] { handled = WindowAccess::KeyDown(*w, key); });
  return handled;
}

void WindowWidgetImpl::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The locks move controls by the change since they were last laid out: a resize event's old
  // size need not be the size of the event before it (quick resizes while the window manager
  // still answers earlier ones).
  if (*mAlive) {
    const QSize was = mImpl->laidOut.isValid() ? mImpl->laidOut : e->oldSize();
    mImpl->laidOut = e->size();
    if (was.isValid())
      WindowAccess::ApplyLocks(*mImpl->self, e->size().width() - was.width(), e->size().height() - was.height());
  }
  Raise("Resized");
}

void WindowWidgetImpl::Raise(const char* event) {
  if (!*mAlive || !mImpl->opened || mImpl->closed) return;
  Window* w = mImpl->self;
  std::string ev = event;
  RunHandler(w, w->Name() + "." + ev, [w, ev] { WindowAccess::Raise(*w, ev); });
}

const char* const kControlProperty = "snapquilControl";

Control* WindowWidgetImpl::FindControl(QWidget* w) {
  QVariant v = w->property(kControlProperty);
  return v.isValid() ? static_cast<Control*>(v.value<void*>()) : nullptr;
}

}  // namespace

// ---- Handlers

HandlerScope::HandlerScope(const Window* window) {
  if (!window) return;
  mRunning = window->impl().handlers;
  ++mRunning->count;
}

HandlerScope::~HandlerScope() {
  if (!mRunning || --mRunning->count > 0 || !mRunning->whenNoneRuns) return;
  std::function<void()> release = std::move(mRunning->whenNoneRuns);
  mRunning->whenNoneRuns = nullptr;
  release();
}

bool RunHandler(const Window* window, const std::string& name, const std::function<void()>& f) {
  HandlerScope scope(window);
  return CatchAndLog(name, f);
}

bool RunHandler(const Control::Impl& control, const char* event, const std::function<void()>& f) {
  HandlerScope scope(control.self ? control.self->TrueWindow() : nullptr);
  return CatchAndLog(control.EventName(event), f);
}

// ---- Control

Control::Impl::Impl(ControlKind k, QWidget* w, QWidget* input) : kind(k), widget(w) {
  if (!input) input = w;
  // A press never reaches the parent, whatever the control does with it.
  w->setAttribute(Qt::WA_NoMousePropagation);
  input->setAttribute(Qt::WA_NoMousePropagation);
  input->installEventFilter(new PressFilter(this, input));
  this->input = input;
}

// Links dragged alone come with their addresses as a text (from the source or from Qt): that text
// is no text of its own.
bool TextIsOnlyTheLinks(const QMimeData* data) {
  if (!data->hasUrls()) return false;
  QStringList links;
  for (const QUrl& u : data->urls()) links << u.toString();
  const QString text = data->text().trimmed();
  return text == links.join(QLatin1Char('\n')).trimmed() || text == links.join(QStringLiteral("\r\n")).trimmed();
}

int DropKindsOffered(const QMimeData* data) {
  if (!data) return 0;
  int kinds = 0;
  for (const QUrl& u : data->urls())
    if (u.isLocalFile()) kinds |= 1;
  if (data->hasText() && !TextIsOnlyTheLinks(data)) kinds |= 2;
  if (data->hasImage() || data->hasFormat("image/png")) kinds |= 4;
  return kinds;
}

DragItem DragItemFrom(const QMimeData* data, int accepted) {
  DragItem item;
  if (!data) return item;

  const int offered = DropKindsOffered(data) & accepted;
  if (offered & 1) {
    for (const QUrl& u : data->urls()) {
      if (!u.isLocalFile()) continue;
      DropItem d;
      d.kind = DropItem::File;
      d.path = u.toLocalFile().toStdString();
      item.Items.push_back(std::move(d));
    }
  }
  if (offered & 2) {
    DropItem d;
    d.kind = DropItem::Text;
    d.text = data->text().toStdString();
    item.Items.push_back(std::move(d));
  }
  if (offered & 4) {
    // Another program's picture comes as file bytes, kept as they came (PNG first) and decoded only
    // when asked, by our codecs; a drag of this process brings the picture itself.
    DropItem d;
    d.kind = DropItem::Picture;
    QStringList formats = data->formats();
    std::stable_partition(formats.begin(), formats.end(), [](const QString& f) { return f == "image/png"; });
    for (const QString& f : formats) {
      if (!f.startsWith("image/")) continue;
      const QByteArray bytes = data->data(f);
      if (!SniffPictureFormat(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) continue;
      d.pictureBytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
      break;
    }
    if (d.pictureBytes.empty() && data->hasFormat("application/x-qt-image"))
      d.picture = FromQImage(qvariant_cast<QImage>(data->imageData()));
    if (d.picture || !d.pictureBytes.empty()) item.Items.push_back(std::move(d));
  }
  return item;
}

void Control::AcceptFileDrop() {
  d->dropKinds |= 1;
  if (d->input) d->input->setAcceptDrops(true);
}
void Control::AcceptTextDrop() {
  d->dropKinds |= 2;
  if (d->input) d->input->setAcceptDrops(true);
}
void Control::AcceptPictureDrop() {
  d->dropKinds |= 4;
  if (d->input) d->input->setAcceptDrops(true);
}
void Control::DropObject(DragItem& obj) {
  if (OnDropObject) OnDropObject(obj);
}

void Window::AcceptFileDrop() {
  d->dropKinds |= 1;
  d->widget->setAcceptDrops(true);
}
void Window::AcceptTextDrop() {
  d->dropKinds |= 2;
  d->widget->setAcceptDrops(true);
}
void Window::AcceptPictureDrop() {
  d->dropKinds |= 4;
  d->widget->setAcceptDrops(true);
}
void Window::DropObject(DragItem& obj) {
  if (OnDropObject) OnDropObject(obj);
}
void Window::EnableMenuItems() {
  if (OnEnableMenuItems) OnEnableMenuItems();
}
void Window::AddMenuHandler(const std::string& item, std::function<bool()> handler) {
  d->menuHandlers.emplace_back(item, std::move(handler));
}
bool Window::HasMenuHandler(const std::string& item) const {
  return std::any_of(d->menuHandlers.begin(), d->menuHandlers.end(), [&](const auto& h) { return h.first == item; });
}
bool Window::MenuAction(const std::string& item) {
  for (const auto& [name, handler] : d->menuHandlers)
    if (name == item && handler && handler()) return true;
  return OnMenuAction ? OnMenuAction(item) : false;
}
bool Window::KeyDown(const std::string& key) { return OnKeyDown ? OnKeyDown(key) : false; }

Window* Window::Active() {
  QWidget* w = QApplication::activeWindow();
  auto* ours = dynamic_cast<WindowWidgetImpl*>(w);
  return ours ? ours->Owner() : nullptr;
}

std::string Control::Impl::EventName(const char* event) const {
  std::string name = self && !self->mName.empty() ? self->mName : self ? ClassName(typeid(*self)) : "Control";
  return name + "." + event;
}

Control::Control(std::unique_ptr<Impl> impl) : d(std::move(impl)) {
  d->self = this;
  d->widget->setProperty(kControlProperty, QVariant::fromValue(static_cast<void*>(this)));
}

Control::~Control() {
  mChildren.clear();
  *d->alive = false;
  if (d->widget && QCoreApplication::instance()) {
    d->widget->setProperty(kControlProperty, QVariant());
    d->widget->hide();
    // Never deleted under a running handler: Qt deletes it once control is back in the loop.
    d->widget->deleteLater();
  }
}

void Control::Adopt(std::unique_ptr<Control> child, const std::string& name, int left, int top,
                    int width, int height, Window* window, Control* parent, int page) {
  child->mName = name;
  child->mWindow = window;
  child->mParent = parent;
  QWidget* parentWidget = parent ? parent->d->widget.data() : WindowWidget(*window);
  if (parent && page >= 0) {
    if (page >= static_cast<int>(parent->d->pages.size())) throw OutOfBoundsException("page " + std::to_string(page));
    parentWidget = parent->d->pages[page];
  }
  child->d->frame = parent ? (parent->d->kind == ControlKind::Container ? parent->d->widget : parent->d->frame)
                           : QPointer<QWidget>(parentWidget);
  child->d->widget->setParent(parentWidget);
  child->d->widget->resize(width, height);
  child->SetLeft(left);
  child->SetTop(top);
  // Shown with its window; at once only where the window is on screen already (polishing a
  // control before its window shows would take its look once more).
  QWidget* w = child->d->widget;
  if (!child->d->visible || parentWidget->isVisible() || w->testAttribute(Qt::WA_WState_ExplicitShowHide))
    w->setVisible(child->d->visible);
  if (parent) {
    parent->mChildren.push_back(std::move(child));
  } else {
    window->mControls.push_back(std::move(child));
  }
}

namespace {
QPoint OriginInFrame(const Control::Impl& d) {
  QWidget* p = d.widget ? d.widget->parentWidget() : nullptr;
  if (!p || !d.frame || p == d.frame) return {0, 0};
  return p->mapTo(d.frame, QPoint(0, 0));
}
}  // namespace

int Control::Left() const { return d->widget ? OriginInFrame(*d).x() + d->widget->x() : 0; }
int Control::Top() const { return d->widget ? OriginInFrame(*d).y() + d->widget->y() : 0; }
int Control::Width() const { return d->widget ? d->widget->width() : 0; }
int Control::Height() const { return d->widget ? d->widget->height() : 0; }

void Control::SetLeft(int left) {
  if (d->widget) d->widget->move(left - OriginInFrame(*d).x(), d->widget->y());
}
void Control::SetTop(int top) {
  if (d->widget) d->widget->move(d->widget->x(), top - OriginInFrame(*d).y());
}
void Control::SetWidth(int width) {
  if (d->widget) d->widget->resize(std::max(0, width), d->widget->height());
}
void Control::SetHeight(int height) {
  if (d->widget) d->widget->resize(d->widget->width(), std::max(0, height));
}

bool Control::Visible() const { return d->visible; }
void Control::SetVisible(bool visible) {
  d->visible = visible;
  if (d->widget) d->widget->setVisible(visible);
}

bool Control::Enabled() const { return d->enabled; }
void Control::SetEnabled(bool enabled) {
  d->enabled = enabled;
  if (!d->widget) return;
  switch (d->kind) {
    case ControlKind::Canvas:
      break;  // a canvas gets its mouse events either way; its pictures show its state
    case ControlKind::Label:
      ApplyLabelLook(*d);  // the disabled look, while it still gets its mouse events
      break;
    default:
      d->widget->setEnabled(enabled);
  }
}

void Control::SetFocus() {
  if (d->widget) d->widget->setFocus(Qt::OtherFocusReason);
}

void Control::SetMouseCursor(MouseCursor cursor) {
  mCursor = cursor;
  if (!d->widget) return;
  switch (cursor) {
    case MouseCursor::FingerPointer: d->widget->setCursor(Qt::PointingHandCursor); break;
    case MouseCursor::IBeam: d->widget->setCursor(Qt::IBeamCursor); break;
    case MouseCursor::Cross: d->widget->setCursor(Qt::CrossCursor); break;
    case MouseCursor::Wait: d->widget->setCursor(Qt::WaitCursor); break;
    case MouseCursor::SplitterEastWest: d->widget->setCursor(Qt::SplitHCursor); break;
    case MouseCursor::SplitterNorthSouth: d->widget->setCursor(Qt::SplitVCursor); break;
    default: d->widget->unsetCursor();
  }
}

void Control::SetHelpTag(const std::string& text) {
  if (d->widget) d->widget->setToolTip(QStr(text).toHtmlEscaped());
}

void Control::RaiseOpen() {
  for (auto& c : mChildren) c->RaiseOpen();
  if (d->opened) return;
  d->opened = true;
  RunHandler(*d, "Open", [this] { Open(); });
}

void Control::Open() {
  if (OnOpen) OnOpen();
}
bool Control::MouseDown(int x, int y) { return OnMouseDown ? OnMouseDown(x, y) : false; }
void Control::MouseDrag(int x, int y) {
  if (OnMouseDrag) OnMouseDrag(x, y);
}
void Control::MouseUp(int x, int y) {
  if (OnMouseUp) OnMouseUp(x, y);
}
bool Control::MouseWheel(int x, int y, int deltaX, int deltaY) {
  return OnMouseWheel ? OnMouseWheel(x, y, deltaX, deltaY) : false;
}
void Control::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter();
}
void Control::MouseExit() {
  if (OnMouseExit) OnMouseExit();
}

// ---- Window

QWidget* WindowWidget(const Window& window) { return window.impl().widget; }

Window::Window(Frame frame) : d(std::make_unique<Impl>()) {
  d->self = this;
  d->frame = frame;
  auto* w = new WindowWidgetImpl(d.get());
  d->widget = w;
  Qt::WindowFlags flags;
  switch (frame) {
    case Frame::Document:
      flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
              Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
      break;
    case Frame::MovableModal:
      flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
      break;
    case Frame::FloatingNoFocus:
      flags = Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
              Qt::WindowCloseButtonHint;
      w->setAttribute(Qt::WA_ShowWithoutActivating);
      break;
  }
  w->setWindowFlags(flags);
  InstallMenuShortcuts(w);
  InstallPopupTyping();
  InstallFlushBeforeWaiting();
  w->resize(300, 300);
}

Window::~Window() {
  mControls.clear();
  *d->alive = false;
  if (d->modalLoop) d->modalLoop->quit();
  if (d->widget && QCoreApplication::instance()) {
    d->widget->hide();
    d->widget->deleteLater();
  }
}

Control* Window::Find(const std::string& name) const {
  std::function<Control*(const std::vector<std::unique_ptr<Control>>&)> walk =
      [&](const std::vector<std::unique_ptr<Control>>& list) -> Control* {
    for (const auto& c : list) {
      if (c->Name() == name) return c.get();
      if (Control* hit = walk(c->mChildren)) return hit;
    }
    return nullptr;
  };
  return walk(mControls);
}

bool IsContextualClick() { return gContextualPress; }

std::vector<Control*> Window::Members(const std::string& name) const {
  std::vector<Control*> members;
  std::function<void(const std::vector<std::unique_ptr<Control>>&)> walk =
      [&](const std::vector<std::unique_ptr<Control>>& list) {
        for (const auto& c : list) {
          if (c->Name() == name && c->Index() >= 0) members.push_back(c.get());
          walk(c->mChildren);
        }
      };
  walk(mControls);
  std::stable_sort(members.begin(), members.end(),
                   [](const Control* a, const Control* b) { return a->Index() < b->Index(); });
  return members;
}

Control* Window::Find(const std::string& name, int index) const {
  for (Control* c : Members(name))
    if (c->Index() == index) return c;
  return nullptr;
}

void Window::Adopt(std::unique_ptr<Control> control, const std::string& name, int left, int top,
                   int width, int height) {
  Control::Adopt(std::move(control), name, left, top, width, height, this, nullptr);
}

void Window::ApplyLocks(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  // Controls on the window itself (and on its page panels); a container lays out its own.
  std::function<void(const std::vector<std::unique_ptr<Control>>&)> walk =
      [&](const std::vector<std::unique_ptr<Control>>& list) {
        for (const auto& c : list) {
          if (c->impl().frame != d->widget) continue;
          if (c->LockRight) {
            if (c->LockLeft) c->SetWidth(c->Width() + dx);
            else c->SetLeft(c->Left() + dx);
          }
          if (c->LockBottom) {
            if (c->LockTop) c->SetHeight(c->Height() + dy);
            else c->SetTop(c->Top() + dy);
          }
          walk(c->mChildren);
        }
      };
  walk(mControls);
}

std::string Window::Title() const { return d->widget->windowTitle().toStdString(); }
void Window::SetTitle(const std::string& title) { d->widget->setWindowTitle(QStr(title)); }

namespace {
// Where the window is, or, until the window manager has framed it, where our code put it.
QRect KnownGeometry(const Window::Impl& d) {
  return d.placeWhenFramed ? *d.placeWhenFramed : d.widget->geometry();
}
}  // namespace

int Window::Left() const {
  int ox = 0, oy = 0;
  DesktopOrigin(ox, oy);
  return KnownGeometry(*d).x() - ox;
}
int Window::Top() const {
  int ox = 0, oy = 0;
  DesktopOrigin(ox, oy);
  return KnownGeometry(*d).y() - oy;
}
int Window::Width() const { return KnownGeometry(*d).width(); }
int Window::Height() const { return KnownGeometry(*d).height(); }

namespace {

// The frame extents last seen for each kind of frame: a window not framed yet is expected to get
// those of the last one of its kind.
QMargins ExpectedExtents(Window::Impl& d, bool ask) {
  static QMargins seen[3];
  static bool known[3] = {};
  const auto kind = static_cast<size_t>(d.frame);
  // Windows of one kind get one frame: once one is known, a new window does not wait for the
  // window manager's answer about its own (it is fitted again once it is framed).
  if (auto m = FrameExtents(d.widget, ask && !known[kind])) {
    seen[kind] = *m;
    known[kind] = true;
    return *m;
  }
  return known[kind] ? seen[kind] : QMargins();
}

// The client rectangle moved (and shrunk, when the window may be resized) so that the window's
// whole frame lies inside the work area of its screen.
QRect Fitted(Window::Impl& d, const QRect& r, bool ask) {
  if (!PlacesWindows()) return r;
  const QMargins m = ExpectedExtents(d, ask);
  return FitFrame(r, m, WorkAreaFor(r.marginsAdded(m)), d.widget->minimumSize(), d.resizable);
}

// Whether the window manager has framed the shown window: it maps a window once it has put its
// frame around it.
bool Framed(const Window::Impl& d) {
  QWindow* handle = d.widget->windowHandle();
  return d.widget->isVisible() && handle && handle->isExposed() && FrameExtents(d.widget, false);
}

void FitWhenFramed(Window::Impl& d);

// Gives the window its place and size. Qt asks the window system for the part that changed as it
// sees it, the other part taken from the window system's last report: while the window manager is
// still taking the window on, that report may be the place it chose itself, so a shown window is
// asked for the whole rectangle.
void GiveGeometry(Window::Impl& d, const QRect& r) {
  d.widget->setGeometry(r);
  QWindow* handle = d.widget->windowHandle();
  if (d.widget->isVisible() && handle) handle->setGeometry(r);
}

void FitNow(Window::Impl& d, bool ask) {
  if (!PlacesWindows() || !d.widget) return;
  // A shown window the window manager is still taking on has no place of its own yet (it places
  // the window as it frames it): fitting the place Qt assumed meanwhile would put the window there
  // instead. It is fitted once it is framed.
  if (d.widget->isVisible() && !d.widget->isMinimized() && !Framed(d) && WindowManagerFrames()) {
    FitWhenFramed(d);
    return;
  }
  const QRect r = d.widget->geometry();
  const QRect f = Fitted(d, r, ask);
  if (f != r) d.widget->setGeometry(f);
}

// Fits the shown window again once the window manager has framed it, with the frame it got. A
// window manager under load may take long to frame a window: the wait goes on, polled less often
// after a while, until the window is framed, hidden or closed. Where no window manager frames
// windows, the window is where the window system put it, and reads back from there.
void FitWhenFramed(Window::Impl& d) {
  if (!PlacesWindows() || d.framedFit || !d.widget) return;
  if (!WindowManagerFrames()) {
    d.placeWhenFramed.reset();
    return;
  }
  constexpr int kPollMs = 25, kQuickTries = 120, kSlowPollMs = 250;
  auto* timer = new QTimer(d.widget);
  d.framedFit = timer;
  timer->setInterval(kPollMs);
  Window::Impl* impl = &d;
  std::shared_ptr<bool> alive = d.alive;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [impl, alive, timer, tries] {
    if (!*alive || impl->closed || !impl->widget->isVisible()) {
      if (*alive) impl->placeWhenFramed.reset();
      timer->stop();
      timer->deleteLater();
      return;
    }
    if (!Framed(*impl)) {
      if (++*tries == kQuickTries) timer->setInterval(kSlowPollMs);
      return;
    }
    timer->stop();
    timer->deleteLater();
    if (impl->placeWhenFramed) {
      const QRect wanted = Fitted(*impl, *impl->placeWhenFramed, false);
      impl->placeWhenFramed.reset();
      GiveGeometry(*impl, wanted);
      return;
    }
    FitNow(*impl, false);
  });
  timer->start();
}

}  // namespace

void Window::SetBounds(int left, int top, int width, int height) {
  // The client area, never the frame: what is written reads back, with no title-bar drift, unless
  // the frame would leave the work area.
  if (!d->resizable) d->widget->setFixedSize(width, height);
  // A window never placed that is given the place it has keeps the window manager's placement.
  if (!d->placed && !d->widget->isVisible() && left == Left() && top == Top()) {
    d->widget->resize(width, height);
    return;
  }
  d->placed = true;
  int ox = 0, oy = 0;
  DesktopOrigin(ox, oy);
  const QRect fitted = Fitted(*d, QRect(left + ox, top + oy, width, height), false);
  if (d->widget->isVisible()) {
    d->placeWhenFramed = fitted;
    GiveGeometry(*d, fitted);
    FitWhenFramed(*d);
  } else {
    d->widget->setGeometry(fitted);
  }
}
void Window::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void Window::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
// A new size alone leaves the place as it is (a window never placed keeps the window manager's),
// unless the frame would leave the work area.
void Window::SetWidth(int width) {
  if (!d->resizable) d->widget->setFixedSize(width, Height());
  if (d->placeWhenFramed) {
    d->placeWhenFramed->setWidth(width);
    GiveGeometry(*d, *d->placeWhenFramed);
    return;
  }
  if (d->resizable) d->widget->resize(width, Height());
  if (d->placed || d->widget->isVisible()) FitNow(*d, false);
}
void Window::SetHeight(int height) {
  if (!d->resizable) d->widget->setFixedSize(Width(), height);
  if (d->placeWhenFramed) {
    d->placeWhenFramed->setHeight(height);
    GiveGeometry(*d, *d->placeWhenFramed);
    return;
  }
  if (d->resizable) d->widget->resize(Width(), height);
  if (d->placed || d->widget->isVisible()) FitNow(*d, false);
}

void Window::SetMinimumSize(int width, int height) { d->widget->setMinimumSize(width, height); }
void Window::SetMaximumSize(int width, int height) { d->widget->setMaximumSize(width, height); }
bool Window::StaysOnTop() const { return d->widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
void Window::SetStaysOnTop(bool onTop) {
  QWidget* w = d->widget;
  if (StaysOnTop() == onTop) return;
  // New flags take the window off the screen; a shown one comes back (without activation when it
  // takes no focus).
  const bool shown = w->isVisible();
  w->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (shown) w->show();
}
bool Window::Resizable() const { return d->resizable; }
void Window::SetResizable(bool resizable) {
  d->resizable = resizable;
  if (resizable) {
    d->widget->setMinimumSize(0, 0);
    d->widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    d->widget->setFixedSize(d->widget->size());
  }
}

PicturePtr Window::Backdrop() const { return d->backdrop; }
void Window::SetBackdrop(PicturePtr picture) {
  d->backdrop = std::move(picture);
  d->widget->update();
}

void Window::SetDrawn(bool drawn) {
  if (d->widget) d->widget->window()->setUpdatesEnabled(drawn);
}

void Window::PrepareDrawing() {
  QWidget* w = d->widget ? d->widget->window() : nullptr;
  if (!w || !w->isVisible()) return;
  if (QBackingStore* store = w->backingStore()) {
    // The drawing surface at the window's size, its memory written once: the system gives the
    // pages now rather than while the window is drawn.
    if (store->size() != w->size()) store->resize(w->size());
    QPaintDevice* device = store->paintDevice();
    if (device && device->devType() == QInternal::Image) {
      QImage* image = static_cast<QImage*>(device);
      uchar* bits = image->bits();
      const qsizetype bytes = image->sizeInBytes();
      for (qsizetype at = 0; bits && at < bytes; at += 4096) bits[at] = 0;
    }
  }
  w->update();
}

bool Window::Visible() const { return d->widget->isVisible(); }

void Window::RaiseOpen() {
  if (d->opened) return;
  d->opened = true;
  std::shared_ptr<bool> alive = d->alive;
  for (auto& c : mControls) {
    c->RaiseOpen();
    if (!*alive) return;
  }
  RunHandler(this, Name() + ".Open", [this] { Open(); });
}

void Window::Show() {
  if (d->closed) return;
  std::shared_ptr<bool> alive = d->alive;
  RaiseOpen();
  if (!*alive || d->closed) return;
  // A window we placed goes on screen with its frame inside the work area; one on screen already
  // is fitted again as soon as it is framed, without waiting for the X server here.
  if (!d->widget->isVisible()) {
    if (d->placed) FitNow(*d, true);
    d->widget->show();
  }
  if (d->placed) FitWhenFramed(*d);
  if (d->frame != Frame::FloatingNoFocus) {
    d->widget->raise();
    d->widget->activateWindow();
  }
}

void Window::Hide() {
  if (d->widget) d->widget->hide();
}

void Window::ShowModal() {
  if (CurrentThreadIsFiber()) {
    std::shared_ptr<bool> alive = d->alive;
    RunOnMainContext([this, alive] {
      if (*alive) ShowModal();
    });
    return;
  }
  if (d->closed) return;
  d->widget->setWindowModality(Qt::ApplicationModal);
  std::shared_ptr<bool> alive = d->alive;
  Show();
  if (!*alive || d->closed) return;
  QEventLoop loop;
  d->modalLoop = &loop;
  loop.exec();
  if (*alive) d->modalLoop = nullptr;
}

void Window::Close() {
  if (d->closed) return;
  std::shared_ptr<bool> alive = d->alive;
  bool cancel = false;
  if (d->opened) RunHandler(this, Name() + ".CancelClose", [&] { cancel = CancelClose(); });
  if (!*alive || cancel || d->closed) return;
  d->closed = true;
  if (d->opened) RunHandler(this, Name() + ".Close", [this] { CloseEvent(); });
  if (!*alive) return;
  d->widget->hide();
  if (d->modalLoop) d->modalLoop->quit();
}

bool Window::IsClosed() const { return d->closed; }
void Window::Minimize() { d->widget->showMinimized(); }
void Window::Maximize() { d->widget->showMaximized(); }
void Window::Restore() { d->widget->showNormal(); }
bool Window::IsMinimized() const { return d->widget->isMinimized(); }

std::string Window::Name() const { return ClassName(typeid(*this)); }

void Window::Open() {
  if (OnOpen) OnOpen();
}

namespace {
// Holds a released window until Qt's deferred deletion takes it apart.
class WindowGrave : public QObject {
 public:
  explicit WindowGrave(std::unique_ptr<Window> w) : mWindow(std::move(w)) {}

  // Deleted at the event loop's next turn at this loop level, once no handler of the window runs
  // (and so no loop nested in one): the last handler to return hands it on.
  void Bury() {
    HandlersRunning& running = *mWindow->impl().handlers;
    if (running.count == 0) {
      deleteLater();
      return;
    }
    running.whenNoneRuns = [this] { deleteLater(); };
  }

 private:
  std::unique_ptr<Window> mWindow;
};
}  // namespace

bool CloseAllWindows() {
  // One at a time: a Close event may open, close or release other windows.
  for (;;) {
    Window* next = nullptr;
    if (auto* modal = dynamic_cast<WindowWidgetImpl*>(QApplication::activeModalWidget())) next = modal->Owner();
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (next) break;
      if (auto* ours = dynamic_cast<WindowWidgetImpl*>(w)) next = ours->Owner();
    }
    if (!next) return true;
    std::shared_ptr<bool> alive = next->impl().alive;
    next->Close();
    if (*alive && !next->IsClosed()) return false;
  }
}

void DeleteWindowLater(std::unique_ptr<Window> window) {
  if (!window) return;
  if (!QCoreApplication::instance()) return;  // nothing can be drawn any more: let it go with the process
  (new WindowGrave(std::move(window)))->Bury();
}

void DeleteWindowSoon(std::unique_ptr<Window> window) {
  // Long enough for a window built in its place to be on screen first.
  constexpr int kAfterMs = 250;
  if (!window) return;
  if (!QCoreApplication::instance()) return;
  const int level = QThread::currentThread()->loopLevel();
  auto* grave = new WindowGrave(std::move(window));
  // Without a running event loop (a caller that only processes events now and then), as
  // DeleteWindowLater.
  if (level == 0) {
    grave->Bury();
    return;
  }
  auto* timer = new QTimer(grave);
  timer->setSingleShot(true);
  timer->setInterval(kAfterMs);
  QObject::connect(timer, &QTimer::timeout, grave, [grave, timer, level] {
    // Inside a loop nested deeper than the release ran in: once that loop is done.
    if (QThread::currentThread()->loopLevel() > level) {
      timer->start();
      return;
    }
    grave->Bury();
  });
  timer->start();
}
bool Window::CancelClose() { return OnCancelClose ? OnCancelClose() : false; }
void Window::CloseEvent() {
  if (OnClose) OnClose();
}
void Window::Moved() {
  if (OnMoved) OnMoved();
}
void Window::Resized() {
  if (OnResized) OnResized();
}
void Window::Activate() {
  if (OnActivate) OnActivate();
}
void Window::Deactivate() {
  if (OnDeactivate) OnDeactivate();
}
void Window::MinimizeEvent() {
  if (OnMinimize) OnMinimize();
}
void Window::RestoreEvent() {
  if (OnRestore) OnRestore();
}

}  // namespace platform
