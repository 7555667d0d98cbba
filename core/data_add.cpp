#include "core/data_add.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/clip_list_rows.h"
#include "core/clip_store.h"
#include "core/core_state.h"
#include "core/resources.h"
#include "statusitem/status_item.h"
#include "sync/send_path.h"
#include "core/text_constants.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "plugins/picture_plugins.h"
#include "plugins/text_mbs.h"

namespace SnapquilModule {

namespace {

// The line of adds by turn: a job takes the next number when started and runs when its number is
// the first; the first leaves when it ends (or goes away) and resumes the next.
uint64_t gNextAddTurn = 1;
std::map<uint64_t, DataAddThread*> gAddLine;

void LeaveLine(uint64_t turn) {
  auto it = gAddLine.find(turn);
  if (it == gAddLine.end()) return;
  const bool first = it == gAddLine.begin();
  gAddLine.erase(it);
  if (first && !gAddLine.empty()) gAddLine.begin()->second->Resume();
}

enum class Kind { None, Text, Picture };

Kind KindOf(DataClass& clip) {
  if (clip.HoldsText()) return Kind::Text;
  if (clip.PictureDeferred() || std::holds_alternative<std::shared_ptr<platform::Picture>>(clip.mData))
    return Kind::Picture;
  return Kind::None;
}

void RemoveStored(const std::shared_ptr<DataClass>& stored) {
  auto it = std::find(gData.begin(), gData.end(), stored);
  if (it == gData.end()) return;
  auto row = static_cast<int32_t>(it - gData.begin());
  gData.erase(it);
  SnapquilDataChanged();
  if (ClipListRows* list = OpenClipList()) list->RemoveRow(row);
}

}  // namespace

DataAddThread::DataAddThread(DataValue value, std::string strPic, std::string raw, std::string title,
                             std::string creationDate, std::string fileType)
    : mData(std::make_shared<DataClass>(std::move(value), std::move(strPic), std::move(raw), std::move(title),
                                        std::move(creationDate), std::move(fileType))) {
  SetName("DataAddThread");
}

DataAddThread::DataAddThread(std::shared_ptr<DataClass> clip, bool force)
    : mData(std::move(clip)), mForceAdd(force) {
  SetName("DataAddThread");
}

DataAddThread::~DataAddThread() { LeaveLine(mTurn); }

void DataAddThread::Starting() {
  mTurn = gNextAddTurn++;
  gAddLine.emplace(mTurn, this);
}

void DataAddThread::Ended() { LeaveLine(mTurn); }

void DataAddThread::Run() {
  while (!gAddLine.empty() && gAddLine.begin()->first != mTurn) platform::Thread::Suspend();
  DataAddList(mData, mForceAdd);
}

std::shared_ptr<DataAddThread> StartDataAdd(const std::shared_ptr<DataClass>& clip, bool force) {
  auto job = std::make_shared<DataAddThread>(clip, force);
  job->Start();
  return job;
}

bool AddsPending() { return !gAddLine.empty(); }

void FinishWaitingAdds(int milliseconds) {
  if (platform::RunThreadsUntil([] { return !AddsPending(); }, milliseconds)) return;
  platform::DebugLog("FinishWaitingAdds");
  // The jobs still in line (waiting for a decode, or behind one) leave their clips in the store,
  // in line order, as the add rule lets them in, and end. A picture goes in as the clip of its
  // bytes, whatever a decode would have given: nothing is decoded now.
  std::vector<DataAddThread*> left;
  for (const auto& [turn, job] : gAddLine) left.push_back(job);
  for (DataAddThread* job : left) {
    const std::shared_ptr<DataClass> clip = job->mData;
    const bool force = job->mForceAdd;
    job->Kill();  // it may be gone now
    if (!clip) continue;
    if (!force && !gClipCheck) {
      gDataStack.at(0) = clip;
    } else if (clip->HoldsText() || clip->mStrPic.empty()) {
      DataAddList(clip, force);
    } else if (clip->mItemCount == 1) {
      DataAddUndecoded(clip);
    } else {
      DataAddData(clip);
      gDataStack.at(0) = clip;
    }
  }
}

void DataAddList(const std::shared_ptr<DataClass>& clip, bool force) {
  if (force || gClipCheck) DataAddMem(clip);
  gDataStack.at(0) = clip;
}

void DataAddMem(const std::shared_ptr<DataClass>& clip) {
  try {
    DataClass& added = *platform::Need(clip);
    // The new value's kind, and its text or, for a picture without bytes, its picture, taken once.
    // A picture with bytes is compared by its bytes and not decoded, unless they were never seen
    // to give a picture: a clip without a value is not added.
    Kind newKind = KindOf(added);
    if (newKind == Kind::Picture && added.PictureDeferred() && !added.PictureDecodes() && !added.GetPicture())
      newKind = Kind::None;
    const ClipBytes newBytes = added.mStrPic;
    const std::string newText = newKind == Kind::Text ? std::string(added.TextView()) : std::string();
    const std::shared_ptr<platform::Picture> newPicture =
        newKind == Kind::Picture && newBytes.empty() ? added.GetPicture() : nullptr;
    const bool single = added.mItemCount == 1;
    if (single && (newKind == Kind::None || (newKind == Kind::Text && newText.empty()))) return;

    std::shared_ptr<DataClass> insert = clip;
    // The scan walks a copy of the store, oldest first; removals find their clip by identity.
    const std::vector<std::shared_ptr<DataClass>> stored = gData;
    for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
      platform::Yield();
      const std::shared_ptr<DataClass>& s = *it;
      if (!s || s->mItemCount != 1 || insert->mItemCount != 1) continue;
      Kind kind = KindOf(*s);
      if (kind != newKind) continue;
      if (kind == Kind::Text) {
        // Byte for byte: texts that differ in letter case are different clips.
        if (s->TextView() == newText) RemoveStored(s);
      } else if (newBytes.empty()) {
        if (CompPicture24(s->GetPicture(), newPicture, true)) {
          insert = s;
          RemoveStored(s);
        }
      } else if (plugins::StrCompBytesMBS(s->mStrPic, newBytes) == 0) {
        RemoveStored(s);
      }
    }
    DataAddData(insert);
  } catch (const std::exception&) {
    platform::DebugLog("DataAddList");
  }
}

