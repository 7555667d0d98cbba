#pragma once
// A web view control. Its web engine is loaded and made the first time a viewer loads something,
// so a program that never shows a page never maps or starts one (nor the GL driver it brings). It shows pages of the web only: addresses other than
// http and https are refused, pages reach no local files and no object of the program is offered to
// their scripts. Certificates are checked as the browser engine checks them (the user's certificate
// store); a page whose certificate fails shows the engine's error page, never the page itself.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/window.h"

namespace platform {

// The proxy settings of the web views, as the program's web requests take them.
struct WebViewProxy {
  bool use = false;
  std::string host;
  int32_t port = 0;  // 0: the proxy's usual port
  std::string user;  // given, with the password, when the proxy asks for credentials
  std::string password;
};

// Where the web views take their proxy from, asked at every load: switched off, the pages go
// direct; switched on, every request of the page goes through the HTTP proxy; switched on without
// an address (or with a port outside 0..65535), nothing loads, the view says why and the log
// names it. Without a source the pages go direct. The program's own sockets never take it.
void SetWebViewProxySource(std::function<WebViewProxy()> source);

class HTMLViewer : public Control {
 public:
  HTMLViewer();
  ~HTMLViewer() override;

  // Starts loading the address; DocumentComplete follows once the document has loaded. An address
  // that is not http or https loads nothing and is logged.
  void LoadURL(const std::string& url);
  // The address of the document shown (empty before the first load).
  std::string URL() const;

  // The text of the document shown, handed to done on the main context once it is ready: the
  // document's markup for an HTML page, its text for a plain-text or JSON reply. done is never
  // called after the viewer is gone; it gets "" when the viewer shows nothing.
  void PageText(std::function<void(const std::string& text)> done);

  // Whether the viewer has made its page (and started the web engine): not before the first load.
  bool PageMade() const;

  // The page's own editing actions, as its Edit menu gives them: the selection copied, cut or
  // deleted, the clipboard pasted at the insertion point, everything selected. Nothing happens
  // before the first load.
  void Copy();
  void Cut();
  void Paste();
  void SelectAll();
  void Clear();
  // True while the viewer (its page) has the keyboard focus.
  bool HasFocus() const;
  // The Edit menu's items a viewer takes while it has the focus: "EditClear", "EditCopy",
  // "EditCut", "EditPaste" and "EditSelectAll".
  static bool IsEditMenuItem(const std::string& item);
  // Runs the page's action for one of those items when the viewer has the focus; true then.
  bool EditMenuAction(const std::string& item);

  std::function<void(const std::string& url)> OnDocumentComplete;

 protected:
  // A document finished loading (each time one does); url is its address.
  virtual void DocumentComplete(const std::string& url);

 private:
  friend struct HTMLViewerAccess;
};

}  // namespace platform
