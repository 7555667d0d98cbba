#pragma once
// The paste queue for clips received from the device: each job puts one text or picture on the
// desktop clipboard and presses Command-V; a 250 ms timer runs the jobs one after another. The
// jobs are made by the analysis of received messages (sync/receive_analysis.h).
//
// A picture job holds the picture's bytes as received (shared by the jobs of one message that
// name the same bytes) and decodes them only when it runs, so the queue holds file bytes, never
// decoded pixels; the queue's jobs, bytes and pixels are capped.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/picture.h"
#include "platform/thread.h"
#include "platform/timer.h"

class DataClass;

namespace SnapquilModule {

class ClipPasteThread : public platform::Thread {
 public:
  explicit ClipPasteThread(std::string text);
  // A picture job: the bytes and the number of pixels they decode to.
  ClipPasteThread(std::shared_ptr<const std::string> bytes, int64_t pixels);

  std::string mStr;                            // text job: the text
  std::shared_ptr<const std::string> mBytes;   // picture job: the picture's bytes as received
  int64_t mPixels = 0;                         // picture job: pixels of the decoded picture
  int32_t mType = 0;                           // 0 text, 1 picture
  bool mRun = false;                           // true once the job has been started
  std::string mFileType;                       // picture job: type code of the bytes
  // Picture job: the clip made of the same message, when there is one; the picture is taken from
  // it (decoded and held within the budget of held pictures, clip/picture_cache.h).
  std::weak_ptr<DataClass> mClip;

  void DoClipCopy(const platform::PicturePtr& picture);
  void DoClipCopy(const std::string& text);
  void DoPressPasteKey();
  // The picture of a picture job, decoded from its bytes (off the event loop's thread while the
  // job waits); nil when they do not decode.
  platform::PicturePtr DecodePicture();

 protected:
  void Run() override;
};

// What the paste queue may hold at once.
inline constexpr std::size_t kMaxPasteJobs = 400;
inline constexpr std::size_t kMaxPasteBytes = std::size_t(256) << 20;   // texts and picture bytes (each buffer once)
inline constexpr int64_t kMaxPastePixels = int64_t(256) << 20;          // pixels the jobs decode to
// Appends the job to gCpt unless the queue would then hold more than the limits above; false
// when it was not queued.
bool QueuePasteJob(std::shared_ptr<ClipPasteThread> job);

class ClipPasteTimer : public platform::Timer {
 public:
  ClipPasteTimer();

 protected:
  void Action() override;
};

}  // namespace SnapquilModule
