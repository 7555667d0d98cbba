/*
 * Checks groups at the level of clip items: parsing a message back into a tree, joining clips into
 * a group and rebuilding a clip after its title changes. Most results are verified by a round
 * trip, where the raw bytes of the new clip are parsed again and its items read by number,
 * starting at 1. For entries the builders here do not produce, a helper assembles a frame from
 * hand-written objects.
 */
#include <gtest/gtest.h>

#include "clip/bplist.h"
#include "clip/data_class.h"
#include "sync/bplist_encoding.h"
#include "sync/clip_message.h"
#include "sync/group_message.h"
#include "sync/sync_frame.h"
#include "tests/sync_messages/bytes.h"

using namespace SnapquilModule;
using msgtest::H;

namespace {
// The fourth constructor argument is the title.
std::shared_ptr<DataClass> TextClip(const std::string& text, const std::string& title = "") {
  return std::make_shared<DataClass>(std::string(text), "", "", title, "", "");
}

// The picture bytes are the second argument; the first, the text value, stays an empty DataValue.
std::shared_ptr<DataClass> PictureClip(const std::string& bytes) {
  return std::make_shared<DataClass>(DataValue(), bytes, "", "", "", "");
}

// A frame built object by object from (bytes of each object).
std::string Frame(const std::vector<std::string>& objects) {
  // Objects are numbered in the order given, and references between them must be written by hand
  // to match. The list of offsets starts with a 0 that stands for no object, as the frame writer
  // expects: three objects could give {0, 8, 11, 13}.
  std::string body = "bplist00";
  std::vector<uint32_t> offsets{0};
  for (const auto& o : objects) {
    offsets.push_back(static_cast<uint32_t>(body.size()));
    body += o;
  }
  uint32_t pos = static_cast<uint32_t>(body.size());
  return CreateSnapquilHeaderFooterData(body, pos, offsets);
}
}  // namespace

TEST(ParseEntry, FramesAndBareListsParse) {
  std::string memo = CreateSnapquilRecieveBplistData(0, "Hello", SQLDateToBplistDate(""), "", "Memo");
  // The same tree must come from a framed message, from the list without its 8-byte header and
  // from two frames in a row, where the first is read.
  for (const std::string& data : {memo, memo.substr(8), memo + memo}) {
    auto tree = GetSnapquilBplist(data);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->GetKeyValue("title"), "Memo");
    EXPECT_EQ(tree->CountItems("items"), 1);
    EXPECT_EQ(tree->GetKeyValue("items", 1, "string"), "Hello");
  }
  // Input without a binary list gives null, not an exception, so callers have to test the pointer.
  EXPECT_FALSE(GetSnapquilBplist(KeepAliveFrame()));
  EXPECT_FALSE(GetSnapquilBplist(""));
  EXPECT_FALSE(GetSnapquilBplist("<?xml version=\"1.0\"?><plist/>"));
  // A picture that carries "bplist00" arrives whole, and so does the item behind it.
  std::string pic = msgtest::Filler(2000) + "bplist00" + msgtest::Filler(500, 9);
  std::string group = CreateSnapquilBindDataRaw({1, 0}, {pic, "after"}, "", "", "g");
  auto tree = GetSnapquilBplist(group);
  ASSERT_TRUE(tree);
  EXPECT_TRUE(tree->GetKeyValue("items", 1, "imageData") == pic);
  EXPECT_EQ(tree->GetKeyValue("items", 2, "string"), "after");
}

