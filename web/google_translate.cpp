/*
 * Keeps the language table, the translation presets and the chosen language pair as module
 * globals, and builds the translation menu from them. Init comes first: it fills the table, reads
 * the presets or falls back to built-in ones, and makes the menu. A menu item's tag is the source
 * code directly followed by the target code; DoTransLang has SplitLangTag take it apart and stores
 * the pair for the translation requests. Whoever changes the presets has to call MakeLangMenu
 * again, as the menu is not updated by itself.
 */
#include "web/google_translate.h"

#include <fstream>

#include "platform/localized.h"
#include "platform/log.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "web/google_trans_set_win.h"

namespace GoogleTranslateModule {

// Parallel to gLangCode: the same index means the same language in both lists.
std::vector<std::string> gLangName;
std::vector<std::string> gLangCode;
// Preset i is source i with target i. An empty source stands for Automatic.
std::vector<std::string> gLangCodeSrcPreset;
std::vector<std::string> gLangCodeTransPreset;
platform::MenuItemPtr gLangMenu;
// Empty means that the source language is detected; GoogleTransWin puts "auto" in the address for
// it.
std::string gLangOriginal;
std::string gLangTranslation = "ja";

namespace {

// Only the position ties a name to its code in kCodes: the third entries are AMHARIC and "am". A
// language added or removed here needs the same change at the same place there, and in each
// localised list, or Init falls back to these names.
constexpr const char* kEnglishNames =
    "AFRIKAANS\rALBANIAN\rAMHARIC\rARABIC\rARMENIAN\rAZERBAIJANI\rBASQUE\rBELARUSIAN\rBENGALI\rBIHARI\r"
    "BULGARIAN\rBURMESE\rBRETON\rCATALAN\rCHEROKEE\rCHINESE\rCHINESE_SIMPLIFIED\rCHINESE_TRADITIONAL\r"
    "CORSICAN\rCROATIAN\rCZECH\rDANISH\rDHIVEHI\rDUTCH\rENGLISH\rESPERANTO\rESTONIAN\rFAROESE\rFILIPINO\r"
    "FINNISH\rFRENCH\rFRISIAN\rGALICIAN\rGEORGIAN\rGERMAN\rGREEK\rGUJARATI\rHAITIAN_CREOLE\rHEBREW\rHINDI\r"
    "HUNGARIAN\rICELANDIC\rINDONESIAN\rINUKTITUT\rIRISH\rITALIAN\rJAPANESE\rJAVANESE\rKANNADA\rKAZAKH\r"
    "KHMER\rKOREAN\rKURDISH\rKYRGYZ\rLAOTHIAN\rLATIN\rLATVIAN\rLITHUANIAN\rLUXEMBOURGISH\rMACEDONIAN\r"
    "MALAY\rMALAYALAM\rMALTESE\rMAORI\rMARATHI\rMONGOLIAN\rNEPALI\rNORWEGIAN\rOCCITAN\rORIYA\rPASHTO\r"
    "PERSIAN\rPOLISH\rPORTUGUESE\rPORTUGUESE_PORTUGAL\rPUNJABI\rQUECHUA\rROMANIAN\rRUSSIAN\rSANSKRIT\r"
    "SCOTS_GAELIC\rSERBIAN\rSINDHI\rSINHALESE\rSLOVAK\rSLOVENIAN\rSPANISH\rSUNDANESE\rSWAHILI\rSWEDISH\r"
    "SYRIAC\rTAJIK\rTAMIL\rTAGALOG\rTATAR\rTELUGU\rTHAI\rTIBETAN\rTONGA\rTURKISH\rUKRAINIAN\rURDU\rUZBEK\r"
    "UIGHUR\rVIETNAMESE\rWELSH\rYIDDISH\rYORUBA";

// The codes, in the names' order; not localised.
constexpr const char* kCodes =
    "af\rsq\ram\rar\rhy\raz\reu\rbe\rbn\rbh\rbg\rmy\rbr\rca\rchr\rzh\rzh-CN\rzh-TW\rco\rhr\rcs\rda\rdv\rnl\r"
    "en\reo\ret\rfo\rtl\rfi\rfr\rfy\rgl\rka\rde\rel\rgu\rht\riw\rhi\rhu\ris\rid\riu\rga\rit\rja\rjw\rkn\rkk\r"
    "km\rko\rku\rky\rlo\rla\rlv\rlt\rlb\rmk\rms\rml\rmt\rmi\rmr\rmn\rne\rno\roc\ror\rps\rfa\rpl\rpt\rpt-PT\r"
    "pa\rqu\rro\rru\rsa\rgd\rsr\rsd\rsi\rsk\rsl\res\rsu\rsw\rsv\rsyr\rtg\rta\rtl\rtt\rte\rth\rbo\rto\rtr\ruk\r"
    "ur\ruz\rug\rvi\rcy\ryi\ryo";

// A file this large holds far more presets than are read.
constexpr std::size_t kMaxPresetBytes = 1 << 20;

// The text cut at its line ends (carriage return, line feed or both), as one list.
std::vector<std::string> SplitLines(const std::string& text) {
  // The result has at least one entry: an empty text gives one empty line, and a line end at the
  // very end gives an empty last line. That is why the two tables above end without a separator.
  const std::string unified = platform::ReplaceLineEndings(text, "\n");
  std::vector<std::string> lines;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t end = unified.find('\n', pos);
    if (end == std::string::npos) {
      lines.push_back(unified.substr(pos));
      return lines;
    }
    lines.push_back(unified.substr(pos, end - pos));
    pos = end + 1;
  }
}

bool IsTableCode(const std::string& code) {
  for (const std::string& c : gLangCode)
    if (c == code) return true;
  return false;
}

// Reads lines from text: "" once the end is reached.
struct LineReader {
  // Held by reference, so the text has to outlive the reader.
  const std::string& text;
  std::size_t pos = 0;
  bool AtEnd() const { return pos >= text.size(); }
  std::string ReadLine() {
    if (AtEnd()) return {};
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end;
    // Steps over exactly one line end. For "\r\n" the increment passes the first character and the
    // last test the second; for a lone "\n" the comparison with '\r' fails after the increment.
    // Blank lines thus survive: "a\n\nb" reads as "a", "" and "b".
    if (pos < text.size() && text[pos++] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    return line;
  }
};

// The first `count` characters of UTF-8 text and the rest (invalid bytes count one each).
std::pair<std::string, std::string> SplitAtCharacter(const std::string& text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < text.size(); ++n) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes; 0xE3 >> 4 is 14, so
    // three. Setting len back to 1 in the loop below also ends that loop.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // A sequence cut short or with a stray byte counts byte by byte, as TextLength counts it.
    for (std::size_t k = 1; k < len; ++k)
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) len = 1;
    i += len;
  }
  return {text.substr(0, i), text.substr(i)};
}

}  // namespace

