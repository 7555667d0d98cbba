// Pairing messages and received-message analysis, read and written by Python's plistlib.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "clip/data_class.h"
#include "core/clip_paste.h"
#include "core/data_add.h"
#include "platform/picture_codecs.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "sync/pairing_message.h"
#include "sync/receive_analysis.h"
#include "sync/sync_frame.h"
#include "tests/link2/link2_support.h"
#include "tests/support/hostile_pictures.h"

namespace {

using namespace SnapquilModule;
using link2test::PlistlibFrame;
using link2test::PlistlibJson;

// One process plays both ends of the link here: the Create functions write what a peer would send,
// and the Analize functions take it in through the same globals. A test therefore sets those
// globals again between the two steps where the ends differ.
class Messages : public link2test::Link2Test {
 protected:
  static QJsonObject Json(const std::string& frame) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(PlistlibJson(frame))).object();
  }
  // Gives two digits for each of the first n bytes, or fewer if the string is shorter. The cast
  // before the shift is needed: a byte above 127 in a signed char would stay negative and index
  // before the table.
  static std::string Hex(const std::string& b, std::size_t n) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n && i < b.size(); ++i) {
      s += d[static_cast<unsigned char>(b[i]) >> 4];
      s += d[b[i] & 15];
    }
    return s;
  }
  // AnalizeSnapquilRecieveData leaves work behind when it returns, so gData and gCpt are only
  // settled once no add is pending and no thread runs. A timeout is not reported here; it shows as
  // a failed count in the caller.
  static void Drain() {
    link2test::WaitFor([] { return !AddsPending() && platform::RunningThreadCount() == 0; });
  }
};

TEST_F(Messages, RequestAndAnswerFramesAsAStandardReaderSeesThem) {
  // The header is a four-byte tag and the body length as a little-endian 32-bit number. The
  // 150-byte request has 142 = 0x8E bytes after it, the 114-byte answer 106 = 0x6A. The other two
  // names cover non-ASCII text and a long string, where only the values read back are checked.
  struct Case {
    std::string name;
    std::size_t registSize, serverSize;  // 0: not pinned
  } cases[] = {{"Alpha", 150, 114}, {"Grüße Büro", 0, 0}, {std::string(300, 'x'), 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 20));
    gMyClientName = c.name;
    gClientService = PairingId();
    std::string regist = CreateSnapquilRegistData("4711");
    std::string server = CreateSnapquilServerData();
    if (c.registSize) {
      EXPECT_EQ(regist.size(), c.registSize);
      EXPECT_EQ(Hex(regist, 8), "004854508E000000");
      EXPECT_EQ(server.size(), c.serverSize);
      EXPECT_EQ(Hex(server, 8), "004854506A000000");
      // In a binary property list 5F starts an ASCII string of 15 or more characters and 10
      // announces a one-byte length. Here that is 0x16 = 22, the length of the serverService id
      // checked below.
      EXPECT_EQ(Hex(server.substr(8 + 44), 3), "5F1016");
    }
    QJsonObject r = Json(regist);
    EXPECT_EQ(r.value("registerCode").toString().toStdString(), "4711");
    EXPECT_EQ(r.value("clientService").toString().toStdString(), gMyClientService);
    EXPECT_EQ(r.value("clientName").toString().toStdString(), c.name);
    QJsonObject s = Json(server);
    EXPECT_EQ(s.value("serverName").toString().toStdString(), c.name);
    // The last twelve digits are the MAC address that the base fixture puts in the environment, in
    // lower case without its colons. Changing that address there breaks the ids expected
    // throughout these tests.
    EXPECT_EQ(s.value("serverService").toString().toStdString(), "766178696c0242ac110002");
  }
}

