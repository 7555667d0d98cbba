// The main window's preview pane on a display with a window manager: pictures placed in the view
// as ImageMagick reads them back from the screen, a group paged by sideways wheel notches, the
// title and text edit written into the clip (and, after the window closed, into the clip file as
// Python reads it), "Back" discarding an edit, the palette's web search address and the views'
// context menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "clip/data_class.h"
#include "core/clip_catalogue.h"
#include "core/clip_store.h"
#include "core/clipboard_watcher.h"
#include "core/core_state.h"
#include "core/resources.h"
#include "core/web_search.h"
#include "imaging/preview_win.h"
#include "link/activation.h"
#include "platform/desktop.h"
#include "platform/menu.h"
#include "platform/message_dialog.h"
#include "sync/group_message.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"
#include "ui/main/preview_function_cc.h"
#include "ui/commands/command_line.h"
#include "ui/main/preview_toolbar_cc.h"
#include "ui/main/sync_win.h"
#include "ui/main/text_link_button.h"
#include "web/tweet_win.h"

namespace {

using namespace SnapquilModule;
using testsupport::Settle;
using testsupport::ShellOutput;
using testsupport::WaitFor;
namespace wt = windowtest;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::shared_ptr<DataClass> TextClip(const std::string& text, const std::string& title = "") {
  return std::make_shared<DataClass>(DataValue(text), "", "", title, "", "");
}

class PreviewPane : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    gPlaySound = false;
  }
  void TearDown() override {
    platform::MessageDialog::SetTestResponder(
        [](const platform::MessageDialog&) { return platform::MessageDialog::CancelChosen; });
    platform::MenuItem::SetTestResponder({});
    platform::SetShowURLRecorder({});
    for (PreviewWin* p : PreviewWin::OpenWindows()) p->Close();
    if (TweetWin* t = TweetWin::Existing()) t->Close();
    if (SyncWin* w = SyncWin::Existing()) w->Close();
    Settle(100);
    ClipDataModule::gTargetClipdataFileName.clear();
    if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
    platform::MessageDialog::SetTestResponder({});
    platform::MenuBar::RemoveAll();
    ResetState();
  }

  // Opens the window on the given clips (the list shows them, nothing paired).
  SyncWin& Open(std::vector<std::shared_ptr<DataClass>> clips) {
    gData = std::move(clips);
    SyncWin& w = SyncWin::Get();
    EXPECT_TRUE(WaitFor([&] {
      return wt::Viewable(w);
    })) << "the window never came up";
    if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
    Settle(400);
    return w;
  }

  // What the list's double click does: the row marked, its clip shown from page 0.
  void OpenPreview(SyncWin& w, int row) {
    w.ListD->SetCell(row, 0, "Showing");
    w.mShowDataNum = 0;
    w.ShowPreview(gData[static_cast<std::size_t>(row)], 0);
    Settle(300);
  }

  // A control's top-left in the window's client area.
  static int X(const platform::Control& c) { return c.Left(); }
  static int Y(const platform::Control& c) { return c.Top(); }

  // The picture view as the screen shows it.
  std::string CaptureView(SyncWin& w, const std::string& name) {
    const std::string png = folder + "/" + name + ".png";
    wt::CaptureWindow(w, X(*w.PreviewCV), Y(*w.PreviewCV), 230, 285, png);
    return png;
  }

  // The bounding box ("WxH+X+Y") of the pixels near `colour` in a capture.
  std::string BoxOf(const std::string& png, const std::string& colour) {
    std::string box = ShellOutput("convert " + png + " -fuzz 12% -fill black +opaque '" + colour +
                                  "' -fill white -opaque '" + colour + "' -bordercolor black -border 1 -format %@ info:");
    // The border moved everything by one pixel.
    int wd = 0, ht = 0, x = 0, y = 0;
    if (std::sscanf(box.c_str(), "%dx%d+%d+%d", &wd, &ht, &x, &y) != 4) return box;
    return std::to_string(wd) + "x" + std::to_string(ht) + "+" + std::to_string(x - 1) + "+" + std::to_string(y - 1);
  }

  // Picture bytes made by ImageMagick from its arguments (the output file's extension picks the format).
  std::string Picture(const std::string& args, const std::string& file) {
    const std::string path = folder + "/" + file;
    ShellOutput("convert " + args + " " + path);
    std::string bytes = ReadBytes(path);
    EXPECT_FALSE(bytes.empty()) << "convert " << args;
    return bytes;
  }

  std::shared_ptr<DataClass> PictureClip(const std::string& bytes, const std::string& title = "") {
    return std::make_shared<DataClass>(DataValue(), bytes, "", title, "", "");
  }

  std::string folder = testsupport::ScratchDir("preview");
  testsupport::ScopedEnv config{"XDG_CONFIG_HOME", folder};
  testsupport::ScopedEnv bus{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/snapquil-test-bus"};
};