TEST(GroupClip, GroupsAreOpenedAndItemsKeepTheirOrder) {
  auto x = TextClip("x", "inner");
  auto y = PictureClip(msgtest::Filler(300));
  auto inner = CreateSnapquilBindData({x, y}, "Inner title");
  // The new clip takes its value, kind and file type from the first item, while the title is the
  // one passed in, not that of an item.
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->mItemCount, 2);
  EXPECT_EQ(inner->mTitle, "Inner title");
  EXPECT_EQ(std::get<std::string>(inner->mData), "x");
  EXPECT_EQ(inner->mDataType, 0);
  EXPECT_EQ(inner->mFileType, "TEXT");
  EXPECT_EQ(inner->mCreationDate, "");
  EXPECT_EQ(x->mTitle, "inner") << "inputs unchanged";

  auto z = TextClip("z");
  auto outer = CreateSnapquilBindData({inner, z, z}, "");
  ASSERT_TRUE(outer);
  // The inner group counts with its two items, not as one, and z given twice stays twice: 2 + 1 +
  // 1 = 4.
  EXPECT_EQ(outer->mItemCount, 4);
  auto tree = GetSnapquilBplist(outer->mRaw);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->CountItems("items"), 4);
  EXPECT_EQ(tree->GetKeyValue("title"), "");
  EXPECT_EQ(tree->GetKeyValue("items", 1, "string"), "x");
  EXPECT_TRUE(tree->GetKeyValue("items", 2, "imageData") == msgtest::Filler(300));
  EXPECT_EQ(tree->GetKeyValue("items", 3, "string"), "z");
  EXPECT_EQ(tree->GetKeyValue("items", 4, "string"), "z");
  // x, y, z: z's dictionary is object 21 with value 22 and identifier 23.
  std::string raw = CreateSnapquilBindData({inner, z}, "")->mRaw.str();
  // Hex 16 and 17 are 22 and 23. The first text takes objects 10 to 15 and the picture 16 to 20.
  // The second text needs only three new ones, as its keys (0B, 0C, 04) and the integer 2 (0E) are
  // shared.
  EXPECT_NE(raw.find(H("D3 0B 0C 04 16 0E 17")), std::string::npos);
}

// The array names objects 5, 10 and 12. Object 5 holds both kinds of value, 10 points to the empty
// string 11, and 12 to the text 13.
TEST(GroupClip, EntriesWithBothOrNeitherValue) {
  // items: {imageData, string} -> a picture; {string: ""} -> left out; {string: "t"} -> a text.
  std::string raw = Frame({H("D1 01 02"), "\x51" "1", H("D1 03 04"), "\x55" "items", H("A3 05 0A 0C"),
                           H("D2 06 07 08 09"), "\x59" "imageData", "\x56" "string", "\x43" "PIC", "\x51" "s",
                           H("D1 07 0B"), "\x50", H("D1 07 0D"), "\x51" "t"});
  auto given = std::make_shared<DataClass>();
  given->mRaw = raw;
  auto g = CreateSnapquilBindData({given}, "T");
  ASSERT_TRUE(g);
  // Three entries go in and two come out; the picture leads, so the clip is of kind 1.
  EXPECT_EQ(g->mItemCount, 2);
  EXPECT_EQ(g->mDataType, 1);
  EXPECT_EQ(g->mStrPic, "PIC");
  auto tree = GetSnapquilBplist(g->mRaw);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->GetKeyValue("items", 1, "imageData"), "PIC");
  EXPECT_EQ(tree->GetKeyValue("items", 1, "string"), "");
  EXPECT_EQ(tree->GetKeyValue("items", 2, "string"), "t");

  // Nothing left at all: no group.
  std::string empty = Frame({H("D1 01 02"), "\x51" "1", H("D1 03 04"), "\x55" "items", H("A2 05 08"),
                             H("D1 06 07"), "\x56" "string", "\x50", H("D1 06 09"), "\x50"});
  auto none = std::make_shared<DataClass>();
  none->mRaw = empty;
  // Null is the result when no entry is left, whereas a null clip in the input throws.
  EXPECT_FALSE(CreateSnapquilBindData({none}, ""));
  EXPECT_THROW(CreateSnapquilBindData({nullptr}, ""), std::exception);
}

TEST(GroupClip, RebuildAfterAnEdit) {
  auto single = TextClip("text", "Title");
  std::string oldRaw = single->mRaw.str();
  auto same = CreateSnapquilData(single, "");
  // A single clip is modified and returned as the same object, and an empty title argument keeps
  // its old title.
  EXPECT_EQ(same, single) << "changed in place";
  EXPECT_EQ(single->mTitle, "Title");
  EXPECT_NE(single->mRaw, oldRaw) << "a new identifier";
  CreateSnapquilData(single, "New");
  EXPECT_EQ(GetSnapquilBplist(single->mRaw)->GetKeyValue("title"), "New");

  auto group = CreateSnapquilBindData({TextClip("a"), TextClip("b")}, "G");
  std::string groupRaw = group->mRaw.str();
  auto rebuilt = CreateSnapquilData(group, "");
  ASSERT_TRUE(rebuilt);
  // A group behaves differently: the result is a new object, the given one keeps its raw bytes,
  // and an empty title argument clears the title. Callers must therefore use the returned pointer.
  EXPECT_NE(rebuilt, group);
  EXPECT_EQ(group->mRaw, groupRaw);
  EXPECT_EQ(rebuilt->mTitle, "");
  EXPECT_EQ(GetSnapquilBplist(rebuilt->mRaw)->CountItems("items"), 2);
}