TEST_F(Messages, PairingRequestIsAcceptedOnlyWithTheCodeShown) {
  // The stored name is not always the sent one: line breaks are taken out, since info.txt keeps a
  // name on one line and a break would push the following values down, and 200 characters are cut
  // to 63. An empty code is refused even though both sides hold the same empty string.
  struct Case {
    std::string shown, sent, name;
    bool accepted;
    std::string stored;
  } cases[] = {
      {"4711", "4711", "Phone", true, "Phone"},
      {"4711", "4712", "Phone", false, ""},
      {"", "", "Phone", false, ""},          // no code drawn: nothing matches
      {"4711", "47111", "Phone", false, ""},
      {"4711", "4711", "Evil\r\n1\nTrue", true, "Evil1True"},
      {"4711", "4711", std::string(200, 'n'), true, std::string(63, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent + "/" + c.name.substr(0, 10));
    // An accepted request leaves a registered client behind, so each case needs fresh state. The
    // names must be set after the reset.
    ResetState();
    gMyClientName = c.name;
    gMyClientService = "4D79436F-D707-7465-2861-8A7D82803971";
    // The code is the sender's while the request is built and the receiver's from the second
    // assignment on, because both ends share gPassCode.
    gPassCode = c.sent;
    std::string request = CreateSnapquilRegistData(c.sent);
    gPassCode = c.shown;
    EXPECT_EQ(AnalizeSnapquilRegistData(request.substr(0, 8) + request.substr(8)), c.accepted);
    EXPECT_EQ(gClientName, c.stored);
    if (c.accepted) {
      // This is not the clientService the request carries, which is gMyClientService; the expected
      // id is the one that ends in the fixture's MAC address.
      EXPECT_EQ(gClientService, "766178696c0242ac110002");
      EXPECT_EQ(gRegClientName, std::vector<std::string>{c.stored});
      // Saved at once, one line for the name.
      EXPECT_NE(InfoText().find("\n" + c.stored + "\n"), std::string::npos);
      // A second request of the same client adds no row.
      EXPECT_TRUE(AnalizeSnapquilRegistData(request));
      EXPECT_EQ(gRegClientName.size(), 1u);
    } else {
      EXPECT_TRUE(gClientService.empty());
      EXPECT_TRUE(gRegClientName.empty());
    }
  }
}

TEST_F(Messages, PairingAnswerRecordsTheServerInEveryForm) {
  const std::string id = "766178696c0242ac110002";
  // The hand-written XML frame has a length field of 0 and is still recorded, so acceptance does
  // not hang on that field. The garbage frame announces 16 bytes but its string is cut to 16 in
  // all, which leaves 8 after the header. The truncated one keeps 32 bytes of its list.
  struct Case {
    const char* what;
    std::string data;
    bool recorded;
    std::string name;
  } cases[] = {
      {"binary", CreateSnapquilServerBplistData("Desk", id), true, "Desk"},
      {"plistlib xml", PlistlibFrame(R"({"serverName": "Desk", "serverService": ")" + id + R"("})"), true, "Desk"},
      {"xml, keys swapped",
       std::string("\0HTP\0\0\0\0", 8) +
           "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>serverService</key><string>" + id +
           "</string><key>serverName</key><string>Desk</string></dict></plist>",
       true, "Desk"},
      {"name with line breaks", CreateSnapquilServerBplistData("De\nsk\r", id), true, "Desk"},
      {"empty name", CreateSnapquilServerBplistData("", id), false, "Old"},
      {"garbage", std::string("\0HTP\x10\0\0\0garbagegarbage!!", 16), false, "Old"},
      {"truncated", CreateSnapquilServerBplistData("Desk", id).substr(0, 40), false, "Old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A known server is put in place before each case. A refused answer must leave it current and
    // alone in the list, while a good one is added after it and becomes current.
    gServerName = "Old";
    gServerService = "766178696c000000000001";
    gRegServerName = {"Old"};
    gRegServerService = {gServerService};
    EXPECT_EQ(AnalizeSnapquilServerData(c.data), c.recorded);
    EXPECT_EQ(gServerName, c.name);
    if (c.recorded) {
      EXPECT_EQ(gServerService, id);
      EXPECT_EQ(gRegServerName, (std::vector<std::string>{"Old", "Desk"}));
      EXPECT_NE(InfoText().find("\nDesk\n" + id + "\n"), std::string::npos);
    } else {
      EXPECT_EQ(gRegServerName.size(), 1u);
    }
  }
}

TEST_F(Messages, XmlGroupBecomesOneClipAndThreePastes) {
  // The second item has no oid and its keys come in another order, so the reading must not depend
  // on either.
  std::string xml = PlistlibFrame(R"({"1": {"title": "Trip", "oid": "0F30F517-9A39-58A3-A861-8A7D82803971",
      "creationDate": datetime.datetime(2012, 6, 1, 12, 0, 0),
      "items": [{"string": "one", "createdBy": 2, "oid": "A"}, {"createdBy": 2, "string": "two"},
                {"string": "three", "createdBy": 2, "oid": "C"}]}})");
  std::string frame = CheckSnapquilRecieveData(xml);
  QJsonObject clip = Json(frame).value("1").toObject();
  EXPECT_EQ(clip.value("title").toString(), "Trip");
  ASSERT_EQ(clip.value("items").toArray().size(), 3);
  EXPECT_EQ(clip.value("items").toArray()[1].toObject().value("string").toString(), "two");

  AnalizeSnapquilRecieveData(xml);
  Drain();
  ASSERT_EQ(gCpt.size(), 3u);
  EXPECT_EQ(gCpt[0]->mStr, "one");
  EXPECT_EQ(gCpt[1]->mStr, "\ntwo");
  EXPECT_EQ(gCpt[2]->mStr, "\nthree");
  ASSERT_EQ(gData.size(), 1u);
  EXPECT_EQ(gData[0]->mItemCount, 3);
  EXPECT_EQ(gData[0]->mTitle, "Trip");
  // The message came in as XML, but the clip holds a binary list; the comparison starts at byte 8
  // to skip the frame header.
  EXPECT_EQ(gData[0]->mRaw.compare(8, 8, "bplist00"), 0);
}

