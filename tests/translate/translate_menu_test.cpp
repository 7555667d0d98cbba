// The language table, the presets file and the translation menu, in-process: what the menu shows,
// what each entry sets, how the preset file is read and written, the preset dialog's rows.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/streams.h"
#include "platform/timer.h"
#include "tests/translate/translate_support.h"
#include "web/google_trans_set_win.h"
#include "web/google_translate.h"

namespace {

namespace fs = std::filesystem;
namespace gtm = GoogleTranslateModule;
using translatetest::Entries;
using translatetest::ReadFile;
using translatetest::WriteFile;

// Adds to the fixture a search through the translation menu and a way to work the preset dialog
// from timers while DoTransLang is still running.
class TranslateMenu : public translatetest::TranslateTest {
 protected:
  // The item of the translation menu (submenu entries included) with that caption; the first one.
  static platform::MenuItemPtr ItemCaptioned(const std::string& caption) {
    // The search calls itself, so it needs a std::function it can capture by reference. It goes
    // depth first and tests an item before the entries of its submenu, so the earliest match in
    // menu order wins.
    std::function<platform::MenuItemPtr(const platform::MenuItem&)> find = [&](const platform::MenuItem& m) -> platform::MenuItemPtr {
      for (int i = 0; i < m.Count(); ++i) {
        auto item = m.Item(i);
        if (item->Text == caption) return item;
        if (auto hit = find(*item)) return hit;
      }
      return nullptr;
    };
    return gtm::gLangMenu ? find(*gtm::gLangMenu) : nullptr;
  }

  // Chooses an item of the translation menu; while the preset dialog is up, act gets it (and must
  // end it). The dialog is failed and cancelled when act leaves it open.
  bool Choose(const platform::MenuItemPtr& item, const std::function<void(GoogleTransSetWin&)>& act = {}) {
    dialogShown = false;
    // Fires once, 50 ms after it is set up, from inside the dialog's wait. If the chosen item
    // opens no dialog, Existing() gives nothing, dialogShown stays false and act is not called.
    platform::Timer actor([&] {
      if (GoogleTransSetWin* w = GoogleTransSetWin::Existing()) {
        dialogShown = true;
        if (act) act(*w);
        else w->Cancelbtn->Push();
      }
    });
    actor.SetPeriod(50);
    actor.SetMode(platform::Timer::ModeSingle);
    // The way out when act forgets to end the dialog: after five seconds it records a failure and
    // closes the window, so that DoTransLang can return and the run goes on instead of hanging.
    platform::Timer guard([&] {
      if (GoogleTransSetWin* w = GoogleTransSetWin::Existing()) {
        ADD_FAILURE() << "the dialog was left open";
        w->Close();
      }
    });
    guard.SetPeriod(5000);
    guard.SetMode(platform::Timer::ModeSingle);
    // The tests below expect true when the item set the two languages and false when it opened the
    // dialog.
    return gtm::DoTransLang(item);
  }

  // The dialog's rows as "source caption>target caption".
  static std::vector<std::string> Rows(const GoogleTransSetWin& w) {
    std::vector<std::string> rows;
    // Covers all kRows rows, including those that have no preset behind them and show only the
    // popups' first entries.
    for (int k = 0; k < GoogleTransSetWin::kRows; ++k) rows.push_back(w.SrcPM[k]->Text() + ">" + w.TransPM[k]->Text());
    return rows;
  }
  static void Select(platform::PopupMenu& pm, const std::string& caption) {
    // Picks the first row with that caption. A caption that is missing is recorded as a failure
    // and leaves the selection as it was.
    for (int row = 0; row < pm.ListCount(); ++row)
      if (pm.List(row) == caption) return pm.SetListIndex(row);
    ADD_FAILURE() << "no row " << caption;
  }

