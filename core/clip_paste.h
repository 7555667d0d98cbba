#pragma once
// The paste queue for clips received from the device: each job puts one text or picture on the
// desktop clipboard and presses Command-V; a 250 ms timer runs the jobs one after another. The
// jobs are made by the analysis of received messages (sync/receive_analysis.h).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/picture.h"
#include "platform/thread.h"
#include "platform/timer.h"

namespace SnapquilModule {

class ClipPasteThread : public platform::Thread {
 public:
  explicit ClipPasteThread(std::string text);
  ClipPasteThread(platform::PicturePtr picture, std::string bytes);

  std::string mStr;            // the text, or the picture's bytes as received
  platform::PicturePtr mPic;   // picture job: the picture
  int32_t mType = 0;           // 0 text, 1 picture
  bool mRun = false;           // true once the run has begun
  std::string mFileType;       // picture job: type code of mStr

  void DoClipCopy(const platform::PicturePtr& picture);
  void DoClipCopy(const std::string& text);
  void DoPressPasteKey();

 protected:
  void Run() override;
};

class ClipPasteTimer : public platform::Timer {
 public:
  ClipPasteTimer();

 protected:
  void Action() override;
};

}  // namespace SnapquilModule