TEST_F(Messages, ReceivedItemsBySort) {
  // A 1x1 PNG made by Python's zlib, so no codec of ours writes the fixture.
  const std::string png = link2test::Python(R"(
import struct, sys, zlib
def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
sys.stdout.buffer.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
    + chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00")) + chunk(b"IEND", b""))
)");
  // The first byte of a PNG is 0x89, so the letters are looked for from byte 1. Stopping here
  // keeps a failed script from looking like a decoding error in every case below.
  ASSERT_EQ(png.compare(1, 3, "PNG"), 0);
  const std::string b64 = platform::EncodeBase64(png);
  // Of a longer message the first 80 items are pasted, in their order; each after the first starts
  // on a new line.
  std::vector<std::string> first80{"0"};
  for (int i = 1; i < 80; ++i) first80.push_back("\n" + std::to_string(i));
  // The line break goes by the item's place in the message, not by what was pasted before it: with
  // the first item undecodable or empty, the second still gives "\nb". Pictures carry no break.
  // The clip depends on the first item alone, so those two cases paste something yet add no clip.
  struct Case {
    const char* what;
    std::string items;  // Python list of item dicts
    std::vector<std::string> pastes;  // "P" for a picture job, else the text
    int clips;
    std::string title;
    std::string fmt = "binary";
  } cases[] = {
      {"picture named by its file", "[{'imageData': base64.b64decode('" + b64 + "'), 'string': 'photo.png'}]", {"P"}, 1, "photo"},
      {"text, picture, text", "[{'string': 'a'}, {'imageData': base64.b64decode('" + b64 + "')}, {'string': 'c'}]", {"a", "P", "\nc"}, 1, ""},
      {"undecodable first picture", "[{'imageData': b'not a picture'}, {'string': 'b'}]", {"\nb"}, 0, ""},
      {"no content", "[{'string': ''}]", {}, 0, ""},
      {"first item empty, later ones not", "[{'string': ''}, {'string': 'b'}, {'imageData': base64.b64decode('" + b64 + "')}]", {"\nb", "P"}, 0, ""},
      {"two hundred items", "[{'string': str(i), 'createdBy': 2, 'oid': 'x'} for i in range(200)]", first80, 1, "", "xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetState();
    std::string frame = PlistlibFrame("{'1': {'title': '', 'items': " + c.items +
                                          ", 'creationDate': datetime.datetime(2012, 6, 1), 'oid': 'x'}}",
                                      c.fmt);
    AnalizeSnapquilRecieveData(frame);
    Drain();
    // The sizes are asserted, not just expected, because the loop indexes both lists by the same i
    // and gData[0] is read further down.
    ASSERT_EQ(gCpt.size(), c.pastes.size());
    for (std::size_t i = 0; i < gCpt.size(); ++i)
      EXPECT_EQ(gCpt[i]->mType == 1 ? std::string("P") : gCpt[i]->mStr, c.pastes[i]);
    ASSERT_EQ(static_cast<int>(gData.size()), c.clips);
    if (c.clips) {
      EXPECT_EQ(gData[0]->mTitle, c.title);
    }
  }
}

TEST_F(Messages, XmlIdentifiersAreKeptUnlessUnsafe) {
  // The doubled backslashes leave the escapes for Python to read. They are also valid in JSON, so
  // the parse of the same text below gives the string that was sent without a second table of
  // expected values. A refused oid is replaced by one of 36 characters, the length of a UUID with
  // its hyphens.
  struct Case {
    std::string oid;  // as a Python string literal's contents
    bool kept;
  } cases[] = {
      {"0F30F517-9A39-58A3-A861-8A7D82803971", true},
      {"x", true},
      {"Gr\\u00fc\\u00dfe-7", true},
      {"line\\nbreak", false},
      {"tab\\there", false},
      {"o" + std::string(300, 'o'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oid.substr(0, 40));
    std::string xml = PlistlibFrame(R"({"1": {"title": "T", "oid": ")" + c.oid + R"(",
        "creationDate": datetime.datetime(2012, 6, 1), "items": [{"string": "one", "createdBy": 2, "oid": "A"}]}})");
    QJsonObject clip = Json(CheckSnapquilRecieveData(xml)).value("1").toObject();
    std::string got = clip.value("oid").toString().toStdString();
    std::string sent = QJsonDocument::fromJson(QByteArray::fromStdString("[\"" + c.oid + "\"]")).array()[0].toString().toStdString();
    if (c.kept) {
      EXPECT_EQ(got, sent);
    } else {
      EXPECT_NE(got, sent);
      EXPECT_EQ(got.size(), 36u);
    }
  }
}

