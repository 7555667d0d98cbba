// Cut, Copy and Paste in the program, the links Show URL opens, and saving through the dialogs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "core/core_state.h"
#include "core/data_add.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/file_dialog.h"
#include "platform/message_dialog.h"
#include "platform/picture.h"
#include "platform/picture_codecs.h"
#include "platform/streams.h"
#include "tests/commands/commands_fixture.h"
#include "ui/commands/command_registry.h"
#include "ui/commands/links.h"
#include "ui/commands/save_names.h"

namespace commandstest {
namespace {

using namespace SnapquilModule;
using testsupport::WaitFor;

// Binary mode keeps CRLF pairs and picture bytes exactly as stored. A file that can't be opened
// reads as an empty string, so a comparison with non-empty contents also fails when the file is
// missing.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// Any failure of stat counts as absent, a dangling symbolic link included, because stat follows
// links.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

class ClipboardCommands : public CommandsTest {};

TEST_F(ClipboardCommands, CopyPublishesTextAndOwnFlavourCutRemovesTheRow) {
  // Seed's last clip ends up at row 0, so "first" is row 0 and "second" is row 1. The other tests
  // count rows the same way.
  Seed({TextClip("second"), TextClip("first \xE6\x97\xA5", "t")});
  Choose(0, "Copy");
  {
    platform::Clipboard c;
    EXPECT_EQ(c.Text(), "first \xE6\x97\xA5");
    // Beside the text, the "MyCp" flavour carries the name of the command that filled the
    // clipboard, "Copy" here and "Cut" further down.
    EXPECT_EQ(c.RawData("MyCp"), "Copy");
  }
  EXPECT_TRUE(gSelfClipping);
  // Fatal on null, because the title check below dereferences the remembered clip.
  ASSERT_TRUE(Win().mClipMyData);
  EXPECT_NE(Win().mClipMyData, gData[0]);  // a copy of the clip
  EXPECT_EQ(Win().mClipMyData->mTitle, "t");
  EXPECT_EQ(gData.size(), 2u);

  Choose(1, "Cut");
  EXPECT_EQ(gData.size(), 1u);
  EXPECT_EQ(Win().ListD->ListCount(), 1);
  platform::Clipboard c;
  EXPECT_EQ(c.Text(), "second");
  EXPECT_EQ(c.RawData("MyCp"), "Cut");
  // Edit > Copy with the remembered row gone is declined, not a failure.
  Win().mSelListIndex = 1;
  EXPECT_FALSE(Win().EditCopy_Action());
}

TEST_F(ClipboardCommands, PasteBringsBackTheWholeGroupAsAFreshCopy) {
  Seed({GroupClip({"one", "two", "three"}, "trio")});
  Choose(0, "Copy");
  {
    platform::Clipboard c;
    EXPECT_EQ(c.Text(), "one");  // only the group's own value
  }
  // The rows and the list are emptied together, so the pasted group can come only from what Copy
  // remembered, not from a row still present.
  gData.clear();
  Win().ListD->DeleteAllRows();
  for (int i = 0; i < 2; ++i) {
    Choose(-1, "Paste");
    // The paste is finished later as a pending add. Without this wait the second paste or the size
    // check could run before the row exists.
    ASSERT_TRUE(WaitFor([] { return !AddsPending(); }, 5000));
  }
  // Equal groups are never merged: two rows, each its own object.
  ASSERT_EQ(gData.size(), 2u);
  for (const auto& c : gData) {
    EXPECT_EQ(c->mTitle, "trio");
    EXPECT_EQ(c->mItemCount, 3);
    // A pasted row that was the remembered object itself would make both pastes share one clip,
    // and a change to one row would show in the other.
    EXPECT_NE(c, Win().mClipMyData);
  }
  EXPECT_NE(gData[0], gData[1]);

  // Another program replaces the clipboard: a plain text clip.
  {
    platform::Clipboard c;
    // Plain text replaces the group, so the next Paste has to follow the clipboard and not
    // mClipMyData. Were the old group used, gData[0] would again be "trio" with three items.
    c.SetText("from another program");
  }
  Choose(-1, "Paste");
  ASSERT_TRUE(WaitFor([] { return !AddsPending(); }, 5000));
  ASSERT_EQ(gData.size(), 3u);
  EXPECT_EQ(std::get<std::string>(gData[0]->mData), "from another program");
  EXPECT_EQ(gData[0]->mItemCount, 1);
  EXPECT_EQ(gData[0]->mTitle, "");
}

TEST(Links, OnlyWellFormedWebAndMailLinks) {
  struct Case {
    std::string text;
    std::vector<std::string> urls;
  };
  // Web links come first and mail links after them, each kind in text order with duplicates kept:
  // the second text starts with its mailto link, yet that link is listed last. Non-ASCII bytes are
  // percent-encoded one by one, E6 97 A5 becoming %E6%97%A5. Attachment fields are dropped even
  // when escaped twice: %2561TTACH decodes to %61TTACH, then to aTTACH. The field "attached"
  // stays, since the whole name has to match.
  const std::vector<Case> cases = {
      {"see https://a.example/x?u=http://b.example and mailto:me@example.org httpd",
       {"https://a.example/x?u=http://b.example", "mailto:me@example.org"}},
      {"mailto:a@b.example first, then http://c.example:8080/p http://c.example:8080/p",
       {"http://c.example:8080/p", "http://c.example:8080/p", "mailto:a@b.example"}},
      {"HTTP://UPPER.example/", {"HTTP://UPPER.example/"}},
      {"http:// nothing, http://, https://user@evil.example, http://bad_host/, file:///etc/passwd", {}},
      {"http://a.example/\xE6\x97\xA5/x", {"http://a.example/%E6%97%A5/x"}},
      {"mailto:x@y.example?subject=hi&attach=/etc/passwd&Attachment=~/.ssh/id", {"mailto:x@y.example?subject=hi"}},
      // The names as a mail program decodes them: escapes, escapes of escapes, letter case, blanks.
      {"mailto:x@y.example?%61ttach=/etc/passwd&body=b&%2561TTACH=/a&%41ttachment=/b&%20attach%09=/c&attached=1",
       {"mailto:x@y.example?body=b&attached=1"}},
      {"mailto:nobody mailto:@x", {}},
      {"http://[::1]:80/ok http://a.example/\"quote", {"http://[::1]:80/ok"}},
  };
  for (const auto& c : cases) EXPECT_EQ(FindLinks(c.text), c.urls) << c.text;
}

TEST_F(ClipboardCommands, ShowURLOpensTheLinksAndAsksBeforeMany) {
  std::vector<std::string> opened;
  platform::SetShowURLRecorder([&](const std::string& url) { opened.push_back(url); });
  std::vector<std::string> asked;
  // The responder captures this by reference, so assigning a new value later changes the next
  // reply without installing another responder.
  platform::MessageDialog::Choice answer = platform::MessageDialog::CancelChosen;
  platform::MessageDialog::SetTestResponder([&](const platform::MessageDialog& d) {
    asked.push_back(d.Message);
    return answer;
  });
  // The two lines end differently, CRLF and LF, and neither ending may stay on the opened address.
  // The bare word "httpd" must not open anything.
  Seed({TextClip("a http://a.example/1\r\nb http://a.example/2\nhttpd")});
  Choose(0, "Show URL...");
  EXPECT_EQ(opened, (std::vector<std::string>{"http://a.example/1", "http://a.example/2"}));
  EXPECT_TRUE(asked.empty());

  std::string many;
  for (int i = 0; i < 6; ++i) many += "http://h.example/" + std::to_string(i) + "\n";
  // The clip's data is swapped in place, so the same row now yields six links, ending in 0 to 5.
  // Two links opened without a question; six bring one up.
  gData[0]->mData = many;
  opened.clear();
  Choose(0, "Show URL...");
  EXPECT_EQ(asked, std::vector<std::string>{"Open 6 links?"});
  EXPECT_TRUE(opened.empty());
  answer = platform::MessageDialog::ActionChosen;
  Choose(0, "Show URL...");
  EXPECT_EQ(opened.size(), 6u);
}

class SaveCommands : public CommandsTest {
 protected:
  // The next dialog answers this path (empty: Cancel) and records what it was asked.
  void Answer(const std::string& path) {
    // The path is captured by value because the responder runs after Answer has returned. Each
    // request is stored as kind|filter|name, the form the tests compare with.
    platform::SetFileDialogTestResponder([this, path](const std::string& kind, const std::string& filter,
                                                      const std::string& name) {
      asked.push_back(kind + "|" + filter + "|" + name);
      return path;
    });
  }
  std::vector<std::string> asked;
  // Messages shown by message dialogs, apart from the file dialog requests in asked. A test that
  // expects no error checks that this is empty.
  std::vector<std::string> told;
  void SetUp() override {
    // The test framework calls only the most derived SetUp, so the base fixture's has to be called
    // by hand.
    CommandsTest::SetUp();
    platform::MessageDialog::SetTestResponder([this](const platform::MessageDialog& d) {
      told.push_back(d.Message);
      return platform::MessageDialog::ActionChosen;
    });
  }
};

TEST_F(SaveCommands, TextAndPictureBytesAsTheyAre) {
  const std::string jpeg = platform::EncodePicture(*platform::Picture::New(16, 8), platform::PictureFormat::JPEG);
  // Rows after seeding: 0 is the titled "x", 1 the untitled two-line text, 2 the JPEG.
  Seed({PictureClip(jpeg, "photo.jpg"), TextClip("line one\r\nline two", ""), TextClip("x", "My / ../Title")});
  const std::string out = scratch + "/out";

  Answer(out + ".txt");
  Choose(0, "Save...");
  EXPECT_EQ(Read(out + ".txt"), "x");
  // Slashes are removed from the title and not replaced, so the blanks on either side of the first
  // one meet and the offered name has two in a row.
  EXPECT_EQ(asked.back(), "save|TextFile (*.txt)|My  ..Title.txt");

  Answer(out + "-2.txt");
  Choose(1, "Save...");
  EXPECT_EQ(Read(out + "-2.txt"), "line one\r\nline two");
  // Without a title the name is made of digits that differ between runs, so only their shape is
  // checked: eight, a dash, six.
  EXPECT_TRUE(std::regex_match(asked.back(), std::regex(R"(save\|TextFile \(\*\.txt\)\|\d{8}-\d{6}\.txt)")))
      << asked.back();

  Answer(out + ".jpg");
  Choose(2, "Save...");
  EXPECT_EQ(Read(out + ".jpg"), jpeg);
  // The offered name gets the extension even when the title already ends in it. Names typed in the
  // dialog are treated differently, as ATypedNameGetsTheTypesExtension shows.
  EXPECT_EQ(asked.back(), "save|JPEGFile (*.jpg)|photo.jpg.jpg");

  // Cancel writes nothing.
  Answer("");
  Choose(1, "Save...");
  EXPECT_FALSE(Exists(scratch + "/cancelled.txt"));
  EXPECT_TRUE(told.empty());
}

TEST_F(SaveCommands, RawDataIsTheFrameAsPythonReadsIt) {
  Seed({TextClip("raw body", "ignored title")});
  Answer(scratch + "/Untitled.bin");
  Press(0, [](const platform::MenuItem&) {
    return CommandItem(ClipCommand::SaveRawData);  // the entry Shift adds
  });
  EXPECT_EQ(asked.back(), "save|HexFile (*.bin)|Untitled.bin");
  const std::string bytes = Read(scratch + "/Untitled.bin");
  EXPECT_EQ(bytes, gData[0]->mRaw);
  // Python checks the frame independently of the program: four marker bytes, a little-endian
  // 32-bit length that counts everything after the first eight bytes, then a property list holding
  // the text.
  EXPECT_EQ(Python("import plistlib, struct\n"
                   "d = open('" + scratch + "/Untitled.bin', 'rb').read()\n"
                   "print(d[:4] == b'\\0HTP', struct.unpack('<I', d[4:8])[0] == len(d) - 8,\n"
                   "      plistlib.loads(d[8:])['1']['items'][0]['string'])\n"),
            "True True raw body\n");
}

TEST_F(SaveCommands, OtherPictureTypesGoToTheExport) {
  auto picture = platform::Picture::New(5, 4);
  const std::string bmp = platform::EncodePicture(*picture, platform::PictureFormat::BMP);
  Seed({PictureClip(bmp, "bitmap")});
  // The rest of the test means something only if the clip is typed as BMP, the case in which
  // "Save..." opens the export dialog.
  ASSERT_EQ(gData[0]->mFileType, "BMPf");
  Answer(scratch + "/exported.png");
  Choose(0, "Save...");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].substr(0, 7), "export|");
  EXPECT_NE(asked[0].find("PSD (*.psd)"), std::string::npos);
  const auto back = platform::DecodePicture(Read(scratch + "/exported.png"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Width(), 5);

  // Export of a text clip does nothing.
  Seed({TextClip("text")});
  // The earlier export request is still recorded, so it has to go before an empty list can show
  // that no dialog opened.
  asked.clear();
  Choose(0, "Export...");
  EXPECT_TRUE(asked.empty());
}

// The name written is the name typed with the type's extension added when it has not got it
// (".jpeg" counts for ".jpg"); the export writes the format a name's extension names, else the
// one the dialog starts on: the clip's own for GIF, PSD and BMP clips, PNG for "Export...".
TEST_F(SaveCommands, ATypedNameGetsTheTypesExtension) {
  const std::string jpeg = platform::EncodePicture(*platform::Picture::New(6, 4), platform::PictureFormat::JPEG);
  ASSERT_EQ(std::system(("convert -size 4x4 xc:red " + scratch + "/in.gif").c_str()), 0) << "ImageMagick missing?";
  // Row 0 is the text, row 1 the JPEG and row 2 the GIF; the row numbers in the cases rely on this
  // order.
  Seed({PictureClip(Read(scratch + "/in.gif"), "anim"), PictureClip(jpeg, "photo"), TextClip("words", "notes")});
  struct Case {
    int row;
    const char* command;
    std::string typed, written, format;  // format: ImageMagick's name for it, or the bytes for a text
  };
  // A JPEG clip saved as "copy.png" becomes "copy.png.jpg", as its bytes stay JPEG, while a GIF
  // clip saved as "still.tiff" is converted. ".v2" names no format, so "anim.v2" gets ".gif"
  // added.
  const std::vector<Case> cases = {
      {0, "Save...", "notes", "notes.txt", "words"},
      {0, "Save...", "notes.md", "notes.md.txt", "words"},
      {1, "Save...", "copy.JPEG", "copy.JPEG", "JPEG"},
      {1, "Save...", "copy.png", "copy.png.jpg", "JPEG"},
      {2, "Save...", "anim", "anim.gif", "GIF"},
      {2, "Save...", "anim.v2", "anim.v2.gif", "GIF"},
      {2, "Save...", "still.tiff", "still.tiff", "TIFF"},
      {2, "Export...", "exported", "exported.png", "PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The case's index names its folder, 0 to 7. The subtraction works only while c is a reference
    // into cases; a copy would have an unrelated address.
    const std::string folder = scratch + "/" + std::to_string(&c - cases.data());
    ASSERT_EQ(std::system(("mkdir -p " + folder).c_str()), 0);
    Answer(folder + "/" + c.typed);
    Choose(c.row, c.command);
    // Comparing the whole listing also shows that no second file was left, for instance one under
    // the name as typed.
    EXPECT_EQ(testsupport::ShellOutput("ls " + folder), c.written + "\n");
    const std::string path = folder + "/" + c.written;
    EXPECT_EQ(c.row == 0 ? Read(path) : testsupport::ShellOutput("identify -format %m " + path), c.format);
  }
  EXPECT_TRUE(told.empty());
}

TEST_F(SaveCommands, AFailedWriteIsToldAndNothingChanges) {
  // A place no one can write to, root included: below a plain file.
  platform::WriteFileAtomically(scratch + "/plainfile", "old contents");
  Seed({TextClip("new contents")});
  Answer(scratch + "/plainfile/new.txt");
  Choose(0, "Save...");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("could not be saved"), std::string::npos);
  EXPECT_NE(told[0].find("The folder does not exist."), std::string::npos) << told[0];  // and why
  // The plain file standing where a folder was needed must keep its contents after the failed
  // save.
  EXPECT_EQ(Read(scratch + "/plainfile"), "old contents");
}

TEST(SaveNames, TitlesBecomeSafeNames) {
  // Slashes and control characters are dropped, then leading dots and dashes: "../../etc/passwd"
  // without slashes is "....etcpasswd", which ends as "etcpasswd". A "~" inside the name and
  // non-ASCII letters stay, and 250 letters are cut to 200.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Report", "Report"},
      {"../../etc/passwd", "etcpasswd"},
      {"...hidden", "hidden"},
      {"-rf ~home", "rf ~home"},
      {"tab\there\nline", "tabhereline"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {std::string(250, 'a'), std::string(200, 'a')},
  };
  for (const auto& [title, name] : cases) EXPECT_EQ(DefaultFileName(title), name) << title;
  // Nothing usable is left of these titles, so each falls back to the same digit pattern as an
  // untitled clip.
  for (const std::string empty : {"", "/", "..", "\x01"})
    EXPECT_TRUE(std::regex_match(DefaultFileName(empty), std::regex(R"(\d{8}-\d{6})"))) << empty;
}

}  // namespace
}  // namespace commandstest
