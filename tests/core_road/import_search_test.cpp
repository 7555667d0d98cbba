// URL encoding and web search (Python's urllib as the reference encoder), and folder import of a
// folder holding the awkward kinds of entries.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core/folder_import.h"
#include "core/web_search.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/picture_codecs.h"
#include "tests/core_road/road_support.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/test_support.h"

using namespace SnapquilModule;

namespace {

// Runs cmd through the shell and gives back its standard output. A pipe that cannot be opened
// gives an empty string, and the exit status is dropped, so a failed command shows up in the
// comparison made with its output.
std::string Run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The text percent-encoded by Python (RFC 3986 unreserved characters kept).
std::string PyQuote(const std::string& text) {
  // The text travels in a file, so quotes, line breaks and percent signs in it never meet the
  // shell's quoting.
  std::string path = testsupport::ScratchDir("quote") + "/in";
  std::ofstream(path, std::ios::binary) << text;
  // The safe list replaces Python's default of a slash, so a slash would come out as %2F; the
  // expectations below therefore quote only the parts between slashes.
  return Run("python3 -c \"import sys,urllib.parse;sys.stdout.write(urllib.parse.quote(open(sys.argv[1],'rb').read(),safe='-._~'))\" " +
             path);
}

}  // namespace

TEST(WebSearch, EncodersKeepAsciiPartsAndSlashes) {
  const std::string nihon = "日本";
  const std::string enc = PyQuote(nihon);
  struct Case {
    std::string in, for2Byte, url2;
  };
  // 日本 is E6 97 A5 E6 9C AC in UTF-8, so enc is %E6%97%A5%E6%9C%AC. Plain ASCII passes unchanged,
  // its percent sign included. In the last row the two encoders part: EncodeURLfor2Byte encodes
  // the whole text, giving x%20%E6%97%A5%E6%9C%ACy, while URLencode2 leaves this text, which has
  // no slash, as it is.
  const Case cases[] = {
      {"plain ascii ?&#% /x/", "plain ascii ?&#% /x/", "plain ascii ?&#% /x/"},
      {"http://host.example/" + nihon, "http://host.example/" + enc, "http://host.example/" + enc},
      {"a//" + nihon + "/", "a//" + enc + "/", "a//" + enc + "/"},
      {"see http://h/" + nihon + " and more words", "", "see http://h/" + enc + " and more words"},
      {"http://h/" + nihon + "\nnext line with spaces", "", "http://h/" + enc + "\nnext line with spaces"},
      {"x " + nihon + "y", PyQuote("x " + nihon + "y"), "x " + nihon + "y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // An empty expectation means that EncodeURLfor2Byte is not checked for that row, not that it
    // gives an empty string.
    if (!c.for2Byte.empty()) {
      EXPECT_EQ(EncodeURLfor2Byte(c.in), c.for2Byte);
    }
    EXPECT_EQ(URLencode2(c.in), c.url2);
  }
}

TEST(WebSearch, WholeQueryIsEncodedAndOpenedWithoutAShell) {
  std::vector<std::string> opened;
  platform::SetShowURLRecorder([&](const std::string& a) { opened.push_back(a); });
  // Left bare, # would start a fragment, & a second parameter and % an escape; the address must
  // end in C%23%20%E6%97%A5%E6%9C%AC%20a%26b%3Dc%20100%25.
  const std::string query = "C# 日本 a&b=c 100%";
  DoWebSearch(query, 0);
  DoWebSearch(query, 2);
  platform::SetShowURLRecorder({});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], WebSearchAddress() + "/search?q=" + PyQuote(query));
}

