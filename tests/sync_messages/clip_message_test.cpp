/*
 * Checks the message for a single clip byte by byte: an 8-byte header whose last four bytes are
 * the little-endian length, then a binary property list of sixteen objects, its offset table and a
 * 32-byte trailer. One frame written out in hex is the reference. The tests compare slices of
 * built frames with it, or rebuild a frame from fields cut out of another. The slices sit at fixed
 * positions, so adding, removing or reordering an object shifts the numbers used here.
 */
#include <gtest/gtest.h>

#include "clip/data_class.h"
#include "platform/log.h"
#include "sync/bplist_encoding.h"
#include "sync/clip_message.h"
#include "sync/sync_frame.h"
#include "tests/sync_messages/bytes.h"

using namespace SnapquilModule;
using msgtest::H;
using msgtest::Hex;

namespace {
const std::string kOid = "0F1E2D3C-4B5A-69C8-87D6-A5B4C3D2E1F0";
const std::string kDate = H("41 B3 96 61 40 00 00 00");  // 1 June 2011 12:00:00 local

// The length BA is 186: 138 bytes up to the offset table (8A at the end of the trailer), 16
// one-byte offsets and the 32-byte trailer. The 8 header bytes are not counted.
const std::string kMemoFrame = H(
    "00 48 54 50 BA 00 00 00 62 70 6C 69 73 74 30 30"
    "D1 01 02 51 31 D4 03 04 05 06 07 08 09 0F 55 74 69 74 6C 65 53 6F 69 64 55 69 74 65 6D 73"
    "5C 63 72 65 61 74 69 6F 6E 44 61 74 65 54 4D 65 6D 6F"
    "5F 10 24 30 46 31 45 32 44 33 43 2D 34 42 35 41 2D 36 39 43 38 2D 38 37 44 36 2D 41 35 42 34 43 33 44 32 45 31 46 30"
    "A1 0A D3 0B 0C 04 0D 0E 08 56 73 74 72 69 6E 67 59 63 72 65 61 74 65 64 42 79 55 48 65 6C 6C 6F 10 02"
    "33 41 B3 96 61 40 00 00 00"
    "08 0B 0D 16 1C 20 26 33 38 5F 61 68 6F 79 7F 81"
    "00 00 00 00 00 00 01 01 00 00 00 00 00 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 8A");

// Where the identifier and the date lie in a clip frame, so a built one can be compared with a
// rebuild from the same fields.
std::string OidOf(const std::string& frame, std::size_t titleObjectSize) {
  // Skips the header, the 51 bytes before the title object, the title object and the marker 5F 10
  // 24. The size includes the title's own marker byte, so "Memo" counts 5 and an empty title 1.
  return frame.substr(8 + 51 + titleObjectSize + 3, 36);
}
}  // namespace

TEST(ClipMessage, WorkedExamples) {
  EXPECT_EQ(Hex(CreateSnapquilRecieveBplistData(0, "Hello", kDate, kOid, "Memo")), Hex(kMemoFrame));

  std::string pic = msgtest::Filler(1000);
  std::string f = CreateSnapquilRecieveBplistData(1, pic, kDate, kOid, "");
  // The table starts at 1135, followed by sixteen 2-byte offsets and the trailer: 1135 + 32 + 32 =
  // 1199, or AF 04 in the header, plus 8 header bytes.
  ASSERT_EQ(f.size(), 1207u);
  EXPECT_EQ(Hex(f.substr(0, 8)), "00 48 54 50 AF 04 00 00");
  std::string list = f.substr(8);
  EXPECT_EQ(Hex(list.substr(51, 1)), "50");
  EXPECT_EQ(list.substr(100, 10), "\x59" "imageData");
  EXPECT_EQ(Hex(list.substr(120, 4)), "4F 11 03 E8");
  EXPECT_EQ(list.substr(124, 1000), pic);
  EXPECT_EQ(Hex(list.substr(1124, 2)), "10 01");
  EXPECT_EQ(Hex(list.substr(1135, 32)),
            "00 08 00 0B 00 0D 00 16 00 1C 00 20 00 26 00 33 00 34 00 5B 00 5D 00 64 00 6E 00 78 04 64 04 66");
  EXPECT_EQ(Hex(list.substr(1167)), Hex(H("00 00 00 00 00 00 02 01 00 00 00 00 00 00 00 10 00 00 00 00 00 00 00 00 "
                                         "00 00 00 00 00 00 04 6F")));
  // The objects other than 7, 11, 13 and 14 are those of the text clip.
  EXPECT_EQ(list.substr(0, 51), kMemoFrame.substr(8, 51));
  // The empty title takes one byte instead of five, hence 52 against 56. The 48 bytes are the
  // identifier (39), the array (2) and the item's dictionary (7).
  EXPECT_EQ(list.substr(52, 48), kMemoFrame.substr(8 + 56, 48));
}