  bool dialogShown = false;
};

TEST_F(TranslateMenu, FirstStartShowsTheDefaultPresetsAndEveryLanguageAndWritesNothing) {
  gtm::Init();
  EXPECT_FALSE(fs::exists(PresetFile())) << "the defaults are kept in memory only";
  EXPECT_TRUE(fs::is_directory(GoogleDir())) << "the reader makes the folders";

  ASSERT_TRUE(gtm::gLangMenu);
  EXPECT_EQ(gtm::gLangMenu->Text, "Translation");
  EXPECT_EQ(gtm::gLangMenu->Tag, "");
  EXPECT_EQ(Entries(*gtm::gLangMenu),
            (std::vector<std::string>{"Automatic > JAPANESE|ja", "JAPANESE > ENGLISH|jaen", "Automatic > ITALIAN|it",
                                      "Select translation language|[108]", "-", "Translation preset|"}));

  // Items 0 to 2 are the three default presets, so the language submenu is item 3.
  auto languages = gtm::gLangMenu->Item(3);
  EXPECT_EQ(languages->Item(0)->Text, "AFRIKAANS");
  EXPECT_EQ(languages->Item(0)->Tag, "af");
  EXPECT_EQ(languages->Item(107)->Text, "YORUBA");
  EXPECT_EQ(languages->Item(107)->Tag, "yo");
  // Spot rows of the table where a slip would show: the five codes that are not two letters long,
  // the code that stands twice, the last rows.
  const std::vector<std::pair<int, std::string>> rows = {
      {14, "CHEROKEE|chr"}, {16, "CHINESE_SIMPLIFIED|zh-CN"}, {17, "CHINESE_TRADITIONAL|zh-TW"},
      {28, "FILIPINO|tl"},  {46, "JAPANESE|ja"},              {74, "PORTUGUESE_PORTUGAL|pt-PT"},
      {90, "SYRIAC|syr"},   {93, "TAGALOG|tl"},               {103, "UIGHUR|ug"}};
  const std::vector<std::string> all = Entries(*languages);
  // at() throws on a list that is too short, where [] would read past its end.
  for (const auto& [index, entry] : rows) EXPECT_EQ(all.at(static_cast<std::size_t>(index)), entry);
  // Entries adds "[n]" to an item with a submenu, so a bracket here would mean a language row has
  // children.
  for (const std::string& e : all) EXPECT_EQ(e.find('['), std::string::npos) << e;
}

TEST_F(TranslateMenu, EachTagSetsTheLanguagesItNames) {
  gtm::Init();
  struct Case {
    std::string tag, source, target;
  };
  // A tag is one target code, or a source and a target run together without a separator, so length
  // alone does not settle it: "zh-CN" and "chren" both have five characters, yet the first is one
  // code and the second is chr plus en. The last case is five bytes but four characters, and it
  // splits by characters. Tags of other lengths that match no known codes fall back to an empty
  // source and ja.
  const std::vector<Case> cases = {
      {"ja", "", "ja"},            {"jaen", "ja", "en"},     {"zh-CN", "", "zh-CN"},   {"pt-PT", "", "pt-PT"},
      {"chr", "", "chr"},          {"syr", "", "syr"},       {"jazh-TW", "ja", "zh-TW"}, {"chren", "chr", "en"},
      {"zh-TWsyr", "zh-TW", "syr"}, {"xyz", "", "ja"},        {"enzz-ZZ", "", "ja"},    {"toolongtag", "", "ja"},
      // Four characters split two and two whatever they are.
      {"xxyy", "xx", "yy"},        {"j\xC3\xA9" "en", "j\xC3\xA9", "en"}};
  for (const Case& c : cases) {
    // With a value that no case expects, an empty source in the result proves that it was written
    // and not just left alone.
    gtm::gLangOriginal = "before";
    gtm::gLangTranslation = "before";
    EXPECT_TRUE(Choose(platform::MenuItem::New("item", c.tag))) << c.tag;
    EXPECT_FALSE(dialogShown) << c.tag;
    EXPECT_EQ(gtm::gLangOriginal, c.source) << c.tag;
    EXPECT_EQ(gtm::gLangTranslation, c.target) << c.tag;
  }

  // The empty tag opens the dialog and changes nothing, whether it ends with OK or Cancel.
  for (bool ok : {false, true}) {
    // A real pair is set beforehand so that a change made by the dialog would show.
    gtm::gLangOriginal = "ja";
    gtm::gLangTranslation = "en";
    EXPECT_FALSE(Choose(ItemCaptioned("Translation preset"), [ok](GoogleTransSetWin& w) {
      (ok ? w.Okbtn : w.Cancelbtn)->Push();
    }));
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(gtm::gLangOriginal, "ja");
    EXPECT_EQ(gtm::gLangTranslation, "en");
  }
}

TEST_F(TranslateMenu, MenuEntriesSetWhatTheirCaptionsName) {
  gtm::Init();
  // FILIPINO and TAGALOG share the code tl, so choosing either sets the same target; a name looked
  // up from tl gives only the first of them.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"Automatic > JAPANESE", "", "ja"}, {"JAPANESE > ENGLISH", "ja", "en"}, {"ENGLISH", "", "en"},
      {"CHINESE_SIMPLIFIED", "", "zh-CN"}, {"CHEROKEE", "", "chr"},          {"FILIPINO", "", "tl"},
      {"TAGALOG", "", "tl"}};
  for (const auto& [caption, source, target] : cases) {
    auto item = ItemCaptioned(caption);
    ASSERT_TRUE(item) << caption;
    EXPECT_TRUE(Choose(item)) << caption;
    EXPECT_EQ(gtm::gLangOriginal + ">" + gtm::gLangTranslation, source + ">" + target) << caption;
  }
  EXPECT_EQ(gtm::GetLangNameFromCode("tl"), "FILIPINO") << "names come from the first row of a code";
  EXPECT_EQ(gtm::GetLangNameFromCode(""), "Automatic");
  EXPECT_EQ(gtm::GetLangNameFromCode("xx"), "Automatic");
}

