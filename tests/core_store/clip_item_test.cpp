// The clip item: completion from what a maker passes, copies, undo copies and items of a group.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "clip/bplist.h"
#include "clip/data_class.h"
#include "clip/picture_cache.h"
#include "core/core_state.h"
#include "platform/picture.h"
#include "platform/picture_codecs.h"
#include "platform/thread.h"
#include "sync/clip_message.h"
#include "sync/group_message.h"
#include "sync/sync_frame.h"
#include "tests/core_store/store_test_support.h"
#include "tests/support/test_support.h"

using namespace SnapquilModule;

namespace {
platform::PicturePtr RedPicture() {
  auto p = platform::Picture::New(3, 2);
  auto g = p->Graphics();
  g->ForeColor = platform::Color(0xFF0000);
  g->FillRect(0, 0, 3, 2);
  return p;
}
std::string PngBytes() { return platform::EncodePicture(*RedPicture(), platform::PictureFormat::PNG); }
}  // namespace

TEST(ClipItem, CompletesWhatTheMakerPassed) {
  struct Case {
    const char* what;
    DataValue value;
    std::string bytes, code;
    int32_t type;
    std::string wantCode;
    bool wantPicture;
  };
  const Case cases[] = {
      {"text", std::string("hello"), "", "", 0, "TEXT", false},
      {"text with a picture code", std::string("hello"), "", "PNGf", 0, "TEXT", false},
      {"empty text is a text", std::string(), "", "", 0, "TEXT", false},
      {"picture without bytes", RedPicture(), "", "", 1, "PNGf", true},
      {"png bytes", DataValue(), PngBytes(), "", 1, "PNGf", true},
      {"unknown bytes", DataValue(), "not a picture at all", "", 1, "", false},
      {"nothing", DataValue(), "", "", 1, "", false},
  };
  for (const Case& c : cases) {
    DataClass clip(c.value, c.bytes, "", "", "", c.code);
    EXPECT_EQ(clip.mDataType, c.type) << c.what;
    EXPECT_EQ(clip.mFileType, c.wantCode) << c.what;
    EXPECT_EQ(std::holds_alternative<platform::PicturePtr>(clip.mData), c.wantPicture) << c.what;
    EXPECT_EQ(clip.mItemCount, 1) << c.what;
    ASSERT_FALSE(clip.mRaw.empty()) << c.what;
    auto tree = GetSnapquilBplist(clip.mRaw);
    ASSERT_TRUE(tree) << c.what;
    EXPECT_EQ(tree->CountItems("items"), 1) << c.what;
    if (c.type == 0) {
      EXPECT_EQ(tree->GetKeyValue("string"), std::get<std::string>(c.value)) << c.what;
    }
    if (c.wantPicture) {
      EXPECT_EQ(platform::SniffPictureFormat(clip.mStrPic), platform::PictureFormat::PNG) << c.what;
      EXPECT_EQ(tree->GetKeyValue("imageData"), clip.mStrPic) << c.what;
    }
  }
}

TEST(ClipItem, GroupItemsAndCopies) {
  std::string raw = CreateSnapquilBindDataRaw({0, 1, 0}, {"one", PngBytes(), "three"}, "", "", "group");
  auto group = std::make_shared<DataClass>(std::string("one"), "", raw, "", "2026-01-02 03:04:05", "");
  ASSERT_EQ(group->mItemCount, 3);
  int32_t type = 7;
  EXPECT_EQ(group->GetNthData(2, type), PngBytes());
  EXPECT_EQ(type, 1);
  EXPECT_EQ(group->GetNthData(3, type), "three");
  EXPECT_EQ(type, 0);
  type = 7;
  EXPECT_EQ(group->GetNthData(4, type), "");  // no such item
  EXPECT_EQ(type, 7);

  group->SetUndo();
  DataClass copy(group);
  EXPECT_EQ(copy.mCreationDate, "");
  EXPECT_EQ(copy.mUndoID, 0);
  EXPECT_EQ(copy.mItemCount, 3);
  EXPECT_EQ(copy.mRaw, raw);

  auto picture = std::make_shared<DataClass>(RedPicture(), "", "", "", "", "");
  DataClass pictureCopy(picture);
  EXPECT_EQ(std::get<platform::PicturePtr>(pictureCopy.mData), std::get<platform::PicturePtr>(picture->mData));

  DataClass nilCopy(std::shared_ptr<DataClass>{});  // dropped failure: a bare clip
  EXPECT_TRUE(nilCopy.mRaw.empty());
}

