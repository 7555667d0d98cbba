#pragma once
// A list of rows and columns that draws its own rows. Rows scroll whole: ScrollPosition is the
// first visible row. The paint events are asked for every visible cell, also for the empty row
// slots below the last row (row >= ListCount()).
//
// Presses follow the press protocol of platform/window.h: a MouseDown that answers true gets the
// drags and the release, and the list neither selects nor raises CellClick. Otherwise CellClick
// is raised for the cell under the press; when it answers false the list selects the row, raising
// Change when the selection changed. A double click raises DoubleClick after that, also one below
// the last row, where no row is under the pointer (the selection stays as it was). A single press
// on an editable cell of a row that was selected already opens the cell's editor, once the time for
// a double click has passed without a second press.
#include <functional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/picture.h"
#include "platform/window.h"

namespace platform {

class Listbox : public Control {
 public:
  static constexpr int TypeDefault = 0, TypeCheckbox = 2, TypeEditable = 3;
  static constexpr int SelectionSingle = 0, SelectionMultiple = 1;
  static constexpr int AlignDefault = 0, AlignLeft = 1, AlignCenter = 2, AlignRight = 3;

  Listbox();

  // Columns
  int ColumnCount() const;
  void SetColumnCount(int columns);
  // "32,*,50,34": pixels, "*" (or an empty entry) for a share of what is left.
  void SetColumnWidths(const std::string& widths);
  int ColumnWidth(int column) const;  // in pixels, for the current width
  // How a column's cell texts sit in their cells (AlignDefault is left).
  int ColumnAlignment(int column) const;
  void SetColumnAlignment(int column, int alignment);
  bool HasHeading() const;
  void SetHasHeading(bool heading);
  void SetHeading(int column, const std::string& text);
  bool GridLinesHorizontal = false;
  // A vertical scroll bar while the rows do not fit (on by default); "*" columns share the width
  // left beside it.
  bool ScrollBarVertical() const;
  void SetScrollBarVertical(bool shown);
  // The cells' text (and the cell editor's): size in points, 0 for the list's default; bold.
  double TextSize() const;
  void SetTextSize(double points);
  bool Bold() const;
  void SetBold(bool bold);
  int DefaultRowHeight() const;
  void SetDefaultRowHeight(int pixels);
  int SelectionType = SelectionSingle;
  // Rows may be dragged to another place: at the release DragReorderRows gets the row's new index
  // (counted without the row itself; parentRow is always -1) and, when it answers false, the list
  // moves the row there itself (selected, as it was pressed).
  bool EnableDragReorder = false;

  // Rows (all indexes checked: OutOfBoundsException outside)
  void AddRow(const std::string& firstCell);
  void AddRow(const std::vector<std::string>& cells);
  void InsertRow(int row, const std::string& firstCell);
  void RemoveRow(int row);
  void DeleteAllRows();
  int ListCount() const;
  int LastIndex() const { return ListCount() - 1; }
  std::string Cell(int row, int column) const;
  void SetCell(int row, int column, const std::string& text);
  std::string CellTag(int row, int column) const;
  void SetCellTag(int row, int column, const std::string& tag);
  std::string RowTag(int row) const;
  void SetRowTag(int row, const std::string& tag);
  int CellType(int row, int column) const;
  void SetCellType(int row, int column, int type);
  bool CellCheck(int row, int column) const;
  void SetCellCheck(int row, int column, bool checked);

  // Selection: ListIndex is the (first) selected row, -1 with none. Changes raise Change.
  int ListIndex() const;
  void SetListIndex(int row);
  bool Selected(int row) const;
  void SetSelected(int row, bool selected);

  // Scrolling by whole rows; a wheel notch (40 pixels) scrolls one row.
  int ScrollPosition() const;
  void SetScrollPosition(int row);
  int VisibleRows() const;  // rows that fit the list's height, the last one perhaps in part

  // The row and column at a point of the list, -1 outside any row or column.
  int RowFromXY(int x, int y) const;
  int ColumnFromXY(int x, int y) const;

  // Opens the in-place editor on a cell; CellTextChange follows each change of its text, and
  // CellLostFocus when it closes (Return, Escape, a press elsewhere, the focus leaving).
  void EditCell(int row, int column);
  void Refresh(bool eraseBackground = true);

  std::function<bool(Graphics& g, int row, int column)> OnCellBackgroundPaint;
  std::function<bool(Graphics& g, int row, int column, int x, int y)> OnCellTextPaint;
  std::function<bool(int row, int column, int x, int y)> OnCellClick;
  std::function<void(int row, int column)> OnCellLostFocus, OnCellTextChange, OnCellAction;
  std::function<void()> OnChange, OnDoubleClick;
  std::function<bool(int newPosition, int parentRow)> OnDragReorderRows;

 protected:
  // The cell's graphics has its origin at the cell's top-left and the cell's size.
  virtual bool CellBackgroundPaint(Graphics& g, int row, int column);
  // x, y: where the default text would start (left, baseline).
  virtual bool CellTextPaint(Graphics& g, int row, int column, int x, int y);
  virtual bool CellClick(int row, int column, int x, int y);
  virtual void CellLostFocus(int row, int column);
  virtual void CellTextChange(int row, int column);
  virtual void CellAction(int row, int column);  // a check box cell was switched by the user
  virtual void Change();
  virtual void DoubleClick();
  virtual bool DragReorderRows(int newPosition, int parentRow);

 private:
  friend struct ControlAccess;
  friend struct ListboxAccess;
};

}  // namespace platform
