// The reader against Python's plistlib: lists written by plistlib, lists laid out as our own
// message writer lays them out, the same lists cut short at every byte, and lists converted by
// plistutil.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "clip/bplist.h"
#include "tests/clip_bplist/bplist_test_util.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using bplisttest::ListWriter;
using bplisttest::Unhex;

namespace {

const char* kPython = "/usr/bin/python3";

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

int Shell(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

std::string Oracle() {
  return kPython + std::string(" ") + SNAPQUIL_SOURCE_DIR + "/tests/clip_bplist/plist_oracle.py";
}

// "bplist00" and the objects: the list up to its offset table, as the frame cut hands it over.
std::string Objects(const std::string& list) {
  if (list.size() < 40) return list;
  uint64_t a = 0;
  for (std::size_t i = list.size() - 8; i < list.size(); ++i) a = a << 8 | static_cast<uint8_t>(list[i]);
  return a <= list.size() ? list.substr(0, a) : list;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

// True when the value text equals what plistlib gave: bytes exactly, reals by their value.
bool SameValue(const std::string& got, const std::string& kind, const std::string& expect) {
  if (kind == "t") return got == Unhex(expect);
  double want = std::strtod(expect.c_str(), nullptr);
  char* end = nullptr;
  double have = std::strtod(got.c_str(), &end);
  if (got.empty() || *end != '\0') return false;
  return (std::isnan(want) && std::isnan(have)) || want == have;
}

// A text cut short by the end of the list: the start of the text (a surrogate pair cut in half
// may leave a replacement character).
bool CutText(const std::string& got, const std::string& kind, const std::string& expect) {
  if (SameValue(got, kind, expect)) return true;
  if (kind != "t") return false;
  std::string want = Unhex(expect), have = got;
  const std::string replacement = "\xEF\xBF\xBD";
  if (have.size() >= 3 && have.compare(have.size() - 3, 3, replacement) == 0) have.resize(have.size() - 3);
  return want.compare(0, have.size(), have) == 0;
}

// What the answers file says of every key: the values nodes with it hold, the most children.
struct KeyFacts {
  std::vector<std::pair<std::string, std::string>> values;
  int32_t maxCount = -1;
};

// Asks the tree every query of an answers file; gives the mismatches, one per line. A list cut
// short may lose nodes: then a search may find nothing, or a later node with the same key, or a
// text cut short, but never a value the whole list does not hold under that key.
std::string Check(const BplistClass& r, const std::string& answers, bool cut) {
  std::map<std::string, KeyFacts> facts;
  std::vector<std::vector<std::string>> queries;
  {
    std::istringstream in(answers);
    std::string line;
    while (std::getline(in, line)) {
      auto f = Fields(line);
      if (f[0] == "V") facts[f[1]].values.emplace_back(f[2], f[3]);
      else if (f[0] == "M") facts[f[1]].maxCount = std::stoi(f[2]);
      else queries.push_back(f);
    }
  }
  auto heldUnder = [&](const std::string& keyHex, const std::string& got) {
    if (got.empty()) return true;
    for (const auto& [kind, v] : facts[keyHex].values)
      if (CutText(got, kind, v)) return true;
    return false;
  };
  std::string bad;
  for (const auto& f : queries) {
    std::string key = Unhex(f[1]);
    bool ok = true;
    std::string got;
    if (f[0] == "G") {
      got = r.GetKeyValue(key);
      ok = cut ? heldUnder(f[1], got) : SameValue(got, f[2], f[3]);
    } else if (f[0] == "C") {
      int32_t have = r.CountItems(key);
      got = std::to_string(have);
      ok = cut ? have == -1 || (have >= 0 && have <= facts[f[1]].maxCount) : have == std::stoi(f[2]);
    } else if (f[0] == "N") {
      int32_t n = std::stoi(f[2]);
      bool present = r.NthItem(key, n) != nullptr;
      got = present ? "node" : "nil";
      ok = cut ? !present || facts[f[1]].maxCount >= n : present == (f[3] == "1");
    } else if (f[0] == "S") {
      got = r.GetKeyValue(key, std::stoi(f[2]), Unhex(f[3]));
      ok = cut ? heldUnder(f[3], got) : SameValue(got, f[4], f[5]);
    }
    if (!ok) {
      std::string line;
      for (const auto& x : f) line += x + " ";
      bad += line + " -> got " + bplisttest::Hex(got.substr(0, 40)) + "\n";
    }
  }
  return bad;
}

class PlistlibOracle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sDir = testsupport::ScratchDir("bplist_oracle");
    sReady = Shell(Oracle() + " cases " + sDir) == 0;
  }
  // The oracle is Debian's python3 with its plistlib, which scripts/install-deps.sh installs: when
  // it does not run, every test that reads its answers fails.
  void SetUp() override {
    ASSERT_TRUE(sReady) << "the plistlib oracle did not run: " << Oracle() << " cases " << sDir;
  }
  static std::vector<fs::path> Cases(const std::string& ext) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(sDir))
      if (e.path().extension() == ext) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::string sDir;
  static bool sReady;
};
std::string PlistlibOracle::sDir;
bool PlistlibOracle::sReady = false;

