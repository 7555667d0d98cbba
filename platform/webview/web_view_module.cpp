// The web engine's side of HTMLViewer (see web_view_module.h): built as a module and loaded on the
// first page.
#include "platform/webview/web_view_module.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QPointer>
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

namespace platform::webview {
namespace {

void (*gLog)(const std::string&) = nullptr;

void Log(const std::string& line) {
  if (gLog) gLog(line);
}

bool WebScheme(const QUrl& url) { return url.scheme() == "http" || url.scheme() == "https"; }

Proxy& CurrentProxy() {
  static Proxy proxy;
  return proxy;
}

// A page that goes only to web addresses (a link or a script asking for file:, data: or any other
// scheme gets nowhere), opens no windows of its own, and answers the proxy's question for
// credentials once per load.
class WebOnlyPage : public QWebEnginePage {
 public:
  bool mNotice = false;  // the page shows a notice of ours (set as data)

  WebOnlyPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    connect(this, &QWebEnginePage::loadStarted, this, [this] { mProxyAsked = false; });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl&, QAuthenticator* auth, const QString& host) {
              const Proxy& p = CurrentProxy();
              if (mProxyAsked || p.host.isEmpty() || p.user.isEmpty()) {
                Log("HTMLViewer: the proxy " + host.toStdString() +
                    (mProxyAsked ? " refused the name and password" : " asks for a name and password, and none is set"));
                *auth = QAuthenticator();  // the load ends with the proxy's refusal
                return;
              }
              mProxyAsked = true;
              auth->setUser(p.user);
              auth->setPassword(p.password);
            });
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    if (WebScheme(url) || url.scheme() == "about" || (url.scheme() == "data" && mNotice)) return true;
    Log("HTMLViewer: refused " + url.scheme().toStdString() + " address");
    return false;
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

 private:
  bool mProxyAsked = false;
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

bool SameProxy(const Proxy& a, const Proxy& b) {
  return a.host == b.host && a.port == b.port && a.user == b.user && a.password == b.password;
}

// The profile of the viewers' pages, kept in memory only (no cookies or cache on disk). The engine
// reads the proxy as it makes a profile's network and sees a later change only after a request has
// gone the old way, so a changed proxy gets a profile of its own; the one before stays until the
// end of the run for pages that still use it.
QWebEngineProfile* Profile() {
  static QPointer<QWebEngineProfile> profile;
  static Proxy madeFor;
  if (!profile || !SameProxy(madeFor, CurrentProxy())) {
    const bool first = !profile;
    profile = new QWebEngineProfile(QCoreApplication::instance());
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    madeFor = CurrentProxy();
    // The engine's own routine at the application's end, which takes the profiles apart, comes
    // with the first profile; routines run last-added first, so the pages' comes after it.
    if (first) qAddPostRoutine(ReleasePages);
  }
  return profile;
}

// A page for view in the profile of the proxy now set, going to web addresses only.
WebOnlyPage* NewPage(QWebEngineView* view) {
  auto* page = new WebOnlyPage(Profile(), view);
  LivePages().push_back(page);
  QWebEngineSettings* s = page->settings();
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  return page;
}

QWebEngineView* ViewOf(QWidget* w) { return qobject_cast<QWebEngineView*>(w); }

// The engine takes the application's proxy for each new request (the program's own sockets say
// they go direct, so only the pages follow it). Without a proxy of ours the pages go direct, as
// the web requests do: the environment's proxy variables do not apply.
void ApplyProxy(const Proxy& p) {
  if (p.host.isEmpty()) QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
  // The name and password are given by the page when the proxy asks, once per load (given here, the
  // engine would offer wrong ones again and again).
  else QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, p.host, p.port));
}

// The engine's start-up report of its GL set-up reads the application's shared GL context without
// asking whether there is one (there is none here): that one report stays off.
QLoggingCategory::CategoryFilter gPreviousFilter = nullptr;
void CategoryFilter(QLoggingCategory* category) {
  if (gPreviousFilter) gPreviousFilter(category);
  if (qstrcmp(category->categoryName(), "qt.webenginecontext") == 0) {
    category->setEnabled(QtDebugMsg, false);
    category->setEnabled(QtInfoMsg, false);
  }
}

