// Clip records: the current layout through writer and reader, hand-made records of both layouts,
// the string count rule and the old title-key repair.
#include <gtest/gtest.h>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "sync/clip_message.h"
#include "sync/group_message.h"
#include "tests/core_store/store_test_support.h"

using storetest::BE32;
using storetest::Str;

namespace {
std::shared_ptr<DataClass> ReadOne(const std::string& bytes, int32_t version, uint64_t* end = nullptr) {
  auto in = platform::BinaryStream::FromBytes(bytes);
  auto clip = std::make_shared<DataClass>(*in, version);
  if (end) *end = in->Position();
  return clip;
}
std::string Written(const DataClass& clip) {
  auto path = testsupport::ScratchDir("record") + "/r";
  auto out = platform::BinaryStream::Create(platform::FolderItem::FromPath(path));
  clip.Write(*out);
  out->Close();
  return storetest::ReadFile(path);
}

// The title key misspelt where an old writer put it: bytes 27 to 31 of the frame. The objects are
// in the reader's walk order: {"ab": {"tilte": "Hello"}}.
std::string OldTitleFrame() {
  std::string body = "bplist00";
  std::vector<uint8_t> offsets;
  auto obj = [&](const std::string& bytes) {
    offsets.push_back(static_cast<uint8_t>(body.size()));
    body += bytes;
  };
  obj("\xD1\x01\x02");
  obj("\x52" "ab");
  obj("\xD1\x03\x04");
  obj("\x55" "tilte");
  obj("\x55" "Hello");
  std::string list = body;
  for (uint8_t o : offsets) list += static_cast<char>(o);
  std::string trailer(6, '\0');
  trailer += '\x01';
  trailer += '\x01';
  trailer += std::string(7, '\0') + static_cast<char>(offsets.size());
  trailer += std::string(8, '\0');
  trailer += std::string(7, '\0') + static_cast<char>(body.size());
  list += trailer;
  std::string frame = std::string("\0HTP", 4);
  for (int i = 0; i < 4; ++i) frame += static_cast<char>((list.size() >> (8 * i)) & 0xFF);
  return frame + list;
}
}  // namespace

TEST(ClipRecord, CurrentLayoutRoundTrips) {
  DataClass text(std::string("hello\rworld"), "", "", "a title", "", "");
  std::string bytes = Written(text);
  // data type, type code, raw message: nothing more when there is a message.
  EXPECT_EQ(bytes, BE32(0) + Str("TEXT") + Str(text.mRaw.str()));
  uint64_t end = 0;
  auto back = ReadOne(bytes + "next", 1, &end);
  EXPECT_EQ(end, bytes.size());
  EXPECT_EQ(std::get<std::string>(back->Value()), "hello\nworld");  // as the message carries it
  EXPECT_EQ(back->mTitle, "a title");
  EXPECT_EQ(back->mFileType, "TEXT");
  EXPECT_FALSE(back->mCreationDate.empty());

  // A clip without message stores title, date and value itself.
  DataClass bare;
  bare.mDataType = 0;
  bare.mFileType = "TEXT";
  bare.mTitle = "t";
  bare.mCreationDate = "2020-01-02 03:04:05";
  bare.mData = std::string("v");
  EXPECT_EQ(Written(bare), BE32(0) + Str("TEXT") + BE32(0) + Str("t") + Str("2020-01-02 03:04:05") + Str("v"));
  auto rebuilt = ReadOne(Written(bare), 1);
  EXPECT_EQ(std::get<std::string>(rebuilt->Value()), "v");
  EXPECT_EQ(rebuilt->mCreationDate, "2020-01-02 03:04:05");
  EXPECT_FALSE(rebuilt->mRaw.empty());  // completed with a message of its own
}

TEST(ClipRecord, ValuesComeBackOutOfTheMessage) {
  // Texts the message keeps as bytes and texts it keeps as UTF-16, picture bytes with zeros in them.
  const std::string picture = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(70000, '\0') + "end";
  struct Case {
    int32_t type;
    std::string value;
  } cases[] = {{0, "plain ascii text"}, {0, "gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC"}, {1, picture}};
  for (const auto& c : cases) {
    auto clip = std::make_shared<DataClass>();
    clip->mDataType = c.type;
    clip->mFileType = c.type == 0 ? "TEXT" : "PNGf";
    clip->mRaw = SnapquilModule::CreateSnapquilRecieveBplistData(c.type, c.value, "", "", "the title");
    auto back = ReadOne(Written(*clip), 1);
    EXPECT_EQ(back->mTitle, "the title");
    if (c.type == 0) {
      EXPECT_TRUE(back->HoldsText());
      EXPECT_EQ(back->mDataType, 0);
      // A text the message keeps as it is stays there: the clip holds no second copy of it.
      const std::string_view viewed = back->TextView();
      EXPECT_EQ(viewed, c.value);
      const bool inMessage = viewed.data() >= back->mRaw.data() && viewed.data() < back->mRaw.data() + back->mRaw.size();
      EXPECT_EQ(inMessage, c.value == "plain ascii text");
      EXPECT_EQ(Written(*back), Written(*clip));
      const auto* text = std::get_if<std::string>(&back->Value());
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(*text, c.value);
    } else {
      EXPECT_TRUE(back->mStrPic == c.value);
      EXPECT_TRUE(back->mRaw.Holds(back->mStrPic));  // the part of the message that carries them
      EXPECT_TRUE(back->PictureDeferred());
      EXPECT_EQ(Written(*back), Written(*clip));
    }
    EXPECT_TRUE(back->mRaw == clip->mRaw);
  }
}