TEST(FolderImport, RegularVisibleFilesOnly) {
  ResetState();
  gClipCheck = false;  // imports are forced
  gAutoSend = false;
  const std::string dir = testsupport::ScratchDir("import");
  ASSERT_EQ(std::system(("convert -size 7x5 xc:'#1e64c8' '" + dir + "/photo.jpg'").c_str()), 0);
  std::ofstream(dir + "/archive.tar.gz") << "not really an archive";
  ASSERT_EQ(std::system(("python3 -c \"open('" + dir + "/notes.txt','wb').write('日本語のテキスト'.encode('shift_jis'))\"").c_str()), 0);
  std::ofstream(dir + "/.hidden") << "hidden";
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
  std::ofstream(dir + "/sub/inner.txt") << "inner";
  // Opening a FIFO that has no writer for plain reading blocks, and /dev/zero never ends, so an
  // importer that followed either one would not be idle within PumpUntilIdle's time.
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink((dir + "/fifo").c_str(), (dir + "/zz-link-to-fifo").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir + "/zz-link-to-zero").c_str()), 0);

  auto folder = platform::FolderItem::FromPath(dir);
  StartImportFromFolder(folder);
  ASSERT_TRUE(roadtest::PumpUntilIdle());
  // Eight entries lie in the folder; the hidden file, the subfolder, the FIFO and the two links
  // must leave no clip.
  ASSERT_EQ(gData.size(), 3u);
  // Folder order, each added at the top: the last listed file ends on top.
  EXPECT_EQ(gData[0]->mTitle, "photo");
  EXPECT_EQ(gData[0]->mFileType, "JPEG");
  EXPECT_EQ(gData[0]->mDataType, 1);
  EXPECT_EQ(gData[1]->mTitle, "notes");
  EXPECT_EQ(roadtest::TextOf(gData[1]), "日本語のテキスト");
  EXPECT_EQ(gData[2]->mTitle, "archive.tar");
  EXPECT_EQ(gData[2]->mFileType, "TEXT");

  // Nothing newer than the latest time seen: nothing taken, the time comes back.
  double latest = DoImportFromFolder(folder, 0);
  // The adds of that call must finish before gData is cleared, or they would land in it afterwards
  // and spoil the empty check.
  ASSERT_TRUE(roadtest::PumpUntilIdle());
  gData.clear();
  EXPECT_EQ(DoImportFromFolder(folder, latest), latest);
  ASSERT_TRUE(roadtest::PumpUntilIdle());
  EXPECT_TRUE(gData.empty());
  ResetState();
}

// A folder holding a hostile or a heavy picture beside a text file: a JPEG of too many scans is
// refused at once with a log line, a large legal picture is decoded while the event loop goes on,
// the text file comes in either way, and the next text copied on the desktop lands.
TEST(FolderImport, HostileAndHeavyPicturesNeitherFreezeNorStop) {
  const std::string dir = testsupport::ScratchDir("import-hostile");
  struct Case {
    const char* name;
    std::string bytes;
    bool imported;
  };
  // The third picture is only 64 by 48, so its refusal hangs on the scan count and not on its
  // size.
  const std::vector<Case> cases = {
      {"an empty scan repeated 5000 times over 64 megapixels", testsupport::ManyScanJpeg(8000, 8000, 5000), false},
      {"a table segment before each of 2000 scans", testsupport::ManyScanJpeg(8000, 8000, 2000, true), false},
      {"one scan past the limit", testsupport::ManyScanJpeg(64, 48, platform::kMaxJpegScans), false},
      {"a legal picture as large as allowed", testsupport::LargeOneColourPng(dir), true},
  };
  std::vector<std::string> log;
  testsupport::ScopedLogSink logSink([&](const std::string& line) { log.push_back(line); });
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    ResetState();
    gAutoSend = false;
    log.clear();
    const std::string folder = dir + "/" + std::to_string(i);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::ofstream(folder + "/a.txt") << "beside it";
    // JPEG and PNG bytes get the same .pic name, so the extension cannot tell the importer which
    // it has.
    std::ofstream(folder + "/b.pic", std::ios::binary) << c.bytes;
    testsupport::LoopGapProbe probe;
    StartImportFromFolder(platform::FolderItem::FromPath(folder));
    // A large decode may outlast the 20 seconds of PumpUntilIdle, so the same condition gets 120
    // here.
    ASSERT_TRUE(testsupport::WaitFor([] { return !AddsPending() && platform::RunningThreadCount() == 0; }, 120000));
    EXPECT_LT(probe.LongestMs(), 250);
    ASSERT_EQ(gData.size(), c.imported ? 2u : 1u);
    // The text file is added first and newer clips go on top, so it is last with or without the
    // picture.
    EXPECT_EQ(roadtest::TextOf(gData.back()), "beside it");
    if (c.imported) {
      EXPECT_EQ(gData[0]->mTitle, "b");
      EXPECT_EQ(gData[0]->mStrPic, c.bytes);
    } else {
      EXPECT_NE(std::find(log.begin(), log.end(), "DoImportFromFolder: a JPEG of more than " +
                                                      std::to_string(platform::kMaxJpegScans) + " scans, left out"),
                log.end());
    }
    EXPECT_TRUE(testsupport::NextTextCopyLands(std::string("copied after ") + c.name));
  }
  logSink.End();
  ResetState();
}