TEST_F(PreviewPane, PicturesSitFittedAndCentredOverThePattern) {
  struct Case {
    const char* name;
    int width, height;
    const char* box;  // where the red picture lies in the 230 x 285 view
  };
  const Case cases[] = {
      {"small, drawn as it is", 100, 51, "100x51+65+117"},
      {"wide, fitted to the width", 460, 302, "230x151+0+67"},
      {"tall, fitted to the height", 200, 570, "100x285+65+0"},
      {"square, fitted by the smaller ratio", 500, 500, "230x230+0+27"},
      {"only a little too wide: scaled down, not up", 240, 250, "230x240+0+22"},
  };
  std::vector<std::shared_ptr<DataClass>> clips;
  for (const Case& c : cases)
    clips.push_back(PictureClip(Picture("-size " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                            " xc:'#FF0000'",
                                        std::string(c.name).substr(0, 4) + ".png")));
  SyncWin& w = Open(clips);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    OpenPreview(w, static_cast<int>(i));
    EXPECT_TRUE(w.PreviewCV->Visible());
    EXPECT_FALSE(w.PreviewEF->Visible());
    EXPECT_EQ(w.PreviewNameST->Text(), "Image");
    EXPECT_EQ(BoxOf(CaptureView(w, "view" + std::to_string(i)), "#FF0000"), cases[i].box);
    // The shown picture is the clip's own, at full size.
    EXPECT_EQ(w.mShowDataPic->Width(), cases[i].width);
    w.PreviewST_Action();
  }
}

TEST_F(PreviewPane, OnlyPngAndTiffLetThePatternShowThrough) {
  // Left half transparent, right half blue; and a picture that is transparent all over, which
  // leaves the pattern alone in the view.
  const std::string half = "-size 100x51 xc:'#0000FF' -alpha set -region 50x51+0+0 -alpha transparent +region";
  struct Case {
    const char* name;
    const char* file;
    bool seeThrough;
  };
  const Case cases[] = {
      {"PNG", "half.png", true},
      {"TIFF", "half.tif", true},
      {"GIF", "half.gif", false},
  };
  std::vector<std::shared_ptr<DataClass>> clips{
      PictureClip(Picture("-size 100x51 xc:none", "clear.png"))};
  for (const Case& c : cases) clips.push_back(PictureClip(Picture(half, c.file)));
  SyncWin& w = Open(clips);

  OpenPreview(w, 0);
  const std::string pattern = CaptureView(w, "pattern");
  w.PreviewST_Action();
  auto leftHalf = [&](const std::string& png, const std::string& name) {
    const std::string out = folder + "/" + name + "-left.png";
    ShellOutput("convert " + png + " -crop 50x51+65+117 +repage " + out);
    return out;
  };
  const std::string patternLeft = leftHalf(pattern, "pattern");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    OpenPreview(w, static_cast<int>(i + 1));
    const std::string view = CaptureView(w, cases[i].name);
    EXPECT_EQ(BoxOf(view, "#0000FF"), "50x51+115+117");
    const long differing = wt::DifferingPixels(leftHalf(view, cases[i].name), patternLeft);
    if (cases[i].seeThrough) EXPECT_EQ(differing, 0);
    else EXPECT_GT(differing, 50 * 51 / 2);
    w.PreviewST_Action();
  }
}

