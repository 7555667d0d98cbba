#pragma once
// The web request of one action of the user in a window: a post, a sign-in, a shortening, an
// import of favourites. One runs at a time. While it runs the program goes on (the transfer runs
// aside, see CURLSMBS::Perform), and the window's Cancel or its closing ends it at once: the
// request objects' Progress asks CancelAsked.
#include <functional>
#include <string>
#include <vector>

namespace platform {
class Window;
}
namespace plugins {
class CURLSMBS;
}

namespace WebTransfer {

class Running {
 public:
  // owner: the window the user acted in (a key only: nothing is done through it). gone, when given,
  // tells that the owner has closed, for a window that does not call Cancel as it closes.
  explicit Running(const platform::Window* owner, std::function<bool()> gone = {});
  ~Running();
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  // False when another action's request was still under way; the user has been told so.
  bool Started() const { return mStarted; }
  // The owner's Cancel or its closing ended the request.
  bool Cancelled() const;
  // The owner closed meanwhile: the caller leaves its window alone (it may be gone by now).
  bool OwnerClosed() const;

 private:
  bool mStarted = false;
};

// The owner's Cancel (closing: its close box) ends its request at once; true when one ran.
bool Cancel(const platform::Window* owner, bool closing = false);
// Whether a request of the owner is under way.
bool Busy(const platform::Window* owner);
// Whether the request under way is to end.
bool CancelAsked();
// How a window shows that a request of its own runs: called with true as one starts and false as
// it ends. An empty function removes it (the window's destructor does).
void ShowBusyWith(const platform::Window* owner, std::function<void(bool busy)> show);

// Why a performed request did not do its work, as the message to the user goes on after "...: "
// (with what to do); "" when it completed with a 2xx status.
std::string FailureOf(const plugins::CURLSMBS& request, int code);

// "Another web request is still under way..."
std::string kAnotherRequest();

// A message text with its first "<XXXXX>" replaced by a value (a name, a path, a number), or its
// first marks by the values in order.
std::string FillIn(std::string text, const std::string& value);
std::string FillIn(std::string text, const std::vector<std::string>& values);

void ResetForTests();

}  // namespace WebTransfer
