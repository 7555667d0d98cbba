#include "platform/html_viewer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "platform/log.h"
#include "platform/own_module.h"
#include "platform/webview/web_view_module.h"
#include "platform/window_qt.h"

namespace platform {
namespace {

QString QStr(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

bool WebScheme(const QUrl& url) { return url.scheme() == "http" || url.scheme() == "https"; }

std::function<WebViewProxy()>& ProxySource() {
  static std::function<WebViewProxy()> source;
  return source;
}

// The engine says, as it is loaded and as it starts, that it comes after the application object and
// so has no GL to compose its pages with: that is how it is meant to run here (in software), and
// those two lines are dropped; everything else goes on as before.
QtMessageHandler gHandlerBefore = nullptr;
void EngineMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && (message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin")) ||
                               message.startsWith(QLatin1String("No suitable graphics backend found"))))
    return;
  if (gHandlerBefore) gHandlerBefore(type, context, message);
}

// The web engine, loaded on the first call; null (and logged once) when its module cannot be loaded.
webview::Engine* Engine() {
  static webview::Engine* const engine = []() -> webview::Engine* {
    if (!gHandlerBefore) gHandlerBefore = qInstallMessageHandler(EngineMessages);
    auto entry = reinterpret_cast<webview::EngineEntry>(
        OwnModuleEntry(webview::kModuleFile, webview::kEntryName, "HTMLViewer: no web engine, pages stay empty"));
    webview::Engine* made = entry ? entry(webview::kInterfaceVersion, &DebugLog) : nullptr;
    if (entry && !made) DebugLog("HTMLViewer: no web engine, pages stay empty (its module is of another build)");
    return made;
  }();
  return engine;
}

// What the proxy settings say about the next load: the proxy to take, or why nothing may load.
bool ProxyForLoad(webview::Proxy& proxy, std::string& refusal) {
  proxy = {};
  if (!ProxySource()) return true;
  const WebViewProxy p = ProxySource()();
  if (!p.use) return true;
  if (p.host.find_first_not_of(" \t") == std::string::npos) {
    refusal = "the proxy is switched on but has no address";
    return false;
  }
  if (p.port < 0 || p.port > 65535) {
    refusal = "the proxy's port " + std::to_string(p.port) + " is outside 0..65535";
    return false;
  }
  proxy.host = QStr(p.host);
  // Port 0 is the proxy's usual port, as the web requests take it.
  proxy.port = static_cast<quint16>(p.port == 0 ? 1080 : p.port);
  proxy.user = QStr(p.user);
  proxy.password = QStr(p.password);
  return true;
}

// The viewer's widget; the web view inside it is made on the first load.
class ViewerWidget : public QWidget {
 public:
  ViewerWidget() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  QPointer<QWidget> view;
};

ViewerWidget* WidgetOf(const Control::Impl& d) { return static_cast<ViewerWidget*>(d.widget.data()); }

// The web view of a viewer that has made its page, else null.
QWidget* ViewOf(const Control::Impl& d) {
  ViewerWidget* w = WidgetOf(d);
  return w ? w->view.data() : nullptr;
}

}  // namespace

void SetWebViewProxySource(std::function<WebViewProxy()> source) { ProxySource() = std::move(source); }

struct HTMLViewerAccess {
  static void Complete(HTMLViewer& v, const std::string& url) { v.DocumentComplete(url); }
};

HTMLViewer::HTMLViewer() : Control(std::make_unique<Impl>(ControlKind::Container, new ViewerWidget())) {}

HTMLViewer::~HTMLViewer() = default;

void HTMLViewer::LoadURL(const std::string& url) {
  const QUrl u(QStr(url), QUrl::StrictMode);
  if (!u.isValid() || !WebScheme(u)) {
    DebugLog(impl().EventName("LoadURL") + ": not a web address");
    return;
  }
  ViewerWidget* w = WidgetOf(impl());
  if (!w) return;
  webview::Engine* engine = Engine();
  if (!engine) return;
  // The proxy first: the page is made with it.
  webview::Proxy proxy;
  std::string refusal;
  const bool allowed = ProxyForLoad(proxy, refusal);
  if (allowed) engine->SetProxy(proxy);
  if (!w->view) {
    std::shared_ptr<bool> alive = impl().alive;
    w->view = engine->MakeView(w, [this, alive](const QUrl& done) {
      if (!*alive) return;
      const std::string address = done.toString().toStdString();
      RunHandler(impl(), "DocumentComplete", [&] { HTMLViewerAccess::Complete(*this, address); });
    });
  }
  if (!allowed) {
    DebugLog(impl().EventName("LoadURL") + ": not loaded: " + refusal);
    engine->ShowNotice(w->view, QStringLiteral("Not loaded: %1. Set the proxy's address in the proxy settings, or "
                                               "switch the proxy off.")
                                    .arg(QStr(refusal)));
    return;
  }
  engine->Load(w->view, u);
}

std::string HTMLViewer::URL() const {
  QWidget* view = ViewOf(impl());
  return view ? Engine()->Url(view).toString().toStdString() : std::string();
}

void HTMLViewer::PageText(std::function<void(const std::string& text)> done) {
  if (!done) return;
  std::shared_ptr<bool> alive = impl().alive;
  const std::string name = impl().EventName("PageText");
  auto deliver = [this, alive, name, done](const QString& text) {
    if (!*alive) return;
    const std::string t = text.toStdString();
    RunHandler(TrueWindow(), name, [&] { done(t); });
  };
  QWidget* view = ViewOf(impl());
  if (!view) {
    QTimer::singleShot(0, QCoreApplication::instance(), [deliver] { deliver(QString()); });
    return;
  }
  Engine()->PageText(view, deliver);
}

bool HTMLViewer::PageMade() const { return ViewOf(impl()) != nullptr; }

namespace {

void Edit(const Control::Impl& d, webview::EditAction action) {
  if (QWidget* view = ViewOf(d)) Engine()->Edit(view, action);
}

}  // namespace

void HTMLViewer::Copy() { Edit(impl(), webview::EditAction::Copy); }
void HTMLViewer::Cut() { Edit(impl(), webview::EditAction::Cut); }
void HTMLViewer::Paste() { Edit(impl(), webview::EditAction::Paste); }
void HTMLViewer::SelectAll() { Edit(impl(), webview::EditAction::SelectAll); }
void HTMLViewer::Clear() { Edit(impl(), webview::EditAction::Delete); }

bool HTMLViewer::HasFocus() const {
  ViewerWidget* w = WidgetOf(impl());
  if (!w || !w->view) return false;
  QWidget* focus = QApplication::focusWidget();
  return focus && (focus == w || w->isAncestorOf(focus));
}

bool HTMLViewer::IsEditMenuItem(const std::string& item) {
  return item == "EditClear" || item == "EditCopy" || item == "EditCut" || item == "EditPaste" ||
         item == "EditSelectAll";
}

bool HTMLViewer::EditMenuAction(const std::string& item) {
  if (!IsEditMenuItem(item) || !HasFocus()) return false;
  if (item == "EditClear") Clear();
  else if (item == "EditCopy") Copy();
  else if (item == "EditCut") Cut();
  else if (item == "EditPaste") Paste();
  else SelectAll();
  return true;
}

void HTMLViewer::DocumentComplete(const std::string& url) {
  if (OnDocumentComplete) OnDocumentComplete(url);
}

}  // namespace platform