void DataAddUndecoded(const std::shared_ptr<DataClass>& clip) {
  try {
    DataClass& added = *platform::Need(clip);
    const std::vector<std::shared_ptr<DataClass>> stored = gData;
    for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
      platform::Yield();
      const std::shared_ptr<DataClass>& s = *it;
      if (s && s->mItemCount == 1 && !s->mStrPic.empty() && plugins::StrCompBytesMBS(s->mStrPic, added.mStrPic) == 0)
        RemoveStored(s);
    }
    DataAddData(clip);
    gDataStack.at(0) = clip;
  } catch (const std::exception&) {
    platform::DebugLog("DataAddList");
  }
}

void DataAddData(const std::shared_ptr<DataClass>& clip) {
  try {
    ClipListRows* list = OpenClipList();
    gData.insert(gData.begin(), clip);
    SnapquilDataChanged();
    if (list) {
      list->InsertRow(0, "");
      list->SetCell(0, 1, "0");
      list->SetScrollPosition(0);
    }
    if (StatusItemModule::gConnectStatus == 2) PlaySound(data_cell_added_m());
  } catch (const std::exception&) {
    platform::DebugLog("DataAddData");
  }
}

bool CompPicture24(const std::shared_ptr<platform::Picture>& first,
                   const std::shared_ptr<platform::Picture>& second, bool checkSize) {
  try {
    if (checkSize) {
      if (!first && !second) return true;
      if (!first || !second) return false;
      if (first->Width() != second->Width() || first->Height() != second->Height()) return false;
    }
    return plugins::CompareMBS(first, second, 0) == 0;
  } catch (const std::exception&) {
    return false;
  }
}

void SnapquilAddPicture(const std::shared_ptr<platform::Picture>& picture, const std::string& strPic,
                        const std::string& title, const std::string& creationDate,
                        const std::string& fileType, bool send) {
  DataValue value;
  if (picture) value = picture;
  auto clip = std::make_shared<DataClass>(std::move(value), strPic, "", title, creationDate, fileType);
  StartDataAdd(clip, true);
  if (send && gAutoSend) StartSendData(clip);
}

bool DoUndo() {
  if (!gUndoDataClass) return false;
  const int32_t id = gUndoDataClass->mUndoID;
  for (std::size_t i = 0; i < gData.size(); ++i) {
    platform::Yield();
    if (i >= gData.size()) break;  // the store may have shrunk while we gave way
    if (gData[i] && gData[i]->mUndoID == id) {
      std::swap(gData[i], gUndoDataClass);
      SnapquilDataChanged();
      gUndoMessage = gUndoMessage == kUndo() ? kRedo() : kUndo();
      return true;
    }
  }
  gUndoDataClass.reset();
  return false;
}

}  // namespace SnapquilModule
