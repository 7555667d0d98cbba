#pragma once
// The user's login items: the desktop's autostart entries ("$XDG_CONFIG_HOME/autostart", else
// "~/.config/autostart"). An entry's file is the program its Exec line starts; ours is
// "SnapquilVaxil.desktop" carrying the key "X-SnapquilVaxil-LoginItem=true", written whole or not
// at all. Entries that are not ours (the user's own, another program's) are read, never changed.
#include <string>
#include <vector>

#include "platform/files.h"

namespace plugins {

class LoginItemsMBS {
 public:
  // Reads the entries as they are now.
  LoginItemsMBS();

  int Count() const { return static_cast<int>(mEntries.size()); }
  // The program entry index starts; nullptr when its Exec names no program that exists.
  platform::FolderItemPtr File(int index) const;
  // The entry's own file.
  std::string EntryPath(int index) const;
  // Our own entry: the file name and the key of ours, or the exact text an earlier version of
  // the program wrote there (without the key).
  bool Ours(int index) const;
  // Ours, in that earlier form.
  bool Earlier(int index) const;
  // Writes our entry starting the file (replacing one of ours); false when it cannot be written,
  // or when a file of that name that is not ours is in the way (it stays). Hidden entries are
  // written with "Hidden" false all the same: the desktop would skip them.
  bool AddFile(const platform::FolderItemPtr& file, bool hidden);
  // Removes our entries that start the file; false when there was none or one could not go.
  bool RemoveFile(const platform::FolderItemPtr& file);
  // Removes that entry when it is ours; false when it is not or could not go.
  bool RemoveEntry(int index);

  static std::string AutostartFolder();
  static constexpr const char* kEntryName = "SnapquilVaxil.desktop";
  static constexpr const char* kOwnKey = "X-SnapquilVaxil-LoginItem";
  // The Exec value for a program path: quoted when it must be, "%" doubled, then escaped as a
  // desktop entry string.
  static std::string ExecValue(const std::string& path);
  // The program an Exec value starts (its first argument, unquoted), "" when it cannot be read.
  static std::string ProgramOfExec(const std::string& exec);

 private:
  struct Entry {
    std::string path;     // the .desktop file
    std::string program;  // its first Exec argument
    bool ours = false, earlier = false;
  };
  std::vector<Entry> mEntries;
  void Read();
};

// The running program's executable.
platform::FolderItemPtr ApplicationFileMBS();

}  // namespace plugins
