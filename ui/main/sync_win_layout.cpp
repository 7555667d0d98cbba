// The main window's make-up: its own properties, then its controls one by one in creation order
// (later controls lie above earlier ones), each with its parent, page, place, size and settings,
// and the window's handlers bound to their events. Positions are window coordinates, for nested
// controls too. Only the left strip 230 pixels wide is ever seen: the controls laid out right of
// it or above the top exist all the same.
#include "core/resources.h"
#include "core/text_constants.h"
#include "platform/controls.h"
#include "platform/listbox.h"
#include "platform/timer.h"
#include "ui/main/list_edit_cc.h"
#include "ui/main/picture_button.h"
#include "ui/main/preview_function_cc.h"
#include "ui/main/preview_toolbar_cc.h"
#include "ui/main/sync_win.h"
#include "ui/main/text_link_button.h"
#include "web/google_trans_hv.h"

namespace {

using platform::Label;

// Takes a Label reference, so the RavBtnST buttons below can be passed too and get their text
// settings the same way as plain labels.
void LabelLook(Label& l, const std::string& text, double size, bool bold, platform::Color color, int align) {
  l.SetText(text);
  l.SetTextSize(size);
  l.SetBold(bold);
  l.SetTextColor(color);
  l.SetTextAlign(align);
}

// The three lists laid out out of sight, which nothing fills.
void HiddenList(platform::Listbox& l) {
  l.SetColumnCount(4);
  l.SetHasHeading(true);
  l.SetHeading(0, "Name");
  l.SetHeading(1, "IP");
  l.SetHeading(2, "Host");
  l.SetHeading(3, "Found using");
  l.SelectionType = platform::Listbox::SelectionSingle;
}

// Only the look is set here. The caller has already placed the area at x 257 or beyond, right of
// the visible 230 pixels.
void HiddenTextArea(platform::TextArea& t) {
  t.SetTextSize(11);
  t.SetBackColor(0xFFFFFF);
}

// The timer comes back switched off, so making one starts nothing: its action runs only after
// other code sets a running mode. The callers' actions capture the window's this pointer, so a
// timer must not outlive its window.
std::unique_ptr<platform::Timer> WindowTimer(const char* name, int period, std::function<void()> action) {
  auto t = std::make_unique<platform::Timer>(std::move(action));
  t->SetName(name);
  t->SetPeriod(period);
  t->SetMode(platform::Timer::ModeOff);
  return t;
}

}  // namespace

// The height is the sum of the two stacked panels: ServicePanel takes 0 to 60 and PreviewPanel 60
// to 547. ShowServicePanel later sets other heights.
void SyncWin::Layout() {
  SetTitle("Snapquil Vaxil");
  SetResizable(false);
  SetWidth(881);
  SetHeight(547);
  SetMinimumSize(64, 64);
  SetMaximumSize(32000, 32000);
}

