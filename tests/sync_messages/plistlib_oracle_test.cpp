// Every frame we build, read by an independent reader (Python's plistlib) from byte 8 on.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/date.h"
#include "sync/clip_message.h"
#include "sync/device_message.h"
#include "sync/group_message.h"
#include "tests/support/test_support.h"
#include "tests/sync_messages/bytes.h"

using namespace SnapquilModule;
using nlohmann::json;

namespace {
// Stands for binary data by digest and length, so the expectation for a 16 MB picture stays a
// short line of JSON. fromRawData does not copy the bytes; they only have to live until the hash
// is done.
json Data(const std::string& bytes) {
  QByteArray h = QCryptographicHash::hash(QByteArray::fromRawData(bytes.data(), bytes.size()),
                                          QCryptographicHash::Sha256);
  return {{"$data_sha256", h.toHex().toStdString()}, {"len", bytes.size()}};
}
json Oid(const std::string& label) { return {{"$oid", label}}; }
json Date() { return {{"$date", true}}; }

struct Item {
  int kind;
  std::string value;
};

// Kind 0 is text, stored under "string" with createdBy 2; another kind is stored as data under
// "imageData" with createdBy 1.
json ItemJson(const Item& it, const std::string& oidLabel) {
  json j = {{"createdBy", it.kind == 0 ? 2 : 1}, {"oid", Oid(oidLabel)}};
  if (it.kind == 0) j["string"] = it.value;
  else j["imageData"] = Data(it.value);
  return j;
}

// A lone item gets the same identifier label as its clip, "clip"; several items get "item0",
// "item1" and so on.
json ClipJson(const std::string& title, const std::vector<Item>& items) {
  json list = json::array();
  for (std::size_t i = 0; i < items.size(); ++i)
    list.push_back(ItemJson(items[i], items.size() == 1 ? "clip" : "item" + std::to_string(i)));
  return {{"1", {{"title", title}, {"oid", Oid("clip")}, {"items", list}, {"creationDate", Date()}}}};
}

std::string Repeat(const std::string& unit, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += unit;
  return s;
}
}  // namespace

TEST(PlistlibOracle, EveryFrameReadsAsIntended) {
  std::vector<std::pair<std::string, json>> cases;
  auto clip = [&](const std::string& title, const Item& it) {
    cases.emplace_back(CreateSnapquilRecieveBplistData(it.kind, it.value, "", "", title), ClipJson(title, {it}));
  };
  const std::string e = "\xC3\xA9";           // one UTF-16 unit
  const std::string smile = "\xF0\x9F\x98\x80";  // two units
  clip("Memo", {0, "Hello"});
  clip("", {0, ""});
  clip("Gr\xC3\xBC\xC3\x9F" "e", {0, "caf" + e + " " + smile + " \xE6\x97\xA5\xE6\x9C\xAC"});
  // The sizes sit around the points where a binary plist length changes form: 14 is the last that
  // fits in the marker byte, and 15 needs an integer after it.
  for (std::size_t n : {14u, 15u, 254u, 255u, 65534u, 65535u, 70000u}) {
    clip(std::string(n, 't'), {0, std::string(n, 'a')});
    // One non-ASCII character puts the whole string into UTF-16, so this is n units long where the
    // line above has n ASCII bytes.
    clip("w", {0, e + Repeat("b", n - 1)});
    // Lengths count UTF-16 units, two per smile: n = 254 gives 128 smiles, or 256 units, the first
    // length that needs two bytes. n = 65534 gives 65536 units, the first that needs four.
    clip(e, {0, Repeat(smile, n / 2 + 1)});
    clip("p", {1, msgtest::Filler(n)});
  }
  clip("", {1, ""});
  // Offsets here pass 65535 but stay below 2^24, so two bytes are too few and three are enough.
  clip("big", {1, msgtest::Filler(5u << 20)});
  clip("huge", {1, msgtest::Filler((16u << 20) + 100)});  // 4-byte offset entries
  // The one-value group is the single-clip frame.
  cases.emplace_back(CreateSnapquilBindDataRaw({0}, {"only"}, "", "", "g1"), ClipJson("g1", {{0, "only"}}));

  auto group = [&](const std::string& title, std::vector<Item> items) {
    std::vector<int32_t> kinds;
    std::vector<std::string> values;
    for (const auto& it : items) {
      kinds.push_back(it.kind);
      values.push_back(it.value);
    }
    // The frame is built from the full list, and only the expectation is trimmed afterwards, so
    // the builder itself has to apply the cap.
    std::string frame = CreateSnapquilBindDataRaw(kinds, values, "", "", title);
    if (items.size() > kMaxGroupItems) items.resize(kMaxGroupItems);
    json j = ClipJson(title, {});
    for (std::size_t i = 0; i < items.size(); ++i) j["1"]["items"].push_back(ItemJson(items[i], "item" + std::to_string(i)));
    cases.emplace_back(frame, j);
  };
  group("Trip", {{0, "Hello"}, {1, msgtest::Filler(300)}});
  group("", {});
  group(e, {{1, msgtest::Filler(70000)}, {0, e + "x"}, {0, ""}});
  for (std::size_t n : {80u, 81u}) {
    std::vector<Item> mixed, texts;
    for (std::size_t i = 0; i < n; ++i) {
      mixed.push_back(i % 2 ? Item{1, msgtest::Filler(100 + i)} : Item{0, "text " + std::to_string(i)});
      texts.push_back({0, std::to_string(i) + e});
    }
    group("mixed", mixed);
    group("texts", texts);
  }

  cases.emplace_back(CreateSnapquilSyncData("Phone", "Kitchen"),
                     json{{"4", {{"localizedModel", "Phone"}, {"name", "Kitchen"}}}});
  cases.emplace_back(CreateSnapquilSyncData("", "K\xC3\xBC" "che " + smile),
                     json{{"4", {{"localizedModel", ""}, {"name", "K\xC3\xBC" "che " + smile}}}});

  std::string dir = testsupport::ScratchDir("plistlib_oracle");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/case_%03zu", i);
    // Both streams are temporaries that close at the end of their statement, so the files are
    // complete on disk before Python starts.
    std::ofstream(dir + name + ".bin", std::ios::binary) << cases[i].first;
    std::ofstream(dir + name + ".json") << cases[i].second.dump();
  }
  QProcess py;
  // Format 'f' with no decimals writes the seconds in full; the default of six significant digits
  // would round a time of several hundred million.
  py.start("/usr/bin/python3", {QString(SNAPQUIL_SOURCE_DIR "/tests/sync_messages/plist_oracle.py"),
                                QString::fromStdString(dir), QString::number(platform::Date().SecondsSince2001(), 'f', 0)});
  // False after four minutes, and also when the interpreter could not be started.
  ASSERT_TRUE(py.waitForFinished(240000));
  std::string out = py.readAllStandardOutput().toStdString() + py.readAllStandardError().toStdString();
  EXPECT_EQ(py.exitCode(), 0) << out;
  // A clean exit alone would not show that the script reached the cases, so its reported count is
  // compared as well.
  EXPECT_NE(out.find("checked " + std::to_string(cases.size())), std::string::npos) << out;
  // After a failure the frames and expectations stay in the folder to be looked at.
  if (!HasFailure()) std::filesystem::remove_all(dir);
}
