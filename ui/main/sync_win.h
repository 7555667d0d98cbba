#pragma once
// The main window: a strip 230 pixels wide with the pairing panel at the top and, below it, the
// page panel of the clip list, the preview and the named clip lists. At most one exists; it is made
// on first use by its accessor (SyncWin::Get) and released when it closes, while the clip store,
// the link and the clipboard watcher go on without it.
//
// The frame (layout, lifecycle, the list layout) lives in ui/main/sync_win*.cpp; the pairing panel's
// methods and handlers, which belong to the link, in link/pairing_panel.cpp.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clip/data_class.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/listbox.h"
#include "platform/menu.h"
#include "platform/picture.h"
#include "platform/timer.h"
#include "platform/window.h"

class DataClass;
class GoogleTransHV;
class ListEditCC;
class PreviewFunctionCC;
class PreviewToolbarCC;
class RavBtnCV;
class RavBtnST;

class SyncWin : public platform::Window {
 public:
  SyncWin();
  ~SyncWin() override;

  // The accessor: the open window, made (layout, Open events, shown) when there is none. While its
  // own Open runs it already returns this window. From inside a cooperative thread the window is
  // made on the main context while the thread waits.
  static SyncWin& Get();
  // The open window, or nullptr; never makes one.
  static SyncWin* Existing();

  // ---- Fields (lost when the window closes) ----
  std::shared_ptr<DataClass> mClipMyData;
  int32_t mSelListIndex = 0;
  double mClickTime = 0;
  std::vector<platform::PicturePtr> mListBtnPic = std::vector<platform::PicturePtr>(4);
  int32_t mMdPosX = 0, mMdPosY = 0;
  bool mEditMode = false;
  int32_t mSelCount = 0;
  int32_t mShowDataCount = 0;
  int32_t mShowDataNum = 0;
  int32_t mShowDataType = 0;
  std::string mShowDataData;
  platform::PicturePtr mShowDataPic;
  std::string mShowDataImageType;
  std::string mShowDataTitle;
  int32_t mLastSelect = 0;
  bool mTextEditMode = false;
  double mPrevClickUp = 0;
  bool mLedOnOff = false;

  // ---- Controls, in creation order (owned by the window) ----
  platform::PagePanel* PreviewPanel = nullptr;
  platform::Listbox* ListD = nullptr;
  platform::TextArea* PreviewEF = nullptr;
  platform::Canvas* Canvas1 = nullptr;
  platform::Label* PreviewNameST = nullptr;
  RavBtnST* PreviewST = nullptr;
  platform::TextField* EditTitleEF = nullptr;
  platform::BevelButton* TitleOK = nullptr;
  PreviewToolbarCC* ptc = nullptr;  // the preview toolbar
  platform::Canvas* PreviewCV = nullptr;
  ListEditCC* lec = nullptr;         // the edit-mode toolbar of the clip list
  PreviewFunctionCC* pfc = nullptr;  // the preview action palette
  platform::Listbox* flb = nullptr;
  platform::ProgressWheel* DataChangePW = nullptr;
  platform::Canvas* BackCV = nullptr;
  platform::Label* StaticText2 = nullptr;
  RavBtnST* ClipFileCancelST = nullptr;
  RavBtnCV* ClipDelBtn = nullptr;
  RavBtnCV* ClipAddBtn = nullptr;
  platform::PagePanel* ServicePanel = nullptr;
  platform::TextField* PassCodeEF = nullptr;
  platform::Label* PassCodeST = nullptr;
  platform::Label* ServerNameST = nullptr;
  platform::ProgressWheel* WaitPW = nullptr;
  platform::PopupMenu* iPhonePM = nullptr;
  platform::Canvas* ActiveCV = nullptr;
  platform::PopupArrow* ListPAx = nullptr;
  std::vector<platform::Canvas*> OptionCVB;  // members 0 to 2, by index
  platform::BevelButton* RegistPB = nullptr;
  platform::Canvas* WiFiSwitch = nullptr;
  platform::Canvas* PassCodeServerCV = nullptr;
  platform::Label* PassCodeST1 = nullptr;
  std::vector<platform::Label*> PCSerST;  // members 0 to 3, by index
  platform::TextArea* RecHexTA = nullptr;
  platform::TextArea* RecieveTA = nullptr;
  platform::Listbox* ListCx = nullptr;
  platform::Listbox* ListSx = nullptr;
  platform::Listbox* ListRx = nullptr;
  platform::Label* StatusST = nullptr;
  GoogleTransHV* gthv = nullptr;  // the translation viewer, hidden; no web engine before its first request
  platform::Label* StaticText1 = nullptr;
  platform::PushButton* ClipFileCancelBtn = nullptr;
  platform::PushButton* ClipFileOKBtn = nullptr;
  platform::Canvas* listDScrCV = nullptr;