class WebEngine final : public Engine {
 public:
  QWidget* MakeView(QWidget* parent, std::function<void(const QUrl&)> loaded) override {
    auto* view = new QWebEngineView(parent);
    view->setPage(NewPage(view));
    if (parent && parent->layout()) parent->layout()->addWidget(view);
    QObject::connect(view, &QWebEngineView::loadFinished, view, [view, loaded](bool ok) {
      if (ok && !static_cast<WebOnlyPage*>(view->page())->mNotice && loaded) loaded(view->url());
    });
    return view;
  }

  void Load(QWidget* w, const QUrl& url) override {
    QWebEngineView* view = ViewOf(w);
    if (!view) return;
    if (view->page()->profile() != Profile()) {
      // The proxy changed since the page was made.
      QWebEnginePage* old = view->page();
      view->setPage(NewPage(view));
      old->deleteLater();
    }
    static_cast<WebOnlyPage*>(view->page())->mNotice = false;
    view->setUrl(url);
  }

  QUrl Url(QWidget* w) override {
    QWebEngineView* view = ViewOf(w);
    if (!view || static_cast<WebOnlyPage*>(view->page())->mNotice) return {};
    return view->url();
  }

  void PageText(QWidget* w, std::function<void(const QString&)> done) override {
    QWebEngineView* view = ViewOf(w);
    if (!view || view->url().isEmpty() || static_cast<WebOnlyPage*>(view->page())->mNotice) {
      QPointer<QWidget> guard(w);
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [guard, done] { if (guard) done(QString()); }, Qt::QueuedConnection);
      return;
    }
    QPointer<QWebEnginePage> page = view->page();
    // The document's own type decides: markup for HTML, the text for anything else.
    page->runJavaScript(QStringLiteral("document.contentType"), QWebEngineScript::ApplicationWorld,
                        [page, done](const QVariant& type) {
                          if (!page) return;
                          const QString t = type.toString();
                          auto deliver = [page, done](const QString& s) {
                            if (page) done(s);
                          };
                          if (t.isEmpty() || t.contains(QLatin1String("html"))) page->toHtml(deliver);
                          else page->toPlainText(deliver);
                        });
  }

  void Edit(QWidget* w, EditAction action) override {
    QWebEngineView* view = ViewOf(w);
    if (!view) return;
    QWebEnginePage* page = view->page();
    switch (action) {
      case EditAction::Copy: page->triggerAction(QWebEnginePage::Copy); break;
      case EditAction::Cut: page->triggerAction(QWebEnginePage::Cut); break;
      case EditAction::Paste: page->triggerAction(QWebEnginePage::Paste); break;
      case EditAction::SelectAll: page->triggerAction(QWebEnginePage::SelectAll); break;
      case EditAction::Delete:
        // The engine has no action of its own for it: the page's editing command deletes the
        // selection.
        page->runJavaScript(QStringLiteral("document.execCommand('delete')"), QWebEngineScript::ApplicationWorld);
        break;
    }
  }

  void ShowNotice(QWidget* w, const QString& text) override {
    QWebEngineView* view = ViewOf(w);
    if (!view) return;
    static_cast<WebOnlyPage*>(view->page())->mNotice = true;
    view->setContent(text.toUtf8(), QStringLiteral("text/plain;charset=utf-8"));
  }

  void SetProxy(const Proxy& proxy) override {
    CurrentProxy() = proxy;
    ApplyProxy(proxy);
  }
};

}  // namespace
}  // namespace platform::webview

extern "C" Q_DECL_EXPORT platform::webview::Engine* snapquil_webview_engine(int interfaceVersion,
                                                                            void (*log)(const std::string&)) {
  using namespace platform::webview;
  if (interfaceVersion != kInterfaceVersion) return nullptr;
  static WebEngine* engine = nullptr;
  if (!engine) {
    gLog = log;
    // The engine's sandbox cannot run for the super-user; it stays on for everyone else.
    if (geteuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The engine is loaded after the application object, which made no GL context for it to share
    // frames through: its pages are composed in software and shown like any other picture.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --disable-gpu").trimmed());
    gPreviousFilter = QLoggingCategory::installFilter(CategoryFilter);
    engine = new WebEngine();
  }
  return engine;
}