TEST_F(PlistlibOracle, ListsWrittenByPlistlibAnswerAsPlistlibDoes) {
  auto cases = Cases(".bplist");
  ASSERT_GT(cases.size(), 300u);
  for (const auto& p : cases) {
    BplistClass r(Objects(ReadFile(p)));
    std::string answers = ReadFile(fs::path(p).replace_extension(".answers"));
    std::string bad = Check(r, answers, false);
    EXPECT_EQ(bad, "") << p << " (mErr " << r.mErr << ")\n" << r.GetText().substr(0, 2000);
  }
}

TEST_F(PlistlibOracle, ListsCutShortKeepWhatWasBeforeTheCut) {
  // The hand-made cases come first; a few of the generated ones follow.
  auto cases = Cases(".bplist");
  for (std::size_t i = 0; i < cases.size(); i += i < 16 ? 1 : 40) {
    std::string objects = Objects(ReadFile(cases[i]));
    if (objects.size() > 800) continue;
    std::string answers = ReadFile(fs::path(cases[i]).replace_extension(".answers"));
    for (std::size_t len = 0; len < objects.size(); ++len) {
      BplistClass r(objects.substr(0, len));
      std::string bad = Check(r, answers, true);
      ASSERT_EQ(bad, "") << cases[i] << " cut at " << len;
    }
  }
}