TEST_F(TranslateMenu, ThePresetFileIsReadPairByPair) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> presets, captions;
  };
  // The file holds one code per line, source then target, and an empty line is an empty code. The
  // five lines ja, en, empty, it, fr read as ja>en, >it and fr>, the last pair lacking its target.
  // A code not in the table is captioned "Automatic", but its tag keeps the bytes as read.
  const std::vector<Case> cases = {
      {"empty file: one empty preset", "", {">"}, {"Automatic > Automatic|"}},
      {"one pair", "ja\nen\n", {"ja>en"}, {"JAPANESE > ENGLISH|jaen"}},
      {"no last line end", "ja\nen", {"ja>en"}, {"JAPANESE > ENGLISH|jaen"}},
      {"carriage returns", "\rit\rja\rzh-TW\r", {">it", "ja>zh-TW"}, {"Automatic > ITALIAN|it", "JAPANESE > CHINESE_TRADITIONAL|jazh-TW"}},
      {"CRLF", "\r\nit\r\nja\r\nzh-TW\r\n", {">it", "ja>zh-TW"}, {"Automatic > ITALIAN|it", "JAPANESE > CHINESE_TRADITIONAL|jazh-TW"}},
      {"five lines", "ja\nen\n\nit\nfr\n", {"ja>en", ">it", "fr>"}, {"JAPANESE > ENGLISH|jaen", "Automatic > ITALIAN|it", "FRENCH > Automatic|fr"}},
      {"four pairs", "\nja\nja\nen\n\nit\nde\ntl\n", {">ja", "ja>en", ">it", "de>tl"},
       {"Automatic > JAPANESE|ja", "JAPANESE > ENGLISH|jaen", "Automatic > ITALIAN|it", "GERMAN > FILIPINO|detl"}},
      {"unknown and odd codes stay as they are", "ja#x/../\n\xFF\xFE\n", {"ja#x/../>\xFF\xFE"}, {"Automatic > Automatic|ja#x/../\xFF\xFE"}},
  };
  for (const Case& c : cases) {
    // The file has to be in place before Init reads it, and the reset drops what the previous case
    // loaded.
    gtm::ResetForTests();
    WriteFile(PresetFile(), c.file);
    gtm::Init();
    EXPECT_EQ(Presets(), c.presets) << c.what;
    std::vector<std::string> entries = Entries(*gtm::gLangMenu);
    entries.resize(entries.size() - 3);  // the languages, the separator, "Translation preset"
    EXPECT_EQ(entries, c.captions) << c.what;
    EXPECT_EQ(ReadFile(PresetFile()), c.file) << c.what << ": reading changed the file";
  }
}