  // The window's timers, created off.
  std::unique_ptr<platform::Timer> StatusEraseTimer, MinimizeTimer, MakePassCodeTimer, listDScrTM,
      CheckLedTimer;

  // ---- The frame (ui/main) ----
  void Layout();
  void CreateControls();
  void Event_Open();
  void Event_Close();
  void Event_Moved();
  void Event_Minimize();
  void Event_Activate();
  void Event_EnableMenuItems();
  // Binds Edit > Copy to EditCopy_Action (once, while the window is made).
  void AddMenuHandlers();
  // Edit > Copy; true when handled.
  bool EditCopy_Action();
  void MinimizeTimer_Action();
  void DoShowList();
  void ListPAx_Open();
  bool ListPAx_MouseDown(int x, int y);
  // The clip list ends at the window's bottom edge, whatever the window's height and wherever the
  // pairing panel left the list pages; the list pages reach at least as far.
  void FitListToWindow();

  // ---- The clip list: rows, painting, gestures, drops (ui/main/clip_list*.cpp) ----
  // The list's press: records the press (mSelListIndex, mMdPosX/Y, mClickTime); true when the
  // list's drag and release handlers get the rest of the press. A contextual press is recorded
  // and not claimed.
  bool ListD_MouseDown(int x, int y);
  // Sends the clip of that row to the paired device (one send thread), with the held sound.
  void DoDataTransmitToDevice(int32_t row, bool sound);
  // Binds the list's, the indicator's and its timer's events to the handlers below.
  void BindClipList();
  void ListD_Open();
  bool ListD_CellBackgroundPaint(platform::Graphics& g, int row, int column);
  void ListD_MouseDrag(int x, int y);
  void ListD_MouseUp(int x, int y);
  bool ListD_CellClick(int row, int column, int x, int y);
  bool ListD_MouseWheel(int x, int y, int deltaX, int deltaY);
  void ListD_MouseExit();
  void ListD_DropObject(platform::DragItem& obj);
  void listDScrCV_Open();
  void listDScrTM_Action();
  void ShowListDScroll();
  // Keep the pressed row (mSelListIndex) and the edit-mode anchor (mLastSelect) on their clips when
  // a row is inserted or removed above them; a removed pressed row leaves -1. Every code that
  // inserts or removes rows of ListD calls them (the clip store's inserts and removals do).
  void ClipRowInserted(int32_t row);
  void ClipRowRemoved(int32_t row);
  // Removes row and clip together (the row must exist in both) and marks the store changed.
  void RemoveClipRow(int32_t row);
  // The clip of the last press, which a hold sends while it is still in the list.
  std::shared_ptr<DataClass> mPressedClip;
  // (end of the clip list)

