/*
 * Lets a test steer a running program through two files in a private folder. StartTestControl
 * opens the folder named by the environment and starts a repeating timer. Each tick first takes
 * and runs the command file, then builds a text dump of the link, the pairing window, the status
 * menu and the clip history, and writes it when it differs from the last one written. The dump
 * only reads that state, so polling leaves the program as it was.
 */
#include "link/test_control.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "link/activation.h"
#include "link/link_status.h"
#include "link/pairing_channel.h"
#include "link/sync_channel.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/private_folder.h"
#include "platform/timer.h"
#include "screenshot/screenshot_module.h"
#include "plugins/status_item_mbs.h"
#include "statusitem/status_item.h"
#include "ui/main/sync_win.h"

namespace SnapquilModule {
namespace {

// A command file is a few lines; anything larger is not one.
constexpr size_t kMaxCommandBytes = 64 * 1024;

// Set before the timer is made, so Tick uses it without a check.
std::unique_ptr<platform::PrivateFolder> gFolder;
// The last text written successfully, not merely the last one built: after a failed write the next
// tick tries again.
std::string gLastState;
// Also marks the channel as started.
std::shared_ptr<platform::Timer> gControlTimer;

// Two digits per byte, high half first, so blanks and line ends in a text cannot break the line
// format: "A" and a newline become 410a. The unsigned char keeps bytes above 127 from giving a
// negative index.
std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  // An empty text still fills its field, with a mark that no hex output can contain.
  return out.empty() ? "-" : out;
}

std::string OneWord(const std::string& s) { return s.empty() ? "-" : Hex(s); }

// Runs one command line; false for a line it does not know.
bool RunTestControlCommand(const std::string& line) {
  // Only the first word counts; a line of blanks leaves the verb empty and ends up as unknown.
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  if (verb == "detect") {
    DoActivated(true);
    return true;
  }
  if (verb == "window") {
    StatusItemModule::DoMenuShowSnapquilVaxilWindow();
    return true;
  }
  return false;
}

// The state text as the state file holds it.
std::string TestControlState() {
  std::ostringstream s;
  // Null when there is no socket or it is of the plain class; frames_received then reads 0.
  auto sync = std::dynamic_pointer_cast<TCPSyncClass>(gTCPSync);
  s << "mode " << gMode << "\n";
  s << "activated " << (gActivated ? 1 : 0) << "\n";
  s << "passcode " << (gPassCode.empty() ? "-" : gPassCode) << "\n";
  // The pairing panel as the window shows it (nothing while it is closed).
  SyncWin* w = LinkWindow();
  s << "devices " << (w ? w->iPhonePM->ListCount() : 0) << "\n";
  s << "controls " << (w && w->iPhonePM->Enabled() ? 1 : 0) << "\n";
  s << "add " << (w && w->RegistPB->Enabled() ? 1 : 0) << "\n";
  s << "page " << (w ? std::to_string(w->ServicePanel->Value()) : "-") << "\n";
  std::string digits;
  for (std::size_t k = 0; w && k < w->PCSerST.size(); ++k) digits += w->PCSerST[k]->Text();
  s << "digits " << OneWord(digits) << "\n";
  s << "panel " << (w && w->ServicePanel->Visible() ? 1 : 0) << "\n";
  std::string popup;
  // One hex word per host, each with its own leading blank: hosts "a" and "b" give "popup 61 62",
  // no hosts just "popup".
  for (int i = 0; w && i < w->iPhonePM->ListCount(); ++i) popup += " " + OneWord(w->iPhonePM->List(i));
  s << "popup" << popup << "\n";
  s << "name " << (w ? OneWord(w->ServerNameST->Text()) : "-") << "\n";
  s << "server " << OneWord(gServerName) << " " << OneWord(gServerService) << "\n";
  s << "client " << OneWord(gClientName) << " " << OneWord(gClientService) << "\n";
  s << "sync_connected " << (gTCPSync && gTCPSync->IsConnected() ? 1 : 0) << "\n";
  s << "sync_listening " << (gRegistSyncListen ? 1 : 0) << "\n";
  s << "key_listening " << (gRegistKeyListen ? 1 : 0) << "\n";
  s << "frames_received " << (sync ? sync->mFramesReceived : 0) << "\n";
  s << "paste_jobs " << gCpt.size() << "\n";
  s << "shot_windows " << ScreenShotModule::ResultWindowCount() << "\n";
  // The status item and the rows of its menu as attached: depth, tag, check mark, caption.
  int tx = 0, ty = 0, tw = 0, th = 0;
  auto* tray = plugins::NSStatusItemMBS::Current();
  // Without a status item Geometry is not called and the line reads "tray 0 0 0 0 0".
  const bool docked = tray && tray->Geometry(tx, ty, tw, th);
  s << "tray " << (docked ? 1 : 0) << " " << tx << " " << ty << " " << tw << " " << th << "\n";
  // A std::function because the lambda calls itself. Rows come out depth first, a submenu's rows
  // straight after their parent and one deeper; a null menu gives none.
  std::function<void(const platform::MenuItemPtr&, int)> rows = [&](const platform::MenuItemPtr& m, int depth) {
    for (int i = 0; m && i < m->Count(); ++i) {
      auto item = m->Item(i);
      if (item->IsSeparator()) {
        s << "menu " << depth << " - 0 -\n";
        continue;
      }
      s << "menu " << depth << " " << (item->Tag.empty() ? "-" : item->Tag) << " " << (item->Checked ? 1 : 0) << " "
        << OneWord(item->Text) << "\n";
      rows(item, depth + 1);
    }
  };
  rows(StatusItemModule::CurrentStatusMenu(), 0);
  // Counts null entries too, which get no clip line below.
  s << "history " << gData.size() << "\n";
  for (const auto& clip : gData) {
    if (!clip) continue;
    s << "clip " << clip->mDataType << " " << clip->mItemCount << " ";
    // A text is read where the clip keeps it: the dump takes no copy of a text read from the file.
    // A picture's size only while the clip holds its picture: the dump never decodes one (nor
    // counts as a use of it).
    const auto* picture = std::get_if<platform::PicturePtr>(&clip->mData);
    if (clip->HoldsText()) {
      s << Hex(clip->TextView());
    } else if (picture && *picture) {
      s << (*picture)->Width() << "x" << (*picture)->Height();
    } else {
      s << "-";
    }
    s << "\n";
  }
  return s.str();
}

void Tick() {
  std::string commands, why;
  switch (gFolder->ReadFile("command", commands, kMaxCommandBytes, why)) {
    case platform::PrivateFolder::ReadResult::Absent: break;
    case platform::PrivateFolder::ReadResult::Refused:
      platform::DebugLog("TestControl: command refused: " + why);
      gFolder->Remove("command");
      break;
    case platform::PrivateFolder::ReadResult::Read: {
      // Removed before its lines run, so a command that throws is not repeated at the next tick,
      // and a new file put there meanwhile is not deleted.
      gFolder->Remove("command");
      std::istringstream in(commands);
      std::string line;
      while (std::getline(in, line)) {
        if (!line.empty() && !RunTestControlCommand(line)) platform::DebugLog("TestControl: unknown command");
      }
      break;
    }
  }
  std::string state = TestControlState();
  if (state == gLastState) return;
  if (gFolder->WriteFile("state", state)) gLastState = state;
}

}  // namespace

void StartTestControl() {
  const char* folder = std::getenv("SNAPQUIL_TEST_CONTROL");
  // A second call after a successful start changes nothing.
  if (!folder || !*folder || gControlTimer) return;
  std::string why;
  gFolder = platform::PrivateFolder::Open(folder, why);
  if (!gFolder) {
    platform::DebugLog("TestControl: refused " + std::string(folder) + ": " + why);
    return;
  }
  platform::DebugLog("TestControl: on");
  gControlTimer = std::make_shared<platform::Timer>([] { platform::CatchAndLog("TestControl", Tick); });
  gControlTimer->SetName("TestControlTimer");
  // A state that comes and goes between two ticks never reaches the file.
  gControlTimer->SetPeriod(200);
  gControlTimer->SetMode(platform::Timer::ModeMultiple);
}

}  // namespace SnapquilModule