TEST_F(TranslateMenu, AnEmptyPresetOpensTheDialog) {
  WriteFile(PresetFile(), "");
  gtm::Init();
  // Both codes are empty, so the entry's tag is empty too, the same tag that "Translation preset"
  // carries. No action is passed, so Choose cancels the dialog.
  EXPECT_FALSE(Choose(ItemCaptioned("Automatic > Automatic")));
  EXPECT_TRUE(dialogShown);
}

TEST_F(TranslateMenu, AHugePresetFileIsReadOnlyAsFarAsTheCapAndLoggedOnce) {
  std::string big;
  while (big.size() < 10u * 1024 * 1024) big += "ja\nen\n";
  // A pair takes 6 bytes, so 10 MB holds 1747627 pairs.
  WriteFile(PresetFile(), big);
  gtm::Init();
  EXPECT_EQ(gtm::gLangCodeSrcPreset.size(), gtm::kMaxPresets);
  EXPECT_EQ(gtm::gLangCodeTransPreset.size(), gtm::kMaxPresets);
  // The last pair kept is whole, so the cap does not separate a source from its target.
  EXPECT_EQ(Presets().back(), "ja>en");
  // One line for the whole file, not one per pair left out.
  EXPECT_EQ(Logged("LangPresetRead"), 1);
  EXPECT_EQ(ReadFile(PresetFile()).size(), big.size());

  // Exactly the cap: nothing is left over, nothing is logged.
  gtm::ResetForTests();
  // Logged counts over the collected lines, so the earlier message has to go before zero can be
  // expected.
  log.clear();
  std::string exact;
  for (std::size_t i = 0; i < gtm::kMaxPresets; ++i) exact += "ja\nen\n";
  WriteFile(PresetFile(), exact);
  gtm::Init();
  EXPECT_EQ(gtm::gLangCodeSrcPreset.size(), gtm::kMaxPresets);
  EXPECT_EQ(Logged("LangPresetRead"), 0);
}

TEST_F(TranslateMenu, AFailedWriteKeepsTheOldFileAndIsLogged) {
  WriteFile(PresetFile(), "ja\nen\n");
  gtm::Init();
  // The lists in memory now differ from the file, so a write that got through in spite of the
  // fault would show as fr and de.
  gtm::gLangCodeSrcPreset = {"fr"};
  gtm::gLangCodeTransPreset = {"de"};
  for (auto step : {platform::test_hooks::WriteStep::CreateTemporary, platform::test_hooks::WriteStep::WriteBytes,
                    platform::test_hooks::WriteStep::Rename}) {
    log.clear();
    // The hook answers true for one step, which makes just that step fail. Whichever of the three
    // it is, the old file must still be readable in full and one message logged.
    platform::test_hooks::SetWriteFaultHook([step](platform::test_hooks::WriteStep s) { return s == step; });
    gtm::LangPresetWrite();
    // The hook outlasts the call, so it is cleared before the writes further down that must run
    // without a fault.
    platform::test_hooks::SetWriteFaultHook({});
    EXPECT_EQ(ReadFile(PresetFile()), "ja\nen\n");
    EXPECT_EQ(Logged("LangPresetWrite"), 1);
  }
  // A "Google" that is no folder: neither read nor written, and said so.
  fs::remove_all(GoogleDir());
  // A plain file now stands where the folder should be, so the preset path below it cannot be
  // opened or created.
  WriteFile(GoogleDir(), "not a folder");
  gtm::ResetForTests();
  log.clear();
  gtm::Init();
  // With nothing to read, the module falls back to its default presets.
  EXPECT_EQ(Presets(), (std::vector<std::string>{">ja", "ja>en", ">it"}));
  gtm::LangPresetWrite();
  EXPECT_EQ(ReadFile(GoogleDir()), "not a folder");
  EXPECT_EQ(Logged("LangPresetWrite"), 1);

  // A write that works replaces the file whole, one line per code.
  fs::remove(GoogleDir());
  gtm::LangPresetWrite();
  // Three pairs make six lines; the first and fifth are empty because those presets have an
  // automatic source.
  EXPECT_EQ(ReadFile(PresetFile()), "\nja\nja\nen\n\nit\n");
}