  // ---- Edit mode, grouping, named clip lists and the toolbars (ui/main/clip_edit*.cpp) ----
  void DoEditModeSelItemEdit();
  void DoEditModeSelItemCancel();
  // Groups the checked clips into one group clip. Refused with a message, nothing removed, when
  // their items come to more than kMaxGroupItems or no group clip can be made; the checked clips
  // leave the list only once the group exists.
  void DoDataGroup();
  void DoDataUngroup();
  // Adds each item of the clip's raw message as a clip of its own (a picture item whose bytes do
  // not decode as a clip of its bytes); the clip passed in is neither removed nor changed. False
  // when no item clip was made.
  bool DoSeparateData(const std::shared_ptr<DataClass>& group);
  // Ungroups the clip of that row: its item clips are made first, every item kept, and only when
  // there is at least one is the row removed (with its clip) and are they added. False (nothing
  // changed) for a row that does not exist, a clip that gives no items, or a group of more items
  // than one ungrouping adds (the user is told). The toolbar and the context menu use it.
  bool UngroupClipAt(int32_t row);
  // True when ungrouping the clip decodes pictures (an item of its message has picture bytes).
  static bool UngroupDecodes(const DataClass& group);
  void DoDataDelete();
  // Entries of the "items" array of the clip's raw message; 1 when it does not parse.
  int32_t GetCountItems(const DataClass& clip) const;
  // Counts the checked rows: Clear from one, Group from two.
  void CheckEditModeSelectItem();
  // A click on the check place of a row in edit mode (the list's click handling calls it): toggles
  // the row between checked and not, with Shift the rows up to the anchor too, makes the row the
  // anchor and sets the four edit-layout buttons from the new count.
  void EditModeCheckRow(int32_t row, bool shift);
  // The selection changed: outside edit mode the single-clip buttons follow the selected row.
  void ListD_Change();
  // The clip list's row state (column 1), "" for a row that does not exist.
  std::string RowState(int32_t row) const;

  void lec_Open();
  void lec_DoEdit();
  void lec_DoEditCancel();
  void lec_DoGroup();
  void lec_DoClear();
  void lec_DoClearS();
  void lec_DoUnGroupS();
  void lec_DoSaveS();
  void lec_DoSendS();
  void lec_DoSend();
  void lec_DoMove();
  void lec_ListUpDown(bool down);
  bool lec_IsEditMode();
  void lec_ActionSelectClip();

  // Named clip lists: the page of lists (page 2), known by their file names.
  void UpdateClipDataFileList();
  void SetClipDelBtnIcon(bool enabled);
  void MakeNewClipData();
  void ClipFileDoSelect(int32_t row);
  // Moves the clips after the 150th of the current list to the front of "Old clipping" (made
  // when missing, under that name). The file is read whole and replaced first; only then do the
  // clips leave the list. False (told, all kept) when it could not be read or written.
  bool CheckOldClipDataFile();
  // Moves the checked clips into the list of that clip file, then leaves edit mode. The current
  // list, an unknown file, or a target that cannot be read or written: told, nothing moves, edit
  // mode and the checks stay.
  bool DoDataMoveTo(const std::string& fileName);
  // The Move menu: the other lists, in catalogue order, each item tagged with its file name.
  platform::MenuItemPtr MakeMoveMenu() const;

  void flb_Change();
  bool flb_CellTextPaint(platform::Graphics& g, int row, int column, int x, int y);
  bool flb_CellBackgroundPaint(platform::Graphics& g, int row, int column);
  void flb_CellLostFocus(int row, int column);
  bool flb_CellClick(int row, int column, int x, int y);
  void flb_DoubleClick();
  void BackCV_Open();
  void ClipFileCancelST_Action();
  void ClipFileCancelBtn_Action();
  void ClipFileOKBtn_Action();
  void ClipDelBtn_Open();
  void ClipDelBtn_Action();
  void ClipAddBtn_Open();
  void ClipAddBtn_Action();
  // True while a switch of lists runs (it lets events run and must not be entered again).
  bool mClipFileSwitching = false;
  // (end of edit mode and clip lists)

