/*
 * Tells whether the program starts at login, and adds or removes its autostart entry.
 * CheckLoginItem first renews an entry of an earlier version, then looks for ours and acts on the
 * mode.
 */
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

// An entry without a file does not match; otherwise the full path must be equal, so a copy of the
// program in another folder does not count.
bool Starts(const plugins::LoginItemsMBS& items, int i, const std::string& program) {
  auto file = items.File(i);
  return file && file->NativePath() == program;
}

bool Present(const plugins::LoginItemsMBS& items, const std::string& program) {
  for (int i = 0; i < items.Count(); ++i)
    if (items.Ours(i) && Starts(items, i, program)) return true;
  return false;
}

}  // namespace

bool CheckLoginItem(int32_t mode) {
  auto exe = plugins::ApplicationFileMBS();
  if (!exe) return false;
  const std::string program = exe->NativePath();
  plugins::LoginItemsMBS items;

  // Our entry as an earlier version wrote it becomes the entry of today, once. Every other
  // entry, one that starts this program included, is the user's and stays as it is.
  for (int i = 0; i < items.Count(); ++i) {
    if (!items.Earlier(i) || !Starts(items, i, program)) continue;
    if (!items.AddFile(exe, false))
      platform::DebugLog("CheckLoginItem: the earlier autostart entry stays; ours could not be written");
    break;
  }

  // Looked up after the rewrite, which may have changed the entries; mode 1 relies on it to add no
  // second one.
  const bool present = Present(items, program);
  switch (mode) {
    case 0:
      return present;
    case 1:
      return !present && items.AddFile(exe, false);
    case 2:
      if (!present) return false;
      // From the end, so of several matching entries the last one goes, and only that one.
      for (int i = items.Count() - 1; i >= 0; --i)
        if (items.Ours(i) && Starts(items, i, program)) return items.RemoveEntry(i);
      return false;
    default:
      return false;
  }
}

}  // namespace LoginItemModule
