// The clip menu as it is built for each kind of press, and every leaf reaching its handler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "core/core_state.h"
#include "core/text_constants.h"
#include "imaging/processing_module.h"
#include "platform/clipboard.h"
#include "platform/picture.h"
#include "plugins/curls_mbs.h"
#include "tests/commands/commands_fixture.h"
#include "ui/commands/command_registry.h"
#include "web/google_translate.h"
#include "web/rav_net_info.h"
#include "web/twitter_oauth.h"
#include "web/tweet_win.h"
#include "core/data_add.h"
#include "platform/file_dialog.h"

namespace commandstest {
namespace {

using namespace SnapquilModule;
using Strings = std::vector<std::string>;

// The menu for one text clip without an undo copy. Tests below edit this list by position: entries
// 8 and 9 are the URL and search entries, and the last two are the separator and "Preferences...".
// A new entry shifts those positions.
const Strings kSingleText = {"Cut",         "Copy",         "Clear",         "Duplicate",        "-",
                             "Edit mode",   "-",            "Transform>",    "Show URL...",      "Search with Google",
                             "Save...",     "Export...",    "Paste to Evernote", "Read from folder", "-",
                             "Post to Twitter...", "-",     "Preferences..."};

class ClipMenu : public CommandsTest {};

TEST_F(ClipMenu, EntriesFollowTheClipAndTheState) {
  Seed({GroupClip({"a", "b", "c"}, "three"), PictureClip(PngBytes(4, 3)), TextClip("hello")});
  // Rows: 0 text, 1 picture, 2 group.
  struct Case {
    const char* what;
    int row;
    std::function<void()> state;
    Strings expected;
  };
  Strings picture = kSingleText;
  // The range is half open: it removes entries 8 and 9 and keeps "Save..." at 10.
  picture.erase(picture.begin() + 8, picture.begin() + 10);  // neither Show URL nor search
  const std::vector<Case> cases = {
      {"text", 0, [] {}, kSingleText},
      {"picture", 1, [] {}, picture},
      {"group", 2, [] {}, {"Cut", "Copy", "Clear", "Duplicate", "-", "Ungroup", "-", "Edit mode"}},
      {"below the last row, empty clipboard", -1, [] {}, {}},
      {"below the last row, undo copy only", -1, [] { gUndoDataClass = TextClip("old"); }, {}},
      {"below the last row, text on the clipboard",
       -1,
       [] {
         platform::Clipboard c;
         c.SetText("from elsewhere");
       },
       {"Paste"}},
      {"below the last row, text and an undo copy after an undo",
       -1,
       [] {
         gUndoDataClass = TextClip("old");
         // The entry's caption is taken from this variable, which is why the expected menu starts
         // with "Redo" and not "Undo".
         gUndoMessage = "Redo";
         platform::Clipboard c;
         c.SetText("x");
       },
       {"Redo", "-", "Paste"}},
      {"own flavour without a kept clip is no paste content",
       -1,
       [] {
         platform::Clipboard c;
         c.AddRawData("Copy", "MyCp");
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clipboard, undo copy and undo caption go back to a known start before the case sets its own
    // state; otherwise the text set by one case would give the next one a "Paste".
    ClearClipboard();
    gUndoDataClass.reset();
    gUndoMessage = kUndo();
    c.state();
    // A null answer dismisses the menu, so no command runs and the three seeded rows stay the same
    // for each case.
    const auto menu = Press(c.row, [](const platform::MenuItem&) { return nullptr; });
    // An empty list stands for no menu shown at all, which Press reports as null, and not for a
    // menu without entries.
    if (c.expected.empty()) {
      EXPECT_FALSE(menu);
      continue;
    }
    ASSERT_TRUE(menu);
    EXPECT_EQ(Captions(*menu), c.expected);
  }
}

TEST_F(ClipMenu, KeptClipMakesOwnFlavourPasteContent) {
  Seed({TextClip("kept")});
  // Together with the "MyCp" flavour this kept clip makes "Paste" appear; the flavour alone gave
  // no menu in the test above.
  Win().mClipMyData = TextClip("kept");
  {
    platform::Clipboard c;
    c.AddRawData("Copy", "MyCp");
  }
  const auto menu = Press(-1, [](const platform::MenuItem&) { return nullptr; });
  ASSERT_TRUE(menu);
  EXPECT_EQ(Captions(*menu), Strings{"Paste"});
}

TEST_F(ClipMenu, EditModeCountsCheckedRows) {
  Seed({TextClip("a"), TextClip("b"), TextClip("c")});
  {
    platform::Clipboard c;
    c.SetText("paste content never shows in edit mode");
  }
  Win().mEditMode = true;
  struct Case {
    std::vector<int> checked;
    int row;
    Strings expected;
  };
  // "Group select items" needs two checked rows, while "Clear select items" needs one. The pressed
  // row plays no part: with rows 0 and 2 checked, a press on unchecked row 1 and one below the
  // last row give the same menu.
  const std::vector<Case> cases = {
      {{}, 0, {"Cancel edit mode"}},
      {{1}, 0, {"Clear select items", "-", "Cancel edit mode"}},
      {{0, 2}, 1, {"Clear select items", "Group select items", "-", "Cancel edit mode"}},
      {{0, 2}, -1, {"Clear select items", "Group select items", "-", "Cancel edit mode"}},
  };
  for (const auto& c : cases) {
    // Column 1 holds "2" for a checked row and "3" for an unchecked one. All rows are unchecked
    // first, since the checks of the previous case are still in the list.
    for (int r = 0; r < 3; ++r) Win().ListD->SetCell(r, 1, "3");
    for (int r : c.checked) Win().ListD->SetCell(r, 1, "2");
    const auto menu = Press(c.row, [](const platform::MenuItem&) { return nullptr; });
    ASSERT_TRUE(menu);
    EXPECT_EQ(Captions(*menu), c.expected);
    // Opening the menu counts the checked rows afresh, so the four cases give 0, 1, 2 and 2.
    EXPECT_EQ(Win().mSelCount, static_cast<int>(c.checked.size()));
  }
  Win().mEditMode = false;
}

TEST_F(ClipMenu, UndoEntryAndFavouritesSubmenu) {
  Seed({TextClip("t")});
  gUndoDataClass = TextClip("old");
  gUndoMessage = kUndo();
  RavNetInfo::gTwitterAcount = {"alice", "Cut"};
  RavNetInfo::gTwitterTargetVerifier = "verified";
  const auto menu = Press(0, [](const platform::MenuItem&) { return nullptr; });
  ASSERT_TRUE(menu);
  Strings expected = {"Undo", "-"};
  expected.insert(expected.end(), kSingleText.begin(), kSingleText.end());
  // The favourites entry belongs just before the closing separator and "Preferences...". With 2 +
  // 18 entries it lands at position 18 of what are then 21, and size - 3 finds it again below.
  expected.insert(expected.end() - 2, "Load twitter favorites>");
  EXPECT_EQ(Captions(*menu), expected);
  const auto favourites = menu->Item(static_cast<int>(expected.size()) - 3);
  ASSERT_EQ(favourites->Count(), 2);
  // The account's name is the caption, so only the tag tells that the entry loads favourites; the
  // second account is named "Cut" to show the difference.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(favourites->Item(i)->Tag, "Load twitter favorites");
  EXPECT_EQ(favourites->Item(1)->Text, "Cut");
}

TEST_F(ClipMenu, SubmenusHaveTheirTreesAndTheSharedTranslationMenu) {
  const auto transform = Win().MakeTransformMenu();
  EXPECT_EQ(transform->Text, "Transform");
  EXPECT_EQ(Captions(*transform), (Strings{"Rotation>", "Tone>", "Filter>", "Size>", "Format>"}));
  EXPECT_EQ(Captions(*transform->Item(0)),
            (Strings{"Rotate 180", "Rotate 90", "Rotate 270", "Rotation...", "-", "Flip Horizontal", "Flip Vertical"}));
  EXPECT_EQ(Captions(*transform->Item(2)), (Strings{"Artistic>", "Sharpen>", "Noise>", "Pixelate>", "Blur>",
                                                    "Stylize>", "Distort>", "-"}));
  EXPECT_EQ(Captions(*transform->Item(4)), (Strings{"PNG", "JPEG", "TIFF", "BMP", "GIF"}));
  std::set<std::string> leaves;
  for (const auto& leaf : Leaves(*transform)) leaves.insert(leaf->Text);
  // Captions must be unique in this tree because Choose finds a leaf by caption alone and takes
  // the first match; of two equal ones the second could not be reached.
  EXPECT_EQ(Leaves(*transform).size(), 44u);
  EXPECT_EQ(leaves.size(), 44u);  // no caption twice ("Sharpen" and "Blur" leaves, not their submenus)

  // The text menu takes in gLangMenu only if it exists by then, so it has to be built first.
  GoogleTranslateModule::MakeLangMenu();
  const auto text = Win().MakeStrConvMenu();
  EXPECT_EQ(Captions(*text), (Strings{"Encode/Decode>", "Capital/Small>", "Translation>"}));
  EXPECT_EQ(text->Item(2), GoogleTranslateModule::gLangMenu);  // the object itself
  EXPECT_EQ(Captions(*text->Item(1)), (Strings{"Titlecase", "Uppercase", "Lowercase"}));
  // Two builds, two trees.
  EXPECT_NE(Win().MakeTransformMenu(), transform);
  // Without a translation menu yet, the text menu simply ends with its own entries.
  GoogleTranslateModule::gLangMenu.reset();
  EXPECT_EQ(Captions(*Win().MakeStrConvMenu()), (Strings{"Encode/Decode>", "Capital/Small>"}));
}

// Every transform leaf reaches the transform command and, through it, the entry its caption names:
// the immediate operations give a new clip in the row with an undo copy, the dialogs are asked.
TEST_F(ClipMenu, EveryTransformLeafReachesItsEntry) {
  std::vector<std::string> asked;
  // The callbacks set here refer to locals of this test; ResetDialogs in TearDown takes them out
  // before another test can run a transform.
  auto& d = ProcessingModule::TheDialogs();
  const auto answer = [] { return platform::Picture::New(2, 2); };
  // This dialog hands over its result through gSx and gSy with a return of 1, where the other four
  // return a picture.
  d.DoSizeScale = [&](int32_t, int32_t) {
    asked.push_back("scale");
    ProcessingModule::gSx = 2, ProcessingModule::gSy = 2;
    return 1;
  };
  d.DoTrimming = [&](const platform::PicturePtr&) { asked.push_back("trim"); return answer(); };
  d.DoMosaic = [&](const platform::PicturePtr&) { asked.push_back("mosaic"); return answer(); };
  d.DoEraseBlueTint = [&](const platform::PicturePtr&) { asked.push_back("tint"); return answer(); };
  // One callback serves the whole filter window, so the caption is recorded too: it proves that
  // the leaf opened the window for its own filter and not for a neighbour's.
  d.DoGraphicMagic = [&](const platform::PicturePtr&, const platform::PicturePtr&, const std::string& caption) {
    asked.push_back("filter " + caption);
    return answer();
  };
  const std::set<std::string> filterWindow = {
      "Contrast/Brightness...", "RGB Convert...", "Gamma...", "Level...", "Modulation...", "Oil Paint",
      "Charcoal...", "Sharpen (Value)...", "Unsharp mask...", "Add Noise...", "Reduce Noise...", "Median...",
      "Smart Blur...", "Gaussian Blur...", "Motion Blur...", "Emboss...", "Edge...", "Solarization...",
      "Spread...", "Wave...", "Shear...", "Swirl...", "Impload..."};
  // "Trimming" and "Rotation..." open the same dialog, hence the same expected answer for both.
  const std::map<std::string, std::string> dialogs = {
      {"Scale...", "scale"}, {"Trimming", "trim"}, {"Rotation...", "trim"}, {"Mosaic", "mosaic"},
      {"Erase Blue Tint...", "tint"}};

  Seed({PictureClip(PngBytes(6, 4), "pic")});
  // These leaves only supply captions. Each press builds a new menu, and Choose looks the caption
  // up in that one.
  for (const auto& leaf : Leaves(*Win().MakeTransformMenu())) {
    SCOPED_TRACE(leaf->Text);
    asked.clear();
    // Emptied for each leaf, so that an undo copy found afterwards can only come from this leaf's
    // command.
    gUndoDataClass.reset();
    const auto before = gData[0];
    Choose(0, leaf->Text);
    ASSERT_TRUE(gUndoDataClass) << "no clip stored";
    // The undo copy and the clip now in the row share one mUndoID, which ties the two together.
    EXPECT_EQ(gUndoDataClass->mUndoID, gData[0]->mUndoID);
    if (leaf->Text != "PNG") {
      EXPECT_NE(gData[0], before);  // the own format gives the clip itself
    }
    if (filterWindow.count(leaf->Text)) {
      EXPECT_EQ(asked, Strings{"filter " + leaf->Text});
    } else if (dialogs.count(leaf->Text)) {
      EXPECT_EQ(asked, Strings{dialogs.at(leaf->Text)});
    } else {
      EXPECT_TRUE(asked.empty());
    }
    // Back to a PNG clip for the next leaf.
    gData[0] = PictureClip(PngBytes(6, 4), "pic");
  }
}

TEST_F(ClipMenu, EveryTextLeafConvertsTheRowsText) {
  // The text has something for each conversion to change: "&amp;" and "%C3%A9" for the decoders,
  // "<" for the HTML encoder, a lower-case "tom" and an upper-case "J" for the case commands, and
  // a non-ASCII character after "//" for the address encoder. Without it the final inequality
  // could not hold for all leaves.
  const std::string original = "tom &amp; <Jerry> caf%C3%A9 http://x.example/\xC3\xA9";
  Seed({TextClip(original)});
  for (const auto& leaf : Leaves(*Win().MakeStrConvMenu())) {
    const auto command = CommandOf(*leaf);
    if (!command) continue;  // the translation entries
    SCOPED_TRACE(leaf->Text);
    // Conversions change the clip in place, so the text is put back before each leaf.
    gData[0]->mData = original;
    gUndoDataClass.reset();
    Choose(0, leaf->Text);
    ASSERT_TRUE(gUndoDataClass);
    EXPECT_EQ(std::get<std::string>(gUndoDataClass->mData), original);
    EXPECT_NE(std::get<std::string>(gData[0]->mData), original);
  }
}

// A screen name that reads like a command still loads that account's favourites: the entry is
// known by its tag. A local server stands in for the service and answers every request with a feed.
TEST_F(ClipMenu, FavouritesEntryNamedLikeACommandLoadsFavourites) {
  const std::string portFile = scratch + "/port";
  const std::string server = scratch + "/feed.py";
  {
    // Port 0 lets the system pick a free port. The script writes the number out only after the
    // socket listens and TLS is set up, so a readable port file means the server can be reached.
    // It handles one request and then exits.
    std::ofstream(server) << "import http.server, ssl, sys\n"
                             "class H(http.server.BaseHTTPRequestHandler):\n"
                             "  def do_GET(self):\n"
                             "    body = b'<feed><entry><content type=\"html\">a favourite</content></entry></feed>'\n"
                             "    self.send_response(200); self.send_header('Content-Length', str(len(body)))\n"
                             "    self.end_headers(); self.wfile.write(body)\n"
                             "  def log_message(self, *a): pass\n"
                             "s = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
                             "c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
                             "c.load_cert_chain(sys.argv[2] + '/server.pem', sys.argv[2] + '/server.key')\n"
                             "s.socket = c.wrap_socket(s.socket, server_side=True)\n"
                             "open(sys.argv[1], 'w').write(str(s.server_address[1]))\n"
                             "s.handle_request()\n";
  }
  // Signed requests go to https addresses only: the feed comes over TLS from a throwaway authority.
  const std::string certs = scratch + "/certs";
  ASSERT_EQ(std::system(("bash '" + testsupport::SourcePath("tests/web/fakes/make_certs.sh") + "' '" + certs + "'").c_str()),
            0) << "openssl";
  plugins::CURLSMBS::SetDefaultCAFile(certs + "/ca.pem");
  // The trailing "&" puts the server in the background; without it this call would wait for a
  // request that is sent only later.
  std::system(("/usr/bin/python3 " + server + " " + portFile + " " + certs + " >/dev/null 2>&1 &").c_str());
  std::string port;
  ASSERT_TRUE(testsupport::WaitFor([&] {
    // The file may be absent or still empty at first; reading fails in both cases and the wait
    // goes on.
    std::ifstream in(portFile);
    return static_cast<bool>(in >> port);
  }, 10000));
  TwitterOAuth::gTwitter_Api_Url = "https://127.0.0.1:" + port;

  Seed({TextClip("must stay")});
  RavNetInfo::gTwitterAcount = {"alice", "Cut"};
  RavNetInfo::gTwitterVerifier = {"v1", "v2"};
  RavNetInfo::gTwitterToken = {"t1", "t2"};
  RavNetInfo::gTwitterSecret = {"s1", "s2"};
  // The first account is the current one, so loading for "Cut" has to switch accounts, which the
  // check of gTwitterTargetAcount confirms.
  RavNetInfo::gTwitterTargetVerifier = "v1";
  // Choose cannot be used here: a search for "Cut" would find the real Cut command first, as it
  // stands above the favourites. The entry is taken by its position in the submenu instead.
  Press(0, [](const platform::MenuItem& menu) {
    for (int i = 0; i < menu.Count(); ++i)
      if (menu.Item(i)->Text == "Load twitter favorites") return menu.Item(i)->Item(1);
    return platform::MenuItemPtr();
  });
  EXPECT_EQ(RavNetInfo::gTwitterTargetAcount, "Cut");
  // The feed arrives after the command has returned, so the second clip has to be waited for.
  ASSERT_TRUE(testsupport::WaitFor([] { return gData.size() == 2; }, 10000));
  EXPECT_EQ(std::get<std::string>(gData[0]->mData), "a favourite");
  EXPECT_EQ(std::get<std::string>(gData[1]->mData), "must stay");  // nothing was cut
  // No kept clip is further proof that the Cut command did not run.
  EXPECT_FALSE(Win().mClipMyData);
  // The authority file is a setting shared by the whole process, so the throwaway one is dropped
  // again for later tests.
  plugins::CURLSMBS::SetDefaultCAFile("");
}

}  // namespace
}  // namespace commandstest

namespace commandstest {
namespace {

using namespace SnapquilModule;

// The clip list's own entries, each with what it must have done.
TEST_F(ClipMenu, ListEntriesReachTheirCommands) {
  const std::string folder = scratch + "/import";
  testsupport::ShellOutput("mkdir -p " + folder + " && printf 'from a file' > " + folder + "/note.txt");
  // Only the folder dialog gets a path; other kinds still get the empty answer that SetUp gives.
  platform::SetFileDialogTestResponder([folder](const std::string& kind, const std::string&, const std::string&) {
    return kind == "folder" ? folder : std::string();
  });
  struct Case {
    const char* caption;
    std::function<void()> check;
  };
  const auto text0 = [] { return std::get<std::string>(gData[0]->mData); };
  // Declared before the cases because their checks capture it by reference and so see the clip
  // assigned anew in each round.
  std::shared_ptr<DataClass> pressed;
  const std::vector<Case> cases = {
      {"Duplicate",
       [&] {
         // Two seeded clips and the copy make three. The copy goes to row 0 as an object of its
         // own with the same text.
         ASSERT_EQ(gData.size(), 3u);
         EXPECT_NE(gData[0], pressed);
         EXPECT_EQ(text0(), "top");
       }},
      {"Edit mode", [&] { EXPECT_TRUE(Win().mEditMode); }},
      {"Post to Twitter...",
       [&] {
         ASSERT_TRUE(TweetWin::Existing());
         EXPECT_EQ(TweetWin::Existing()->message->Text(), "top");
       }},
      {"Read from folder",
       [&] {
         // The import adds its clip in the background, so the check waits for the third clip and
         // for the queue of adds to be empty.
         ASSERT_TRUE(testsupport::WaitFor([] { return gData.size() == 3 && !AddsPending(); }, 10000));
         EXPECT_EQ(text0(), "from a file");
       }},
      {"Clear",
       [&] {
         ASSERT_EQ(gData.size(), 1u);
         EXPECT_NE(gData[0], pressed);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    // The store and the window's rows are kept separately, so both are emptied before seeding;
    // otherwise row 0 of one would not match row 0 of the other.
    gData.clear();
    Win().ListD->DeleteAllRows();
    // The "Edit mode" case leaves the mode on, and the next menu would then offer only the edit
    // mode entries.
    Win().mEditMode = false;
    Seed({TextClip("bottom"), TextClip("top")});
    pressed = gData[0];
    Choose(0, c.caption);
    c.check();
  }
  // TearDown closes just the main window, so the tweet window opened by one of the cases is closed
  // here.
  if (TweetWin* t = TweetWin::Existing()) t->Close();
}

// A transform whose clip was deleted while its dialog was open drops the result and leaves the
// undo copy as it was.
// A clip that leaves the store while its transform runs loses nothing: the result comes in at the
// top as any clip does, and Undo brings the old clip back in its place.
TEST_F(ClipMenu, TransformOfAClipDeletedMeanwhileComesInAtTheTop) {
  Seed({PictureClip(PngBytes(6, 4))});
  const auto old = gData[0];
  gUndoDataClass = TextClip("earlier undo copy");
  // The deletion happens inside the dialog, after the command has taken its clip and before it
  // stores the result. The local "old" keeps the removed clip for the comparisons below.
  ProcessingModule::TheDialogs().DoMosaic = [](const platform::PicturePtr&) {
    gData.clear();
    SyncWin::Existing()->ListD->DeleteAllRows();
    return platform::Picture::New(2, 2);
  };
  Choose(0, "Mosaic");
  ASSERT_EQ(gData.size(), 1u);
  EXPECT_EQ(Win().ListD->ListCount(), 1);
  ASSERT_TRUE(gData[0]->GetPicture());
  // Width 2 comes from the dialog's picture; the seeded clip was 6 wide.
  EXPECT_EQ(gData[0]->GetPicture()->Width(), 2);
  // The removed clip takes the place of the earlier undo copy, so the undo below can put that same
  // object back in row 0.
  EXPECT_EQ(gUndoDataClass, old);
  ASSERT_TRUE(DoUndo());
  EXPECT_EQ(gData[0], old);
}

}  // namespace
}  // namespace commandstest
