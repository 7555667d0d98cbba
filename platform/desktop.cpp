/*
 * Passes addresses and the alert sound on to Qt unless a recorder is set. Each recorder sits in a
 * function-local static, and a filled one takes the whole call, before the address is checked.
 * Setting an empty function brings the Qt path back.
 */
#include "platform/desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include "platform/log.h"

namespace platform {
namespace {
std::function<void(const std::string&)>& Recorder() {
  static std::function<void(const std::string&)> r;
  return r;
}
}  // namespace

bool ShowURL(const std::string& address) {
  if (Recorder()) {
    Recorder()(address);
    return true;
  }
  QUrl url(QString::fromUtf8(address.data(), static_cast<int>(address.size())), QUrl::TolerantMode);
  if (!url.isValid() || url.scheme().isEmpty()) {
    DebugLog("ShowURL: not an address");
    return false;
  }
  return QDesktopServices::openUrl(url);
}

void SetShowURLRecorder(std::function<void(const std::string&)> recorder) { Recorder() = std::move(recorder); }

namespace {
std::function<void()>& BeepRecorder() {
  static std::function<void()> r;
  return r;
}
}  // namespace

void SetBeepRecorder(std::function<void()> recorder) { BeepRecorder() = std::move(recorder); }

void Beep() {
  if (BeepRecorder()) {
    BeepRecorder()();
    return;
  }
  // The cast gives null without an application object or with one that has no widgets, and Beep
  // then stays silent.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

}  // namespace platform
