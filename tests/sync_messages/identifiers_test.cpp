/*
 * Checks two identifier makers: one whose results must have the upper-case 8-4-4-4-12 hex shape
 * and not repeat, and one that must turn a given name into the fixed string listed for it in a
 * table.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "sync/identifiers.h"

using namespace SnapquilModule;

TEST(Identifiers, ClipIdentifiersAreUpperHexUuidShapedAndDistinct) {
  const std::regex shape("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
  std::set<std::string> seen;
  std::set<char> digits;
  for (int i = 0; i < 1000; ++i) {
    std::string id = CreateSnapquilOID();
    ASSERT_TRUE(std::regex_match(id, shape)) << id;
    seen.insert(id);
    digits.insert(id.begin(), id.end());
  }
  // Drawn within one second, yet all different.
  EXPECT_EQ(seen.size(), 1000u);
  EXPECT_EQ(digits.size(), 17u) << "all 16 digits and the hyphen occur";
}

TEST(Identifiers, ServiceIdentifierFromName) {
  struct Case {
    std::string name, expected;
  } cases[] = {
      {"MyComputer", "4D79436F-D707-7465-2861-8A7D82803971"},
      {"", "0F30F517-9A39-58A3-A861-8A7D82803971"},
      {"Studio-Mac-Mini-2012", "53747564-96F2-4D61-32D4-696E692D3230"},
      {"ABCDEFGHIJKLMNOPQR", "41424344-5464-4849-A4B4-4D4E4F505152"},
      // Non-ASCII names: two digits per UTF-8 byte.
      {"\xC3\xA9", "C3A9F517-9A39-58A3-A861-8A7D82803971"},
  };
  // The expected strings are the name's hex digits laid over a fixed 36-character one, with
  // hyphens replacing the digits at positions 8, 13, 18 and 23. "MyComputer" gives 20 digits, so
  // the listed tail 861-8A7D82803971 remains; the 20-byte Studio name gives 40 and loses its last
  // four.
  for (const auto& c : cases) EXPECT_EQ(GetClientService(c.name), c.expected) << c.name;
}