// A message of a few hundred KB whose items all name one large, highly compressed picture: the
// items are decoded once, queued as bytes, and cut at the message's and the queue's pixel limits.
TEST_F(Messages, OnePictureNamedByManyItemsIsBoundedInPixels) {
  // All rows are the same, so 4096 x 4096 pixels, about 50 MB as raw RGB, compress to a small
  // file.
  const std::string b64 = link2test::Python(R"(
import base64, struct, sys, zlib
def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
w = h = 4096
row = b"\x00" + b"\x1e\x64\xc8" * w
c = zlib.compressobj(9)
idat = b"".join(c.compress(row) for _ in range(h)) + c.flush()
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")
sys.stdout.write(base64.b64encode(png).decode())
)");
  const int64_t each = 4096 * 4096;
  // plistlib writes equal byte strings into a binary list once and refers to them by number. The
  // 80 items thus share one copy, which is what keeps the frame under the size asserted next.
  const std::string frame = PlistlibFrame("{'1': {'title': '', 'oid': 'x', 'creationDate': datetime.datetime(2012, 6, 1), "
                                          "'items': [{'imageData': p} for p in [base64.b64decode('" + b64 + "')] * 80]}}",
                                          "binary");
  ASSERT_LT(frame.size(), 400000u);
  // Whole pictures that fit, rounded down. The log counts items from 1, so the first one that no
  // longer fits is perMessage + 1.
  const std::size_t perMessage = static_cast<std::size_t>(kMaxReceivedPixels / each);
  AnalizeSnapquilRecieveData(frame);
  Drain();
  ASSERT_EQ(gCpt.size(), perMessage);
  for (const auto& job : gCpt) {
    EXPECT_EQ(job->mType, 1);
    EXPECT_EQ(job->mBytes, gCpt[0]->mBytes);  // one buffer of bytes, no pixels held
    EXPECT_EQ(job->mPixels, each);
  }
  EXPECT_TRUE(Logged("AnalizeSnapquilRecieveData: message cut at item " + std::to_string(perMessage + 1)));
  EXPECT_EQ(gData.size(), 1u);

  // Further messages fill the queue up to its own limit, then are cut at their first item.
  for (int m = 0; m < 4; ++m) AnalizeSnapquilRecieveData(frame);
  Drain();
  // The queue's limit is counted over all five messages, the first one included, and again only
  // whole pictures fit.
  EXPECT_EQ(gCpt.size(), static_cast<std::size_t>(kMaxPastePixels / each));
  EXPECT_TRUE(Logged("message cut at item 1: the paste queue is full"));
}

