#pragma once
// Files and folders. A FolderItem names a path; it is held by std::shared_ptr (nullptr is nil) and
// looks at the file system each time it is asked, as the platform's file items do.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/date.h"

namespace platform {

class FolderItem;
using FolderItemPtr = std::shared_ptr<FolderItem>;

class FolderItem {
 public:
  explicit FolderItem(std::string path);
  // nullptr for an empty or relative path.
  static FolderItemPtr FromPath(const std::string& path);

  // The item of that name inside this folder; nullptr when the name is not a single path
  // component (empty, ".", "..", or holding "/" or a zero byte).
  FolderItemPtr Child(const std::string& name) const;
  FolderItemPtr Parent() const;  // nullptr for the root

  bool Exists() const;         // follows links: a dangling link does not exist
  bool Visible() const;        // the name does not start with "."
  bool Directory() const;      // a folder (links followed)
  bool IsRegularFile() const;  // a plain file (links followed): no device, pipe or socket
  bool IsAlias() const;        // the item itself is a symbolic link
  std::string Name() const;
  std::string NativePath() const { return mPath; }
  // The item a link points to (the item itself when it is no link); nullptr when unresolvable.
  FolderItemPtr Resolved() const;

  Date ModificationDate() const;  // IOException when the item cannot be examined
  int64_t Length() const;         // byte size of a file, 0 when missing

  bool Delete();                        // a file, link or empty folder; false on failure
  bool CreateAsFolder(unsigned mode = 0700);  // true when the folder exists afterwards
  // Creates every missing folder on the way to this one (each with that mode).
  bool CreateFolderChain(unsigned mode = 0700);

  // The items of a folder, in name order, 1-based. Count() takes a fresh listing; Item(i) gives the
  // item with links resolved (nullptr for a dangling link), TrueItem(i) the entry itself.
  // Item and TrueItem throw OutOfBoundsException for an index outside 1..Count().
  int Count();
  FolderItemPtr Item(int index);
  FolderItemPtr TrueItem(int index);

 private:
  void List();
  std::string mPath;
  std::vector<std::string> mNames;
  bool mListed = false;
};

// Removes what interrupted atomic writes (WriteFileAtomically) left in the folder: files named
// "." + name + "." + six letters or digits, for the names that ours accepts. Only regular files
// of this user go; links are neither followed nor removed. Gives the number of files removed.
int RemoveStaleTemporaryFiles(const FolderItem& folder, const std::function<bool(const std::string&)>& ours);

namespace SpecialFolder {
// The user's configuration folder: $XDG_CONFIG_HOME when absolute, else ~/.config (made 0700
// when missing). nullptr when no home folder is known.
FolderItemPtr Preferences();
// A private folder of this program (0700, owned by the user) below $XDG_RUNTIME_DIR, or below
// the cache folder ($XDG_CACHE_HOME or ~/.cache) when there is no runtime folder. nullptr when no
// such folder can be made safely.
FolderItemPtr Temporary();
}  // namespace SpecialFolder

}  // namespace platform
