/*
 * Runs the other clipboard client or the paste target as a child process and talks to it through
 * pipes. The paste target's side is RunPasteTarget, which prints marks on its standard output;
 * PasteTarget collects that output in the test process, and its waits call Read until the wanted
 * mark or text shows up. Destroying an XclipServer or a PasteTarget kills its child.
 */
#include "tests/support/desktop_support.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMimeData>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "tests/support/test_support.h"

namespace testsupport {

XclipServer::XclipServer(const QStringList& args, const QByteArray& input) {
  // -quiet keeps xclip in the foreground, so mProc stays the selection's owner and the
  // destructor's kill ends it.
  mProc.start("xclip", QStringList{"-selection", "clipboard", "-quiet", "-i"} + args);
  mProc.waitForStarted(10000);
  mProc.write(input);
  // xclip reads its input to the end before it takes the selection.
  mProc.closeWriteChannel();
}

XclipServer::~XclipServer() {
  mProc.kill();
  mProc.waitForFinished(10000);
}

QByteArray XclipOut(const QStringList& args) {
  QProcess proc;
  proc.start("xclip", QStringList{"-selection", "clipboard", "-o"} + args);
  // When this process owns the selection, its event loop must keep running to answer xclip; a
  // blocking waitForFinished would stall both.
  if (!WaitFor([&] { return proc.state() == QProcess::NotRunning; })) {
    proc.kill();
    proc.waitForFinished();
    return "<timeout>";
  }
  return proc.readAllStandardOutput();
}

namespace {

// Plain text, and pictures written into the text as a mark that tells what arrived.
class TargetEdit : public QTextEdit {
 protected:
  bool canInsertFromMimeData(const QMimeData* source) const override {
    return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
  }
  void insertFromMimeData(const QMimeData* source) override {
    // Text wins when the source offers both text and a picture.
    if (source->hasText() || !source->hasImage()) {
      insertPlainText(source->text());
      return;
    }
    QImage image = qvariant_cast<QImage>(source->imageData());
    QString color = image.isNull() ? "none" : QColor(image.pixel(0, 0)).name();
    insertPlainText(QString("<image %1x%2 %3>").arg(image.width()).arg(image.height()).arg(color));
  }
};

}  // namespace

void RunPasteTarget() {
  TargetEdit edit;
  edit.setWindowFlag(Qt::FramelessWindowHint);
  edit.resize(400, 120);
  edit.move(100, 100);
  edit.show();
  edit.activateWindow();
  edit.setFocus();
  QObject::connect(&edit, &QTextEdit::textChanged, [&edit] {
    std::cout << "PASTED[" << edit.toPlainText().replace("\n", "\\n").toStdString() << "]" << std::endl;
  });
  QTimer::singleShot(200, [&] {
    if (edit.hasFocus()) std::cout << "READY" << std::endl;
  });
  QTimer::singleShot(60000, qApp, [] { qApp->exit(0); });
  qApp->exec();
}

PasteTarget::PasteTarget(const std::string& gtestName) {
  mProc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  mProc.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
              {"--gtest_also_run_disabled_tests", QString::fromStdString("--gtest_filter=" + gtestName)});
}

PasteTarget::~PasteTarget() {
  mProc.kill();
  mProc.waitForFinished(10000);
}

void PasteTarget::Read() {
  mOut += mProc.readAllStandardOutput();
  // Takes the newest complete report: from "PASTED[a]\nPASTED[ab" end is 8 and start is 0, so the
  // text is "a" and the cut-off rest waits for more output.
  int end = mOut.lastIndexOf("]\n");
  int start = end < 0 ? -1 : mOut.lastIndexOf("PASTED[", end);
  if (start < 0) return;
  std::string text = mOut.mid(start + 7, end - start - 7).toStdString();
  for (size_t at = 0; (at = text.find("\\n", at)) != std::string::npos;) text.replace(at, 2, "\n");
  mText = text;
}

bool PasteTarget::WaitReady(int ms) {
  return WaitFor(
      [&] {
        Read();
        return mOut.contains("READY");
      },
      ms);
}

// mText starts empty, so waiting for "" succeeds before anything is pasted.
bool PasteTarget::WaitForText(const std::string& text, int ms) {
  return WaitFor(
      [&] {
        Read();
        return mText == text;
      },
      ms);
}

}  // namespace testsupport