TEST(ClipItem, UndoCopyIsOneLevel) {
  ResetState();
  auto clip = std::make_shared<DataClass>(std::string("keep me"), "", "", "t", "2026-01-02 03:04:05", "");
  clip->SetUndo();
  auto first = gUndoDataClass;
  EXPECT_EQ(clip->SetUndo(), 2);
  EXPECT_EQ(gUndoNum, 2);
  EXPECT_EQ(clip->mUndoID, 2);
  ASSERT_TRUE(gUndoDataClass);
  EXPECT_NE(gUndoDataClass, first);
  EXPECT_EQ(gUndoDataClass->mUndoID, 2);
  EXPECT_EQ(gUndoDataClass->mCreationDate, "2026-01-02 03:04:05");
  EXPECT_EQ(std::get<std::string>(gUndoDataClass->mData), "keep me");
  EXPECT_EQ(gUndoMessage, "Undo");
}

// Picture clips hold their decoded pictures within the budget, the least recently used let go
// first, never one in use elsewhere (that one goes once it is released); a clip let go decodes its
// picture again from its bytes, pixels as ImageMagick wrote them. Copies share a picture held.
TEST(ClipItem, PicturesAreHeldWithinTheBudgetAndDecodedAgain) {
  const std::string dir = testsupport::ScratchDir("clip-item-budget");
  const auto saved = clip_pictures::Budget();
  const int64_t each = 100 * 100 * 4;
  clip_pictures::SetBudget(3 * each);
  std::vector<std::shared_ptr<DataClass>> clips;
  for (int i = 0; i < 6; ++i) {
    const std::string file = dir + "/" + std::to_string(i) + ".png";
    ASSERT_EQ(std::system(("convert -size 100x100 'xc:rgb(" + std::to_string(40 * i) + ",100,200)' png24:" + file).c_str()),
              0);
    clips.push_back(std::make_shared<DataClass>(DataValue(), storetest::ReadFile(file), "", "", "", ""));
  }
  EXPECT_EQ(clip_pictures::HeldCount(), 3);
  EXPECT_LE(clip_pictures::HeldBytes(), clip_pictures::Budget());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(clips[static_cast<size_t>(i)]->PictureDeferred(), i < 3) << i;

  // Decoded again on use: the oldest held then goes.
  auto again = clips[0]->GetPicture();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->RGBSurface()->Pixel(50, 50), platform::RGB(0, 100, 200));
  EXPECT_TRUE(clips[3]->PictureDeferred());
  DataClass copy(clips[0]);
  EXPECT_EQ(std::get<platform::PicturePtr>(copy.mData), again);

  // In use elsewhere (again, here): kept past a budget of nothing, let go once released.
  clip_pictures::SetBudget(0);
  EXPECT_FALSE(clips[0]->PictureDeferred());
  EXPECT_TRUE(clips[5]->PictureDeferred());
  again.reset();
  EXPECT_TRUE(testsupport::WaitFor([&] { return clip_pictures::HeldCount() == 0; }, 3000));
  EXPECT_TRUE(clips[0]->PictureDeferred());
  EXPECT_TRUE(copy.PictureDeferred());
  clip_pictures::SetBudget(saved);
}

