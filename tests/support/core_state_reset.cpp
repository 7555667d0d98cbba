/*
 * Puts the shared globals back by plain assignment, so what one test leaves behind does not reach
 * the next; a global without a line here keeps its value.
 */
#include "tests/support/core_state_reset.h"

#include "clip/data_class.h"
#include "core/core_state.h"
#include "statusitem/specific_folder.h"
#include "statusitem/status_item.h"

namespace SnapquilModule {

void ResetState() {
  gMyClientName.clear();
  gMyClientService.clear();
  gVersion.clear();
  gMode = 0;
  gPlaySound = true;
  gShowList = false;
  gClipCheck = true;
  gAutoSend = true;
  gSyncMinimize = false;
  gSyncWinPosX = gSyncWinPosY = 0;
  gClipFileIsClipboard = false;
  // Zero, not the 118 that the settings reader leaves: a test that needs that paste key sets it
  // after this call.
  gEvernotePasteKeyCharcode = 0;
  gEvernotePasteKeyCommand = gEvernotePasteKeyControl = false;
  gEvernotePasteKeyOption = gEvernotePasteKeyShift = false;
  gSpecificFolder.clear();
  gShowArrowForListScroll = false;
  gShowScrollIndicator = false;
  gClipTextType = 0;
  gClipTextRegEx.clear();
  gRegEx.reset();
  gServerName.clear();
  gServerService.clear();
  gRegServerName.clear();
  gRegServerService.clear();
  gClientName.clear();
  gClientService.clear();
  gRegClientName.clear();
  gRegClientService.clear();
  gData.clear();
  // One null entry, not an empty stack: its size is 1 after a reset.
  gDataStack.assign(1, nullptr);
  gUndoDataClass.reset();
  gUndoMessage.clear();
  gUndoNum = 0;
  gCpt.clear();
  gActivated = true;
  gUseFirstTime = false;
  gExSyncWin = false;
  gSelfClipping = false;
  gPrevClipboardHandle = 0;
  gRecieveData.clear();
  gRecieveSize = 0;
  StatusItemModule::gConnectStatus = 0;
}

}  // namespace SnapquilModule