#define TRANSLATE_TEXT(name, english)                                                          \
  std::string name(const std::string& language) {                                             \
    return platform::SystemGetLocalizedString("GoogleTranslateModule." #name, english, language); \
  }
TRANSLATE_TEXT(kLangName, kEnglishNames)
TRANSLATE_TEXT(kAutomatic, "Automatic")
TRANSLATE_TEXT(kTranslation, "Translation")
TRANSLATE_TEXT(kSelectTransLang, "Select translation language")
TRANSLATE_TEXT(kTranslationPreset, "Translation preset")
#undef TRANSLATE_TEXT

void Init() {
  // Both lists have to be in place before MakeLangMenu, which looks up the presets' names in them.
  gLangCode = SplitLines(kCodes);
  gLangName = SplitLines(kLangName());
  if (gLangName.size() != gLangCode.size()) {
    // The names and the codes are parallel lists: a localised list of another length would name
    // the wrong languages, or none.
    platform::DebugLog("GoogleTranslateModule.Init: the localised language names are " +
                       std::to_string(gLangName.size()) + " for " + std::to_string(gLangCode.size()) +
                       " codes; the English names are used");
    gLangName = SplitLines(kEnglishNames);
  }
  LangPresetRead();
  // Reached with empty lists when the file is missing or cannot be opened. The defaults pair up by
  // index: Automatic to "ja", "ja" to "en" and Automatic to "it".
  if (gLangCodeSrcPreset.empty()) {
    gLangCodeSrcPreset = {"", "ja", ""};
    gLangCodeTransPreset = {"ja", "en", "it"};
  }
  MakeLangMenu();
}

platform::FolderItemPtr LangPresetFile() {
  platform::FolderItemPtr prefs = platform::SpecialFolder::Preferences();
  if (!prefs) return nullptr;
  platform::FolderItemPtr folder = prefs->Child("Ravelo Utilities");
  if (folder) folder = folder->Child("Google");
  if (!folder) return nullptr;
  // The folders are created on reading as well as on writing, so a caller only has to expect the
  // file itself to be missing. A null result means that no place for the file could be found.
  folder->CreateFolderChain();
  return folder->Child("TranslatePreset.txt");
}

void LangPresetRead() {
  platform::FolderItemPtr file = LangPresetFile();
  if (!file || !file->Exists()) return;
  // Cleared only once the file is known to exist: without a file the presets in memory stay, while
  // one that cannot be opened leaves them empty.
  gLangCodeSrcPreset.clear();
  gLangCodeTransPreset.clear();
  if (!file->IsRegularFile()) return;
  std::ifstream in(file->NativePath(), std::ios::binary);
  if (!in) return;
  // Only the head of an oversized file is read: the presets read are capped anyway.
  std::string text(kMaxPresetBytes + 1, '\0');
  // A file shorter than the buffer ends this read early, which is normal here; gcount tells how
  // many bytes are real, and the rest of the buffer is dropped.
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  // The buffer is one byte larger than the limit, so a file of exactly 1 << 20 bytes is not
  // mistaken for an oversized one.
  const bool cut = text.size() > kMaxPresetBytes;
  if (cut) text.resize(kMaxPresetBytes);

  // A pair first, then the end test: an empty file gives one empty preset, an odd number of lines
  // a last preset without a target.
  LineReader reader{text};
  // Blank lines carry meaning, as an empty source is Automatic: "\nja\nja\nen\n" gives Automatic
  // to "ja", then "ja" to "en".
  do {
    gLangCodeSrcPreset.push_back(reader.ReadLine());
    gLangCodeTransPreset.push_back(reader.ReadLine());
  } while (!reader.AtEnd() && gLangCodeSrcPreset.size() < kMaxPresets);
  if (!reader.AtEnd() || cut)
    platform::DebugLog("LangPresetRead: TranslatePreset.txt holds more than " + std::to_string(kMaxPresets) +
                       " presets; the rest is ignored");
}

void LangPresetWrite() {
  platform::FolderItemPtr file = LangPresetFile();
  if (!file) {
    platform::DebugLog("LangPresetWrite: no preferences folder");
    return;
  }
  std::string text;
  // Writes two lines for each preset, source then target, as LangPresetRead expects them. A
  // missing target still gets its blank line; without it all later pairs would shift by one.
  for (std::size_t i = 0; i < gLangCodeSrcPreset.size(); ++i) {
    text += gLangCodeSrcPreset[i] + '\n';
    text += (i < gLangCodeTransPreset.size() ? gLangCodeTransPreset[i] : std::string()) + '\n';
  }
  try {
    platform::WriteFileAtomically(file->NativePath(), text, 0600);
  } catch (const std::exception& e) {
    // The old file stays as it was; the presets in memory and the menu take the new values.
    platform::DebugLog(std::string("LangPresetWrite: ") + e.what());
  }
}

// An unknown code is shown as Automatic, just like an empty one. For a code that is in the table
// twice, the first name is returned.
std::string GetLangNameFromCode(const std::string& code) {
  if (code.empty()) return kAutomatic();
  for (std::size_t i = 0; i < gLangCode.size() && i < gLangName.size(); ++i)
    if (gLangCode[i] == code) return gLangName[i];
  return kAutomatic();
}

void MakeLangMenu() {
  // A text menu that is showing holds the old menu itself: it goes once nothing holds it.
  auto menu = platform::MenuItem::New(kTranslation());
  for (std::size_t i = 0; i < gLangCodeSrcPreset.size(); ++i) {
    const std::string& source = gLangCodeSrcPreset[i];
    const std::string target = i < gLangCodeTransPreset.size() ? gLangCodeTransPreset[i] : std::string();
    // The tag joins the codes without a separator: Automatic to "ja" becomes "ja", and "ja" to
    // "en" becomes "jaen". SplitLangTag has to undo this, so the two must change together.
    menu->Append(platform::MenuItem::New(GetLangNameFromCode(source) + " > " + GetLangNameFromCode(target),
                                         source + target));
  }
  auto languages = platform::MenuItem::New(kSelectTransLang());
  // These items carry a single code as their tag, which SplitLangTag reads as a target with an
  // automatic source.
  for (std::size_t i = 0; i < gLangCode.size() && i < gLangName.size(); ++i)
    languages->Append(platform::MenuItem::New(gLangName[i], gLangCode[i]));
  menu->Append(languages);
  menu->Append(platform::MenuItem::Separator());
  // Made without a tag, because DoTransLang takes an empty tag as the wish to open the preset
  // dialog.
  menu->Append(platform::MenuItem::New(kTranslationPreset()));
  // Replaced only when the new menu is complete, so gLangMenu does not point to a half-built one.
  gLangMenu = menu;
}

// Returns false for an empty tag and then leaves source and target untouched.
bool SplitLangTag(const std::string& tag, std::string& source, std::string& target) {
  if (tag.empty()) return false;
  const std::size_t length = platform::TextLength(tag);
  // Two and four characters are split by length alone, without a look at the table, so two-letter
  // codes from the preset file work even when the table lacks them.
  if (length == 2) {
    source.clear();
    target = tag;
  } else if (length == 4) {
    std::tie(source, target) = SplitAtCharacter(tag, 2);
  } else if (IsTableCode(tag)) {
    // A longer tag that is itself a code, such as "zh-CN", is a target and must be caught before
    // the search for a pair below.
    source.clear();
    target = tag;
  } else {
    source.clear();
    target = "ja";
    // Tries each table code as the source and accepts it only if the remainder is a code too. For
    // "zh-CNen", "zh" fails because "-CNen" is no code, and "zh-CN" leaves "en". If nothing fits,
    // the result stays Automatic to "ja".
    for (const std::string& first : gLangCode) {
      if (tag.size() > first.size() && tag.compare(0, first.size(), first) == 0 &&
          IsTableCode(tag.substr(first.size()))) {
        source = first;
        target = tag.substr(first.size());
        break;
      }
    }
  }
  return true;
}

// A null item is treated like one without a tag: the dialog opens, and false tells the caller that
// no pair was chosen. The pair in use changes only when true is returned.
bool DoTransLang(const platform::MenuItemPtr& item) {
  const std::string tag = item ? item->Tag : std::string();
  std::string source, target;
  if (!SplitLangTag(tag, source, target)) {
    GoogleTransSetWin::Get().ShowModal();
    return false;
  }
  gLangOriginal = source;
  gLangTranslation = target;
  return true;
}

// Puts back the values the globals start with, "ja" as the target included; Init has to run again
// before the table or the menu is used.
void ResetForTests() {
  gLangName.clear();
  gLangCode.clear();
  gLangCodeSrcPreset.clear();
  gLangCodeTransPreset.clear();
  gLangMenu.reset();
  gLangOriginal.clear();
  gLangTranslation = "ja";
}

}  // namespace GoogleTranslateModule
