#include "core/core_init.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "core/clip_catalogue.h"
#include "core/clip_paste.h"
#include "core/clip_store.h"
#include "core/clipboard_watcher.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "core/resources.h"
#include "core/settings_file.h"
#include "link/activation.h"
#include "link/bonjour.h"
#include "link/link_objects.h"
#include "link/partner_pin.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "plugins/picture_plugins.h"
#include "plugins/system_information_mbs.h"
#include "sync/identifiers.h"
#include "web/web_init.h"

namespace SnapquilModule {

namespace {

bool gSavedForQuit = false;
bool gRead = false;  // Init has read the settings and the clips: only then are there any to write

// A reading step whose failure ends only that step: the objects made after it are needed by
// every other part of the program.
void ReadingStep(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception&) {
    platform::DebugLog("Init");
  }
}

// A write cut short (a kill, a power cut) leaves its temporary file beside the file it was to
// replace; nothing else would ever remove it.
void RemoveStaleWrites() {
  platform::FolderItemPtr info = GetSnapquilFile("info.txt");
  platform::FolderItemPtr folder = info ? info->Parent() : nullptr;
  if (!folder) return;
  int removed = platform::RemoveStaleTemporaryFiles(*folder, [](const std::string& name) {
    return ClipDataModule::IsClipFileName(name) || name == ClipDataModule::kCatalogueFileName || name == "info.txt" ||
           name == kPartnerPinsFileName;
  });
  if (removed > 0) platform::DebugLog("Init: " + std::to_string(removed) + " unfinished writes removed");
}

void RememberClipboard() {
  platform::Clipboard board;
  if (board.TextAvailable()) {
    ClipboardModule::gPrevText = ToUTF8(board.Text());
  } else if (board.PictureAvailable()) {
    if (platform::PicturePtr picture = board.Picture()) ClipboardModule::gPrevPicture = plugins::CloneMBS(picture);
  }
  board.Close();
}

}  // namespace

std::string KeyServiceName(const std::string& macAddress) {
  std::string s = platform::TextLower(macAddress + "766178696C");
  s.erase(std::remove(s.begin(), s.end(), ':'), s.end());
  return s;
}

void Init() {
  try {
    gRegEx = std::make_shared<platform::RegEx>();
    gHTP = "HTP";
    gHTPTag = std::string(1, '\0') + gHTP;
    gActivated = gPlaySound = gAutoSend = gClipCheck = true;
    gMyClientName = ToUTF8(plugins::SystemInformationMBS::ComputerName());
    if (gMyClientName.empty()) gMyClientName = "MyComputer";
    gMyClientService = plugins::SystemInformationMBS::MacUUID();
    gMyKeyService = KeyServiceName(plugins::SystemInformationMBS::MACAddressString());

    ReadingStep(RemoveStaleWrites);
    SnapquilInfoRead();
    ReadingStep(ReadPartnerPins);
    ReadingStep(ClipDataModule::SnapquilClipdataFileRead);
    ReadingStep(SnapquilDataRead);
    gRead = true;
    StartDataSaving();
    if (gMyClientService.empty()) gMyClientService = GetClientService(gMyClientName);

    gClipPasteTimer = std::make_shared<ClipPasteTimer>();
    gCbt = std::make_shared<ClipboardCheckThread>();
    gClipboardTimer = std::make_shared<ClipboardTimer>();
    gClipboardTimer->SetPeriod(700);
    gClipboardTimer->StartWatching();
    // The service tables, the link check (armed once), the activation timer and both sockets.
    InitLinkState();

    ReadingStep(RememberClipboard);
    // The web services' credentials (installation settings), the proxy and the accounts.
    SnapquilModule::InitWeb();
  } catch (const std::exception&) {
    platform::DebugLog("Init");
  }
}

void SaveForQuit() {
  // A way out before the start has read the files would replace them with the start values.
  if (gSavedForQuit || !gRead) return;
  // Clips still in the line of adds belong in the file.
  FinishWaitingAdds();
  gSavedForQuit = true;
  SnapquilDataWrite();
  SnapquilInfoWrite();
}

void ReleaseStartObjects() {
  StopDataSaving();
  if (gClipboardTimer) {
    platform::SetClipboardChangeListener({});
    gClipboardTimer->SetMode(platform::Timer::ModeOff);
  }
  if (gClipPasteTimer) gClipPasteTimer->SetMode(platform::Timer::ModeOff);
  platform::StopAllThreads();
  gCpt.clear();
  gClipboardTimer.reset();
  gClipPasteTimer.reset();
  gCbt.reset();
  gCheckTimer.reset();
  gActivationTimer.reset();
  if (gTCPSync) gTCPSync->Disconnect();
  if (gTCPKey) gTCPKey->Disconnect();
  gTCPSync.reset();
  gTCPKey.reset();
  registKey.reset();
  registSync.reset();
  registComp.reset();
  gBrowser.clear();
  gLookup.clear();
  gCheck.reset();
  gListR.reset();
  gListS.reset();
  gListC.reset();
  ClipboardModule::gPrevPicture.reset();
  gRegEx.reset();
  ReleaseSounds();
}

void ResetSaveForQuit(bool filesRead) {
  gSavedForQuit = false;
  gRead = filesRead;
}

}  // namespace SnapquilModule
