#include "core/clip_catalogue.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "core/clip_store.h"
#include "core/core_state.h"
#include "core/settings_file.h"
#include "core/text_constants.h"
#include "platform/desktop.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace ClipDataModule {

std::string gTargetClipdataFileName;
int32_t gTargetClipdataCount = 0;
std::string gTargetClipdataName;
std::vector<std::shared_ptr<ClipDataFileClass>> gClipDataFile;

namespace {

bool FileNameInUse(const std::string& name) {
  return std::any_of(gClipDataFile.begin(), gClipDataFile.end(),
                     [&](const auto& e) { return e && e->mFileName == name; });
}

void UseDefaultEntry() {
  auto entry = std::make_shared<ClipDataFileClass>();
  gClipDataFile.push_back(entry);
  gTargetClipdataFileName = entry->mFileName;
  gTargetClipdataName = entry->mDataName;
}

// More lists than anyone keeps, and more bytes than such a catalogue takes: a damaged file.
constexpr std::size_t kMaxLists = 10000;
constexpr std::size_t kMaxCatalogueBytes = 16u << 20;
// Dropped lists named in one log line, at most.
constexpr std::size_t kLoggedNames = 20;

// A count as the writer writes it.
bool IsCount(const std::string& line) {
  return !line.empty() && line.size() <= 10 && std::all_of(line.begin(), line.end(), [](char c) {
    return c >= '0' && c <= '9';
  }) && std::stoll(line) <= INT32_MAX;
}

std::string Cut(const std::string& text) { return platform::StripControlCharacters(text.substr(0, 40)); }

std::string Shown(const ClipDataFileClass& e) { return "\"" + Cut(e.mDataName) + "\" (" + Cut(e.mFileName) + ")"; }

std::string NameList(const std::vector<std::string>& names, const char* between = ", ") {
  std::string out;
  for (std::size_t i = 0; i < names.size() && i < kLoggedNames; ++i) out += (i ? between : "") + names[i];
  if (names.size() > kLoggedNames) out += " and " + std::to_string(names.size() - kLoggedNames) + " more";
  return out;
}

std::string AsideText(const std::string& aside) {
  return aside.empty() ? "it could not be kept aside" : "kept as " + aside;
}

// Clip file names in the order of their numbers (the default list's is 1), however many digits.
bool BeforeInNumber(const std::string& a, const std::string& b) {
  auto digits = [](const std::string& name) {
    std::string d = name == kDefaultClipFileName ? "1" : name.substr(8);
    d.erase(0, std::min(d.find_first_not_of('0'), d.size()));
    return d;
  };
  const std::string da = digits(a), db = digits(b);
  return da.size() != db.size() ? da.size() < db.size() : da < db;
}

// The count in a clip file's header; 0 when it has none.
int32_t ClipCountOfFile(const std::string& fileName) {
  platform::FolderItemPtr file = SnapquilModule::GetSnapquilFile(fileName);
  if (!file) return 0;
  std::string bytes;
  try {
    bytes = platform::ReadFileStart(file->NativePath(), 8);
  } catch (const platform::IOException&) {
    return 0;
  }
  if (bytes.size() < 8) return 0;
  const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
  int32_t count = static_cast<int32_t>(uint32_t(header[4]) << 24 | uint32_t(header[5]) << 16 |
                                       uint32_t(header[6]) << 8 | uint32_t(header[7]));
  return count < 0 ? 0 : count;
}

// What keeps the catalogue from being read entry by entry, or empty when it can be; lines then
// holds its lines (also of a damaged file, when it is text).
std::string CatalogueLayoutDamage(const std::string& bytes, std::vector<std::string>& lines) {
  lines.clear();
  if (!platform::LooksLikeText(bytes)) return "not text";
  auto in = platform::TextInputStream::FromBytes(bytes);
  while (!in->EndOfFile()) lines.push_back(in->ReadLine());
  if (lines.size() < 10 || (lines.size() - 2) % 8 != 0)
    return std::to_string(lines.size()) + " lines, where two and eight per list belong";
  if ((lines.size() - 2) / 8 > kMaxLists) return std::to_string((lines.size() - 2) / 8) + " lists";
  for (std::size_t at = 2; at < lines.size(); at += 8) {
    for (std::size_t k = 3; k < 8; ++k) {
      if (!lines[at + k].empty()) return "line " + std::to_string(at + k + 1) + " is not empty";
    }
  }
  return {};
}

// Puts the rebuilt catalogue in place of a damaged one so that no step leaves fewer lists than it
// named: the damaged file first gets a second name, then the new catalogue replaces it at once.
// When the write fails the damaged file stays, to be repaired at the next start. Gives the name it
// is kept under and whether the new catalogue was written.
std::pair<std::string, bool> ReplaceDamaged(const platform::FolderItemPtr& file) {
  std::string aside = SnapquilModule::KeepCopyAside(file);
  const bool written = SnapquilClipdataFileWrite();
  return {aside, written};
}

std::string Outcome(const std::pair<std::string, bool>& replaced) {
  return AsideText(replaced.first) +
         (replaced.second ? "" : "; the new catalogue could not be written, the damaged one stays in its place");
}

// A catalogue whose layout does not hold (or, when there is none, the copy that an earlier start
// kept of a damaged one): the lists are made again from the clip files in the data folder, each
// with the name that lines give it where that can still be read (else its file name). Lists they
// name whose files are not there are dropped. keptCopy names the copy the lines come from; empty
// when they come from the damaged catalogue itself, which is then replaced.
void FindListsAgain(const platform::FolderItemPtr& file, const std::vector<std::string>& lines,
                    const std::string& why, const std::string& keptCopy = {}) {
  struct Named {
    std::string fileName, dataName;
  };
  std::vector<Named> named;
  std::set<std::string> seen;
  for (std::size_t at = 2; at < lines.size(); at += 8) {
    const std::string& name = lines[at];
    if (!IsClipFileName(name) || !seen.insert(name).second) continue;
    std::string dataName = at + 1 < lines.size() ? lines[at + 1] : "";
    named.push_back({name, IsClipFileName(dataName) ? "" : dataName});
  }
  std::set<std::string> present;
  if (platform::FolderItemPtr folder = file->Parent()) {
    for (int i = 1, n = folder->Count(); i <= n; ++i) {
      platform::FolderItemPtr item = folder->TrueItem(i);
      if (item && IsClipFileName(item->Name()) && item->IsRegularFile() && !item->IsAlias())
        present.insert(item->Name());
    }
  }
  gClipDataFile.clear();
  std::vector<std::string> found, dropped;
  auto add = [&](const std::string& fileName, std::string dataName) {
    if (dataName.empty()) dataName = fileName == kDefaultClipFileName ? kClipboard() : fileName;
    const std::string base = dataName;
    for (int k = 2; std::any_of(gClipDataFile.begin(), gClipDataFile.end(),
                                [&](const auto& e) { return platform::TextEquals(e->mDataName, dataName); });
         ++k)
      dataName = base + " " + std::to_string(k);
    auto entry = std::make_shared<ClipDataFileClass>();
    entry->mFileName = fileName;
    entry->mDataName = dataName;
    entry->mCount = ClipCountOfFile(fileName);
    gClipDataFile.push_back(entry);
    found.push_back(Shown(*entry));
  };
  for (const Named& n : named) {
    if (present.erase(n.fileName)) add(n.fileName, n.dataName);
    else dropped.push_back("\"" + Cut(n.dataName) + "\" (" + n.fileName + ": no clip file)");
  }
  std::vector<std::string> rest(present.begin(), present.end());
  std::sort(rest.begin(), rest.end(), BeforeInNumber);
  for (const std::string& name : rest) add(name, "");
  if (gClipDataFile.empty()) UseDefaultEntry();
  gTargetClipdataFileName = gClipDataFile.front()->mFileName;
  gTargetClipdataName = gClipDataFile.front()->mDataName;
  for (const auto& e : gClipDataFile) {
    if (!lines.empty() && e->mFileName == lines[0]) {
      gTargetClipdataFileName = e->mFileName;
      gTargetClipdataName = e->mDataName;
    }
  }
  const std::string lists = "lists found again: " + (found.empty() ? "none" : NameList(found)) +
                            (dropped.empty() ? "" : "; dropped: " + NameList(dropped));
  if (!keptCopy.empty()) {
    const bool written = SnapquilClipdataFileWrite();
    platform::DebugLog("SnapquilClipdataFileRead: no catalogue, but " + keptCopy + " kept of a damaged one; " + lists +
                       (written ? "" : "; the new catalogue could not be written"));
    return;
  }
  const auto replaced = ReplaceDamaged(file);
  platform::DebugLog("SnapquilClipdataFileRead: damaged catalogue (" + why + "), " + Outcome(replaced) + "; " + lists);
}

// The newest copy that a repair kept of a damaged catalogue, or nullptr; only when the data folder
// holds a clip file, since there would be no list to find again otherwise.
platform::FolderItemPtr KeptCatalogue(const platform::FolderItemPtr& file) {
  platform::FolderItemPtr folder = file->Parent();
  if (!folder) return nullptr;
  const std::string prefix = std::string(kCatalogueFileName) + ".damaged-";
  // "<date>" or "<date>-<n>": later dates first, then higher n.
  auto key = [&](const std::string& name) {
    const std::string rest = name.substr(prefix.size());
    const std::size_t dash = rest.size() > 10 ? 10 : std::string::npos;
    long n = 0;
    if (dash != std::string::npos) n = std::strtol(rest.c_str() + dash + 1, nullptr, 10);
    return std::make_pair(rest.substr(0, 10), n);
  };
  platform::FolderItemPtr newest;
  bool clips = false;
  for (int i = 1, count = folder->Count(); i <= count; ++i) {
    platform::FolderItemPtr item = folder->TrueItem(i);
    if (!item || item->IsAlias() || !item->IsRegularFile()) continue;
    const std::string name = item->Name();
    if (IsClipFileName(name)) clips = true;
    if (name.compare(0, prefix.size(), prefix) == 0 && (!newest || key(name) > key(newest->Name()))) newest = item;
  }
  return clips ? newest : nullptr;
}

}  // namespace