TEST_F(PreviewPane, SidewaysWheelNotchesTurnAGroupsPages) {
  auto big = PictureClip(Picture("-size 460x302 xc:'#FF0000'", "big.png"));
  auto small = PictureClip(Picture("-size 100x51 xc:'#00FF00'", "small.png"));
  auto group = CreateSnapquilBindData({big, TextClip("the middle page"), small}, "Trip");
  ASSERT_TRUE(group);
  ASSERT_EQ(group->mItemCount, 3);
  SyncWin& w = Open({TextClip("above"), group});
  OpenPreview(w, 1);

  struct Step {
    int button;  // xdotool: 6 a notch to the left, 7 to the right
    int page;
    const char* title;
    bool picture;
  };
  // A notch to the left turns forward, to the right back; the ends hold.
  const Step steps[] = {
      {0, 0, "Trip", true}, {6, 1, "Trip001", false}, {6, 2, "Trip002", true},
      {6, 2, "Trip002", true}, {7, 1, "Trip001", false}, {7, 0, "Trip", true}, {7, 0, "Trip", true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE("after button " + std::to_string(s.button) + " expecting page " + std::to_string(s.page));
    if (s.button) {
      // The notch goes to whichever view shows now.
      platform::Control& shown = w.PreviewCV->Visible() ? static_cast<platform::Control&>(*w.PreviewCV)
                                                        : static_cast<platform::Control&>(*w.PreviewEF);
      wt::MoveTo(w, X(shown) + 115, Y(shown) + 140);
      wt::Xdo("click " + std::to_string(s.button));
      Settle(300);
    }
    EXPECT_EQ(w.mShowDataNum, s.page);
    EXPECT_EQ(w.ptc->PrevNumST()->Text(), std::to_string(s.page + 1) + "/3");
    EXPECT_EQ(w.ptc->PrevNumCVB(0)->Enabled(), s.page > 0);
    EXPECT_EQ(w.ptc->PrevNumCVB(0)->Backdrop(),
              s.page > 0 ? data_edit_left_arrow_enable() : data_edit_left_arrow_disable());
    EXPECT_EQ(w.ptc->PrevNumCVB(1)->Enabled(), s.page < 2);
    EXPECT_EQ(w.ptc->PrevNumCVB(1)->Backdrop(),
              s.page < 2 ? data_edit_right_arrow_enable() : data_edit_right_arrow_disable());
    EXPECT_EQ(w.mShowDataTitle, s.title);
    EXPECT_EQ(w.EditTitleEF->Text(), "Trip");
    EXPECT_EQ(w.PreviewCV->Visible(), s.picture);
    EXPECT_EQ(w.PreviewEF->Visible(), !s.picture);
    if (s.picture) {
      const std::string box = BoxOf(CaptureView(w, "page" + std::to_string(s.page)),
                                    s.page == 0 ? "#FF0000" : "#00FF00");
      EXPECT_EQ(box, s.page == 0 ? "230x151+0+67" : "100x51+65+117");
    } else {
      EXPECT_EQ(w.PreviewEF->Text(), "the middle page");
    }
  }
  // A vertical notch leaves the page alone.
  wt::Xdo("click 5");
  Settle(200);
  EXPECT_EQ(w.mShowDataNum, 0);
}

TEST_F(PreviewPane, EditAndSaveWriteTheClipAndBackDiscards) {
  SyncWin& w = Open({TextClip("first line\nsecond line", "Greeting"), TextClip("other")});
  OpenPreview(w, 0);
  auto click = [&](platform::Control& c, int dx = 10, int dy = 8) {
    wt::MoveTo(w, X(c) + dx, Y(c) + dy);
    wt::Xdo("click 1");
    Settle(150);
  };

  click(*w.TitleOK);
  ASSERT_TRUE(w.mTextEditMode);
  EXPECT_EQ(w.TitleOK->Caption(), "Save");
  // Editing starts from the clip's title.
  EXPECT_EQ(w.EditTitleEF->Text(), "Greeting");
  EXPECT_FALSE(w.EditTitleEF->ReadOnly());
  EXPECT_FALSE(w.PreviewEF->ReadOnly());

  click(*w.EditTitleEF);
  wt::Xdo("key ctrl+a");
  wt::Xdo("type --delay 20 'Note'");
  click(*w.PreviewEF, 50, 50);
  wt::Xdo("key ctrl+a");
  wt::Xdo("type --delay 20 'changed text'");
  click(*w.TitleOK);
  EXPECT_FALSE(w.mTextEditMode);
  EXPECT_TRUE(w.EditTitleEF->ReadOnly());
  EXPECT_TRUE(w.PreviewEF->ReadOnly());
  ASSERT_EQ(gData.size(), 2u);
  EXPECT_EQ(gData[0]->mTitle, "Note");
  EXPECT_EQ(std::get<std::string>(gData[0]->Value()), "changed text");
  EXPECT_NE(gData[0]->mRaw.find("changed text"), std::string::npos);

  // A second edit left by "Back" writes nothing.
  const std::string raw = gData[0]->mRaw.str();
  click(*w.TitleOK);
  click(*w.EditTitleEF);
  wt::Xdo("key ctrl+a");
  wt::Xdo("type --delay 20 'Discarded'");
  click(*w.PreviewEF, 50, 50);
  wt::Xdo("type --delay 20 'more'");
  click(*w.PreviewST, 10, 8);
  EXPECT_EQ(w.PreviewPanel->Value(), 0);
  EXPECT_FALSE(w.mTextEditMode);
  EXPECT_EQ(w.TitleOK->Caption(), "Edit");
  EXPECT_EQ(w.ListD->Cell(0, 0), "");
  EXPECT_EQ(gData[0]->mTitle, "Note");
  EXPECT_EQ(gData[0]->mRaw, raw);

  // What the closed window wrote, as Python reads it.
  w.Close();
  Settle(300);
  const std::string file = folder + "/Ravelo Utilities/Snapquil/clipdata001";
  const std::string out = ShellOutput("/usr/bin/python3 -c \"import sys; sys.path.insert(0, '" +
                                      testsupport::SourcePath("tests/support") +
                                      "'); import clip_file; v, c = clip_file.read('" + file +
                                      "'); print(repr((c[0]['plist'].get('title'), c[0]['text'], c[1]['text'])))\"");
  EXPECT_EQ(out, "('Note', 'changed text', 'other')\n");
}

// What the user edits in the preview is saved into that clip although the clipboard watcher
// takes what was cut or copied from it into the history meanwhile ("Clip (always)" on): a copy
// of the whole text replaces the clip in the history as any copy does, and the save then puts
// the edited clip back at the top; a copy of a part leaves the clip in its place.
TEST_F(PreviewPane, ASaveLandsOnTheEditedClipWhateverTheWatcherTookFromIt) {
  gCbt = std::make_shared<ClipboardCheckThread>();
  gClipboardTimer = std::make_shared<ClipboardTimer>();
  gClipboardTimer->SetPeriod(100);
  gClipboardTimer->SetMode(platform::Timer::ModeMultiple);
  struct StopWatching {
    ~StopWatching() {
      gClipboardTimer->SetMode(platform::Timer::ModeOff);
      gClipboardTimer.reset();
      gCbt.reset();
    }
  } stop;
  struct Case {
    const char* name;
    const char* keys;   // pressed in the text view once editing
    const char* typed;  // typed there afterwards
    const char* title;  // typed as the title, nullptr to leave it
    const char* copied;  // what the clipboard holds then
    std::vector<std::pair<std::string, std::string>> history;  // (title, text), newest first
    int saved;           // the row of the edited clip afterwards
  };
  const Case cases[] = {
      {"cut all, new text typed", "ctrl+a ctrl+x", "gamma", nullptr, "alpha beta",
       {{"Greek", "gamma"}, {"", "alpha beta"}, {"", "other"}}, 0},
      {"cut a part", "ctrl+Home shift+ctrl+Right ctrl+x", "", nullptr, "alpha ",
       {{"", "alpha "}, {"Greek", "beta"}, {"", "other"}}, 1},
      {"cut all, only a title typed", "ctrl+a ctrl+x", "", "Emptied", "alpha beta",
       {{"Emptied", ""}, {"", "alpha beta"}, {"", "other"}}, 0},
      {"copied all, a new title", "ctrl+a ctrl+c", "", "Renamed", "alpha beta",
       {{"Renamed", "alpha beta"}, {"", "other"}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto edited = TextClip("alpha beta", "Greek");
    SyncWin& w = Open({edited, TextClip("other")});
    auto click = [&](platform::Control& control, int dx, int dy) {
      wt::MoveTo(w, X(control) + dx, Y(control) + dy);
      wt::Xdo("click 1");
      Settle(150);
    };
    // A double click on the first row shows it.
    wt::MoveTo(w, X(*w.ListD) + 100, Y(*w.ListD) + 30);
    wt::Xdo("click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WaitFor([&] { return w.PreviewPanel->Value() == 1; }, 5000));
    Settle(200);
    click(*w.TitleOK, 10, 8);
    ASSERT_TRUE(w.mTextEditMode);
    if (c.title) {
      click(*w.EditTitleEF, 50, 8);
      wt::Xdo("key ctrl+a");
      wt::Xdo(std::string("type --delay 20 '") + c.title + "'");
    }
    click(*w.PreviewEF, 50, 50);
    wt::Xdo(std::string("key --delay 60 ") + c.keys);
    // The watcher takes the copy into the history.
    ASSERT_TRUE(WaitFor([&] {
      return !gData.empty() && gData[0] != edited && std::get_if<std::string>(&gData[0]->Value()) &&
             std::get<std::string>(gData[0]->Value()) == c.copied;
    }, 5000)) << "the watcher did not take '" << c.copied << "'";
    if (*c.typed) wt::Xdo(std::string("type --delay 20 '") + c.typed + "'");
    click(*w.TitleOK, 10, 8);
    ASSERT_FALSE(w.mTextEditMode);

    std::vector<std::pair<std::string, std::string>> history;
    for (const auto& clip : gData) history.emplace_back(clip->mTitle, std::get<std::string>(clip->Value()));
    EXPECT_EQ(history, c.history);
    ASSERT_LT(static_cast<std::size_t>(c.saved), gData.size());
    EXPECT_EQ(gData[static_cast<std::size_t>(c.saved)].get(), edited.get());
    // Its message holds what was saved.
    EXPECT_NE(edited->mRaw.find(c.history[static_cast<std::size_t>(c.saved)].second), std::string::npos);
    // The preview goes on with it: its row is the one shown, and the arrows find it.
    for (int row = 0; row < w.ListD->ListCount(); ++row)
      EXPECT_EQ(w.ListD->Cell(row, 0), row == c.saved ? "Showing" : "") << row;
    EXPECT_EQ(w.ShowingClip().get(), edited.get());
    click(*w.PreviewST, 10, 8);
    EXPECT_EQ(w.PreviewPanel->Value(), 0);
    w.Close();
    Settle(200);
  }
}

// A title typed for a group stays in the field while the user turns the group's pages, and Save
// gives it to the group.
TEST_F(PreviewPane, ATitleTypedForAGroupSurvivesTurningItsPages) {
  auto group = CreateSnapquilBindData({TextClip("one"), TextClip("two"), TextClip("three")}, "Trip");
  ASSERT_TRUE(group);
  SyncWin& w = Open({group, TextClip("other")});
  auto click = [&](const platform::Control& c, int dx, int dy) {
    wt::MoveTo(w, X(c) + dx, Y(c) + dy);
    wt::Xdo("click 1");
    Settle(200);
  };
  wt::MoveTo(w, X(*w.ListD) + 100, Y(*w.ListD) + 30);
  wt::Xdo("click --repeat 2 --delay 80 1");
  ASSERT_TRUE(WaitFor([&] { return w.PreviewPanel->Value() == 1; }, 5000));
  Settle(200);
  click(*w.TitleOK, 10, 8);
  click(*w.EditTitleEF, 50, 8);
  wt::Xdo("key ctrl+a");
  wt::Xdo("type --delay 20 'Holiday'");
  // Two pages on with sideways notches over the text view.
  for (int notch = 0; notch < 2; ++notch) {
    wt::MoveTo(w, X(*w.PreviewEF) + 115, Y(*w.PreviewEF) + 140);
    wt::Xdo("click 6");
    Settle(250);
  }
  ASSERT_EQ(w.mShowDataNum, 2);
  EXPECT_EQ(w.PreviewEF->Text(), "three");
  EXPECT_EQ(w.EditTitleEF->Text(), "Holiday");
  click(*w.TitleOK, 10, 8);
  EXPECT_EQ(gData[0]->mTitle, "Holiday");
  EXPECT_EQ(gData[0]->mItemCount, 3);
  EXPECT_EQ(w.ListD->Cell(0, 0), "Showing");
}

TEST_F(PreviewPane, SaveRightAfterEditChangesNothing) {
  auto picture = PictureClip(Picture("-size 20x20 xc:'#00FF00'", "p.png"), "Shot");
  auto group = CreateSnapquilBindData({TextClip("one"), TextClip("two")}, "Pair");
  const std::vector<std::shared_ptr<DataClass>> clips{TextClip("text", "Titled"), TextClip("untitled"), picture,
                                                      group};
  SyncWin& w = Open(clips);
  for (std::size_t row = 0; row < clips.size(); ++row) {
    SCOPED_TRACE(row);
    OpenPreview(w, static_cast<int>(row));
    const std::string raw = clips[row]->mRaw.str();
    w.TitleOK_Action();
    EXPECT_EQ(w.EditTitleEF->Text(), clips[row]->mTitle);
    // Only a single text clip's text may be edited.
    EXPECT_EQ(w.PreviewEF->ReadOnly(), row >= 2);
    w.TitleOK_Action();
    EXPECT_EQ(gData[row], clips[row]);
    EXPECT_EQ(gData[row]->mRaw, raw);
    w.PreviewST_Action();
  }
  // A new title for the group makes a new group clip in its place.
  OpenPreview(w, 3);
  w.TitleOK_Action();
  w.EditTitleEF->SetText("Renamed");
  w.TitleOK_Action();
  EXPECT_NE(gData[3], group);
  EXPECT_EQ(gData[3]->mTitle, "Renamed");
  EXPECT_EQ(gData[3]->mItemCount, 2);
}

TEST_F(PreviewPane, ThePalettesSearchOpensTheShownPageFullyEncoded) {
  std::vector<std::string> opened;
  platform::SetShowURLRecorder([&](const std::string& url) { opened.push_back(url); });
  const std::string text = "AT&T C# 50% ä/ö?x=1";
  auto group = CreateSnapquilBindData({TextClip("first page"), TextClip(text)}, "G");
  SyncWin& w = Open({group});
  OpenPreview(w, 0);
  w.ptc_RightArrowDown();
  EXPECT_EQ(w.PreviewEF->Text(), text);
  w.ptc_DoFunction();
  EXPECT_TRUE(w.pfc->Visible());
  w.pfc_MouseDownAction(0);
  EXPECT_FALSE(w.pfc->Visible());
  const std::string expected = ShellOutput(
      "/usr/bin/python3 -c \"import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=''), end='')\" '" +
      text + "'");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], WebSearchAddress() + "/search?q=" + expected);
  // The palette sits on the toolbar's bottom edge.
  EXPECT_EQ(w.pfc->Top() + w.pfc->Height(), w.ptc->Top() + w.ptc->Height());
}

TEST_F(PreviewPane, APicturePageIsPostedUnderItsNumberedName) {
  auto group = CreateSnapquilBindData({TextClip("first"), PictureClip(Picture("-size 30x20 xc:'#00FF00'", "g.png"))},
                                      "Trip");
  SyncWin& w = Open({group});
  OpenPreview(w, 0);
  // A picture page is decoded, and posted, in the line of clip commands.
  w.ptc_RightArrowDown();
  ASSERT_TRUE(WaitFor([] { return !clip_commands::Busy(); }, 10000));
  ASSERT_EQ(w.mShowDataType, 1);
  w.ptc_DoFunction();
  // The caption is that of a picture page now; the second action posts.
  EXPECT_EQ(w.pfc->ActionST(0)->Text(), "Save image");
  EXPECT_EQ(w.pfc->ActionST(1)->Text(), "Post to Twitter...");
  w.pfc_MouseDownAction(1);
  EXPECT_FALSE(w.pfc->Visible());
  ASSERT_TRUE(WaitFor([] { return !clip_commands::Busy(); }, 10000));
  TweetWin* tweet = TweetWin::Existing();
  ASSERT_NE(tweet, nullptr);
  EXPECT_EQ(tweet->message->Text(), "Trip001");
  ASSERT_TRUE(tweet->mPicFilePic);
  EXPECT_EQ(tweet->mType, "PNGf");
}

TEST_F(PreviewPane, ADoubleClickOnThePictureOpensAPreviewWindowEachTime) {
  SyncWin& w = Open({PictureClip(Picture("-size 60x40 xc:'#FF0000'", "d.png"))});
  OpenPreview(w, 0);
  for (std::size_t opened = 1; opened <= 2; ++opened) {
    wt::MoveTo(w, X(*w.PreviewCV) + 115, Y(*w.PreviewCV) + 140);
    wt::Xdo("click --repeat 2 --delay 60 1");
    ASSERT_TRUE(WaitFor([&] { return PreviewWin::OpenWindows().size() == opened; }, 5000));
    w.Show();
    Settle(300);
  }
}

// The leaf with that caption anywhere below the menu, nil with none.
platform::MenuItemPtr Leaf(const platform::MenuItem& menu, const std::string& caption) {
  for (int i = 0; i < menu.Count(); ++i) {
    platform::MenuItemPtr item = menu.Item(i);
    if (item->Count() == 0 && !item->IsSeparator() && item->Text == caption) return item;
    if (auto found = Leaf(*item, caption)) return found;
  }
  return nullptr;
}

TEST_F(PreviewPane, TheViewsMenusConvertTransformAndUndoTheShownClip) {
  auto shown = TextClip("shown text");
  auto other = TextClip("other");
  auto picture = PictureClip(Picture("-size 100x51 xc:'#FF0000'", "wide.png"));
  auto group = CreateSnapquilBindData({TextClip("a"), TextClip("b")}, "G");
  SyncWin& w = Open({shown, other, picture, group});
  std::vector<std::string> captions;  // the last menu's top level
  std::string choose;                 // the leaf to choose; empty dismisses
  bool asked = false;
  platform::MenuItem::SetTestResponder([&](const platform::MenuItem& menu) -> platform::MenuItemPtr {
    asked = true;
    captions.clear();
    for (int i = 0; i < menu.Count(); ++i) captions.push_back(menu.Item(i)->IsSeparator() ? "-" : menu.Item(i)->Text);
    return choose.empty() ? nullptr : Leaf(menu, choose);
  });
  // A right click in the shown view of that row, choosing `leaf`.
  auto rightClick = [&](int row, const std::string& leaf) {
    if (w.ListD->Cell(row, 0) != "Showing") {
      w.PreviewST_Action();
      OpenPreview(w, row);
    }
    asked = false;
    choose = leaf;
    platform::Control& view = w.PreviewCV->Visible() ? static_cast<platform::Control&>(*w.PreviewCV)
                                                     : static_cast<platform::Control&>(*w.PreviewEF);
    wt::MoveTo(w, X(view) + 100, Y(view) + 100);
    wt::Xdo("click 3");
    Settle(300);
  };
  using Captions = std::vector<std::string>;

  rightClick(0, "");
  EXPECT_EQ(captions, (Captions{"Transform", "Save..."}));
  rightClick(0, "Uppercase");
  EXPECT_EQ(std::get<std::string>(gData[0]->Value()), "SHOWN TEXT");
  EXPECT_EQ(w.PreviewEF->Text(), "SHOWN TEXT");
  rightClick(0, "Undo");
  EXPECT_EQ(captions, (Captions{"Undo", "-", "Transform", "Save..."}));
  EXPECT_EQ(std::get<std::string>(gData[0]->Value()), "shown text");
  EXPECT_EQ(w.PreviewEF->Text(), "shown text");
  // The undo copy belongs to the first clip: the second one's menu has no undo item.
  rightClick(1, "");
  EXPECT_EQ(captions, (Captions{"Transform", "Save..."}));

  // The picture view's menu turns the picture, and the view shows it turned.
  rightClick(2, "Rotate 90");
  EXPECT_EQ(captions, (Captions{"Transform", "Save..."}));
  EXPECT_EQ(BoxOf(CaptureView(w, "turned"), "#FF0000"), "51x100+89+92");
  rightClick(2, "Undo");
  EXPECT_EQ(BoxOf(CaptureView(w, "back"), "#FF0000"), "100x51+65+117");

  // A group's page offers nothing: the press goes on to the text area.
  rightClick(3, "");
  EXPECT_FALSE(asked);
  wt::Xdo("key Escape");
}

}  // namespace
