// The text conversions against Python's standard library, and a conversion's way through the
// undo copy and the clip's raw message.
#include <gtest/gtest.h>

#include <sstream>

#include "core/core_state.h"
#include "core/data_add.h"
#include "tests/commands/commands_fixture.h"
#include "ui/commands/text_conversions.h"

namespace commandstest {
namespace {

using namespace SnapquilModule;
using testsupport::Hex;
using testsupport::Unhex;

// Inputs: ASCII, Japanese, empty, mixed line ends, broken input of several kinds.
const std::vector<std::string> kInputs = {
    "Hello, World! a+b=c & d<e>f \"q\" 'a' 100%",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88 caf\xC3\xA9",
    "",
    "one\r\ntwo\nthree\rfour\r\n",
    "%41%zz%4 %E6%97%A5%FF%C3%28 tail",
    "&lt;b&gt; &amp;amp; &#60;&#x3C;&#X3c; &eacute;&hellip;&nbsp;&#8364;",
    "aGVsbG8g*d29y!bGQ=",
    "/w==",
    "SGVsbG8sIFdvcmxkIQ==\nAAEC/w==",
};

struct Oracle {
  ClipCommand command;
  const char* python;  // an expression of s (str) or b (bytes) giving str
};
const std::vector<Oracle> kOracles = {
    {ClipCommand::HTMLencode, "html.escape(s)"},
    {ClipCommand::HTMLdecode, "html.unescape(s)"},
    {ClipCommand::URLencode, "urllib.parse.quote(s, safe='')"},
    {ClipCommand::URLdecode, "urllib.parse.unquote(s, errors='replace')"},
    {ClipCommand::Base64encode, "base64.encodebytes(b).decode()[:-1] if b else ''"},
    {ClipCommand::Base64decode, "base64.b64decode(s).decode('utf-8', 'replace')"},
    {ClipCommand::Uppercase, "s.upper()"},
    {ClipCommand::Lowercase, "s.lower()"},
};

TEST(TextConversions, AgreeWithPython) {
  std::ostringstream script;
  script << "import base64, html, sys, urllib.parse\n"
         << "inputs = [" ;
  for (const auto& in : kInputs) script << "bytes.fromhex('" << Hex(in) << "'.replace(' ', '')),";
  script << "]\n"
         << "exprs = [";
  for (const auto& o : kOracles) script << "lambda s, b: " << o.python << ",";
  script << "]\n"
         << "for e in exprs:\n"
         << "  for b in inputs:\n"
         << "    s = b.decode('utf-8', 'replace')\n"
         << "    try:\n"
         << "      print(e(s, b).encode('utf-8').hex() or '-')\n"
         << "    except Exception:\n"
         << "      print('error')\n";
  std::istringstream lines(Python(script.str()));
  for (const auto& o : kOracles) {
    for (const auto& in : kInputs) {
      std::string line;
      ASSERT_TRUE(std::getline(lines, line)) << "Python gave too little";
      SCOPED_TRACE(CommandCaption(o.command) + " of " + Hex(in));
      // Python refuses some broken Base64; ours decodes what it can (its own table below).
      if (line == "error" && o.command == ClipCommand::Base64decode) continue;
      ASSERT_NE(line, "error");
      const auto ours = ConvertClipText(o.command, in);
      ASSERT_TRUE(ours);
      EXPECT_EQ(Hex(*ours), Hex(line == "-" ? "" : Unhex(line)));
    }
  }
}

TEST(TextConversions, OwnRules) {
  using C = ClipCommand;
  struct Case {
    C command;
    std::string in, out;
  };
  const std::vector<Case> cases = {
      // Title case on word boundaries keeps the rest of each word.
      {C::Titlecase, "hello wORLD, it's o'neil mcDonald 3rd", "Hello WORLD, It's O'neil McDonald 3rd"},
      {C::Titlecase, "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", "\xC3\x89t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
      // Base64 without padding decodes what it holds; stray bytes are skipped; broken bytes become U+FFFD.
      {C::Base64decode, "aGVsbG8", "hello"},
      {C::Base64decode, "/w==", "\xEF\xBF\xBD"},
      {C::URLdecode, "%00a%C3", std::string("\0a", 2) + "\xEF\xBF\xBD"},
      // Only the address parts after "//" that hold non-ASCII characters are encoded.
      {C::URLencode2, "see http://a.example/x y", "see http://a.example/x y"},
      {C::URLencode2, "http://a.example/\xE6\x97\xA5 z", "http://a.example/%E6%97%A5 z"},
      {C::ReplaceEndOfLineWin, "a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd"},
      {C::ReplaceEndOfLineMac, "a\rb\nc\r\nd", "a\rb\rc\rd"},
      {C::ReplaceEndOfLineUnix, "no line end", "no line end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CommandCaption(c.command) + " of " + c.in);
    EXPECT_EQ(ConvertClipText(c.command, c.in).value_or("(none)"), c.out);
  }
  // 100 bytes give 136 characters in two lines, and come back.
  const std::string hundred(100, 'x');
  const auto encoded = *ConvertClipText(C::Base64encode, hundred);
  EXPECT_EQ(encoded.size(), 137u);
  EXPECT_EQ(encoded.find('\n'), 76u);
  EXPECT_EQ(*ConvertClipText(C::Base64decode, encoded), hundred);
  // Shift-JIS and back gives the bytes it started from.
  const std::string sjis = "\x93\xFA\x96\x7B";  // 日本
  const auto utf8 = *ConvertClipText(C::ConvertSJISToUTF8, sjis);
  EXPECT_EQ(utf8, "\xE6\x97\xA5\xE6\x9C\xAC");
  EXPECT_EQ(*ConvertClipText(C::ConvertUTF8ToSJIS, utf8), sjis);
  EXPECT_FALSE(ConvertClipText(C::Cut, "x"));
}

class ConversionCommand : public CommandsTest {};

// The raw message of the row's clip, read by Python's plistlib: its "title" and the items' strings.
std::string RawAsPython(const DataClass& clip) {
  std::ostringstream script;
  script << "import plistlib, struct\n"
         << "data = bytes.fromhex('" << Hex(clip.mRaw) << "'.replace(' ', ''))\n"
         << "assert data[:4] == b'\\0HTP' and struct.unpack('<I', data[4:8])[0] == len(data) - 8\n"
         << "root = plistlib.loads(data[8:])\n"
         << "c = root['1']\n"
         << "print(ascii([i.get('string') for i in c['items']]))\n";
  return Python(script.str());
}

TEST_F(ConversionCommand, UppercaseUndoRedoReachTheRawMessage) {
  Seed({TextClip("hello world", "greeting")});
  const auto clip = gData[0];
  Choose(0, "Uppercase");
  EXPECT_EQ(gData[0], clip);  // changed in place
  EXPECT_EQ(std::get<std::string>(clip->mData), "HELLO WORLD");
  EXPECT_EQ(clip->mTitle, "greeting");
  EXPECT_EQ(RawAsPython(*clip), "['HELLO WORLD']\n");

  const auto undoMenu = Choose(0, "Undo");
  EXPECT_EQ(std::get<std::string>(gData[0]->mData), "hello world");
  EXPECT_EQ(RawAsPython(*gData[0]), "['hello world']\n");
  // The next menu offers the swap back.
  Choose(0, "Redo");
  EXPECT_EQ(std::get<std::string>(gData[0]->mData), "HELLO WORLD");
  EXPECT_EQ(RawAsPython(*gData[0]), "['HELLO WORLD']\n");
}

TEST_F(ConversionCommand, DecodedBytesAreValidTextEverywhere) {
  Seed({TextClip("AP8A/w==")});  // 00 FF 00 FF
  Choose(0, "Base64 Decode");
  const std::string expected = std::string("\0", 1) + "\xEF\xBF\xBD" + std::string("\0", 1) + "\xEF\xBF\xBD";
  EXPECT_EQ(Hex(std::get<std::string>(gData[0]->mData)), Hex(expected));
  EXPECT_EQ(RawAsPython(*gData[0]), "['\\x00\\ufffd\\x00\\ufffd']\n");
}

// The pressed clip is the one converted, whatever other code did to the list while the menu was
// open; a clip gone meanwhile takes nothing, not even an undo copy.
TEST_F(ConversionCommand, PressedClipIsFoundAgainAfterTheMenu) {
  Seed({TextClip("pressed"), TextClip("above")});
  const auto pressed = gData[1];
  Press(1, [](const platform::MenuItem& menu) {
    DataAddData(TextClip("arrived while the menu was open"));
    return FindLeaf(menu, "Uppercase");
  });
  EXPECT_EQ(std::get<std::string>(pressed->mData), "PRESSED");
  EXPECT_EQ(std::get<std::string>(gData[0]->mData), "arrived while the menu was open");
  EXPECT_EQ(std::get<std::string>(gData[1]->mData), "above");

  gUndoDataClass.reset();
  Press(2, [](const platform::MenuItem& menu) {
    gData.erase(gData.begin() + 2);
    return FindLeaf(menu, "Lowercase");
  });
  EXPECT_FALSE(gUndoDataClass);
  for (const auto& c : gData) EXPECT_NE(std::get<std::string>(c->mData), "pressed");
}

}  // namespace
}  // namespace commandstest
