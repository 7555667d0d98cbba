#pragma once
// The core module's state: every shared property of the program, read and written directly by
// every subsystem. Texts start empty, numbers 0, booleans false, objects nil, arrays empty, except
// where a comment gives another start value. Cooperative threads give way only at yield points, so
// a single assignment or array change is never interleaved with another; no locks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/regex.h"
#include "platform/tcp_socket.h"

class DataClass;
class SpecificFolderClass;

namespace SnapquilModule {

// Types of the link, the clipboard watcher and the paste queue, defined with their code.
class BonjourListClass;
class ClipPasteTimer;
class ClipPasteThread;
class ClipboardCheckThread;
class ClipboardTimer;
class BonjourCheckThread;
class CheckTimer;
class ActivationTimer;
class SnapquilRegister;
class SnapquilBrowser;
class SnapquilLookup;

// The tag letters of a sync frame, and the 4-byte tag: a zero byte, then the letters.
inline std::string gHTP = "HTP";
inline std::string gHTPTag = std::string(1, '\0') + gHTP;

// This computer on the link (set at start).
extern std::string gMyClientName;     // the computer name, "MyComputer" when it has none
extern std::string gMyClientService;  // machine identifier, 8-4-4-4-12
extern std::string gMyKeyService;     // MAC without colons + "766178696c", lower case
extern std::string gVersion;          // settings file format; "6" once written

// Settings (saved in "info.txt").
extern int32_t gMode;             // 0 Sync mode, 1 App mode
extern bool gPlaySound;           // start value true
extern bool gShowList;
extern bool gClipCheck;           // start value true: "Clip (always)"
extern bool gAutoSend;            // start value true
extern bool gSyncMinimize;
extern int32_t gSyncWinPosX;      // 0 keeps the window's own position
extern int32_t gSyncWinPosY;
extern bool gClipFileIsClipboard;  // kept and written back, used nowhere else
extern int32_t gEvernotePasteKeyCharcode;  // 118 ("v") once the settings were read
extern bool gEvernotePasteKeyCommand;
extern bool gEvernotePasteKeyControl;
extern bool gEvernotePasteKeyOption;
extern bool gEvernotePasteKeyShift;
extern std::vector<std::shared_ptr<SpecificFolderClass>> gSpecificFolder;
extern bool gShowArrowForListScroll;
extern bool gShowScrollIndicator;
extern int32_t gClipTextType;     // texts taken while not connected: 0 all, 1 none, 2 gRegEx matches
extern std::string gClipTextRegEx;
extern std::shared_ptr<platform::RegEx> gRegEx;
inline constexpr const char* kDefaultClipTextRegEx = "@|http://|https://|ftp://";

// Paired devices; each name array runs parallel to its service array.
extern std::string gServerName, gServerService;
extern std::vector<std::string> gRegServerName, gRegServerService;
extern std::string gClientName, gClientService;
extern std::vector<std::string> gRegClientName, gRegClientService;

// Clips. gData element 0 is the newest; gDataStack always holds exactly one element (the clip
// taken last, nil at start).
extern std::vector<std::shared_ptr<DataClass>> gData;
extern std::vector<std::shared_ptr<DataClass>> gDataStack;
extern std::shared_ptr<DataClass> gUndoDataClass;
extern std::string gUndoMessage;
extern int32_t gUndoNum;
extern std::vector<std::shared_ptr<ClipPasteThread>> gCpt;

// Run-time flags (not saved).
extern bool gActivated;  // start value true
extern bool gUseFirstTime;
extern bool gExSyncWin;
extern bool gSelfClipping;
extern int32_t gPrevClipboardHandle;

// Link objects, made at start and kept for the run.
extern std::shared_ptr<ClipPasteTimer> gClipPasteTimer;
extern std::shared_ptr<ClipboardCheckThread> gCbt;
extern std::shared_ptr<ClipboardTimer> gClipboardTimer;
extern std::shared_ptr<BonjourCheckThread> gCheck;

extern std::shared_ptr<BonjourListClass> gListR, gListS, gListC;
extern std::shared_ptr<CheckTimer> gCheckTimer;
extern std::shared_ptr<ActivationTimer> gActivationTimer;
extern std::shared_ptr<platform::TCPSocket> gTCPSync;  // the sync socket
extern std::shared_ptr<platform::TCPSocket> gTCPKey;   // the pairing socket

// Link state.
extern std::string gPassCode;
extern bool gRegistSyncListen, gRegistKeyListen, gRegistSync, gRegistKey, gRegistComp;
extern std::shared_ptr<SnapquilRegister> registKey, registSync, registComp;
extern std::vector<std::shared_ptr<SnapquilBrowser>> gBrowser;
extern std::vector<std::shared_ptr<SnapquilLookup>> gLookup;
extern std::string gSyncIP;
extern bool gForceActivate;
extern int32_t gCount;
extern std::string gCompIP, gKeyIP;
extern std::string gRecieveData;
extern uint32_t gRecieveSize;

}  // namespace SnapquilModule
