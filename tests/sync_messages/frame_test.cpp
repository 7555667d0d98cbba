#include <gtest/gtest.h>

#include "sync/bplist_encoding.h"
#include "sync/sync_frame.h"
#include "tests/sync_messages/bytes.h"

using namespace SnapquilModule;
using msgtest::H;
using msgtest::Hex;

namespace {
// The worked example: {"1": "abc"} in three objects.
const std::string kBody = "bplist00" + H("D1 01 02 51 31 53 61 62 63");
const std::string kFrame = H(
    "00 48 54 50 34 00 00 00 62 70 6C 69 73 74 30 30 D1 01 02 51 31 53 61 62 63 08 0B 0D"
    "00 00 00 00 00 00 01 01 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 11");

// A frame whose body is one data object holding the bytes.
std::string DataFrame(const std::string& bytes) {
  std::string body = "bplist00" + H("D1 01 02 51 31");
  std::vector<uint32_t> offsets{0, 8, 11, 13};
  body = CreateSnapquilPictureData(std::move(body), bytes);
  uint32_t pos = static_cast<uint32_t>(body.size());
  return CreateSnapquilHeaderFooterData(body, pos, offsets);
}
}  // namespace

TEST(SyncFrame, WorkedExample) {
  EXPECT_EQ(Hex(CreateSnapquilHeaderFooterData(kBody, 17, {0, 8, 11, 13})), Hex(kFrame));
  EXPECT_EQ(Hex(PickupBplistString(kFrame)), Hex(kBody));
  EXPECT_EQ(Hex(PickupBplistString(kFrame.substr(8))), Hex(kBody));
  EXPECT_EQ(KeepAliveFrame(), std::string("\0HTP", 4));
}

TEST(SyncFrame, OffsetWidthFollowsTablePosition) {
  struct Case {
    uint32_t pos;
    int width;
  } cases[] = {{255, 1}, {256, 2}, {65535, 2}, {65536, 3}, {16777215, 3}, {16777216, 4}, {0xFFFFFFFF, 4}};
  for (const auto& c : cases) {
    // The writer takes the position as given; 16 objects as in a clip message.
    std::vector<uint32_t> offsets(17, 0x01020304);
    offsets[0] = 0;
    std::string f = CreateSnapquilHeaderFooterData("bplist00", c.pos, offsets);
    uint32_t L = LittleEndianStrToU32(f.substr(4, 4));
    EXPECT_EQ(L, 8u + 16 * c.width + 32) << c.pos;
    EXPECT_EQ(f.size(), L + 8u);
    std::string trailer = f.substr(f.size() - 32);
    EXPECT_EQ(trailer[6], c.width) << c.pos;
    EXPECT_EQ(Hex(trailer.substr(24)), Hex(std::string(4, '\0') + BigEndianU32Str(c.pos)));
    EXPECT_EQ(Hex(f.substr(16, c.width)), Hex(BigEndianUIntStr(0x01020304, c.width)));
  }
  // 16 objects, a body of 300 bytes.
  std::vector<uint32_t> offsets(17, 8);
  std::string f = CreateSnapquilHeaderFooterData("bplist00" + std::string(292, 'x'), 300, offsets);
  EXPECT_EQ(Hex(f.substr(0, 8)), "00 48 54 50 6C 01 00 00");
}

TEST(SyncFrame, CutTakesLengthFromHeaderAndEndFromTrailer) {
  // Phone pictures may carry "bplist00" inside; the list must not stop there.
  std::string picture = msgtest::Filler(500) + "bplist00" + msgtest::Filler(300, 7) + "bplist00";
  std::string frame = DataFrame(picture);
  std::string expected = frame.substr(8, BigEndianStrToU32(frame.substr(frame.size() - 4)));
  ASSERT_EQ(expected.size(), 8 + 5 + 4 + picture.size());
  EXPECT_TRUE(PickupBplistString(frame) == expected);
  EXPECT_TRUE(PickupBplistString(frame.substr(8)) == expected) << "bare list";
  // Two frames in one buffer: the first one's list.
  EXPECT_TRUE(PickupBplistString(frame + kFrame) == expected);
  EXPECT_TRUE(PickupBplistString(frame.substr(8) + kFrame.substr(8)) == expected);
  EXPECT_EQ(PickupBplistString(kFrame + frame), kBody);
  // The first byte of the tag is not examined.
  std::string odd = kFrame;
  odd[0] = 'x';
  EXPECT_EQ(PickupBplistString(odd), kBody);
}

TEST(SyncFrame, CutOfDataWithoutList) {
  struct Case {
    std::string data, expected;
  } cases[] = {
      {"", ""},
      {std::string("\0HTP", 4), ""},
      {"garbage", ""},
      {"xxxxbplist00", ""},
      {"bplist00", ""},
      // No consistent trailer: the span, trimmed by its last four bytes where they fit.
      {"bplist00" + H("D1 01 02 00 00 00 0B"), "bplist00" + H("D1 01 02")},
      {"bplist00" + H("D1 01 02 FF FF FF FF"), "bplist00" + H("D1 01 02 FF FF FF FF")},
      {"bplist00" + H("D1 01 02 00 00 00 03"), "bplist00" + H("D1 01 02 00 00 00 03")},
      {"bplist00" + H("D1"), "bplist00" + H("D1")},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(PickupBplistString(c.data)), Hex(c.expected)) << Hex(c.data);
}

TEST(SyncFrame, CutSurvivesDamagedFrames) {
  std::string frame = DataFrame(msgtest::Filler(1000) + "bplist00" + msgtest::Filler(100));
  // Every truncation and a header announcing more than is there: no crash, a prefix of the list.
  for (std::size_t n = 0; n <= frame.size(); n += 7) {
    std::string cut = PickupBplistString(frame.substr(0, n));
    EXPECT_LE(cut.size(), n);
    if (!cut.empty()) {
      EXPECT_TRUE(cut == frame.substr(8, cut.size())) << n;
    }
  }
  std::string big = frame;
  big[7] = '\x7F';
  EXPECT_TRUE(PickupBplistString(big) == frame.substr(8, BigEndianStrToU32(frame.substr(frame.size() - 4))));
  // A trailer whose table position is out of range is not believed.
  std::string bad = frame;
  bad[bad.size() - 1] = '\xFF';
  bad[bad.size() - 5] = '\x01';
  EXPECT_NO_THROW(PickupBplistString(bad));
}
