/*
 * Keeps one web request at a time for the whole program, in file-level state that the free
 * functions and the Running object share. Constructing a Running claims that state for an owner
 * window and destroying it frees the state, so its scope must enclose the transfer. Cancel only
 * sets flags; the transfer learns of them by polling CancelAsked. Afterwards FailureOf turns the
 * request's outcome into message text, with FillIn putting values into the localized wording.
 */
#include "web/web_transfer.h"

#include <map>
#include <utility>

#include "platform/localized.h"
#include "platform/message_dialog.h"
#include "plugins/curls_mbs.h"

namespace WebTransfer {

namespace {

// The request under way.
struct Current {
  bool active = false;
  // Compared and used as a map key, never dereferenced, so a pointer to a closed window does no
  // harm here.
  const platform::Window* owner = nullptr;
  std::function<bool()> gone;
  bool cancelled = false;
  bool closed = false;
};
Current gCurrent;
// What the last request ended with, kept for its Running until the next one starts.
bool gLastCancelled = false;
bool gLastClosed = false;
std::map<const platform::Window*, std::function<void(bool)>> gShows;

void Show(const platform::Window* owner, bool busy) {
  auto it = gShows.find(owner);
  if (it == gShows.end()) return;
  // A copy: the function may remove itself.
  std::function<void(bool)> show = it->second;
  show(busy);
}

}  // namespace

std::string kAnotherRequest() {
  return platform::SystemGetLocalizedString(
      "WebTransfer.kAnotherRequest",
      "Another web request is still under way. Wait for it to end, or cancel it in its window, then try again.");
}

Running::Running(const platform::Window* owner, std::function<bool()> gone) {
  if (gCurrent.active) {
    platform::MsgBox(kAnotherRequest());
    return;
  }
  mStarted = true;
  gCurrent = Current{true, owner, std::move(gone), false, false};
  gLastCancelled = gLastClosed = false;
  // Comes last, so a show function that asks Busy already gets true.
  Show(owner, true);
}

Running::~Running() {
  // A refused Running must not clear the state, which belongs to the request that was there first.
  if (!mStarted) return;
  gLastCancelled = gCurrent.cancelled;
  gLastClosed = gCurrent.closed;
  const platform::Window* owner = gCurrent.owner;
  gCurrent = Current{};
  // The state is cleared by now, so Busy answers false inside the show function. A closed owner is
  // not called, as its function may use a window that is gone.
  if (!gLastClosed) Show(owner, false);
}

bool Running::Cancelled() const {
  if (!mStarted) return false;
  if (!gCurrent.active) return gLastCancelled;
  CancelAsked();  // an owner found closed counts
  return gCurrent.cancelled;
}

bool Running::OwnerClosed() const {
  if (!mStarted) return false;
  if (!gCurrent.active) return gLastClosed;
  CancelAsked();
  return gCurrent.closed;
}

bool Cancel(const platform::Window* owner, bool closing) {
  if (!gCurrent.active || gCurrent.owner != owner) return false;
  gCurrent.cancelled = true;
  // Closing sticks: Cancel(owner, true) followed by Cancel(owner) leaves closed true.
  gCurrent.closed = gCurrent.closed || closing;
  return true;
}

bool Busy(const platform::Window* owner) { return gCurrent.active && gCurrent.owner == owner; }

bool CancelAsked() {
  if (!gCurrent.active) return false;
  if (!gCurrent.cancelled && gCurrent.gone && gCurrent.gone()) {
    gCurrent.cancelled = true;
    gCurrent.closed = true;
  }
  return gCurrent.cancelled;
}

void ShowBusyWith(const platform::Window* owner, std::function<void(bool busy)> show) {
  if (show) {
    gShows[owner] = std::move(show);
  } else {
    gShows.erase(owner);
  }
}

namespace {

// The parts of FailureOf.
std::string kCancelled() { return platform::SystemGetLocalizedString("WebTransfer.kCancelled", "it was cancelled."); }
std::string kTransferFailed(int code, const std::string& why) {
  return FillIn(platform::SystemGetLocalizedString(
                    "WebTransfer.kTransferFailed",
                    "the transfer failed (error <XXXXX>: <XXXXX>). Check the network connection and the proxy, "
                    "then try again."),
                {std::to_string(code), why});
}
std::string kServiceAnswered(int64_t status) {
  return FillIn(platform::SystemGetLocalizedString("WebTransfer.kServiceAnswered",
                                                   "the service answered HTTP <XXXXX>. Try again later, or sign in again."),
                std::to_string(status));
}

}  // namespace

std::string FailureOf(const plugins::CURLSMBS& request, int code) {
  if (request.Refused()) return request.LastErrorText();
  // Tested before the code, so a cancelled transfer is reported as cancelled even if its code is
  // not 0.
  if (request.Aborted()) return kCancelled();
  if (code != 0) return kTransferFailed(code, request.LastErrorText());
  const int64_t status = request.ResponseCode();
  // A finished transfer can still fail: code 0 with status 404 goes on to the service message.
  if (status >= 200 && status <= 299) return "";
  return kServiceAnswered(status);
}

std::string FillIn(std::string text, const std::vector<std::string>& values) {
  size_t from = 0;
  for (const std::string& value : values) {
    // With "error <XXXXX>: <XXXXX>" and the values "28" and "late", the first mark is at 6, the
    // search resumes at 8 and finds the second at 10. Surplus values are dropped and surplus marks
    // stay in the text.
    const size_t at = text.find("<XXXXX>", from);
    if (at == std::string::npos) break;
    text.replace(at, 7, value);
    from = at + value.size();  // a value holding the mark is not filled in again
  }
  return text;
}

std::string FillIn(std::string text, const std::string& value) { return FillIn(std::move(text), std::vector<std::string>{value}); }

// Leaves the registered show functions in place and calls none of them.
void ResetForTests() {
  gCurrent = Current{};
  gLastCancelled = gLastClosed = false;
}

}  // namespace WebTransfer