// The layouts our message writer produces: the clip message with its shared "oid" key and
// identifier, and a group whose items share their keys and their "createdBy" integers.
TEST_F(PlistlibOracle, OurOwnLayoutAnswersAsPlistlibDoes) {
  const std::string oid = "0F30F517-9A39-58A3-A861-8A7D82803971";
  // Objects 0 to 9 are fixed; then per item its dictionary, its new keys, its value, its new
  // integer and its identifier (or, with sharedId, the clip's identifier, object 8); the date last.
  auto clip = [&](const std::vector<std::pair<bool, std::string>>& items, const std::string& title,
                  bool sharedId) {
    struct Obj {
      int num;
      std::string bytes;
    };
    std::vector<Obj> objs;
    std::string arr = items.size() < 15 ? std::string(1, static_cast<char>(0xA0 + items.size()))
                                        : Unhex("AF") + ListWriter::Count(items.size());
    int next = 10, stringKey = -1, dataKey = -1, createdKey = -1, two = -1, one = -1;
    for (const auto& [isText, value] : items) {
      int dict = next++;
      arr += static_cast<char>(dict);
      int& kindKey = isText ? stringKey : dataKey;
      int& integer = isText ? two : one;
      bool newKind = kindKey < 0, newCreated = createdKey < 0, newInt = integer < 0;
      if (newKind) kindKey = next++;
      if (newCreated) createdKey = next++;
      int valueNum = next++;
      if (newInt) integer = next++;
      int idNum = sharedId ? 8 : next++;
      std::string d = Unhex("D3");
      for (int k : {kindKey, createdKey, 4, valueNum, integer, idNum}) d += static_cast<char>(k);
      objs.push_back({dict, d});
      if (newKind) objs.push_back({kindKey, isText ? Unhex("56") + "string" : Unhex("59") + "imageData"});
      if (newCreated) objs.push_back({createdKey, Unhex("59") + "createdBy"});
      std::string marker = value.size() < 15 ? std::string(1, static_cast<char>((isText ? 0x50 : 0x40) + value.size()))
                                             : Unhex(isText ? "5F" : "4F") + ListWriter::Count(value.size());
      objs.push_back({valueNum, marker + value});
      if (newInt) objs.push_back({integer, Unhex(isText ? "10 02" : "10 01")});
      if (!sharedId) objs.push_back({idNum, Unhex("5F 10 24") + oid});
    }
    int dateNum = next++;
    EXPECT_LT(dateNum, 256);
    ListWriter out;
    out.AddHex("D1 01 02");
    out.Ascii("1");
    out.Add(Unhex("D4 03 04 05 06 07 08 09") + std::string(1, static_cast<char>(dateNum)));
    out.Ascii("title");
    out.Ascii("oid");
    out.Ascii("items");
    out.Ascii("creationDate");
    out.Ascii(title);
    out.Ascii(oid);
    out.Add(arr);
    for (const auto& o : objs) EXPECT_EQ(out.Add(o.bytes), o.num);
    EXPECT_EQ(out.AddHex("33 41 B5 78 E6 40 00 00 00"), dateNum);
    return out;
  };
  std::vector<std::pair<std::string, ListWriter>> lists;
  lists.emplace_back("single", clip({{true, "hello"}}, "hello", true));
  lists.emplace_back("picture", clip({{false, std::string(300, '\x89')}}, "", true));
  lists.emplace_back("group", clip({{true, "A"}, {false, "\x89PNG"}, {true, "C"}, {true, ""}}, "Trip", false));
  std::vector<std::pair<bool, std::string>> many;
  for (int i = 0; i < 80; ++i) many.emplace_back(i % 3 != 1, "item" + std::to_string(i));
  lists.emplace_back("80 items", clip(many, "eighty", false));

  std::string names;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    fs::path p = fs::path(sDir) / ("own-" + std::to_string(i) + ".list");
    WriteFile(p, lists[i].second.List());
    names += " " + p.string();
  }
  ASSERT_EQ(Shell(Oracle() + " answer" + names), 0) << "plistlib refused one of our lists";
  for (std::size_t i = 0; i < lists.size(); ++i) {
    fs::path p = fs::path(sDir) / ("own-" + std::to_string(i) + ".list.answers");
    BplistClass r(lists[i].second.Objects());
    EXPECT_EQ(r.mErr, 0) << lists[i].first;
    EXPECT_EQ(Check(r, ReadFile(p), false), "") << lists[i].first << "\n" << r.GetText().substr(0, 3000);
  }
}

TEST_F(PlistlibOracle, ListsConvertedByPlistutilReadWithoutCrash) {
  ASSERT_EQ(Shell("command -v plistutil"), 0) << "plistutil is not installed (scripts/install-deps.sh installs it)";
  int converted = 0;
  for (const auto& xml : Cases(".xml")) {
    fs::path bin = fs::path(xml).replace_extension(".plistutil");
    if (Shell("plistutil -i " + xml.string() + " -o " + bin.string() + " -f bin") != 0) continue;
    ++converted;
    std::string list = ReadFile(bin);
    BplistClass r(Objects(list));
    r.GetKeyValue("title");
    r.CountItems("items");
    r.NthItem("items", 1);
    r.GetText();
    BplistClass whole(list);  // with the offset table and trailer left in
    whole.GetKeyValue("absent");
  }
  EXPECT_GT(converted, 100);
}

}  // namespace
