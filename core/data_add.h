#pragma once
// The one road by which new clips enter the history: add jobs, the add rule (force or
// "Clip (always)"), the duplicate rule and the insertion at the top; the screen-shot entry and the
// one-step undo swap.
#include <cstdint>
#include <memory>
#include <string>

#include "clip/data_class.h"
#include "platform/thread.h"

namespace SnapquilModule {

// One clip to add. Adds run one at a time, in the order their jobs were started, so a scan that
// has given way never sees the store shift under it. Each start takes a new place in the line of
// adds; a job waits there suspended until the job before it has ended.
class DataAddThread : public platform::Thread {
 public:
  std::shared_ptr<DataClass> mData;
  bool mForceAdd = false;

  // A new clip from the six values of the clip constructor; not forced.
  DataAddThread(DataValue value, std::string strPic, std::string raw, std::string title,
                std::string creationDate, std::string fileType);
  DataAddThread(std::shared_ptr<DataClass> clip, bool force);
  ~DataAddThread() override;

 protected:
  void Run() override;
  void Starting() override;
  void Ended() override;

 private:
  uint64_t mTurn = 0;
};

// Makes an add job for the clip and starts it; the job keeps itself alive until it has run.
std::shared_ptr<DataAddThread> StartDataAdd(const std::shared_ptr<DataClass>& clip, bool force);

// Adds the clip when forced or while "Clip (always)" is on; always keeps it as the pending clip.
void DataAddList(const std::shared_ptr<DataClass>& clip, bool force);
// Removes the stored single clips equal to the new one, then inserts it (or, for a picture matched
// by its pixels, the stored clip) at the top. Failures are logged as "DataAddList".
void DataAddMem(const std::shared_ptr<DataClass>& clip);
// Inserts the clip at the top of the store and of the open window's list; no duplicate check.
void DataAddData(const std::shared_ptr<DataClass>& clip);
// A picture clip whose bytes do not decode (past the pixel budget, a type the program cannot read),
// kept as its bytes where a command must not lose it (ungrouping) although the add rule refuses a
// clip without value: the stored single clips with the same bytes leave, then it goes to the top
// and becomes the pending clip. Its row shows as a clip without value does. Failures are logged
// as "DataAddList".
void DataAddUndecoded(const std::shared_ptr<DataClass>& clip);
// True when the two pictures count as equal; any failure gives false.
bool CompPicture24(const std::shared_ptr<platform::Picture>& first,
                   const std::shared_ptr<platform::Picture>& second, bool checkSize);
// A screen-shot result: a forced add of a new clip from these values, then (send and "Auto send")
// a send job.
void SnapquilAddPicture(const std::shared_ptr<platform::Picture>& picture, const std::string& strPic,
                        const std::string& title, const std::string& creationDate,
                        const std::string& fileType, bool send);
// Swaps the undo copy with the stored clip of the same undo number; true when it did.
bool DoUndo();

// True while an add is in progress or waiting (for tests and the benchmark).
bool AddsPending();

// Runs the add jobs still in line to their end from the main context, for at most `milliseconds`,
// before the program saves at quit (when StopAllThreads would unwind them): a clip received in the
// last moment is then in the saved store. Other threads run meanwhile as they come due. When adds
// are left it logs "FinishWaitingAdds", ends their jobs and puts their clips into the store in line
// order as the add rule lets them in, each picture as the clip of its bytes (DataAddUndecoded)
// without a decode.
void FinishWaitingAdds(int milliseconds = 5000);

}  // namespace SnapquilModule