  // ---- Clip commands (ui/commands/) ----
  // The chosen item of the clip context menu: its command takes its place in the line of clip
  // commands (ui/commands/command_line.h) with the clip pressed, and runs on it when its turn comes
  // (RunListContext).
  void DoListContext(const platform::MenuItemPtr& item);
  void RunListContext(const platform::MenuItemPtr& item, const std::shared_ptr<DataClass>& clip);
  // Edit > Copy and the list's Cut and Copy.
  void DoListCutCopy(const std::string& command);
  void DoListPaste();
  void DoDataSave(int32_t row);
  // Saves picture bytes as they are (JPEG, PNG, TIFF) or exports the picture (any other type, or
  // no bytes); picture may be nil when the bytes are saved as they are.
  static void SaveImageData(ClipBytes bytes, const platform::PicturePtr& picture, const std::string& title,
                            const std::string& type);
  // The clip menu of the recorded press (mSelListIndex), nil when none is offered (no row and
  // nothing to paste). Remembers the pressed clip for the dispatch.
  platform::MenuItemPtr MakeListContextMenu();
  // The contextual press on the list: builds the menu, shows it at the pointer and runs the choice.
  void ShowListContextMenu();
  // The two submenus every clip menu takes (items made by CommandItem, ui/commands/command_registry.h).
  platform::MenuItemPtr MakeTransformMenu();
  platform::MenuItemPtr MakeStrConvMenu();
  // Opens the http, https and mailto links of the text (asks first when there are many).
  void DoShowURL(const std::string& text);
  // The commands below take a row of gData and find their clip again by identity after every
  // dialog or yield; a row that names no clip, or a clip gone meanwhile, does nothing.
  void DoDataStringConvert(int32_t row, const std::string& caption);
  void DoDataReplaceEOL(int32_t row, const std::string& caption);
  void DoDataConvertCode(int32_t row, const std::string& caption);
  void DoDataSaveRawData(int32_t row);
  void DoDataExport(int32_t row);
  void DoDataExportToFolder(int32_t row, const platform::FolderItemPtr& folder);
  void DoDataTransform(int32_t row, const std::string& caption);
  // kind: 0 from the clip list's menu, 1 from the text preview's.
  void DoDataTranslate(int32_t row, const platform::MenuItemPtr& item, int32_t kind);
  void DoDataToTwitter(int32_t row);
  void DoDataToEvernote(int32_t row);
  // The index of that clip object in gData now; -1 when it is no longer there.
  static int32_t FindClipRow(const std::shared_ptr<DataClass>& clip);
  // The clip at that index of gData, nil outside.
  static std::shared_ptr<DataClass> ClipAt(int32_t row);
  // The clip pressed when the clip menu was built.
  std::weak_ptr<DataClass> mMenuClip;
  // (end of clip commands)

  // ---- The preview pane (ui/commands/preview*.cpp) ----
  // Shows page `page` (clamped to the clip's pages) of the clip: its own value on page 0, item
  // page + 1 of its message on later pages. The list opens it after marking the row "Showing". A
  // picture that must be decoded first is decoded in the line of clip commands (aside, while it
  // waits): called on the main context the page then shows later, in the window open by then.
  void ShowPreview(const std::shared_ptr<DataClass>& clip, int32_t page);
  // A page's value as ShowPreview read it: the text or picture, a picture's bytes and type code;
  // missing for an item that has neither.
  struct PreviewPage {
    DataValue value;
    std::string bytes;
    std::string type;
    bool missing = false;
  };
  void ShowPreviewValue(const std::shared_ptr<DataClass>& clip, int32_t page, PreviewPage shown);
  // A sideways wheel turn over the preview: beyond +20 the previous page, beyond -20 the next.
  void ShowPreviewPage(int32_t delta);
  // "Back": leaves title editing without writing, clears the "Showing" marks, shows the list.
  void PreviewST_Action();
  void ptc_LeftArrowDown();
  void ptc_RightArrowDown();
  void ptc_DoFunction();
  void pfc_Open();
  void pfc_MouseDownAction(int32_t index);
  // The value of item n (from 1) of the clip's message, its kind in type (0 text, 1 picture);
  // n below 1 gives the clip's own value. Nothing for an item that is missing or no picture.
  DataValue GetNthData(const std::shared_ptr<DataClass>& clip, int32_t n, int32_t& type);
  bool PreviewEF_MouseDown(int x, int y);
  bool PreviewEF_MouseWheel(int x, int y, int deltaX, int deltaY);
  // "Edit" starts editing the title (and a single text clip's text); "Save" writes the changes
  // into the shown clip.
  void TitleOK_Action();
  void TitleOK_MouseEnter();
  void PreviewCV_Open();
  bool PreviewCV_MouseDown(int x, int y);
  bool PreviewCV_MouseWheel(int x, int y, int deltaX, int deltaY);
  void PreviewCV_DoubleClick(int x, int y);
  // The first row whose column 0 reads "Showing" (threads may run once per row passed); -1 with
  // none. Its clip is the element of gData at that row.
  int32_t FindShowingRow();
  // The clip of that row, nil with none.
  std::shared_ptr<DataClass> ShowingClip();
  // The clip object the pane shows (set when a page of it shows, cleared by "Back"). Title and
  // text editing write into it wherever it is in the store by then, and put it back into the
  // history when it has left it meanwhile (a copy of its text replaced it), so a save never goes
  // to another clip or nowhere.
  std::shared_ptr<DataClass> mShownClip;
  // Marks that row "Showing" and clears the mark of every other row.
  void MarkShowingRow(int32_t row);
  // Binds the preview page's events (from CreateControls).
  void BindPreviewEvents();
  // (end of the preview pane)

