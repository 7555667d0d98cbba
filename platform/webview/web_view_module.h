#pragma once
// The web engine's side of HTMLViewer. It is built as a module of its own
// (lib/libsnapquil_webview.so beside the program's bin/) and loaded the first time a viewer loads
// a page, so a run that shows no page never maps the web engine nor the GL driver it brings, and
// the program and the test programs do not link it. Only platform/html_viewer.cpp loads it; the
// module sees Qt and the web engine, nothing of our own.
#include <QString>
#include <QUrl>

#include <functional>
#include <string>

class QWidget;

namespace platform::webview {

// Changed whenever Engine changes: a module of another build is refused.
inline constexpr int kInterfaceVersion = 1;
// The module's one exported function, of type EngineEntry.
inline constexpr const char* kEntryName = "snapquil_webview_engine";
inline constexpr const char* kModuleFile = "libsnapquil_webview.so";

enum class EditAction { Copy, Cut, Paste, SelectAll, Delete };

// The proxy of every page's requests: an HTTP proxy, or none when host is empty. A proxy that
// asks for credentials gets user and password (once per load: wrong ones end in its refusal).
struct Proxy {
  QString host;
  quint16 port = 0;
  QString user;
  QString password;
};

class Engine {
 public:
  virtual ~Engine() = default;
  // A web view filling parent, its page in the run's one profile, going to web addresses only.
  // loaded(url) follows each document that finished loading; it is never called once the view
  // is gone.
  virtual QWidget* MakeView(QWidget* parent, std::function<void(const QUrl& url)> loaded) = 0;
  virtual void Load(QWidget* view, const QUrl& url) = 0;
  virtual QUrl Url(QWidget* view) = 0;
  // The document's markup for an HTML page, its text for anything else; done runs on the main
  // thread, and not at all when the view is gone first.
  virtual void PageText(QWidget* view, std::function<void(const QString& text)> done) = 0;
  virtual void Edit(QWidget* view, EditAction action) = 0;
  // Shows a plain text of ours instead of a page (no address, no DocumentComplete).
  virtual void ShowNotice(QWidget* view, const QString& text) = 0;
  virtual void SetProxy(const Proxy& proxy) = 0;
};

// log gets the module's own log lines.
using EngineEntry = Engine* (*)(int interfaceVersion, void (*log)(const std::string& line));

}  // namespace platform::webview