// Fills the window's control members, so it has to run before any method that goes through them.
// The order of the blocks is also the stacking order, so moving one can put a control behind
// another. Events are bound at the very end, when the pointers they go through are set.
void SyncWin::CreateControls() {
  using namespace SnapquilModule;
  using platform::Listbox;

  // 1-19: the list pages: clip list (0), preview (1), named clip lists (2).
  PreviewPanel = &Add<platform::PagePanel>("PreviewPanel", 0, 60, 230, 487, 3);

  // The top is a window coordinate: 93 is 33 pixels below the panel's own top at 60, which leaves
  // room for the lec toolbar on the same page.
  ListD = &PreviewPanel->AddToPage<Listbox>(0, "ListD", 0, 93, 230, 435);
  ListD->SetColumnCount(2);
  // The second column has width 0: it belongs to each row but takes no room on screen.
  ListD->SetColumnWidths(",0");
  ListD->SetHasHeading(false);
  ListD->SetScrollBarVertical(false);
  ListD->SetDefaultRowHeight(68);
  ListD->SelectionType = Listbox::SelectionMultiple;

  // Fills the space between the title row and the toolbar: it starts at 118, two pixels below
  // EditTitleEF, and ends at 118 + 285 = 403, where ptc begins.
  PreviewEF = &PreviewPanel->AddToPage<platform::TextArea>(1, "PreviewEF", 0, 118, 230, 285);
  PreviewEF->SetTextSize(11);
  PreviewEF->SetBackColor(0xC6E5FF);
  PreviewEF->SetReadOnly(true);

  Canvas1 = &PreviewPanel->AddToPage<platform::Canvas>(1, "Canvas1", 0, 60, 230, 33);
  Canvas1->SetBackdrop(navbar_brack());

  // A child of Canvas1, yet still placed by window coordinates: 69 puts it 9 pixels below the
  // canvas top at 60.
  PreviewNameST = &Canvas1->Add<Label>("PreviewNameST", 60, 69, 160, 20);
  LabelLook(*PreviewNameST, kTextData(), 11, true, 0xF7F7F7, Label::AlignLeft);

  PreviewST = &Canvas1->Add<RavBtnST>("PreviewST", 18, 70, 30, 20);
  LabelLook(*PreviewST, kBack(), 10, true, 0xFFFFFF, Label::AlignCenter);
  PreviewST->mMd = false;
  PreviewST->mOrgColor = 0x000000;

  // The title starts out read-only. It ends at 3 + 175 = 178, four pixels before TitleOK, and the
  // two share the same top and height so they read as one row.
  EditTitleEF = &PreviewPanel->AddToPage<platform::TextField>(1, "EditTitleEF", 3, 96, 175, 20);
  EditTitleEF->SetTextSize(11);
  EditTitleEF->SetBold(true);
  EditTitleEF->SetText(kUntitled());
  EditTitleEF->SetReadOnly(true);
  EditTitleEF->SetTextColor(0x1F1F1F);
  EditTitleEF->SetBackColor(0xE9E9E9);

  TitleOK = &PreviewPanel->AddToPage<platform::BevelButton>(1, "TitleOK", 182, 96, 44, 20);
  TitleOK->SetTextSize(10);
  TitleOK->SetCaption(kEdit());

  ptc = &PreviewPanel->AddToPage<PreviewToolbarCC>(1, "ptc", 0, 403, 230, 33);

  // Overlaps the toolbar: ptc covers 403 to 436 and this canvas starts at 422. Being created
  // later, it lies above ptc in those 14 pixels.
  PreviewCV = &PreviewPanel->AddToPage<platform::Canvas>(1, "PreviewCV", 0, 422, 230, 30);

  lec = &PreviewPanel->AddToPage<ListEditCC>(0, "lec", 0, 60, 230, 33);
  lec->mEditMode = 0;

  // Starts hidden because it lies over the lower part of PreviewCV, from 437 on. Something else
  // has to make it visible.
  pfc = &PreviewPanel->AddToPage<PreviewFunctionCC>(1, "pfc", 0, 437, 230, 139);
  pfc->SetVisible(false);

  flb = &PreviewPanel->AddToPage<Listbox>(2, "flb", 0, 93, 230, 343);
  flb->SetColumnCount(4);
  // The three fixed widths add up to 32 + 50 + 34 = 116, which leaves 114 of the 230 pixels for
  // the starred column.
  flb->SetColumnWidths("32,*,50,34");
  flb->SetHasHeading(false);
  flb->GridLinesHorizontal = true;
  flb->SetDefaultRowHeight(30);
  flb->SelectionType = Listbox::SelectionSingle;
  flb->SetTextSize(13);
  flb->SetBold(true);
  // Columns count from 0, so this is the third one, 50 pixels wide, which shows 1234 in the row
  // added below.
  flb->SetColumnAlignment(2, Listbox::AlignRight);
  flb->AddRow(std::vector<std::string>{" ", "Clipbord", "1234", ">"});

  // Belongs to the list and is centred across it: 99 pixels stay free on either side of its 32.
  // Hidden until something shows it.
  DataChangePW = &flb->Add<platform::ProgressWheel>("DataChangePW", 99, 227, 32, 32);
  DataChangePW->SetVisible(false);

  BackCV = &PreviewPanel->AddToPage<platform::Canvas>(2, "BackCV", 0, 60, 230, 33);
  BackCV->SetBackdrop(navbar_brack());

  StaticText2 = &BackCV->Add<Label>("StaticText2", 63, 70, 90, 20);
  LabelLook(*StaticText2, kFolder(), 14, true, 0xFFFFFF, Label::AlignLeft);

  ClipFileCancelST = &BackCV->Add<RavBtnST>("ClipFileCancelST", 18, 70, 30, 20);
  LabelLook(*ClipFileCancelST, kBack(), 10, true, 0xFFFFFF, Label::AlignCenter);
  ClipFileCancelST->mMd = false;
  ClipFileCancelST->mOrgColor = 0x000000;

  // This button and ClipAddBtn are children of the page, not of BackCV, though they sit inside its
  // 60 to 93 band. They show above the bar only because they are created after it.
  ClipDelBtn = &PreviewPanel->AddToPage<RavBtnCV>(2, "ClipDelBtn", 195, 67, 24, 22);
  ClipDelBtn->SetHelpTag(kDelete());
  ClipDelBtn->SetBackdrop(MinusBtnPicD());
  ClipDelBtn->EraseBackground = false;
  ClipDelBtn->mMd = false;
  // The qualified name calls the base class version directly, bypassing any SetEnabled that
  // RavBtnCV may have of its own. The button starts disabled.
  ClipDelBtn->platform::Control::SetEnabled(false);

  ClipAddBtn = &PreviewPanel->AddToPage<RavBtnCV>(2, "ClipAddBtn", 163, 67, 24, 22);
  ClipAddBtn->SetHelpTag(kAdd());
  ClipAddBtn->SetBackdrop(PlusBtnPicS());
  ClipAddBtn->EraseBackground = false;
  ClipAddBtn->mMd = false;

  // 20-38: the pairing panel: pairing form (0), paired device (1), pass-code display (2).
  ServicePanel = &Add<platform::PagePanel>("ServicePanel", 0, 0, 230, 60, 3);

  PassCodeEF = &ServicePanel->AddToPage<platform::TextField>(0, "PassCodeEF", 82, 30, 64, 24);
  PassCodeEF->SetTextSize(18);
  PassCodeEF->SetBold(true);
  PassCodeEF->SetTextAlign(Label::AlignCenter);
  // Four characters match the length of the initial text and the four PCSerST digit labels on page
  // 2.
  PassCodeEF->SetLimitText(4);
  PassCodeEF->SetText("0000");
  PassCodeEF->SetEnabled(false);

  PassCodeST = &ServicePanel->AddToPage<Label>(0, "PassCodeST", 0, 35, 80, 20);
  LabelLook(*PassCodeST, kPassCode(), 11, false, 0x000000, Label::AlignRight);
  PassCodeST->SetEnabled(false);

  ServerNameST = &ServicePanel->AddToPage<Label>(1, "ServerNameST", 37, 7, 190, 24);
  LabelLook(*ServerNameST, "ServerName", 14, true, 0x000000, Label::AlignLeft);

  // Sits inside the right end of its parent label: the label spans 37 to 227, the wheel 208 to
  // 224.
  WaitPW = &ServerNameST->Add<platform::ProgressWheel>("WaitPW", 208, 10, 16, 16);
  WaitPW->SetVisible(false);

  iPhonePM = &ServicePanel->AddToPage<platform::PopupMenu>(0, "iPhonePM", 5, 5, 220, 20);
  iPhonePM->SetEnabled(false);

  ActiveCV = &ServicePanel->AddToPage<platform::Canvas>(1, "ActiveCV", 0, 0, 32, 32);
  ActiveCV->SetBackdrop(ledoffMy1());

  ListPAx = &ServicePanel->AddToPage<platform::PopupArrow>(1, "ListPAx", 115, 38, 10, 10);
  ListPAx->SetFacing(platform::PopupArrow::FacingDown);
  ListPAx->SetVisible(false);

  // Sized before any canvas is made, because option stores by index and the canvases are created
  // in the order 1, 0, 2. All three slots must be filled by the time the mouse events are bound,
  // since that loop dereferences every entry.
  OptionCVB.assign(3, nullptr);
  // Gives each option canvas its number and files it under the same number. The index must be 0 to
  // 2. It equals the page the canvas is on: 0 the form, 1 the paired device, 2 the pass code
  // display.
  auto option = [&](int index, platform::Canvas& member) {
    member.SetIndex(index);
    member.SetBackdrop(option_button());
    OptionCVB[static_cast<std::size_t>(index)] = &member;
  };
  option(1, ServicePanel->AddToPage<platform::Canvas>(1, "OptionCVB", 207, 38, 16, 16));

  RegistPB = &ServicePanel->AddToPage<platform::BevelButton>(0, "RegistPB", 153, 32, 40, 22);
  RegistPB->SetTextSize(11);
  RegistPB->SetCaption(kPassRegist());
  RegistPB->SetEnabled(false);

  option(0, ServicePanel->AddToPage<platform::Canvas>(0, "OptionCVB", 203, 35, 16, 16));

  WiFiSwitch = &ServicePanel->AddToPage<platform::Canvas>(1, "WiFiSwitch", 5, 38, 43, 16);

  PassCodeServerCV = &ServicePanel->AddToPage<platform::Canvas>(2, "PassCodeServerCV", 0, 0, 230, 60);
  PassCodeServerCV->SetBackdrop(PassCodeServer());

  PassCodeST1 = &PassCodeServerCV->Add<Label>("PassCodeST1", 0, 7, 230, 20);
  LabelLook(*PassCodeST1, kPassCodeS(), 11, true, 0xFFFFFF, Label::AlignCenter);
  PassCodeST1->SetEnabled(false);

  // Holds the digits from left to right, so slot 0 is the first character of the code. The loop
  // below fills every slot.
  PCSerST.assign(4, nullptr);
  // Left edges set by hand: the steps are 23, 25 and 24 pixels, so they can't be computed from one
  // spacing.
  const int digitLeft[4] = {71, 94, 119, 143};
  for (int i = 0; i < 4; ++i) {
    Label& digit = PassCodeServerCV->Add<Label>("PCSerST", digitLeft[i], 30, 16, 20);
    digit.SetIndex(i);
    // Blank until a pass code is listened for: "0000" would read as one.
    LabelLook(digit, "", 14, true, 0xFFFFFF, Label::AlignCenter);
    PCSerST[static_cast<std::size_t>(i)] = &digit;
  }

  option(2, PassCodeServerCV->Add<platform::Canvas>("OptionCVB", 207, 38, 16, 16));

  // 39-54: out of sight.
  RecHexTA = &Add<platform::TextArea>("RecHexTA", 567, 199, 290, 265);
  HiddenTextArea(*RecHexTA);
  RecieveTA = &Add<platform::TextArea>("RecieveTA", 257, 199, 290, 264);
  HiddenTextArea(*RecieveTA);

  StatusEraseTimer = WindowTimer("StatusEraseTimer", 800, [this] { StatusEraseTimer_Action(); });

  // The three lists are created from the bottom up: this one covers 127 to 187, ListSx 67 to 127
  // and ListRx 7 to 67, so they touch without overlapping.
  ListCx = &Add<Listbox>("ListCx", 257, 127, 600, 60);
  HiddenList(*ListCx);
  ListSx = &Add<Listbox>("ListSx", 257, 67, 600, 60);
  HiddenList(*ListSx);
  ListRx = &Add<Listbox>("ListRx", 257, 7, 600, 60);
  HiddenList(*ListRx);

  MinimizeTimer = WindowTimer("MinimizeTimer", 100, [this] { MinimizeTimer_Action(); });
  MakePassCodeTimer = WindowTimer("MakePassCodeTimer", 40, [this] { MakePassCodeTimer_Action(); });

  StatusST = &Add<Label>("StatusST", 148, -49, 100, 20);
  LabelLook(*StatusST, "status", 11, false, 0x000000, Label::AlignLeft);

  // No page and no web engine until something asks it to translate.
  gthv = &Add<GoogleTransHV>("gthv", 235, -59, 404, 34);
  gthv->mTagNum = 0;
  gthv->mType = 0;
  gthv->SetVisible(false);

  StaticText1 = &Add<Label>("StaticText1", 651, -52, 258, 20);
  LabelLook(*StaticText1, "EditField BackColor=&cA9D6FF", 0, false, 0x000000, Label::AlignLeft);

  // Both buttons lie left of the window: -70 + 60 ends at -10. Their actions are still bound
  // below, so code can reach them even though no click can.
  ClipFileCancelBtn = &Add<platform::PushButton>("ClipFileCancelBtn", -70, 404, 60, 20);
  ClipFileCancelBtn->SetCaption(kCancel());
  ClipFileOKBtn = &Add<platform::PushButton>("ClipFileOKBtn", -70, 436, 60, 20);
  ClipFileOKBtn->SetCaption("OK");
  ClipFileOKBtn->SetEnabled(false);

  listDScrCV = &Add<platform::Canvas>("listDScrCV", -54, 15, 3, 100);
  listDScrCV->DoubleBuffer = true;

  listDScrTM = WindowTimer("listDScrTM", 1500, [this] { listDScrTM_Action(); });
  CheckLedTimer = WindowTimer("CheckLedTimer", 500, [this] { CheckLedTimer_Action(); });

  // The event table: the handlers of the pairing panel and of the list layout. The clip list's,
  // the preview's and the named lists' handlers are bound by their own code once it exists.
  ServicePanel->OnChange = [this] { ServicePanel_Change(); };
  // Bound after the field got its initial text, so setting "0000" above can't reach this handler.
  // The same holds for the other initial values: a setter moved below its binding could call into
  // the window during creation.
  PassCodeEF->OnTextChange = [this] { PassCodeEF_TextChange(); };
  PassCodeEF->OnOpen = [this] { PassCodeEF_Open(); };
  ServerNameST->OnOpen = [this] { ServerNameST_Open(); };
  iPhonePM->OnOpen = [this] { iPhonePM_Open(); };
  ActiveCV->OnOpen = [this] { ActiveCV_Open(); };
  ListPAx->OnOpen = [this] { ListPAx_Open(); };
  // The handler's result is passed back to the control, so this lambda must keep its return. The
  // other mouse-down bindings do the same.
  ListPAx->OnMouseDown = [this](int x, int y) { return ListPAx_MouseDown(x, y); };
  // One pair of handlers serves all three option canvases. The pointer is captured by value, so
  // each lambda keeps its own canvas; captured by reference, it would dangle once the loop moves
  // on.
  for (platform::Canvas* member : OptionCVB) {
    member->OnMouseDown = [this, member](int x, int y) { return OptionCVB_MouseDown(*member, x, y); };
    member->OnMouseEnter = [this, member] { OptionCVB_MouseEnter(*member); };
  }
  RegistPB->OnAction = [this] { RegistPB_Action(); };
  WiFiSwitch->OnOpen = [this] { WiFiSwitch_Open(); };
  WiFiSwitch->OnMouseDown = [this](int x, int y) { return WiFiSwitch_MouseDown(x, y); };
  WiFiSwitch->OnMouseEnter = [this] { WiFiSwitch_MouseEnter(); };

  // The three toolbars, and the clip list's selection, which the edit toolbar follows.
  ListD->OnChange = [this] { ListD_Change(); };
  lec->OnOpen = [this] { lec_Open(); };
  lec->OnDoEdit = [this] { lec_DoEdit(); };
  lec->OnDoEditCancel = [this] { lec_DoEditCancel(); };
  lec->OnDoGroup = [this] { lec_DoGroup(); };
  lec->OnDoClear = [this] { lec_DoClear(); };
  lec->OnDoClearS = [this] { lec_DoClearS(); };
  lec->OnDoUnGroupS = [this] { lec_DoUnGroupS(); };
  lec->OnDoSaveS = [this] { lec_DoSaveS(); };
  lec->OnDoSendS = [this] { lec_DoSendS(); };
  lec->OnDoSend = [this] { lec_DoSend(); };
  lec->OnDoMove = [this] { lec_DoMove(); };
  lec->OnListUpDown = [this](bool down) { lec_ListUpDown(down); };
  // Unlike the toolbar's other events this one is a question: the toolbar gets its answer from the
  // window through the return value.
  lec->OnIsEditMode = [this] { return lec_IsEditMode(); };
  lec->OnActionSelectClip = [this] { lec_ActionSelectClip(); };
  ptc->OnLeftArrowDown = [this] { ptc_LeftArrowDown(); };
  ptc->OnRightArrowDown = [this] { ptc_RightArrowDown(); };
  ptc->OnDoFunction = [this] { ptc_DoFunction(); };
  pfc->OnOpen = [this] { pfc_Open(); };
  pfc->OnMouseDownAction = [this](int32_t index) { pfc_MouseDownAction(index); };

  // The page of named clip lists.
  flb->OnChange = [this] { flb_Change(); };
  flb->OnCellTextPaint = [this](platform::Graphics& g, int row, int column, int x, int y) {
    return flb_CellTextPaint(g, row, column, x, y);
  };
  flb->OnCellBackgroundPaint = [this](platform::Graphics& g, int row, int column) {
    return flb_CellBackgroundPaint(g, row, column);
  };
  flb->OnCellLostFocus = [this](int row, int column) { flb_CellLostFocus(row, column); };
  flb->OnCellClick = [this](int row, int column, int x, int y) { return flb_CellClick(row, column, x, y); };
  flb->OnDoubleClick = [this] { flb_DoubleClick(); };
  BackCV->OnOpen = [this] { BackCV_Open(); };
  ClipFileCancelST->OnAction = [this] { ClipFileCancelST_Action(); };
  // Separate from ClipFileCancelST above it: that one is the visible back label on page 2, this
  // the button outside the window, and each has its own handler.
  ClipFileCancelBtn->OnAction = [this] { ClipFileCancelBtn_Action(); };
  ClipFileOKBtn->OnAction = [this] { ClipFileOKBtn_Action(); };
  ClipDelBtn->OnOpen = [this] { ClipDelBtn_Open(); };
  ClipDelBtn->OnAction = [this] { ClipDelBtn_Action(); };
  ClipAddBtn->OnOpen = [this] { ClipAddBtn_Open(); };
  ClipAddBtn->OnAction = [this] { ClipAddBtn_Action(); };

  // The clip list's rows, gestures, drops and scroll indicator.
  BindClipList();
  // By now each control member assigned above is set, so the binding code can use any of them.
  BindPreviewEvents();
}