TEST(ClipRecord, HandMadeRecords) {
  std::string raw = SnapquilModule::CreateSnapquilRecieveBplistData(0, "from raw", "", "", "raw title");
  uint64_t end = 0;
  // Version 0: type, code, title, raw, value; the date comes from the message.
  auto v0 = ReadOne(BE32(0) + Str("TEXT") + Str("old title") + Str(raw) + Str("old text") + "tail", 0, &end);
  EXPECT_EQ(end, 4 + 8 + 13 + 4 + raw.size() + 12);
  EXPECT_EQ(v0->mTitle, "old title");
  EXPECT_EQ(std::get<std::string>(v0->Value()), "old text");
  EXPECT_FALSE(v0->mCreationDate.empty());

  // A picture record of version 0 without message: bytes kept, message built.
  auto pic = ReadOne(BE32(1) + Str("") + Str("p") + Str("") + Str("unknown bytes"), 0);
  EXPECT_EQ(pic->mStrPic, "unknown bytes");
  EXPECT_EQ(pic->mDataType, 1);
  EXPECT_FALSE(pic->mRaw.empty());

  // A count of 0 or of 2^31 and above is an empty field; the next field follows at once.
  auto signs = ReadOne(BE32(0) + Str("TEXT") + BE32(0) + BE32(0x80000000u) + BE32(0) + Str("x"), 1);
  EXPECT_EQ(signs->mTitle, "");
  EXPECT_EQ(std::get<std::string>(signs->Value()), "x");

  // Other versions read nothing.
  ReadOne("abcdefgh", 2, &end);
  EXPECT_EQ(end, 0u);

  // A string longer than what is left fails without reading it.
  EXPECT_THROW(ReadOne(BE32(0) + BE32(0x7FFFFFF0u) + "TEXT", 1), platform::IOException);
}

TEST(ClipRecord, OldTitleKeyIsRepaired) {
  std::string frame = OldTitleFrame();
  ASSERT_EQ(frame.substr(26, 5), "tilte");
  auto clip = ReadOne(BE32(0) + Str("TEXT") + Str(frame), 1);
  EXPECT_EQ(clip->mRaw.substr(26, 5), "title");
  EXPECT_EQ(clip->mTitle, "Hello");
  // A message without "string": a text clip with an empty text.
  EXPECT_EQ(clip->mDataType, 0);
  EXPECT_EQ(std::get<std::string>(clip->mData), "");
  // A message that does not parse: no value, so a picture clip.
  auto broken = ReadOne(BE32(0) + Str("TEXT") + Str("no list here"), 1);
  EXPECT_EQ(broken->mDataType, 1);
  EXPECT_EQ(broken->mFileType, "TEXT");
}

// A text read from a file stays in its message until its value is asked for: copies, the undo
// copy and a retitled message keep the text, a value set meanwhile takes its place, and the
// duplicate scan of an add finds it.
TEST(ClipRecord, TextLeftInItsMessageActsAsTheValue) {
  DataClass made(std::string("kept in the message"), "", "", "", "", "");
  const std::string record = Written(made);
  auto inRaw = [](DataClass& c) {
    std::string_view t = c.TextView();
    return t.data() >= c.mRaw.data() && t.data() + t.size() <= c.mRaw.data() + c.mRaw.size();
  };

  auto stored = ReadOne(record, 1);
  auto copy = std::make_shared<DataClass>(stored);
  EXPECT_EQ(copy->TextView(), "kept in the message");
  EXPECT_TRUE(inRaw(*copy));
  EXPECT_EQ(copy->TextView().data(), stored->TextView().data());  // the copy shares the message
  stored->SetUndo();
  ASSERT_TRUE(SnapquilModule::gUndoDataClass);
  EXPECT_EQ(std::get<std::string>(SnapquilModule::gUndoDataClass->Value()), "kept in the message");
  EXPECT_EQ(SnapquilModule::gUndoDataClass->mDataType, 0);
  EXPECT_TRUE(inRaw(*stored));  // the undo copy took nothing out of the clip

  auto retitled = SnapquilModule::CreateSnapquilData(ReadOne(record, 1), "a new title");
  EXPECT_TRUE(inRaw(*retitled));  // now where the new message carries it
  EXPECT_EQ(std::get<std::string>(retitled->Value()), "kept in the message");
  EXPECT_NE(retitled->mRaw.find("a new title"), std::string::npos);
  EXPECT_NE(retitled->mRaw.find("kept in the message"), std::string::npos);

  auto changed = ReadOne(record, 1);
  changed->mData = std::string("set meanwhile");
  EXPECT_EQ(changed->TextView(), "set meanwhile");
  EXPECT_EQ(std::get<std::string>(changed->Value()), "set meanwhile");

  SnapquilModule::gData = {ReadOne(record, 1)};
  SnapquilModule::DataAddList(std::make_shared<DataClass>(std::string("kept in the message"), "", "", "", "", ""), true);
  EXPECT_EQ(SnapquilModule::gData.size(), 1u);  // the stored copy gave way to the new one
  SnapquilModule::gData.clear();
}