TEST_F(TranslateMenu, ALocalisedLanguageListOfAnotherLengthFallsBackToEnglish) {
  const std::string language = platform::UserLanguage();
  std::string names;
  // Builds L0 to L107 with 107 line ends between them, so the text splits into exactly 108 names.
  for (int i = 0; i < 108; ++i) names += (i ? "\n" : "") + std::string("L") + std::to_string(i);
  platform::AddLocalizedString(language, "GoogleTranslateModule.kLangName", names);
  gtm::Init();
  EXPECT_EQ(gtm::gLangName.front(), "L0");
  EXPECT_EQ(gtm::gLangName.back(), "L107");
  // tl stands first in row 28, which shows that localised names are matched to codes by position.
  EXPECT_EQ(gtm::GetLangNameFromCode("tl"), "L28");
  EXPECT_EQ(Logged("GoogleTranslateModule.Init"), 0);

  // The first text is far too short. The second ends in an extra line end, which makes an empty
  // 109th name, so being off by one is enough to drop the list.
  for (const std::string& other : {std::string("ONE\rTWO"), names + "\n"}) {
    gtm::ResetForTests();
    log.clear();
    platform::AddLocalizedString(language, "GoogleTranslateModule.kLangName", other);
    gtm::Init();
    // Stops here on a wrong size, since front() and back() on an empty vector are undefined.
    ASSERT_EQ(gtm::gLangName.size(), 108u);
    EXPECT_EQ(gtm::gLangName.front(), "AFRIKAANS");
    EXPECT_EQ(gtm::gLangName.back(), "YORUBA");
    EXPECT_EQ(Logged("GoogleTranslateModule.Init"), 1);
  }
}

TEST_F(TranslateMenu, ANewMenuLeavesTheOneAShowingMenuHolds) {
  gtm::Init();
  // Stands for a menu still on screen while the presets change. MakeLangMenu has to build a new
  // menu and leave this one as it is.
  platform::MenuItemPtr held = gtm::gLangMenu;
  auto preset = held->Item(1);
  gtm::gLangCodeSrcPreset = {"fr"};
  gtm::gLangCodeTransPreset = {"de"};
  gtm::MakeLangMenu();
  EXPECT_NE(gtm::gLangMenu, held);
  EXPECT_EQ(Entries(*gtm::gLangMenu).front(), "FRENCH > GERMAN|frde");
  // The old menu, and an item chosen from it, are whole.
  EXPECT_EQ(held->Count(), 6);
  EXPECT_EQ(preset->Text, "JAPANESE > ENGLISH");
  // The item carries its pair in its own tag, so it still sets ja and en although the presets now
  // hold only fr and de.
  EXPECT_TRUE(Choose(preset));
  EXPECT_EQ(gtm::gLangOriginal + ">" + gtm::gLangTranslation, "ja>en");
}

