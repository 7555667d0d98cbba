#pragma once
// The main window's clip list as the clip store sees it: row i shows element i of gData. The
// window installs its list here while it is open (gExSyncWin); the store changes the array first
// and then, while the window is open, the row at the same position.
#include <cstdint>
#include <string>

namespace SnapquilModule {

class ClipListRows {
 public:
  virtual ~ClipListRows() = default;
  virtual void InsertRow(int32_t row, const std::string& text) = 0;
  // A row that does not exist throws OutOfBoundsException.
  virtual void RemoveRow(int32_t row) = 0;
  virtual void SetCell(int32_t row, int32_t column, const std::string& text) = 0;
  virtual void SetScrollPosition(int32_t position) = 0;
  virtual int32_t RowCount() const = 0;
};

// nullptr while no window list is installed.
extern ClipListRows* gClipListRows;

// The list to change: the installed one while the window is open, else nullptr.
ClipListRows* OpenClipList();

}  // namespace SnapquilModule
