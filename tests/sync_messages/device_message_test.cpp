/*
 * Checks the message that names a device by model and name, built in two ways: directly from two
 * strings, and by converting an XML property list. The direct builder is first pinned to a frame
 * written out in hex. The XML tests then use that builder to get the bytes they expect, so an
 * error in it would show in the first test. The remaining tests cover documents that must throw:
 * malformed ones, ones with the wrong structure, and ones with too many elements.
 */
#include <gtest/gtest.h>

#include "platform/exceptions.h"
#include "platform/xml.h"
#include "sync/device_message.h"
#include "tests/sync_messages/bytes.h"

using namespace SnapquilModule;
using msgtest::H;
using msgtest::Hex;

namespace {
// 5B is 91: the table starts at 52 (34 in the trailer) and is followed by seven 1-byte offsets and
// the 32-byte trailer. The outer key is the character "4", byte 34, where a clip message has "1".
const std::string kKitchen = H(
    "00 48 54 50 5B 00 00 00 62 70 6C 69 73 74 30 30 D1 01 02 51 34 D2 03 04 05 06"
    "5E 6C 6F 63 61 6C 69 7A 65 64 4D 6F 64 65 6C 54 6E 61 6D 65 55 50 68 6F 6E 65"
    "57 4B 69 74 63 68 65 6E 08 0B 0D 12 21 26 2C"
    "00 00 00 00 00 00 01 01 00 00 00 00 00 00 00 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 34");

// Puts the entries under key 4, as the converter requires. The wrapper adds four elements of its
// own: plist, dict, key and dict.
std::string Plist(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Example//DTD PLIST 1.0//EN\" \"http://example.invalid/plist.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n\t<key>4</key>\n\t<dict>\n" +
         inner + "\t</dict>\n</dict>\n</plist>\n";
}
}  // namespace

TEST(DeviceMessage, WorkedExample) {
  EXPECT_EQ(Hex(CreateSnapquilSyncData("Phone", "Kitchen")), Hex(kKitchen));
  std::string wide = CreateSnapquilSyncData("Phone", "K\xC3\xBC" "che");
  // Each string picks its own encoding: the model stays ASCII with marker 55, although the name
  // beside it becomes UTF-16 with marker 65.
  EXPECT_EQ(Hex(wide.substr(8 + 38, 6)), "55 50 68 6F 6E 65");
  EXPECT_EQ(Hex(wide.substr(8 + 44, 9)), "65 00 4B 00 FC 00 63 00 68");
}

TEST(DeviceMessage, XmlIsReadByKeyName) {
  struct Case {
    std::string inner, model, name;
  } cases[] = {
      {"\t\t<key>localizedModel</key>\n\t\t<string>Phone</string>\n\t\t<key>name</key>\n\t\t<string>Kitchen</string>\n",
       "Phone", "Kitchen"},
      {"<key>name</key><string>Kitchen</string><key>localizedModel</key><string>Phone</string>", "Phone", "Kitchen"},
      {"<key>localizedModel</key><string>Phone</string><key>name</key><string/>", "Phone", ""},
      {"<key>localizedModel</key><string></string><key>name</key><string>A &amp; B</string>", "", "A & B"},
      {"<key>extra</key><integer>3</integer><key>name</key><string>K&#252;che</string>"
       "<key>localizedModel</key><string><![CDATA[Ph<o>ne]]></string>",
       "Ph<o>ne", "K\xC3\xBC" "che"},
      {"<key>localizedModel</key><string> Phone </string><key>name</key><string>  </string>", " Phone ", "  "},
  };
  for (const auto& c : cases) {
    // Order of keys, unknown entries, self-closing strings, character references and CDATA must
    // leave no trace in the output. White space inside a string is kept, even when there is
    // nothing else.
    EXPECT_EQ(Hex(CheckSnapquilSyncDataToBplist(Plist(c.inner))), Hex(CreateSnapquilSyncData(c.model, c.name)))
        << c.inner;
  }
  // The usual layout gives the worked example's bytes.
  EXPECT_EQ(Hex(CheckSnapquilSyncDataToBplist(Plist(cases[0].inner))), Hex(kKitchen));
}

TEST(DeviceMessage, XmlThatIsNotDeviceInformationFails) {
  // Plist() also has a DOCTYPE and converts; the difference here is the entity declared inside the
  // brackets and used as the model.
  const std::string entity =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n"
      "<plist><dict><key>4</key><dict><key>localizedModel</key><string>&e;</string>"
      "<key>name</key><string>x</string></dict></dict></plist>";
  // Nested internal entities: b would stand for five times the ten characters of a, only 50 in
  // all, and still the document must throw.
  const std::string expansion =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>\n"
      "<plist><dict><key>4</key><dict><key>localizedModel</key><string>&b;</string>"
      "<key>name</key><string>x</string></dict></dict></plist>";
  // Among these are a missing name, the outer key 1 in place of 4, a string where the inner
  // dictionary belongs, an unclosed plist, a different root and an undeclared entity. Each one is
  // an exception, not an empty result.
  const std::string inputs[] = {
      "",
      "not xml",
      "<plist><dict><key>4</key><dict><key>localizedModel</key><string>P</string></dict></dict></plist>",
      "<plist><dict><key>1</key><dict><key>localizedModel</key><string>P</string><key>name</key>"
      "<string>N</string></dict></dict></plist>",
      "<plist><dict><key>4</key><string>P</string></dict></plist>",
      "<plist><dict><key>4</key><dict><key>localizedModel</key><string>P</string><key>name</key>"
      "<string>N</string></dict></dict>",  // unclosed
      "<other><dict/></other>",
      std::string(200, '<') + "plist",
      entity,
      expansion,
      "<plist><dict><key>4</key><dict><key>name</key><string>&bogus;</string>"
      "<key>localizedModel</key><string>P</string></dict></dict></plist>",
  };
  for (const auto& in : inputs) EXPECT_THROW(CheckSnapquilSyncDataToBplist(in), platform::RuntimeException) << in;
}

TEST(DeviceMessage, DocumentsOfTooManyElementsAreRefused) {
  // Filler entries before the two that count: each is two elements (a key and an empty value).
  const std::size_t limit = platform::XmlDocument::kMaxElements;
  // Besides the fillers there are eight elements: four from the wrapper and four for model and
  // name. With an even limit, limit / 2 - 16 fillers make limit - 32 elements and the total is
  // limit - 24. One filler over half the limit exceeds it by the fillers alone.
  struct Case {
    std::size_t fillers;
    bool converts;
  } cases[] = {{limit / 2 - 16, true}, {limit / 2 + 1, false}, {limit * 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fillers);
    std::string inner;
    for (std::size_t i = 0; i < c.fillers; ++i) inner += "<key>f</key><true/>";
    inner += "<key>localizedModel</key><string>Phone</string><key>name</key><string>Kitchen</string>";
    if (c.converts) {
      // The repeated unknown key must not reach the message, so the result is still the short
      // frame.
      EXPECT_EQ(Hex(CheckSnapquilSyncDataToBplist(Plist(inner))), Hex(kKitchen));
    } else {
      EXPECT_THROW(CheckSnapquilSyncDataToBplist(Plist(inner)), platform::RuntimeException);
    }
  }
}
