/*
 * Pins the English captions letter by letter, odd spellings included, and checks that translations
 * are looked up at each call. Both tests work on one global table of localized strings, so each
 * clears it first, and the second clears it again at its end.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/text_constants.h"
#include "platform/localized.h"
#include "platform/text.h"

TEST(TextConstants, EnglishTextsAsTheyStand) {
  platform::ClearLocalizedStrings();
  struct Row {
    std::string got, want;
  } rows[] = {
      {SnapquilModule::kRegistSnapquil(), "Is synchronizing Snapquil registered?"},
      {SnapquilModule::kIsReleaseRegist(), "Is \"<XXXXX>\" removed ?"},
      {SnapquilModule::kPreferencesS(), "Preferences..."},
      {SnapquilModule::kArtsitic(), "Artistic"},
      {SnapquilModule::kClipText_RegularExporess(), "Only text hit by Regular expression"},
      {SnapquilModule::kMode_SnapquilApp(), "Vaxil Snapquil App"},
      {ClipDataModule::kClipboard(), "Clipboard"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.got, r.want);
  // Different names that must give the same text.
  EXPECT_EQ(SnapquilModule::kGroupeSeparate(), SnapquilModule::kUnGroup());
  EXPECT_EQ(SnapquilModule::kTransform(), SnapquilModule::kMojiTransform());

  // Two lines joined by a carriage return alone.
  std::string welcome = SnapquilModule::kDefaultTextDataVaxil();
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(welcome.rfind("Snapquil Vaxil\r", 0), 0u);
  EXPECT_EQ(welcome.find('\n'), std::string::npos);
}

TEST(TextConstants, TranslationChangesCaptionAndItsComparisonAlike) {
  platform::ClearLocalizedStrings();
  platform::AddLocalizedString("ja", "SnapquilModule.kDuplicate", "\xE8\xA4\x87\xE8\xA3\xBD");
  std::string caption = SnapquilModule::kDuplicate("ja");
  EXPECT_EQ(caption, "\xE8\xA4\x87\xE8\xA3\xBD");
  // Code that recognises a caption by comparing it with its constant keeps working only if both
  // sides are translated alike.
  EXPECT_TRUE(platform::TextEquals(caption, SnapquilModule::kDuplicate("ja")));
  // Every read asks again: a text added later is seen at once, and other keys are untouched.
  platform::AddLocalizedString("ja", "ClipDataModule.kClipboard", "X");
  EXPECT_EQ(ClipDataModule::kClipboard("ja"), "X");
  // Without a "ja" entry for this key the English text is given.
  EXPECT_EQ(SnapquilModule::kDelete("ja"), "Delete");
  platform::ClearLocalizedStrings();
}
