#pragma once
// The clipboard watcher: a 700 ms timer starts one reused thread whose run is one pass over the
// desktop clipboard. A change the program made itself is recorded and not taken as a clip.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/clipboard.h"
#include "platform/picture.h"
#include "platform/thread.h"
#include "platform/timer.h"

namespace ClipboardModule {
// The last clipboard text and picture seen by a pass or written by the program itself.
extern std::string gPrevText;
extern platform::PicturePtr gPrevPicture;
}  // namespace ClipboardModule

namespace SnapquilModule {

// Text from outside the program (clipboard, drops, file names and contents, the computer name) as
// UTF-8: valid UTF-8 stays as it is; other bytes are converted from the Japanese encoding they
// look like, and stay as they are when none fits.
std::string ToUTF8(const std::string& text);

// The change marker of the program's last own clipboard write (0: none waiting).
extern int32_t gSelfClippingHandle;
// Every writer of the clipboard calls this right after its write (the clipboard closed), with
// nothing in between that gives way: it sets gSelfClipping and ties it to that write, so the pass
// that sees this write takes no clip, and a later change by someone else is not swallowed.
void MarkSelfClipping();

class ClipboardTimer : public platform::Timer {
 public:
  ClipboardTimer();
  int32_t mCheckFolderTimeCounter = 0;
  int32_t mCheckFolderNum = 0;
  int32_t mClipCheckCounter = 0;

  // Starts the watching: where the desktop announces each change, a check runs as soon as one is
  // announced (and once at the first period, for what the clipboard holds at start); elsewhere
  // the timer repeats every period.
  void StartWatching();
  // An announced change: the check runs at once.
  void Notice();

 protected:
  void Action() override;

 private:
  void Again(int milliseconds);
  bool mAnnounced = false;
};

class ClipboardCheckThread : public platform::Thread {
 public:
  ClipboardCheckThread();

 protected:
  void Run() override;
};

// One pass, as the thread runs it (also callable on the main context, for tests and benchmarks).
// The thread runs passes until one ends with no change of the clipboard left unseen.
void ClipboardCheckPass();

// The clipboard's picture (nil for none): the file bytes another program offers decoded through
// our codecs, aside from a cooperative thread (which waits while the event loop goes on); a
// picture set in this process as it stands.
platform::PicturePtr ReadClipboardPicture(const platform::Clipboard& board);

}  // namespace SnapquilModule
