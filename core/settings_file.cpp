#include "core/settings_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/core_state.h"
#include "platform/date.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "platform/text.h"
#include "statusitem/specific_folder.h"

namespace SnapquilModule {
namespace {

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

// Reads the pairs for indexes 0 to bound; a list ends early at the end of the file, so a huge bound
// costs nothing.
void ReadList(platform::TextInputStream& in, std::vector<std::string>& names, std::vector<std::string>& services) {
  int32_t bound = LineToInt32(in.ReadLine());
  names.clear();
  services.clear();
  for (int64_t i = 0; i <= bound && !in.EndOfFile(); ++i) {
    names.push_back(in.ReadLine());
    services.push_back(in.ReadLine());
  }
}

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

void Skip(platform::TextInputStream& in, int lines) {
  for (int i = 0; i < lines; ++i) in.ReadLine();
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
    auto in = platform::TextInputStream::Open(file);
    if (!in) return;
    [&] {
      gClientName = in->ReadLine();
      gClientService = in->ReadLine();
      gServerName = in->ReadLine();
      gServerService = in->ReadLine();
      Skip(*in, 1);
      ReadList(*in, gRegServerName, gRegServerService);
      if (in->EndOfFile()) return;
      gVersion = in->ReadLine();
      gPlaySound = ReadBoolean(*in);
      if (in->EndOfFile()) return;
      gShowList = ReadBoolean(*in);
      gClipCheck = ReadBoolean(*in);
      gAutoSend = ReadBoolean(*in);
      gSyncMinimize = ReadBoolean(*in);
      gSyncWinPosX = LineToInt32(in->ReadLine());
      gSyncWinPosY = LineToInt32(in->ReadLine());
      if (in->EndOfFile()) return;
      Skip(*in, 1);
      ReadList(*in, gRegClientName, gRegClientService);
      gMode = LineToInt32(in->ReadLine());
      if (in->EndOfFile()) return;
      gClipFileIsClipboard = ReadBoolean(*in);
      Skip(*in, 7);
      gEvernotePasteKeyCharcode = LineToInt32(in->ReadLine());
      gEvernotePasteKeyCommand = ReadBoolean(*in);
      gEvernotePasteKeyControl = ReadBoolean(*in);
      gEvernotePasteKeyOption = ReadBoolean(*in);
      gEvernotePasteKeyShift = ReadBoolean(*in);
      Skip(*in, 5);
      if (in->EndOfFile()) return;
      int32_t bound = LineToInt32(in->ReadLine());
      gSpecificFolder.clear();
      for (int64_t i = 0; i <= bound && !in->EndOfFile(); ++i) {
        std::string path = in->ReadLine();
        std::string date = in->ReadLine();
        Skip(*in, 1);
        auto when = platform::Date::FromSQL(date);
        auto folder = std::make_shared<SpecificFolderClass>(path, when ? when->TotalSeconds() : 0);
        if (folder->mFile) gSpecificFolder.push_back(folder);  // missing now or not
      }
      Skip(*in, 1);
      if (in->EndOfFile()) return;
      gShowArrowForListScroll = ReadBoolean(*in);
      gShowScrollIndicator = ReadBoolean(*in);
      gClipTextType = LineToInt32(in->ReadLine());
      gClipTextRegEx = in->ReadLine();
      Skip(*in, 2);
    }();
    in->Close();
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
    gShowScrollIndicator = true;
    if (!gRegEx) gRegEx = std::make_shared<platform::RegEx>();
    if (gClipTextRegEx.empty()) gClipTextRegEx = kDefaultClipTextRegEx;
    gRegEx->SearchPattern = gClipTextRegEx;
  });
}

}  // namespace SnapquilModule
