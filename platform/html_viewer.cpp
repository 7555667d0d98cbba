#include "platform/html_viewer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/log.h"
#include "platform/window_qt.h"

namespace platform {
namespace {

QString QStr(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

bool WebScheme(const QUrl& url) { return url.scheme() == "http" || url.scheme() == "https"; }

// A page that goes only to web addresses (a link or a script asking for file:, data: or any other
// scheme gets nowhere) and opens no windows of its own.
class WebOnlyPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    if (WebScheme(url) || url.scheme() == "about") return true;
    DebugLog("HTMLViewer: refused " + url.scheme().toStdString() + " address");
    return false;
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

std::vector<QPointer<QWebEnginePage>>& LivePages() {
  static std::vector<QPointer<QWebEnginePage>> pages;
  return pages;
}

// The pages go before their profile, which the application object holds.
void ReleasePages() {
  for (QPointer<QWebEnginePage>& p : LivePages()) delete p.data();
  LivePages().clear();
}

// One profile for every viewer of the run, kept in memory only (no cookies or cache on disk).
QWebEngineProfile* Profile() {
  static QPointer<QWebEngineProfile> profile;
  if (!profile) {
    // The engine's sandbox cannot run for the super-user; it stays on for everyone else.
    if (geteuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    profile = new QWebEngineProfile(QCoreApplication::instance());
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    qAddPostRoutine(ReleasePages);
  }
  return profile;
}

// The viewer's widget; the web view inside it is made on the first load.
class ViewerWidget : public QWidget {
 public:
  ViewerWidget() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  QWebEngineView* View() const { return mView; }
  QWebEngineView* MakeView() {
    if (mView) return mView;
    mView = new QWebEngineView(this);
    auto* page = new WebOnlyPage(Profile(), mView);
    LivePages().push_back(page);
    QWebEngineSettings* s = page->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    mView->setPage(page);
    layout()->addWidget(mView);
    return mView;
  }

 private:
  QPointer<QWebEngineView> mView;
};

ViewerWidget* WidgetOf(const Control::Impl& d) { return static_cast<ViewerWidget*>(d.widget.data()); }

}  // namespace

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
  const bool made = w->View() != nullptr;
  QWebEngineView* view = w->MakeView();
  if (!made) {
    std::shared_ptr<bool> alive = impl().alive;
    QObject::connect(view, &QWebEngineView::loadFinished, view, [this, alive, view](bool ok) {
      if (!*alive || !ok) return;
      const std::string address = view->url().toString().toStdString();
      CatchAndLog(impl().EventName("DocumentComplete"), [&] { HTMLViewerAccess::Complete(*this, address); });
    });
  }
  view->setUrl(u);
}

std::string HTMLViewer::URL() const {
  ViewerWidget* w = WidgetOf(impl());
  if (!w || !w->View()) return {};
  return w->View()->url().toString().toStdString();
}

void HTMLViewer::PageText(std::function<void(const std::string& text)> done) {
  if (!done) return;
  std::shared_ptr<bool> alive = impl().alive;
  const std::string name = impl().EventName("PageText");
  auto deliver = [alive, name, done](const QString& text) {
    if (!*alive) return;
    const std::string t = text.toStdString();
    CatchAndLog(name, [&] { done(t); });
  };
  ViewerWidget* w = WidgetOf(impl());
  QWebEngineView* view = w ? w->View() : nullptr;
  if (!view || view->url().isEmpty()) {
    QTimer::singleShot(0, QCoreApplication::instance(), [deliver] { deliver(QString()); });
    return;
  }
  QPointer<QWebEnginePage> page = view->page();
  // The document's own type decides: markup for HTML, the text for anything else.
  page->runJavaScript(QStringLiteral("document.contentType"), QWebEngineScript::ApplicationWorld,
                      [page, deliver](const QVariant& type) {
                        if (!page) return;
                        const QString t = type.toString();
                        if (t.isEmpty() || t.contains(QLatin1String("html")))
                          page->toHtml([page, deliver](const QString& s) {
                            if (page) deliver(s);
                          });
                        else
                          page->toPlainText([page, deliver](const QString& s) {
                            if (page) deliver(s);
                          });
                      });
}

bool HTMLViewer::PageMade() const {
  ViewerWidget* w = WidgetOf(impl());
  return w && w->View();
}

namespace {

void Trigger(const Control::Impl& d, QWebEnginePage::WebAction action) {
  ViewerWidget* w = WidgetOf(d);
  if (w && w->View()) w->View()->page()->triggerAction(action);
}

}  // namespace

void HTMLViewer::Copy() { Trigger(impl(), QWebEnginePage::Copy); }
void HTMLViewer::Cut() { Trigger(impl(), QWebEnginePage::Cut); }
void HTMLViewer::Paste() { Trigger(impl(), QWebEnginePage::Paste); }
void HTMLViewer::SelectAll() { Trigger(impl(), QWebEnginePage::SelectAll); }

void HTMLViewer::Clear() {
  // The engine has no action of its own for it: the page's editing command deletes the selection.
  ViewerWidget* w = WidgetOf(impl());
  if (w && w->View())
    w->View()->page()->runJavaScript(QStringLiteral("document.execCommand('delete')"),
                                     QWebEngineScript::ApplicationWorld);
}

bool HTMLViewer::HasFocus() const {
  ViewerWidget* w = WidgetOf(impl());
  if (!w || !w->View()) return false;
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