TEST(ClipMessage, FromClipItem) {
  auto text = std::make_shared<DataClass>();
  text->mTitle = "Memo";
  text->mData = std::string("one\rtwo\r\nthree\nfour");
  text->mDataType = 0;
  text->mCreationDate = "2001-01-01 00:00:00";  // not the message's date
  std::string f = CreateSnapquilRecieveData(text);
  std::string oid = OidOf(f, 5);
  // The date is the last object, so it is found from the end: 32 trailer bytes, sixteen 1-byte
  // offsets, then its 8 bytes.
  std::string date = f.substr(f.size() - 32 - 16 - 8, 8);
  // Line breaks come out as the platform's line ending; the title is not touched.
  EXPECT_EQ(Hex(f), Hex(CreateSnapquilRecieveBplistData(0, "one\ntwo\nthree\nfour", date, oid, "Memo")));
  EXPECT_NE(f.find(std::string("\x5F\x10\x12" "one\ntwo\nthree\nfour")), std::string::npos);

  auto picture = std::make_shared<DataClass>();
  picture->mStrPic = msgtest::Filler(300);
  picture->mDataType = 1;
  picture->mFileType = "PNGf";
  std::string p = CreateSnapquilRecieveData(picture);
  // 300 picture bytes push the table past position 255, so the sixteen offsets take 32 bytes here
  // and not 16.
  EXPECT_EQ(Hex(p), Hex(CreateSnapquilRecieveBplistData(1, picture->mStrPic.str(), p.substr(p.size() - 32 - 32 - 8, 8),
                                                        OidOf(p, 1), "")));
  EXPECT_EQ(p.find("PNGf"), std::string::npos) << "the type code is not sent";

  // Two builds of one clip carry different identifiers.
  EXPECT_NE(OidOf(CreateSnapquilRecieveData(text), 5), OidOf(CreateSnapquilRecieveData(text), 5));
}

TEST(ClipMessage, EmptyTitleAndWideTexts) {
  std::string f = CreateSnapquilRecieveBplistData(0, "Hello", kDate, kOid, "");
  EXPECT_EQ(f.size(), kMemoFrame.size() - 4);
  std::string table = f.substr(8 + 134, 16);
  // The offsets behind the title are 4 lower than in the reference frame, for example 34 for 38
  // and 5B for 5F.
  EXPECT_EQ(Hex(table), "08 0B 0D 16 1C 20 26 33 34 5B 5D 64 6B 75 7B 7D");

  std::string wide = CreateSnapquilRecieveBplistData(0, "Gr\xC3\xBC\xC3\x9F" "e", kDate, kOid, "\xC3\xA9");
  EXPECT_EQ(Hex(wide.substr(8 + 51, 3)), "61 00 E9");
  EXPECT_NE(wide.find(H("65 00 47 00 72 00 FC 00 DF 00 65")), std::string::npos);
  EXPECT_NE(wide.find("\x56" "string"), std::string::npos) << "keys stay ASCII";
}

TEST(ClipMessage, OddFieldsNeverMisdescribeTheirObjects) {
  // An identifier that is not 36 bytes is counted as it is; a missing one is made; a date that
  // is not 8 bytes becomes the current date.
  std::string shortId = CreateSnapquilRecieveBplistData(0, "x", kDate, "ABC", "t");
  // The literal is split because a hex escape swallows following hex digits, and A is one.
  EXPECT_NE(shortId.find("\x53" "ABC\xA1\x0A"), std::string::npos);
  std::string noId = CreateSnapquilRecieveBplistData(0, "x", kDate, "", "t");
  EXPECT_EQ(Hex(noId.substr(8 + 53, 3)), "5F 10 24");
  std::string noDate = CreateSnapquilRecieveBplistData(0, "x", "", kOid, "t");
  std::string withDate = CreateSnapquilRecieveBplistData(0, "x", kDate, kOid, "t");
  EXPECT_EQ(noDate.size(), withDate.size());

  std::vector<std::string> logged;
  testsupport::ScopedLogSink logSink([&](const std::string& s) { logged.push_back(s); });
  EXPECT_EQ(CreateSnapquilRecieveData(nullptr), "");
  logSink.End();
  ASSERT_EQ(logged.size(), 1u);
  // The logged name differs from the function called. Searching backwards from position 0 makes
  // this a prefix test.
  EXPECT_EQ(logged[0].rfind("CreateSnapquilSendData", 0), 0u);
}
