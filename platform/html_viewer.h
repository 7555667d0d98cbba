#pragma once
// A web view control. Its web engine is made the first time a viewer loads something, so a program
// that never shows a page never starts one. It shows pages of the web only: addresses other than
// http and https are refused, pages reach no local files and no object of the program is offered to
// their scripts. Certificates are checked as the browser engine checks them (the user's certificate
// store); a page whose certificate fails shows the engine's error page, never the page itself.
#include <functional>
#include <string>

#include "platform/window.h"

namespace platform {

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

  // The Edit menu's commands on the page.
  void Copy();
  void SelectAll();

  std::function<void(const std::string& url)> OnDocumentComplete;

 protected:
  // A document finished loading (each time one does); url is its address.
  virtual void DocumentComplete(const std::string& url);

 private:
  friend struct HTMLViewerAccess;
};

}  // namespace platform