bool IsClipFileName(const std::string& name) {
  const std::string prefix = "clipdata";
  if (name.size() < prefix.size() + 3 || !platform::TextEquals(name.substr(0, prefix.size()), prefix)) return false;
  return std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::string ClipFileNameOf(int n) {
  std::string digits = std::to_string(n);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "Clipdata" + digits;
}

void ResetState() {
  gTargetClipdataFileName.clear();
  gTargetClipdataCount = 0;
  gTargetClipdataName.clear();
  gClipDataFile.clear();
}

void SnapquilClipdataFileRead() {
  platform::FolderItemPtr file = SnapquilModule::GetSnapquilFile(kCatalogueFileName);
  if (!file) throw platform::NilObjectException("no data folder");
  std::vector<std::string> lines;
  if (!file->Exists()) {
    // A start that kept a damaged catalogue aside and could not write the new one.
    if (platform::FolderItemPtr kept = KeptCatalogue(file)) {
      std::string bytes;
      try {
        bytes = platform::ReadWholeFile(kept->NativePath(), kMaxCatalogueBytes);
      } catch (const platform::IOException&) {
        // No names to give: the lists are found under their file names.
      }
      CatalogueLayoutDamage(bytes, lines);
      FindListsAgain(file, lines, "", kept->Name());
      return;
    }
    UseDefaultEntry();
    SnapquilClipdataFileWrite();
  }
  std::string bytes, damage;
  try {
    bytes = platform::ReadWholeFile(file->NativePath(), kMaxCatalogueBytes);
    damage = CatalogueLayoutDamage(bytes, lines);
  } catch (const platform::FileTooLargeException& e) {
    damage = std::to_string(e.size) + " bytes";
  } catch (const platform::IOException& e) {
    platform::DebugLog(std::string("SnapquilClipdataFileRead: ") + e.what());
    return;
  }
  if (!damage.empty()) {
    FindListsAgain(file, lines, damage);
    return;
  }
  gTargetClipdataFileName = lines[0];
  gTargetClipdataName = lines[1];
  gClipDataFile.clear();
  std::vector<std::string> damaged, dropped;
  for (std::size_t at = 2; at + 8 <= lines.size(); at += 8) {
    auto entry = std::make_shared<ClipDataFileClass>();
    entry->mFileName = lines[at];
    entry->mDataName = lines[at + 1];
    const std::string& count = lines[at + 2];
    // Only names of our own form become paths; a name listed twice would share one file.
    if (!IsClipFileName(entry->mFileName) || FileNameInUse(entry->mFileName)) {
      dropped.push_back(Shown(*entry));
      continue;
    }
    platform::FolderItemPtr clips = SnapquilModule::GetSnapquilFile(entry->mFileName);
    if (!clips) continue;
    if (!clips->Exists()) entry->SaveClipdataFile();
    entry->mCount = SnapquilModule::LineToInt32(count);
    if (!IsCount(count)) {
      // Shown only beside the list's name: the clip file says how many it holds.
      damaged.push_back("the count of " + Shown(*entry) + " is \"" + Cut(count) + "\"");
      entry->mCount = ClipCountOfFile(entry->mFileName);
    }
    gClipDataFile.push_back(entry);
  }
  if (gClipDataFile.empty()) UseDefaultEntry();
  if (!IsClipFileName(gTargetClipdataFileName)) {
    damaged.push_back("the current list is \"" + Cut(gTargetClipdataFileName) + "\"");
    // The current list must be one of ours too; fall back to the first list.
    gTargetClipdataFileName = gClipDataFile.front()->mFileName;
    gTargetClipdataName = gClipDataFile.front()->mDataName;
  }
  if (!dropped.empty()) damaged.push_back("lists that name no clip file of ours or one listed before");
  if (damaged.empty()) return;
  // The lists that do read go on; the file as it was is kept for whoever wants to look at it.
  const auto replaced = ReplaceDamaged(file);
  platform::DebugLog("SnapquilClipdataFileRead: damaged catalogue (" + NameList(damaged, "; ") + "), " +
                     Outcome(replaced) + (dropped.empty() ? "" : "; dropped: " + NameList(dropped)));
}

bool SnapquilClipdataFileWrite() {
  // Built whole and put in place at once; no events run while it is written.
  return platform::CatchAndLog("SnapquilClipdataFileWrite", [] {
    platform::FolderItemPtr file = SnapquilModule::GetSnapquilFile(kCatalogueFileName);
    auto out = platform::TextOutputStream::Create(file);
    if (!out) throw platform::IOException("catalogue cannot be created");
    out->WriteLine(platform::StripControlCharacters(gTargetClipdataFileName));
    out->WriteLine(platform::StripControlCharacters(gTargetClipdataName));
    for (const auto& e : gClipDataFile) {
      if (!e) continue;
      out->WriteLine(platform::StripControlCharacters(e->mFileName));
      out->WriteLine(platform::StripControlCharacters(e->mDataName));
      out->WriteLine(std::to_string(e->mCount));
      for (int i = 0; i < 5; ++i) out->WriteLine("");
    }
    out->Close();
  });
}

void ClipdataFileChg(const std::string& dataName) {
  for (const auto& e : gClipDataFile) {
    if (!e || !platform::TextEquals(e->mDataName, dataName)) continue;
    // Clips taken since the last write belong to the list being left.
    if (!SnapquilModule::SnapquilDataWrite()) {
      platform::Beep();
      return;
    }
    gTargetClipdataName = dataName;
    gTargetClipdataFileName = e->mFileName;
    SnapquilClipdataFileWrite();
    if (SnapquilModule::ClipListRows* list = SnapquilModule::OpenClipList()) SnapquilModule::DeleteAllClipRows(*list);
    SnapquilModule::SnapquilDataRead();
    return;
  }
  platform::Beep();
}

void ClipdataFileNew(const std::string& dataName) {
  gClipDataFile.push_back(std::make_shared<ClipDataFileClass>(dataName));
  SnapquilClipdataFileWrite();
}

void SetClipdataFileDataCount(const std::string& dataName, int32_t count) {
  std::vector<std::shared_ptr<ClipDataFileClass>> entries = gClipDataFile;
  for (const auto& e : entries) {
    platform::Yield();
    if (e && platform::TextEquals(e->mDataName, dataName) && e->mCount != count) {
      e->mCount = count;
      SnapquilClipdataFileWrite();
    }
  }
}

void SetClipdataFileDataCountOfFile(const std::string& fileName, int32_t count) {
  for (const auto& e : gClipDataFile) {
    if (!e || e->mFileName != fileName) continue;
    if (e->mCount != count) {
      e->mCount = count;
      SnapquilClipdataFileWrite();
    }
    return;
  }
}

}  // namespace ClipDataModule

