#pragma once
// Helpers for tests against other X clients: xclip as the other side of the clipboard, and a
// second process with a focused text field that receives pastes.
#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <string>

namespace testsupport {

// xclip keeps serving the selection after it returns; it is stopped by its process id.
class XclipServer {
 public:
  XclipServer(const QStringList& args, const QByteArray& input);
  ~XclipServer();

 private:
  QProcess mProc;
};

// Reads the selection with xclip while this process keeps serving it ("<timeout>" when it hangs).
QByteArray XclipOut(const QStringList& args = {});

// The paste target's body, run in the second process: a focused text field that prints READY once
// it has the focus and, after every change, PASTED[<text>] with line breaks as "\n" and each
// pasted picture as "<image WxH #rrggbb>" (its size and its first pixel). Ends after a minute.
void RunPasteTarget();

// The paste target as a second process: this test program running the given (disabled) test,
// whose body calls RunPasteTarget. Stopped by its process id when the object goes.
class PasteTarget {
 public:
  explicit PasteTarget(const std::string& gtestName);
  ~PasteTarget();
  // Waits until the field has the focus.
  bool WaitReady(int ms = 15000);
  // Waits until the field's text is exactly `text`.
  bool WaitForText(const std::string& text, int ms = 15000);
  // The field's text as last reported.
  std::string Text() const { return mText; }
  std::string Output() const { return mOut.toStdString(); }

 private:
  void Read();
  QProcess mProc;
  QByteArray mOut;
  std::string mText;
};

}  // namespace testsupport