  // ---- The pairing panel (link/pairing_panel.cpp) ----
  void ShowServicePanel(bool show);
  void SetServicePanelBackpic();
  void CheckBonjourClientRegist();
  void CheckBonjourServerRegist();
  void DoDeviceDetection();
  void DoOption(const platform::MenuItemPtr& item);
  // The option menu of member `index`, as OptionCVB_MouseDown shows it.
  platform::MenuItemPtr MakeOptionMenu(int index);
  // The paired device's name on page 1, as one line of plain text.
  void ShowServerName(const std::string& name);
  // The four digits of gPassCode at once / their animation from gCount.
  void ShowPassCode();
  void StartPassCodeAnimation();
  // No digits (the animation stopped): nothing listens for the pass code, so none is shown.
  void HidePassCode();
  // After a pairing that ended without a partner: the popup, its caption and the field enabled
  // again while devices are listed, "Add" as the field allows, the busy wheel hidden.
  void RestorePairingControls();
  // The option menu's "Cancel registration": the first registered device of the mode becomes
  // current (page 1), or the panel hides; then the window closes.
  void CancelRegistration();
  // Lives as long as the window object: a panel routine that gave way (inside the link check)
  // looks at it before it touches the window again.
  std::shared_ptr<int> mPanelToken = std::make_shared<int>(0);

  void ServicePanel_Change();
  void PassCodeEF_Open();
  void PassCodeEF_TextChange();
  void ServerNameST_Open();
  void iPhonePM_Open();
  void ActiveCV_Open();
  bool OptionCVB_MouseDown(platform::Canvas& member, int x, int y);
  void OptionCVB_MouseEnter(platform::Canvas& member);
  void RegistPB_Action();
  void WiFiSwitch_Open();
  bool WiFiSwitch_MouseDown(int x, int y);
  void WiFiSwitch_MouseEnter();
  void StatusEraseTimer_Action();
  void MakePassCodeTimer_Action();
  void CheckLedTimer_Action();

  // ---- Text constants ("SyncWin.kName", English fallback) ----
  static std::string kCut(const std::string& language = "");
  static std::string kCopy(const std::string& language = "");
  static std::string kPaste(const std::string& language = "");
  static std::string kClear(const std::string& language = "");
  static std::string kSaveData(const std::string& language = "");
  static std::string kSaveRawData(const std::string& language = "");
  static std::string kTextData(const std::string& language = "");
  static std::string kImageData(const std::string& language = "");
  static std::string kPassCode(const std::string& language = "");
  static std::string kPassRegist(const std::string& language = "");
  static std::string kPassCodeS(const std::string& language = "");
  static std::string kShowURL(const std::string& language = "");
  static std::string kUntitled(const std::string& language = "");
  static std::string kExportData(const std::string& language = "");
  static std::string kHasSameNameFolder(const std::string& language = "");

 protected:
  void Open() override;
  void CloseEvent() override;
  void Moved() override;
  void MinimizeEvent() override;
  void Activate() override;
  void EnableMenuItems() override;
  bool MenuAction(const std::string& item) override;
  // Escape closes the preview's action palette, as its cancel row does.
  bool KeyDown(const std::string& key) override;
  void Resized() override;

 private:
  struct Rows;
  std::unique_ptr<Rows> mRows;  // ListD as the clip store sees it, installed while open
  // Fits the list again once the code that changed the height or the list's place has finished.
  std::unique_ptr<platform::Timer> mFitTimer;
};