ClipDataFileClass::ClipDataFileClass()
    : mFileName(ClipDataModule::kDefaultClipFileName), mDataName(ClipDataModule::kClipboard()) {}

ClipDataFileClass::ClipDataFileClass(const std::string& dataName) : mDataName(dataName) {
  for (int n = 2;; ++n) {
    std::string candidate = ClipDataModule::ClipFileNameOf(n);
    platform::FolderItemPtr file = SnapquilModule::GetSnapquilFile(candidate);
    if (!file) throw platform::NilObjectException("no data folder");
    platform::Yield();
    // A listed list whose file went missing keeps its name: two lists never share a file.
    if (!file->Exists() && !ClipDataModule::FileNameInUse(candidate)) {
      mFileName = candidate;
      break;
    }
  }
  SaveClipdataFile();
}

bool ClipDataFileClass::SaveClipdataFile() const {
  if (!ClipDataModule::IsClipFileName(mFileName)) return false;
  platform::FolderItemPtr file = SnapquilModule::GetSnapquilFile(mFileName);
  if (!file) return false;
  return platform::CatchAndLog("SaveClipdataFile", [&] {
    auto out = platform::BinaryStream::Create(file);
    if (!out) throw platform::IOException("clip file cannot be created");
    out->WriteInt32(1);
    out->WriteInt32(0);
    out->Close();
  });
}