// A picture clip holds its bytes once: whoever made it, they end as the part of its message that
// carries them (its copies, its undo copy and a retitled message included), equal to what the
// maker gave. A message that carries other bytes leaves the clip its own.
TEST(ClipItem, PictureBytesAreHeldOnceInTheMessage) {
  ResetState();
  const std::string png = PngBytes();
  const std::string frame = CreateSnapquilRecieveBplistData(1, png, "", "", "received");
  struct Case {
    const char* what;
    DataValue value;
    std::string bytes, raw;
  };
  const Case cases[] = {
      {"picture without bytes", RedPicture(), "", ""},
      {"bytes without message", DataValue(), png, ""},
      {"bytes and the message carrying them", RedPicture(), png, frame},
  };
  for (const Case& c : cases) {
    auto clip = std::make_shared<DataClass>(c.value, c.bytes, c.raw, "", "", "");
    ASSERT_FALSE(clip->mStrPic.empty()) << c.what;
    if (!c.bytes.empty()) {
      EXPECT_EQ(clip->mStrPic, c.bytes) << c.what;
    }
    if (!c.raw.empty()) {
      EXPECT_EQ(clip->mRaw, c.raw) << c.what;
    }
    EXPECT_TRUE(clip->mRaw.Holds(clip->mStrPic)) << c.what;
    EXPECT_EQ(GetSnapquilBplist(clip->mRaw)->GetKeyValue("imageData"), clip->mStrPic) << c.what;

    DataClass copy(clip);
    EXPECT_TRUE(copy.mRaw.SharesBufferWith(clip->mRaw) && copy.mRaw.Holds(copy.mStrPic)) << c.what;
    clip->SetUndo();
    EXPECT_TRUE(gUndoDataClass->mRaw.SharesBufferWith(clip->mRaw)) << c.what;
    EXPECT_TRUE(gUndoDataClass->mRaw.Holds(gUndoDataClass->mStrPic)) << c.what;

    const std::string bytes = clip->mStrPic.str();
    CreateSnapquilData(clip, "retitled");
    EXPECT_EQ(GetSnapquilBplist(clip->mRaw)->GetKeyValue("title"), "retitled") << c.what;
    EXPECT_EQ(clip->mStrPic, bytes) << c.what;
    EXPECT_TRUE(clip->mRaw.Holds(clip->mStrPic)) << c.what;
  }

  // A group: its bytes are its first item's.
  auto first = std::make_shared<DataClass>(DataValue(), png, "", "", "", "");
  auto second = std::make_shared<DataClass>(std::string("two"), "", "", "", "", "");
  auto group = CreateSnapquilBindData({first, second}, "group");
  ASSERT_TRUE(group);
  EXPECT_EQ(group->mItemCount, 2);
  EXPECT_EQ(group->mStrPic, png);
  EXPECT_TRUE(group->mRaw.Holds(group->mStrPic));

  // Bytes the message does not carry as they stand stay the clip's own.
  const std::string other = CreateSnapquilRecieveBplistData(1, png + "x", "", "", "");
  DataClass apart(DataValue(), png, other, "", "", "");
  EXPECT_EQ(apart.mStrPic, png);
  EXPECT_FALSE(apart.mRaw.Holds(apart.mStrPic));
  EXPECT_EQ(apart.mRaw, other);
  ResetState();
}

// Decodes that wait for one of the two turns get them in the order they asked, however their
// waits fall; a thread ended while it waits leaves the line and the turn goes on to the next.
TEST(ClipItem, DecodeTurnsGoInTheOrderTheyWereAsked) {
  struct Decode {
    std::atomic<bool> started{false}, release{false};
  };
  struct Shared {
    std::mutex m;
    std::vector<int> order;
  };
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    auto shared = std::make_shared<Shared>();
    std::vector<std::shared_ptr<Decode>> decodes;
    std::vector<std::shared_ptr<platform::Thread>> threads;
    auto ask = [&](int i) {
      auto d = std::make_shared<Decode>();
      decodes.push_back(d);
      threads.push_back(std::make_shared<platform::FunctionThread>([d, i, shared] {
        clip_pictures::RunDecodeAside([d, i, shared] {
          {
            std::lock_guard<std::mutex> lock(shared->m);
            shared->order.push_back(i);
          }
          d->started = true;
          while (!d->release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
      }));
      threads.back()->Start();
      // The next one asks a little later, at a different time in every round.
      testsupport::Settle(1 + round % 4);
    };
    // The first two take the turns, one after the other; the rest wait.
    for (int i = 0; i < 2; ++i) {
      ask(i);
      ASSERT_TRUE(testsupport::WaitFor([&] { return decodes[static_cast<size_t>(i)]->started.load(); }, 5000));
    }
    for (int i = 2; i < 6; ++i) ask(i);
    auto startedCount = [&] {
      std::lock_guard<std::mutex> lock(shared->m);
      return shared->order.size();
    };
    EXPECT_EQ(startedCount(), 2u) << "two turns, no more";
    threads[3]->Kill();  // ended while it waits
    for (int i = 0; i < 6; ++i) {
      if (i == 3) continue;
      const std::size_t before = startedCount();
      decodes[static_cast<size_t>(i)]->release = true;
      if (before < 5) {
        ASSERT_TRUE(testsupport::WaitFor([&] { return startedCount() == before + 1; }, 5000));
      }
    }
    ASSERT_TRUE(testsupport::WaitFor([&] { return platform::RunningThreadCount() == 0; }, 5000));
    EXPECT_EQ(shared->order, (std::vector<int>{0, 1, 2, 4, 5}));
  }
}