// Received pictures that are hostile or heavy, analysed on a job of the link as the socket starts
// it: a JPEG of too many scans is dropped at once with a log line, first item or later one; a large
// legal picture is decoded while the event loop goes on; the next text copied on the desktop lands.
TEST_F(Messages, HostileAndHeavyPicturesNeitherFreezeNorStop) {
  const std::string dir = testsupport::ScratchDir("link2-hostile");
  // Taken from the platform's constant so that the expected log text follows a change of the
  // limit.
  const std::string limit = std::to_string(platform::kMaxJpegScans);
  struct Case {
    const char* name;
    std::string picture;
    bool textFirst;          // a text item before the picture
    std::size_t clips, pastes;
  };
  const std::vector<Case> cases = {
      {"an empty scan repeated 5000 times over 64 megapixels", testsupport::ManyScanJpeg(8000, 8000, 5000), false, 0, 0},
      {"the same after a text", testsupport::ManyScanJpeg(8000, 8000, 5000), true, 1, 1},
      {"a table segment before each of 2000 scans", testsupport::ManyScanJpeg(8000, 8000, 2000, true), false, 0, 0},
      {"a legal picture as large as allowed", testsupport::LargeOneColourPng(dir), false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    // Logged searches every line kept so far, so a drop logged by an earlier case would satisfy a
    // later one.
    mLog.clear();
    const std::string file = dir + "/picture";
    // The unnamed stream is closed at the end of this statement, so Python finds the whole file.
    // Passing a path also keeps a large picture out of the script, which travels as a command-line
    // argument.
    std::ofstream(file, std::ios::binary) << c.picture;
    const std::string items = std::string("[") + (c.textFirst ? "{'string': 'first'}, " : "") +
                              "{'imageData': open('" + file + "', 'rb').read(), 'string': 'p.jpg'}]";
    const std::string frame = PlistlibFrame(
        "{'1': {'title': '', 'items': " + items + ", 'creationDate': datetime.datetime(2012, 6, 1), 'oid': 'x'}}",
        "binary");
    // The probe has to exist before the thread starts, or a stall at the start of the analysis
    // would go unmeasured.
    testsupport::LoopGapProbe probe;
    std::make_shared<platform::FunctionThread>([frame] { AnalizeSnapquilRecieveData(frame); }, "RecieveDataThread")
        ->Start();
    ASSERT_TRUE(testsupport::WaitFor([] { return !AddsPending() && platform::RunningThreadCount() == 0; }, 120000));
    EXPECT_LT(probe.LongestMs(), 250);
    EXPECT_EQ(gData.size(), c.clips);
    EXPECT_EQ(gCpt.size(), c.pastes);
    // Leaves out just the legal picture. With a text in front the clip and its paste come from the
    // text, and the picture after it is still dropped and logged.
    if (c.clips == 0 || c.textFirst) {
      EXPECT_TRUE(Logged("AnalizeSnapquilRecieveData: a JPEG of more than " + limit + " scans, dropped"));
    }
    EXPECT_TRUE(testsupport::NextTextCopyLands(std::string("copied after ") + c.name));
  }
}

// The paste timer starts its head job once, however often it ticks before the job first runs.
TEST_F(Messages, PasteQueueStartsItsHeadOnce) {
  // The using declaration makes Action callable from the test, so ticks come exactly when it wants
  // them.
  struct Timer : ClipPasteTimer {
    using ClipPasteTimer::Action;
  } timer;
  // No events are pumped between the two ticks that follow, so the job cannot have run yet when
  // the second one finds it still at the head. The later loop goes on ticking until the finished
  // job has left the queue.
  gCpt.push_back(std::make_shared<ClipPasteThread>(std::string("once")));
  EXPECT_NO_THROW({
    timer.Action();
    timer.Action();
  });
  EXPECT_TRUE(testsupport::WaitFor([&] {
    timer.Action();
    return gCpt.empty();
  }));
}

TEST_F(Messages, XmlDatesAndImageDataText) {
  // The bytes below are a big-endian double counting seconds from 2001-01-01 UTC: 4169 days and 12
  // hours make 360,244,800. The time zone is fixed so that the result does not vary with the
  // machine.
  testsupport::ScopedEnv utc("TZ", "UTC");
  // 2012-06-01 12:00 UTC, read in UTC: 41 B5 78 E6 40 00 00 00.
  EXPECT_EQ(Hex(XmlDateToBplistDate("2012-06-01T12:00:00Z"), 8), "41B578E640000000");
  // Text that is no date still yields eight bytes, the full width of the field, rather than an
  // empty string or an exception.
  EXPECT_EQ(XmlDateToBplistDate("yesterday").size(), 8u);
  // Line breaks and tabs inside the base64 text are skipped, as "hel" and "lo" join up here.
  // Another foreign character, such as the asterisk in the next check, makes the whole text fail.
  EXPECT_EQ(DecodeImageData("aGVs\n\tbG8=\r\n"), "hello");
  EXPECT_THROW(DecodeImageData("aGVs*bG8="), platform::UnsupportedFormatException);
}

}  // namespace
