// The dispatch of the clip context menu, and the few steps it runs itself (duplicate, ungroup,
// the text for links and search, undo, preferences, read from folder, favourites).
#include <optional>
#include <string>
#include <variant>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "core/folder_import.h"
#include "core/text_constants.h"
#include "core/web_search.h"
#include "platform/file_dialog.h"
#include "platform/message_dialog.h"
#include "platform/text.h"
#include "statusitem/status_item.h"
#include "ui/commands/command_line.h"
#include "ui/commands/command_registry.h"
#include "ui/main/sync_win.h"
#include "web/rav_net_info.h"
#include "web/twitter_oauth.h"
#include "web/web_transfer.h"

using C = ClipCommand;

namespace {

// A clip's text with every line end (CR, LF, CR LF) made one blank.
std::string OneLine(const std::shared_ptr<DataClass>& clip) {
  const auto* text = std::get_if<std::string>(&clip->Value());
  return text ? platform::ReplaceLineEndings(*text, " ") : std::string();
}

bool NeverSet(const std::weak_ptr<DataClass>& p) {
  const std::weak_ptr<DataClass> empty;
  return !p.owner_before(empty) && !empty.owner_before(p);
}

// Commands that read a picture clip's picture (decoding it, passing over its pixels, encoding it)
// or may read one from the clipboard run as a thread of the command line.
bool WaitsForPictures(const std::optional<ClipCommand>& command, const std::shared_ptr<DataClass>& clip) {
  if (!command) return false;
  if (*command == C::Paste) return true;
  if (clip && *command == C::Ungroup) return SyncWin::UngroupDecodes(*clip);
  if (!clip || clip->HoldsText()) return false;
  if (CommandEntryOf(*command).group == CommandGroup::Transform) return true;
  switch (*command) {
    case C::Cut:
    case C::Copy:
    case C::Save:
    case C::Export:
    case C::PostTwitter:
    case C::PasteToEvernote:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::shared_ptr<DataClass> SyncWin::ClipAt(int32_t row) {
  if (row < 0 || row >= static_cast<int32_t>(SnapquilModule::gData.size())) return nullptr;
  return SnapquilModule::gData[static_cast<size_t>(row)];
}

int32_t SyncWin::FindClipRow(const std::shared_ptr<DataClass>& clip) {
  if (!clip) return -1;
  const auto& data = SnapquilModule::gData;
  for (size_t i = 0; i < data.size(); ++i)
    if (data[i] == clip) return static_cast<int32_t>(i);
  return -1;
}

void SyncWin::DoListContext(const platform::MenuItemPtr& item) {
  if (!item) return;
  // The clip pressed when the menu was built: the menu let other code run, which may have added or
  // removed clips above it. A clip gone meanwhile takes no row command.
  std::shared_ptr<DataClass> clip;
  if (NeverSet(mMenuClip)) {
    clip = ClipAt(mSelListIndex);
  } else {
    clip = mMenuClip.lock();
    mMenuClip.reset();
  }
  const auto command = CommandOf(*item);
  clip_commands::Run(WaitsForPictures(command, clip) ? clip_commands::Runs::InThread : clip_commands::Runs::OnMain,
                     "DoListContext", [item, clip] {
                       if (SyncWin* w = SyncWin::Existing()) w->RunListContext(item, clip);
                     });
}

void SyncWin::RunListContext(const platform::MenuItemPtr& item, const std::shared_ptr<DataClass>& clip) {
  using namespace SnapquilModule;
  // The clip's row now: commands before this one, and other threads, may have moved it.
  const int32_t row = FindClipRow(clip);
  mSelListIndex = row;

  // Favourites entries by their tag, before anything else: their captions are screen names.
  if (item->Tag == FavoritesTag()) {
    RavNetInfo::SetTwitterInfo(item->Text, false);
    {
      // The window's closing ends the import; it is not touched again.
      WebTransfer::Running run(this, [] { return !SnapquilModule::gExSyncWin; });
      if (!run.Started()) return;
      TwitterOAuth::DoFavorites();
    }
    if (!TwitterOAuth::LastFailure().empty()) platform::MsgBox(TwitterOAuth::LastFailure());
    return;
  }

  const auto command = CommandOf(*item);
  if (!command) {
    // The entries of the translation menu.
    if (row >= 0) DoDataTranslate(row, item, 0);
    return;
  }

  const CommandEntry& entry = CommandEntryOf(*command);
  const bool needsRow = entry.group != CommandGroup::List ||
                        !(*command == C::Undo || *command == C::Paste || *command == C::EditModeCancel ||
                          *command == C::EditModeSelItemClear || *command == C::EditModeSelItemBinding ||
                          *command == C::Preferences || *command == C::ReadFromFolder);
  if (needsRow && row < 0) return;

  switch (entry.group) {
    case CommandGroup::Transform:
      DoDataTransform(row, entry.caption());
      return;
    case CommandGroup::Text:
      DoDataStringConvert(row, entry.caption());
      return;
    case CommandGroup::LineEnd:
      DoDataReplaceEOL(row, entry.caption());
      return;
    case CommandGroup::Encoding:
      DoDataConvertCode(row, entry.caption());
      return;
    case CommandGroup::List:
      break;
  }

  switch (*command) {
    case C::Cut:
    case C::Copy:
      DoListCutCopy(entry.caption());
      return;
    case C::Paste:
      DoListPaste();
      return;
    case C::Clear:
    case C::EditModeSelItemClear:
      DoDataDelete();
      return;
    case C::Duplicate:
      DataAddData(std::make_shared<DataClass>(clip));
      return;
    case C::EditMode:
      DoEditModeSelItemEdit();
      return;
    case C::EditModeCancel:
      DoEditModeSelItemCancel();
      return;
    case C::EditModeSelItemBinding:
      DoDataGroup();
      return;
    case C::Ungroup:
      // The group's row goes first, then its items come back as clips of their own.
      UngroupClipAt(row);
      return;
    case C::ShowURL:
      DoShowURL(OneLine(clip));
      return;
    case C::GoogleSearch:
      DoWebSearch(OneLine(clip), 0);
      return;
    case C::Save:
      DoDataSave(row);
      return;
    case C::Export:
      DoDataExport(row);
      return;
    case C::PostTwitter:
      DoDataToTwitter(row);
      return;
    case C::SaveRawData:
      DoDataSaveRawData(row);
      return;
    case C::Undo:
      if (DoUndo() && ListD) ListD->Refresh(true);
      return;
    case C::PasteToEvernote:
      DoDataToEvernote(row);
      return;
    case C::Preferences:
      // The preferences window, then the status menu rebuilt from the settings.
      StatusItemModule::DoMenuPreference();
      return;
    case C::ReadFromFolder:
      if (const auto folder = platform::SelectFolder(kReadFromFolder())) StartImportFromFolder(folder);
      return;
    default:
      return;
  }
}