TEST_F(TranslateMenu, TheDialogShowsThePresetsAndOkStoresWhatItShows) {
  struct Case {
    const char* what;
    std::optional<std::string> file;  // none: no file (the defaults)
    std::vector<std::string> rows;    // as the dialog opens
    std::function<void(GoogleTransSetWin&)> change;
    std::vector<std::string> presets;  // after OK
  };
  auto none = [](GoogleTransSetWin&) {};
  // A row without a preset looks like Automatic>AFRIKAANS, the first entry of both popups, and is
  // stored only if it was changed. In the "ja\nen\n" case the third row is set to FRENCH and the
  // untouched second is skipped, so >fr becomes the second preset. Where a preset did exist, as
  // with xx and yy, the same look is stored as >af. The popups show tl as TAGALOG, while names
  // looked up from the code give FILIPINO.
  const std::vector<Case> cases = {
      {"defaults", std::nullopt, {"Automatic>JAPANESE", "JAPANESE>ENGLISH", "Automatic>ITALIAN"}, none, {">ja", "ja>en", ">it"}},
      {"tl selects the last row of its code", "tl\ntl\n", {"TAGALOG>TAGALOG", "Automatic>AFRIKAANS", "Automatic>AFRIKAANS"}, none, {"tl>tl"}},
      {"unknown codes show the first rows and are stored as them", "xx\nyy\n",
       {"Automatic>AFRIKAANS", "Automatic>AFRIKAANS", "Automatic>AFRIKAANS"}, none, {">af"}},
      {"an empty file's preset", "", {"Automatic>AFRIKAANS", "Automatic>AFRIKAANS", "Automatic>AFRIKAANS"}, none, {">af"}},
      {"a row without a preset becomes one when set", "ja\nen\n",
       {"JAPANESE>ENGLISH", "Automatic>AFRIKAANS", "Automatic>AFRIKAANS"},
       [](GoogleTransSetWin& w) { Select(*w.TransPM[2], "FRENCH"); }, {"ja>en", ">fr"}},
      {"presets beyond the third stay", "\nja\nja\nen\n\nit\nde\ntl\nfr\nko\n",
       {"Automatic>JAPANESE", "JAPANESE>ENGLISH", "Automatic>ITALIAN"},
       [](GoogleTransSetWin& w) { Select(*w.SrcPM[1], "Automatic"); }, {">ja", ">en", ">it", "de>tl", "fr>ko"}},
  };
  for (const Case& c : cases) {
    gtm::ResetForTests();
    // Cases share one folder, so the last one's file is removed; otherwise the case without a file
    // would read it.
    fs::remove_all(GoogleDir());
    if (c.file) WriteFile(PresetFile(), *c.file);
    gtm::Init();
    std::vector<std::string> rows;
    // The preset entry is last in the menu however many presets come before it.
    EXPECT_FALSE(Choose(gtm::gLangMenu->Item(gtm::gLangMenu->Count() - 1), [&](GoogleTransSetWin& w) {
      // The rows are read before the change, so they show the dialog as it opened.
      rows = Rows(w);
      c.change(w);
      w.Okbtn->Push();
    }));
    EXPECT_EQ(rows, c.rows) << c.what;
    EXPECT_EQ(Presets(), c.presets) << c.what;
    std::string expected;
    // Rebuilds the file text from the lists in memory, which shows that OK left the two in
    // agreement.
    for (std::size_t i = 0; i < gtm::gLangCodeSrcPreset.size(); ++i)
      expected += gtm::gLangCodeSrcPreset[i] + "\n" + gtm::gLangCodeTransPreset[i] + "\n";
    EXPECT_EQ(ReadFile(PresetFile()), expected) << c.what;
    // The three further entries are the language submenu, the separator and the preset entry, so
    // the menu was rebuilt for the new number of presets.
    EXPECT_EQ(gtm::gLangMenu->Count(), static_cast<int>(c.presets.size()) + 3) << c.what;
  }
}

TEST_F(TranslateMenu, CancelChangesNothingAndTheNextOpeningShowsTheStoredPresets) {
  WriteFile(PresetFile(), "ja\nen\n\nit\n");
  gtm::Init();
  const auto menu = gtm::gLangMenu;
  // The time catches a rewrite with the same bytes, which the comparison of contents would miss.
  const auto mtime = fs::last_write_time(PresetFile());
  Choose(menu->Item(menu->Count() - 1), [](GoogleTransSetWin& w) {
    Select(*w.SrcPM[0], "FRENCH");
    Select(*w.TransPM[2], "KOREAN");
    w.Cancelbtn->Push();
  });
  EXPECT_EQ(ReadFile(PresetFile()), "ja\nen\n\nit\n");
  EXPECT_EQ(fs::last_write_time(PresetFile()), mtime);
  // Compares the pointers: the very same menu object is still in place, not an equal one built
  // anew.
  EXPECT_EQ(gtm::gLangMenu, menu);
  EXPECT_EQ(Presets(), (std::vector<std::string>{"ja>en", ">it"}));

  std::vector<std::string> rows;
  Choose(menu->Item(menu->Count() - 1), [&](GoogleTransSetWin& w) {
    rows = Rows(w);
    w.Cancelbtn->Push();
  });
  // The FRENCH and KOREAN picks from the cancelled dialog are gone, and the third row, without a
  // preset, shows the first entries again.
  EXPECT_EQ(rows, (std::vector<std::string>{"JAPANESE>ENGLISH", "Automatic>ITALIAN", "Automatic>AFRIKAANS"}));
}

}  // namespace
