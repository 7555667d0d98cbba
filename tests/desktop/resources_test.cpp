/*
 * Checks that pictures and sounds are found in the resources folder, have the form their users
 * need, and are cached by the right rules. The folder override, the caches and the sound setting
 * are shared by the whole process, so the fixture resets them around each test. The caching tests
 * point the override at a scratch folder and add or remove files between calls, so the order of
 * their steps is what they test. A picture that is missing is looked for again, while the first
 * outcome for a sound is kept.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "core/resources.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using namespace SnapquilModule;

namespace {

// Built from the build folder without asking ResourcesFolder(), so it can serve as the expected
// value there and as the source of the copies below.
const std::string kBuiltResources = std::string(SNAPQUIL_BINARY_DIR) + "/Resources";

std::string Shell(const std::string& cmd) { return testsupport::ShellOutput(cmd); }

// Each test starts with the default folder and empty caches, whatever ran earlier in the process.
class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    SetResourcesFolderOverride(nullptr);
    ResetResourceCaches();
  }
  // This also runs after a failed ASSERT has ended a test early, so a scratch folder or a muted
  // sound setting does not leak into later tests.
  void TearDown() override {
    SetResourcesFolderOverride(nullptr);
    ResetResourceCaches();
    gPlaySound = true;
  }
};

}  // namespace

TEST_F(Resources, FolderIsBesideTheExecutablesFolder) {
  // The test program lives in <build>/tests, the application in <build>/bin: both find <build>/Resources.
  auto folder = ResourcesFolder();
  ASSERT_TRUE(folder);
  // Both paths are normalised first, since links or ".." parts could spell the same folder in two
  // ways.
  EXPECT_EQ(fs::weakly_canonical(folder->NativePath()), fs::weakly_canonical(kBuiltResources));
  EXPECT_TRUE(fs::exists(std::string(SNAPQUIL_BINARY_DIR) + "/bin/SnapquilVaxil"));
}

TEST_F(Resources, EveryPictureLoadsAtTheSizeItsUsersNeed) {
  // Sizes the windows' layouts and drawing code rely on; 0 means free.
  const std::map<std::string, std::pair<int, int>> sizes = {
      {"icnSnapquilVaxil128", {128, 128}},
      {"switchSync14", {0, 0}}, {"switch_overlay2_16", {0, 0}},
      {"listBackgroundSync", {0, 0}}, {"listBackgroundApp", {0, 0}},
      {"ledonMy1", {32, 32}}, {"ledoffMy1", {32, 32}},
      {"option_button", {16, 16}}, {"PassCodeServer", {230, 60}}, {"navbar_brack", {230, 33}},
      {"PlusBtnPicS", {24, 22}}, {"MinusBtnPicS", {24, 22}}, {"MinusBtnPicD", {24, 22}},
      {"data_cell_text_overlay_arrow2", {0, 0}}, {"data_cell_text_overlay_delete2", {0, 0}},
      {"data_cell_text_overlay_check2", {0, 0}}, {"data_cell_text_overlay_edit2", {0, 0}},
      {"dataBackgroundPatternX", {0, 0}}, {"dataBackgroundPatternG", {0, 0}},
      {"data_cell_text_overlay_NS4", {230, 68}}, {"data_cell_text_overlay_SL4", {230, 68}},
      {"data_cell_multiple_item_indicator_my", {0, 0}}, {"FolderIcon28", {28, 28}},
      {"data_edit_bottom_button230x", {230, 33}},
      {"dataEditEditBtn", {24, 22}}, {"dataEditCancel", {24, 22}},
      {"dateEditDeleteBtnS", {24, 22}}, {"dateEditDeleteDisS", {24, 22}},
      {"dataEditUnGroupBtnS", {24, 22}}, {"dataEditUnGroupDisS", {24, 22}},
      {"dataEditSaveBtnS", {24, 22}}, {"dataEditSaveDisS", {24, 22}},
      {"dataEditGroupBtnS", {24, 22}}, {"dataEditGroupDisS", {24, 22}},
      {"SendBtnPicE", {24, 22}}, {"SendBtnPicD", {24, 22}},
      {"FolderBtnPicS", {24, 22}}, {"FolderBtnPicD", {24, 22}},
      {"data_edit_bottom_toolbar230x", {0, 0}}, {"data_edit_function", {16, 16}},
      {"preview_function_board230", {230, 139}},
      {"data_edit_left_arrow_enable", {18, 19}}, {"data_edit_left_arrow_disable", {18, 19}},
      {"data_edit_right_arrow_enable", {18, 19}}, {"data_edit_right_arrow_disable", {18, 19}},
      {"cursor00", {0, 0}},
      {"sstmerShatter", {24, 24}}, {"sstimerPlus", {24, 24}}, {"sstmerMinus", {24, 24}},
      {"sstmerPause", {24, 24}}, {"sstmerPlay", {24, 24}}, {"sstmerClose", {24, 24}},
      {"status_connected_my1", {0, 0}}, {"status_not_connected_my1", {0, 0}},
      {"status_highlighted_my1", {0, 0}}, {"status_highlighted_msk_my1", {0, 0}},
      {"status_not_connected_msk_my1", {0, 0}},
  };
  // A map silently drops a repeated key, so a name entered twice would show here as a smaller
  // count.
  ASSERT_EQ(sizes.size(), 57u);
  for (const auto& [name, size] : sizes) {
    SCOPED_TRACE(name);
    // Checking the file first tells a picture that is absent from one that is there but does not
    // load.
    ASSERT_TRUE(fs::exists(kBuiltResources + "/" + name + ".png"));
    auto pic = PictureNamed(name);
    ASSERT_TRUE(pic);
    // A free size has 0 for both numbers, so testing the width is enough.
    if (size.first) {
      EXPECT_EQ(pic->Width(), size.first);
      EXPECT_EQ(pic->Height(), size.second);
    }
  }
  // Drawn unscaled into a 230 x 68 row: the row marks at (199, 21), the group mark at (12, 46).
  for (auto mark : {data_cell_text_overlay_arrow2(), data_cell_text_overlay_delete2(),
                    data_cell_text_overlay_check2(), data_cell_text_overlay_edit2()}) {
    // The row leaves a mark at most 230 - 199 = 31 pixels of width and 68 - 21 = 47 of height.
    EXPECT_LE(199 + mark->Width(), 230);
    EXPECT_LE(21 + mark->Height(), 68);
  }
  // From (12, 46) there is room for 218 by 22 pixels.
  EXPECT_LE(12 + data_cell_multiple_item_indicator_my()->Width(), 230);
  EXPECT_LE(46 + data_cell_multiple_item_indicator_my()->Height(), 68);
  // The switch: the strip at (1, 1) when on and (-18, 1) when off must fill the frame both ways.
  auto strip = switchSync14(), frame = switch_overlay2_16();
  // When off, the strip begins 18 pixels left of the frame, so 18 of its columns are hidden and
  // the rest must still reach the frame's right edge. It starts at row 1, so it may be 2 shorter
  // than the frame, leaving one row free at the top and one at the bottom.
  EXPECT_GE(strip->Width() - 18, frame->Width());
  EXPECT_GE(strip->Height(), frame->Height() - 2);
  // The cursor and its mask side by side.
  EXPECT_EQ(cursor00()->Width() % 2, 0);
  // Each status image has the size of the mask it is shown with.
  const std::pair<platform::PicturePtr, platform::PicturePtr> masked[] = {
      {status_connected_my1(), status_highlighted_msk_my1()},
      {status_not_connected_my1(), status_not_connected_msk_my1()},
      {status_highlighted_my1(), status_not_connected_msk_my1()}};
  for (const auto& [image, mask] : masked) {
    EXPECT_EQ(image->Width(), mask->Width());
    EXPECT_EQ(image->Height(), mask->Height());
  }
}

TEST_F(Resources, EverySoundIsAShortPCMWave) {
  // Python's wave module reads each file independently of our code.
  const char* names[] = {"data_cell_selected_m", "data_cell_added_m", "data_cell_held_m", "startup_my0104",
                         "delete_m", "sync_connected_my0102", "disconnect_m", "MyShatterSound"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string path = kBuiltResources + "/" + name + ".wav";
    std::string out = Shell("/usr/bin/python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); "
                          "print(w.getnchannels(), w.getsampwidth(), round(w.getnframes()/w.getframerate(),3))\" '" +
                          path + "'");
    int channels = 0, width = 0;
    double seconds = 0;
    // If Python cannot read the file it prints no numbers, and the count of values read is then
    // not 3; the output goes into the failure message.
    ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %lf", &channels, &width, &seconds), 3) << out;
    EXPECT_GE(channels, 1);
    // The width is in bytes per sample, so 2 means 16-bit samples.
    EXPECT_EQ(width, 2);
    EXPECT_GT(seconds, 0.01);
    EXPECT_LT(seconds, 1.5);
    EXPECT_TRUE(SoundNamed(name));
  }
}

TEST_F(Resources, MissingPictureIsLookedForAgainAndThenKept) {
  auto dir = testsupport::ScratchDir("resources-retry");
  SetResourcesFolderOverride(platform::FolderItem::FromPath(dir));
  // A near name does not stand in for the exact one.
  fs::copy_file(kBuiltResources + "/sstmerClose.png", dir + "/sstimerClose.png");
  // This copy differs in case alone, and the one before it by a single extra letter; a lenient
  // lookup would accept one of them.
  fs::copy_file(kBuiltResources + "/sstmerClose.png", dir + "/SSTMERCLOSE.png");
  EXPECT_FALSE(sstmerClose());
  EXPECT_FALSE(sstmerClose());

  fs::copy_file(kBuiltResources + "/sstmerClose.png", dir + "/sstmerClose.png");
  // The two misses above must not have been remembered, or the file that has now arrived would
  // stay unseen.
  auto first = sstmerClose();
  ASSERT_TRUE(first);
  fs::remove(dir + "/sstmerClose.png");
  // With the file gone, the same pointer can come only from the cache.
  EXPECT_EQ(sstmerClose(), first);

  // A file that is no picture counts as missing.
  { std::FILE* f = std::fopen((dir + "/ledonMy1.png").c_str(), "w"); std::fputs("not a png", f); std::fclose(f); }
  EXPECT_FALSE(ledonMy1());
  // Without the overwrite option the copy would throw, because the unreadable file already has
  // this name.
  fs::copy_file(kBuiltResources + "/ledonMy1.png", dir + "/ledonMy1.png", fs::copy_options::overwrite_existing);
  EXPECT_TRUE(ledonMy1());
}

// Sounds differ from pictures here: a miss is remembered too, so a file that arrives after the
// first request is not picked up.
TEST_F(Resources, SoundIsLookedForOncePerRun) {
  auto dir = testsupport::ScratchDir("resources-sound");
  SetResourcesFolderOverride(platform::FolderItem::FromPath(dir));
  EXPECT_FALSE(delete_m());
  fs::copy_file(kBuiltResources + "/delete_m.wav", dir + "/delete_m.wav");
  EXPECT_FALSE(delete_m());  // the first outcome stands

  fs::copy_file(kBuiltResources + "/disconnect_m.wav", dir + "/disconnect_m.wav");
  auto s = disconnect_m();
  ASSERT_TRUE(s);
  EXPECT_EQ(disconnect_m(), s);
  // Releasing does not start a new search: the file is still in the folder, yet the sound stays
  // unavailable until the caches are reset.
  ReleaseSounds();
  EXPECT_FALSE(disconnect_m());
}

TEST_F(Resources, PlaySoundHonoursTheSoundSetting) {
  auto s = data_cell_added_m();
  ASSERT_TRUE(s);
  // 80 is unlike the 25 that PlaySound sets, so the checks below can tell whether PlaySound
  // touched the sound.
  s->SetVolume(80);
  gPlaySound = false;
  PlaySound(s);
  EXPECT_EQ(s->Volume(), 80);  // untouched while sound is off
  gPlaySound = true;
  PlaySound(s);
  // The sound is fetched again by name to show that the volume was set on the one cached object,
  // not on a copy.
  EXPECT_EQ(data_cell_added_m()->Volume(), 25);  // the setting stays on the shared sound
  PlaySound(nullptr);  // a sound that failed to load plays nothing
}
