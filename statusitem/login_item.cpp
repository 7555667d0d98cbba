#include "statusitem/login_item.h"

#include "platform/localized.h"
#include "platform/log.h"
#include "plugins/login_items_mbs.h"

namespace LoginItemModule {

std::string kAddLoginItem(const std::string& language) {
  return platform::SystemGetLocalizedString("LoginItemModule.kAddLoginItem", "Add to Login Item", language);
}
std::string kDelLoginItem(const std::string& language) {
  return platform::SystemGetLocalizedString("LoginItemModule.kDelLoginItem", "Delete from Login Item", language);
}

namespace {

bool IsOurs(const plugins::LoginItemsMBS& items, int i) {
  const std::string path = items.EntryPath(i);
  const std::string name = plugins::LoginItemsMBS::kEntryName;
  return path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
         path[path.size() - name.size() - 1] == '/';
}

bool Starts(const plugins::LoginItemsMBS& items, int i, const std::string& program) {
  auto file = items.File(i);
  return file && file->NativePath() == program;
}

bool Present(const plugins::LoginItemsMBS& items, const std::string& program) {
  for (int i = 0; i < items.Count(); ++i)
    if (IsOurs(items, i) && Starts(items, i, program)) return true;
  return false;
}

}  // namespace

bool CheckLoginItem(int32_t mode) {
  auto exe = plugins::ApplicationFileMBS();
  if (!exe) return false;
  const std::string program = exe->NativePath();
  plugins::LoginItemsMBS items;

  // An entry of an older version under another name becomes ours, once.
  bool older = false;
  for (int i = 0; i < items.Count(); ++i)
    if (!IsOurs(items, i) && Starts(items, i, program)) older = true;
  if (older) {
    if (Present(items, program) || items.AddFile(exe, false)) {
      for (int i = items.Count() - 1; i >= 0; --i)
        if (!IsOurs(items, i) && Starts(items, i, program)) items.RemoveEntry(i);
    } else {
      platform::DebugLog("CheckLoginItem: the older autostart entry stays; ours could not be written");
    }
  }

  const bool present = Present(items, program);
  switch (mode) {
    case 0:
      return present;
    case 1:
      return !present && items.AddFile(exe, false);
    case 2:
      if (!present) return false;
      for (int i = items.Count() - 1; i >= 0; --i)
        if (IsOurs(items, i) && Starts(items, i, program)) return items.RemoveEntry(i);
      return false;
    default:
      return false;
  }
}

}  // namespace LoginItemModule
