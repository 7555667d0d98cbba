/*
 * Gives the shared state its storage and the values it has before Init runs; there is no logic
 * here. Init and the settings reading then fill it in, and the other modules read and write it
 * directly. The timers, threads and sockets start nil, are made during Init and are dropped by
 * ReleaseStartObjects, so they do not wait for static destruction, when the application object may
 * be gone.
 */
#include "core/core_state.h"

#include "clip/data_class.h"
#include "statusitem/specific_folder.h"

namespace SnapquilModule {

std::string gMyClientName;
std::string gMyClientService;
std::string gMyKeyService;
std::string gVersion;

int32_t gMode = 0;
bool gPlaySound = true;

bool gShowList = false;
// While false, an add that is not forced leaves gData alone and only puts its clip into
// gDataStack.
bool gClipCheck = true;
bool gAutoSend = true;
bool gSyncMinimize = false;
int32_t gSyncWinPosX = 0;
int32_t gSyncWinPosY = 0;
bool gClipFileIsClipboard = false;
int32_t gEvernotePasteKeyCharcode = 0;
bool gEvernotePasteKeyCommand = false;
bool gEvernotePasteKeyControl = false;
bool gEvernotePasteKeyOption = false;
bool gEvernotePasteKeyShift = false;
std::vector<std::shared_ptr<SpecificFolderClass>> gSpecificFolder;
bool gShowArrowForListScroll = false;
bool gShowScrollIndicator = false;
int32_t gClipTextType = 0;
std::string gClipTextRegEx;
std::shared_ptr<platform::RegEx> gRegEx;

std::string gServerName, gServerService;
std::string gClientName, gClientService;
std::vector<std::string> gRegServerName, gRegServerService;
std::vector<std::string> gRegClientName, gRegClientService;

std::vector<std::shared_ptr<DataClass>> gData;
// Sized 1 from the start because the add code assigns through at(0), which throws on an empty
// vector.
std::vector<std::shared_ptr<DataClass>> gDataStack(1);
// DoUndo swaps this with the stored clip of equal mUndoID, so a second call swaps back; without a
// match it becomes nil.
std::shared_ptr<DataClass> gUndoDataClass;
std::string gUndoMessage;
int32_t gUndoNum = 0;
std::vector<std::shared_ptr<ClipPasteThread>> gCpt;

bool gActivated = true;
bool gUseFirstTime = false;
bool gExSyncWin = false;
bool gSelfClipping = false;
int32_t gPrevClipboardHandle = 0;

std::shared_ptr<ClipPasteTimer> gClipPasteTimer;
std::shared_ptr<ClipboardCheckThread> gCbt;
std::shared_ptr<ClipboardTimer> gClipboardTimer;
std::shared_ptr<BonjourCheckThread> gCheck;

std::shared_ptr<BonjourListClass> gListR, gListS, gListC;
std::shared_ptr<CheckTimer> gCheckTimer;
std::shared_ptr<ActivationTimer> gActivationTimer;
std::shared_ptr<platform::TCPSocket> gTCPSync;
std::shared_ptr<platform::TCPSocket> gTCPKey;

std::string gPassCode;
bool gRegistSyncListen = false, gRegistKeyListen = false, gRegistSync = false, gRegistKey = false,
     gRegistComp = false;
std::shared_ptr<SnapquilRegister> registKey, registSync, registComp;
std::vector<std::shared_ptr<SnapquilBrowser>> gBrowser;
std::vector<std::shared_ptr<SnapquilLookup>> gLookup;
std::string gSyncIP;
bool gForceActivate = false;
int32_t gCount = 0;
std::string gCompIP, gKeyIP;
std::string gRecieveData;
uint32_t gRecieveSize = 0;

}  // namespace SnapquilModule
