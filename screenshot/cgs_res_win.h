#pragma once
// The shot result window: the parts list, the display options, the background colour and the
// composed picture; Add makes a picture clip of what it shows.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "imaging/pic_cc.h"
#include "platform/controls.h"
#include "platform/listbox.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "screenshot/shot_data.h"
#include "ui/main/picture_button.h"

class CGSResWin : public platform::Window {
 public:
  CGSResWin();
  ~CGSResWin() override;

  std::shared_ptr<ShotDataClass> mData;
  bool mInited = false;
  std::int32_t mMouseDownX = 0;
  std::int32_t mMouseDownY = 0;
  std::int32_t mMouseDownList = -1;
  MyCGSWinPtr mMouseDownCGS;

  platform::CheckBox* CursorCB = nullptr;
  platform::CheckBox* BackCB = nullptr;
  platform::Rectangle* ColorRT = nullptr;
  platform::CheckBox* DesktopCB = nullptr;
  platform::CheckBox* IconCB = nullptr;
  RavBtnCV* ZoomInBtn = nullptr;
  RavBtnCV* ZoomOutBtn = nullptr;
  platform::PushButton* PushButton1 = nullptr;
  platform::Listbox* dlb = nullptr;
  platform::WindowSplitter* wsp = nullptr;
  PicCC* sscc = nullptr;
  std::unique_ptr<platform::Timer> UpdateTimer;

  static std::string kTarget(const std::string& language = "");
  static std::string kPreview(const std::string& language = "");

  // With a job: takes it over, fills the controls and the list, composes. Without: composes again.
  void ShowShotResult(const std::shared_ptr<ShotDataClass>& job);
  void SetListData();
  void UpdateScreenShotMenu();
  void UpdateScreenShotFull();
  void UpdateScreenShotWindow();

  // The handlers, public so that tests raise them as the platform does.
  bool ColorRT_MouseDown();
  bool CursorCB_MouseWheel(int x, int y, int deltaX, int deltaY);
  bool sscc_MouseDown(int x, int y);
  void sscc_MouseDrag(int x, int y);
  void PushButton1_Action();
  bool dlb_CellClick(int row, int column, int x, int y);
  bool dlb_CellBackgroundPaint(platform::Graphics& g, int row, int column);
  bool dlb_DragReorderRows(int newPosition, int parentRow);
  void dlb_DoubleClick();
  void UpdateTimer_Action();

  // The row's part: its captured window (nullptr for a screen or the menu bar) and its picture.
  MyCGSWinPtr RowWindow(int row) const;
  platform::PicturePtr RowPicture(int row) const;
  // Tags 2 to 5 of a row as numbers.
  double RowTagNumber(int row, int column) const;

  // Whether the last composition shown made a picture (Add does nothing otherwise).
  bool mHasPicture = false;
  // Handlers running on this window (it is not destroyed while one does).
  int mBusy = 0;

 protected:
  void CloseEvent() override;

 private:
  struct Part {
    MyCGSWinPtr win;
    platform::PicturePtr pic;
    platform::PicturePtr thumbnail;  // pic scaled for its cell, made at its first painting
    // A screen's part of the full picture instead of pic: cut out only when asked for (the
    // thumbnail is scaled from the part directly).
    platform::PicturePtr source;
    int cutLeft = 0, cutTop = 0, cutWidth = 0, cutHeight = 0;
  };
  std::map<std::string, Part> mParts;
  int mNextPart = 0;
  std::uint64_t mGeneration = 0;

  void SetRowPart(int row, const MyCGSWinPtr& win, const platform::PicturePtr& pic);
  void SetRowFrame(int row, double left, double top, double width, double height);
  void OptionChanged(platform::CheckBox* box, bool& field);
  // Shows a composition; first: the first showing's sizing. False when a newer composition ran
  // meanwhile (nothing is shown then).
  bool ShowComposition(platform::PicturePtr pic, platform::PicturePtr mask, std::uint64_t generation, bool sizeWindow,
            bool fit, bool applyMinimum);
};

// The thumbnail rule: the size a picture of that size is scaled to and where it goes in the
// 84 by 84 cell; false for an empty picture.
struct ThumbPlace {
  int width = 0, height = 0, x = 0, y = 0;
};
bool ThumbnailPlace(int pictureWidth, int pictureHeight, ThumbPlace& place);
// Where a picture centred on its frame starts (the rule the window composition uses for its
// bounds and its drawing alike).
int PlacedEdge(double frameEdge, double frameSize, int pictureSize);
