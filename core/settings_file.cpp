#include "core/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "core/core_state.h"
#include "platform/date.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "platform/text.h"
#include "statusitem/specific_folder.h"

namespace SnapquilModule {
namespace {

// More than such a file takes: a damaged one, not read.
constexpr uint64_t kMaxInfoBytes = 16u << 20;

platform::FolderItemPtr Must(platform::FolderItemPtr p) {
  if (!p) throw platform::NilObjectException();
  return p;
}

// Names and identifiers come from peers: a line break inside one would shift every later line.
std::string OneLine(const std::string& text) { return platform::StripControlCharacters(text); }

bool HasControlCharacters(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

void WriteList(platform::TextOutputStream& out, const std::vector<std::string>& names,
               const std::vector<std::string>& services) {
  out.WriteLine(std::to_string(static_cast<long long>(names.size()) - 1));
  for (std::size_t i = 0; i < names.size(); ++i) {
    out.WriteLine(OneLine(names[i]));
    out.WriteLine(OneLine(i < services.size() ? services[i] : std::string()));
  }
}

// The layout does not hold: the file cannot be read field by field.
struct Damaged : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A list count as a line may hold it: a decimal number, negative for an empty list.
bool IsBound(const std::string& line) {
  const std::size_t digits = !line.empty() && line[0] == '-' ? 1 : 0;
  return line.size() > digits &&
         std::all_of(line.begin() + static_cast<long>(digits), line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads "info.txt" line by line; a line past the end of the file reads empty, and a list ends at
// the end of the file. A file that ends early (a write cut short) is read up to there. What shows
// that the lines do not stand where they belong makes the file damaged, since later lines would
// be taken for other fields: a list count that is not a number, lines after the last field, or,
// in a file that ends early, text in a line that is always written empty (a line lost on the way).
class InfoReader {
 public:
  explicit InfoReader(std::string bytes)
      : mEmpty(bytes.empty()), mIn(platform::TextInputStream::FromBytes(std::move(bytes))) {}

  bool AtEnd() const { return mIn->EndOfFile(); }
  std::string Line() {
    ++mLine;
    if (AtEnd()) NoteCut(mLine);
    return mIn->ReadLine();
  }
  bool Boolean() { return platform::TextEquals(Line(), "true"); }
  int32_t Integer() { return LineToInt32(Line()); }
  // Lines that are always written empty.
  void Skip(int lines) {
    for (int i = 0; i < lines; ++i) {
      if (!Line().empty() && !mFilled) mFilled = mLine;
    }
  }
  int32_t Bound(const char* what) {
    const bool inFile = !AtEnd();
    std::string line = Line();
    if (inFile && !IsBound(line))
      throw Damaged("line " + std::to_string(mLine) + ", the " + what + " count, is \"" +
                    OneLine(line.substr(0, 40)) + "\"");
    return LineToInt32(line);
  }
  // Whether the entry of that index is read: the list ends at its bound or at the end of the file.
  bool MoreEntries(int64_t index, int32_t bound) {
    if (index > bound) return false;
    if (!AtEnd()) return true;
    NoteCut(mLine + 1);
    return false;
  }
  // The pairs for indexes 0 to bound.
  void List(const char* what, std::vector<std::string>& names, std::vector<std::string>& services) {
    int32_t bound = Bound(what);
    names.clear();
    services.clear();
    for (int64_t i = 0; MoreEntries(i, bound); ++i) {
      names.push_back(Line());
      services.push_back(Line());
    }
  }
  // After the read: damaged as above, else the number of lines of a file that ended early (0 when
  // it held every line read).
  int Check() const {
    if (!AtEnd()) throw Damaged("more lines than its fields from line " + std::to_string(mLine + 1));
    if (mCut && mFilled)
      throw Damaged("it ends after line " + std::to_string(mCut - 1) + ", and line " + std::to_string(mFilled) +
                    ", always empty, holds text");
    return mCut ? mCut - 1 : 0;
  }

 private:
  // An empty file is not one cut short: it holds no field at all, and reads as a file of no version.
  void NoteCut(int line) {
    if (!mEmpty && !mCut) mCut = line;
  }
  bool mEmpty;
  std::shared_ptr<platform::TextInputStream> mIn;
  int mLine = 0;
  int mCut = 0;     // the first line that the file did not hold
  int mFilled = 0;  // the first line always written empty that holds text
};

// Every property the file holds, to go back to when the file turns out damaged.
struct FileSettings {
  std::string clientName = gClientName, clientService = gClientService, serverName = gServerName,
              serverService = gServerService, version = gVersion, clipTextRegEx = gClipTextRegEx;
  std::vector<std::string> regServerName = gRegServerName, regServerService = gRegServerService,
                           regClientName = gRegClientName, regClientService = gRegClientService;
  bool playSound = gPlaySound, showList = gShowList, clipCheck = gClipCheck, autoSend = gAutoSend,
       syncMinimize = gSyncMinimize, clipFileIsClipboard = gClipFileIsClipboard,
       keyCommand = gEvernotePasteKeyCommand, keyControl = gEvernotePasteKeyControl,
       keyOption = gEvernotePasteKeyOption, keyShift = gEvernotePasteKeyShift, arrows = gShowArrowForListScroll,
       scrollIndicator = gShowScrollIndicator;
  int32_t posX = gSyncWinPosX, posY = gSyncWinPosY, mode = gMode, keyCode = gEvernotePasteKeyCharcode,
          clipTextType = gClipTextType;
  std::vector<std::shared_ptr<SpecificFolderClass>> folders = gSpecificFolder;

  void PutBack() const {
    gClientName = clientName, gClientService = clientService, gServerName = serverName;
    gServerService = serverService, gVersion = version, gClipTextRegEx = clipTextRegEx;
    gRegServerName = regServerName, gRegServerService = regServerService;
    gRegClientName = regClientName, gRegClientService = regClientService;
    gPlaySound = playSound, gShowList = showList, gClipCheck = clipCheck, gAutoSend = autoSend;
    gSyncMinimize = syncMinimize, gClipFileIsClipboard = clipFileIsClipboard;
    gEvernotePasteKeyCommand = keyCommand, gEvernotePasteKeyControl = keyControl;
    gEvernotePasteKeyOption = keyOption, gEvernotePasteKeyShift = keyShift;
    gShowArrowForListScroll = arrows, gShowScrollIndicator = scrollIndicator;
    gSyncWinPosX = posX, gSyncWinPosY = posY, gMode = mode, gEvernotePasteKeyCharcode = keyCode;
    gClipTextType = clipTextType, gSpecificFolder = folders;
  }
};

// Drops entries without a name; adds the current device when the list lacks it.
void RepairList(const std::string& name, const std::string& service, std::vector<std::string>& names,
                std::vector<std::string>& services) {
  bool found = false;
  for (std::size_t i = names.size(); i-- > 0;) {
    if (!name.empty() && platform::TextEquals(names[i], name) && platform::TextEquals(services[i], service))
      found = true;
    if (names[i].empty()) {
      names.erase(names.begin() + static_cast<long>(i));
      services.erase(services.begin() + static_cast<long>(i));
    }
  }
  if (!found && !name.empty()) {
    names.push_back(name);
    services.push_back(service);
  }
}

// The fields in file order, up to the first point where the file may end and does.
void ReadFields(InfoReader& in) {
  gClientName = in.Line();
  gClientService = in.Line();
  gServerName = in.Line();
  gServerService = in.Line();
  in.Skip(1);
  in.List("server", gRegServerName, gRegServerService);
  if (in.AtEnd()) return;
  gVersion = in.Line();
  gPlaySound = in.Boolean();
  if (in.AtEnd()) return;
  gShowList = in.Boolean();
  gClipCheck = in.Boolean();
  gAutoSend = in.Boolean();
  gSyncMinimize = in.Boolean();
  gSyncWinPosX = in.Integer();
  gSyncWinPosY = in.Integer();
  if (in.AtEnd()) return;
  in.Skip(1);
  in.List("client", gRegClientName, gRegClientService);
  gMode = in.Integer();
  if (in.AtEnd()) return;
  gClipFileIsClipboard = in.Boolean();
  in.Skip(7);
  gEvernotePasteKeyCharcode = in.Integer();
  gEvernotePasteKeyCommand = in.Boolean();
  gEvernotePasteKeyControl = in.Boolean();
  gEvernotePasteKeyOption = in.Boolean();
  gEvernotePasteKeyShift = in.Boolean();
  in.Skip(5);
  if (in.AtEnd()) return;
  int32_t bound = in.Bound("folder");
  gSpecificFolder.clear();
  for (int64_t i = 0; in.MoreEntries(i, bound); ++i) {
    std::string path = in.Line();
    std::string date = in.Line();
    in.Skip(1);
    auto when = platform::Date::FromSQL(date);
    auto folder = std::make_shared<SpecificFolderClass>(path, when ? when->TotalSeconds() : 0);
    if (folder->mFile) gSpecificFolder.push_back(folder);  // missing now or not
  }
  in.Skip(1);
  if (in.AtEnd()) return;
  gShowArrowForListScroll = in.Boolean();
  gShowScrollIndicator = in.Boolean();
  gClipTextType = in.Integer();
  gClipTextRegEx = in.Line();
  in.Skip(2);
}

}  // namespace

int32_t LineToInt32(const std::string& line) {
  const char* p = line.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(p, &end, 10);
  if (end == p) return 0;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

std::string KeepFileAside(const platform::FolderItemPtr& file) {
  if (!file) return {};
  std::string base = file->Name() + ".damaged-" + platform::Date().SQLDate();
  for (int i = 0; i < 1000; ++i) {
    std::string name = i == 0 ? base : base + "-" + std::to_string(i);
    platform::FolderItemPtr aside = GetSnapquilFile(name);
    if (!aside || aside->Exists() || aside->IsAlias()) continue;
    if (std::rename(file->NativePath().c_str(), aside->NativePath().c_str()) == 0) return name;
    break;
  }
  return {};
}

std::string KeepCopyAside(const platform::FolderItemPtr& file) {
  namespace fs = std::filesystem;
  if (!file) return {};
  const fs::path from = file->NativePath();
  const std::string base = file->Name() + ".damaged-" + platform::Date().SQLDate();
  for (int i = 0; i < 1000; ++i) {
    const std::string name = i == 0 ? base : base + "-" + std::to_string(i);
    platform::FolderItemPtr aside = GetSnapquilFile(name);
    if (!aside || aside->IsAlias()) continue;
    const fs::path to = aside->NativePath();
    std::error_code ec;
    if (aside->Exists()) {
      if (fs::equivalent(from, to, ec)) return name;  // kept so by an earlier start
      continue;
    }
    fs::create_hard_link(from, to, ec);
    if (!ec) return name;
    if (ec == std::errc::file_exists) continue;
    // A file system without a second name for a file: a copy of the bytes.
    ec.clear();
    fs::copy_file(from, to, fs::copy_options::none, ec);
    if (!ec) return name;
    if (ec == std::errc::file_exists) continue;
    fs::remove(to, ec);
    break;
  }
  return {};
}

platform::FolderItemPtr GetSnapquilFile(const std::string& name) {
  platform::FolderItemPtr result;
  platform::CatchAndLog("GetSnapquilInfoFile", [&] {
    platform::FolderItemPtr prefs = Must(platform::SpecialFolder::Preferences());
    prefs->CreateAsFolder(0700);
    platform::FolderItemPtr company = Must(prefs->Child("Ravelo Utilities"));
    if (!company->CreateAsFolder(0700)) throw platform::IOException("data folder");
    platform::FolderItemPtr folder = Must(company->Child("Snapquil"));
    if (!folder->CreateAsFolder(0700)) throw platform::IOException("data folder");
    result = Must(folder->Child(name));
  });
  return result;
}

void WriteBoolean(platform::TextOutputStream& stream, bool value) { stream.WriteLine(value ? "true" : "false"); }

bool ReadBoolean(platform::TextInputStream& stream) { return platform::TextEquals(stream.ReadLine(), "true"); }

bool SnapquilInfoWrite() {
  return platform::CatchAndLog("SnapquilInfoWrite", [] {
    platform::FolderItemPtr file = Must(GetSnapquilFile("info.txt"));
    auto out = platform::TextOutputStream::Create(file);
    gVersion = kCurrentInfoVersion;
    if (!out) throw platform::IOException("info.txt cannot be created");
    out->WriteLine(OneLine(gClientName));
    out->WriteLine(OneLine(gClientService));
    out->WriteLine(OneLine(gServerName));
    out->WriteLine(OneLine(gServerService));
    out->WriteLine("");
    WriteList(*out, gRegServerName, gRegServerService);
    out->WriteLine(gVersion);
    WriteBoolean(*out, gPlaySound);
    WriteBoolean(*out, gShowList);
    WriteBoolean(*out, gClipCheck);
    WriteBoolean(*out, gAutoSend);
    WriteBoolean(*out, gSyncMinimize);
    out->WriteLine(std::to_string(gSyncWinPosX));
    out->WriteLine(std::to_string(gSyncWinPosY));
    out->WriteLine("");
    WriteList(*out, gRegClientName, gRegClientService);
    out->WriteLine(std::to_string(gMode));
    WriteBoolean(*out, gClipFileIsClipboard);
    for (int i = 0; i < 7; ++i) out->WriteLine("");
    out->WriteLine(std::to_string(gEvernotePasteKeyCharcode));
    WriteBoolean(*out, gEvernotePasteKeyCommand);
    WriteBoolean(*out, gEvernotePasteKeyControl);
    WriteBoolean(*out, gEvernotePasteKeyOption);
    WriteBoolean(*out, gEvernotePasteKeyShift);
    for (int i = 0; i < 5; ++i) out->WriteLine("");
    // A folder that is not there now stays (a drive that is not mounted); a path that would break
    // the line layout is left out.
    std::vector<const SpecificFolderClass*> folders;
    for (const auto& f : gSpecificFolder)
      if (f && f->mFile && !HasControlCharacters(f->mPath)) folders.push_back(f.get());
    out->WriteLine(std::to_string(static_cast<long long>(folders.size()) - 1));
    for (const SpecificFolderClass* f : folders) {
      out->WriteLine(f->mPath);
      out->WriteLine(f->GetLastCheck());
      out->WriteLine("");
    }
    out->WriteLine("");
    WriteBoolean(*out, gShowArrowForListScroll);
    WriteBoolean(*out, gShowScrollIndicator);
    out->WriteLine(std::to_string(gClipTextType));
    out->WriteLine(OneLine(gClipTextRegEx));
    out->WriteLine("");
    out->WriteLine("");
    out->Close();
  });
}

void SnapquilInfoRead() {
  gEvernotePasteKeyCharcode = 118;
  gEvernotePasteKeyCommand = true;
  gEvernotePasteKeyControl = true;
  gEvernotePasteKeyOption = false;
  gEvernotePasteKeyShift = false;
  gShowScrollIndicator = true;
  platform::CatchAndLog("SnapquilInfoRead", [] {
    platform::FolderItemPtr file = Must(GetSnapquilFile("info.txt"));
    if (!file->Exists()) {
      gUseFirstTime = true;
      return;
    }
    gUseFirstTime = false;
    const FileSettings start;
    try {
      std::string bytes;
      try {
        // A file that cannot be opened, or is no plain file, is not read (the failure is logged).
        bytes = platform::ReadWholeFile(file->NativePath(), kMaxInfoBytes);
      } catch (const platform::FileTooLargeException& e) {
        throw Damaged(std::to_string(e.size) + " bytes");
      }
      if (!platform::LooksLikeText(bytes)) throw Damaged("not text");
      InfoReader in(std::move(bytes));
      ReadFields(in);
      if (const int lines = in.Check()) {
        // A write cut short: what it holds is read, the rest keeps what it had. A copy stays,
        // since the next write replaces the file.
        const std::string copy = KeepCopyAside(file);
        platform::DebugLog("SnapquilInfoRead: info.txt ends after line " + std::to_string(lines) +
                           ", before its last field; read up to there, " +
                           (copy.empty() ? "no copy could be kept" : "a copy kept as " + copy));
      }
      RepairList(gServerName, gServerService, gRegServerName, gRegServerService);
      int32_t version = LineToInt32(gVersion);
      if (version <= 4) {
        gClientName.clear();
        gClientService.clear();
        gRegClientName.clear();
        gRegClientService.clear();
      }
      RepairList(gClientName, gClientService, gRegClientName, gRegClientService);
      if (version <= 1) SnapquilInfoWrite();
    } catch (const Damaged& damage) {
      // Nothing of it is taken, and the file stays for whoever wants to look at it.
      start.PutBack();
      std::string aside = KeepFileAside(file);
      platform::DebugLog("SnapquilInfoRead: info.txt is damaged (" + std::string(damage.what()) + "); " +
                         (aside.empty() ? "it could not be kept aside" : "kept as " + aside) +
                         "; the settings start from their defaults");
    }
    gShowScrollIndicator = true;
    if (!gRegEx) gRegEx = std::make_shared<platform::RegEx>();
    if (gClipTextRegEx.empty()) gClipTextRegEx = kDefaultClipTextRegEx;
    gRegEx->SearchPattern = gClipTextRegEx;
  });
}

}  // namespace SnapquilModule
