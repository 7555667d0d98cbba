/*
 * Draws and runs a multi-column list on a Qt scroll area, with selectable rows, check boxes, cells
 * edited in place and rows dragged to a new position. The public Listbox methods check their
 * indexes and then work on the rows held by the widget, which they reach through L(impl()). Input
 * takes the other way: the widget turns a mouse, wheel or key event into a row and column, raises
 * the named event through RunHandler, and the Listbox method calls the On... hook if one is set. A
 * handler may change the rows or end the control, so the widget tests Alive() and the row index
 * again after raising an event. Columns are computed from the current size whenever they are
 * needed, and the vertical position is counted in whole rows.
 */
#include "platform/listbox.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

#include "platform/exceptions.h"
#include "platform/fonts_qt.h"
#include "platform/log.h"
#include "platform/picture_qt.h"
#include "platform/window_qt.h"

namespace platform {

// Forwards from the widget to the event methods of Listbox. ListboxWidget lives in an unnamed
// namespace, which no other source file can name, while this struct has a name that can be
// declared elsewhere. The bool results pass on the handler's answer: true means it has dealt with
// the matter and the built-in behaviour is skipped.
struct ListboxAccess {
  static bool Background(Listbox& l, Graphics& g, int r, int c) { return l.CellBackgroundPaint(g, r, c); }
  static bool Text(Listbox& l, Graphics& g, int r, int c, int x, int y) { return l.CellTextPaint(g, r, c, x, y); }
  static bool Click(Listbox& l, int r, int c, int x, int y) { return l.CellClick(r, c, x, y); }
  static void LostFocus(Listbox& l, int r, int c) { l.CellLostFocus(r, c); }
  static void TextChange(Listbox& l, int r, int c) { l.CellTextChange(r, c); }
  static void Action(Listbox& l, int r, int c) { l.CellAction(r, c); }
  static void Change(Listbox& l) { l.Change(); }
  static void DoubleClick(Listbox& l) { l.DoubleClick(); }
  static bool Reorder(Listbox& l, int newPosition, int parentRow) { return l.DragReorderRows(newPosition, parentRow); }
};

namespace {

QString QStr(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
constexpr int kHeadingHeight = 18;
// Wheel travel that moves the list by one row. An ordinary wheel click reports an angle of 120,
// which wheelEvent divides by 3 to get exactly these 40.
constexpr int kWheelNotch = 40;

// A row's cells; tags, types and checks only as far as they were set (a list of a thousand rows
// is filled in one go when its window opens).
struct Row {
  // There is a text for each column at least (see Widen), so cells may be indexed by any checked
  // column; tags may be shorter and need a size test first.
  std::vector<std::string> cells, tags;
  std::vector<int> types;
  // Sized by SetCellType along with types, so a column found in types has its entry here too.
  std::vector<char> checks;
  std::string tag;
  bool selected = false;
};

// The Qt side of a Listbox: it holds the rows and the layout settings, paints them and turns input
// into events. The scroll area's contents are not a child widget; everything is painted on the
// viewport from the row index in scroll.
class ListboxWidget : public QAbstractScrollArea {
 public:
  Listbox* owner = nullptr;
  // The flag shared with the control's Impl. While it is unset or false, owner must not be used;
  // Alive() is the test.
  std::shared_ptr<bool> alive;
  int columns = 1;
  std::vector<std::string> columnWidths;
  bool heading = false;
  std::vector<std::string> headings;
  int rowHeight = 22;
  std::vector<Row> rows;
  // Index of the topmost row shown, not a pixel offset; kept between 0 and the row count less
  // FullRows().
  int scroll = 0;
  // Wheel travel not yet worth a whole row, with its sign.
  int wheelPixels = 0;
  QLineEdit* editor = nullptr;
  // The cell under the editor, both -1 when there is none. They are plain indexes, so a row must
  // not be removed while the editor is open on it; RemoveRow and DeleteAllRows close it first.
  int editRow = -1, editColumn = -1;
  std::vector<int> alignments;
  double textSize = 0;
  bool bold = false;
  // A press on a selected row's editable cell opens the editor only when no second press makes
  // it a double click.
  QTimer pendingEdit;
  int pendingRow = -1, pendingColumn = -1;
  bool rangePending = false;  // the scroll bar's range waits for the end of a run of changes

  ListboxWidget() {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ApplyFont();
    // The bar's value is a row index, so one step is one row.
    verticalScrollBar()->setSingleStep(1);
    pendingEdit.setSingleShot(true);
    // Rows may have gone, or lost their selection or type, while the timer ran, so everything the
    // press had found is tested again before the editor opens.
    QObject::connect(&pendingEdit, &QTimer::timeout, this, [this] {
      const int r = pendingRow, c = pendingColumn;
      if (!Alive() || !isVisible() || r < 0 || r >= static_cast<int>(rows.size())) return;
      const Row& row = rows[static_cast<size_t>(r)];
      if (row.selected && static_cast<size_t>(c) < row.types.size() && row.types[static_cast<size_t>(c)] == Listbox::TypeEditable)
        OpenEditor(r, c);
    });
  }
  // The font goes on the viewport, from where painting takes its measures and the editor its font.
  // A size of 0 or less means 12.
  void ApplyFont() { viewport()->setFont(PlatformFont("System", textSize > 0 ? textSize : 12, bold)); }
  int Alignment(int column) const {
    return column < static_cast<int>(alignments.size()) ? alignments[static_cast<size_t>(column)] : Listbox::AlignDefault;
  }

  bool Alive() const { return alive && *alive; }
  int Top() const { return heading ? kHeadingHeight : 0; }
  // From the control's own size: the viewport's is known only once the list is laid out.
  int RowsHeight() const { return contentsRect().height() - Top(); }
  // Rows that fit completely, at least 1 even in a list too low for one. With 100 pixels and rows
  // of 22 it is 4; the scroll limit rests on this number, while painting rounds up to 5 to fill
  // the remaining strip.
  int FullRows() const { return std::max(1, RowsHeight() / std::max(1, rowHeight)); }
  // Worked out from the row count rather than asked of the scroll bar, whose range is brought up
  // to date later (ApplyRange). The column widths would otherwise be those of the earlier row
  // count until then.
  bool BarShown() const {
    return verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && static_cast<int>(rows.size()) > FullRows();
  }

  // The width of each column in pixels. Fixed widths are taken first, and the rest is shared
  // equally among the columns marked with a star, left empty or not given at all. For a total of
  // 201 and "50,*,*" the rest is 151: the first share gets 75 and the last takes what is left, 76,
  // so that no pixel is lost to rounding.
  std::vector<int> Widths() const {
    const int total = contentsRect().width() - (BarShown() ? verticalScrollBar()->sizeHint().width() : 0);
    // -1 marks a column that still waits for its share; a fixed width cannot be negative, so the
    // second loop can tell them apart.
    std::vector<int> w(static_cast<size_t>(columns), -1);
    int fixed = 0, shares = 0;
    for (int c = 0; c < columns; ++c) {
      const std::string width = c < static_cast<int>(columnWidths.size()) ? columnWidths[static_cast<size_t>(c)] : "*";
      if (width.empty() || width.find('*') != std::string::npos) {
        ++shares;
      } else {
        // Reads the leading digits, so text after a number is ignored and a text without a number
        // gives a column of width 0, which paintEvent skips.
        w[static_cast<size_t>(c)] = std::max(0, std::atoi(width.c_str()));
        fixed += w[static_cast<size_t>(c)];
      }
    }
    // Fixed columns wider than the list leave nothing to share: the star columns then get 0, not a
    // negative width.
    const int rest = std::max(0, total - fixed);
    int given = 0, seen = 0;
    for (int c = 0; c < columns; ++c) {
      if (w[static_cast<size_t>(c)] >= 0) continue;
      ++seen;
      const int share = seen == shares ? rest - given : rest / std::max(1, shares);
      w[static_cast<size_t>(c)] = share;
      given += share;
    }
    return w;
  }

  // -1 to the right of the last column. A column of width 0 can't be hit, as its range is empty.
  int ColumnAt(int x) const {
    int left = 0;
    std::vector<int> w = Widths();
    for (int c = 0; c < columns; ++c) {
      if (x >= left && x < left + w[static_cast<size_t>(c)]) return c;
      left += w[static_cast<size_t>(c)];
    }
    return -1;
  }
  // -1 on the heading and below the last row. With a heading, scroll 3 and rows of 22, y 62 gives
  // 3 + (62 - 18) / 22 = 5.
  int RowAt(int y) const {
    if (y < Top()) return -1;
    const int r = scroll + (y - Top()) / std::max(1, rowHeight);
    return r < static_cast<int>(rows.size()) ? r : -1;
  }

  // The scroll position follows the rows at once; the scroll bar once a run of changes is over
  // (each change of its range has the scroll area lay itself out again: a thousand rows added one
  // by one would lay it out a thousand times).
  void UpdateRange() {
    const int maxScroll = std::max(0, static_cast<int>(rows.size()) - FullRows());
    // Fewer rows or a higher list can leave the position past its limit. The editor is placed from
    // scroll, so it has to follow at once.
    if (scroll > maxScroll) {
      scroll = maxScroll;
      PlaceEditor();
    }
    // One queued call serves a whole run of changes: the flag stays set until ApplyRange has run,
    // and further changes find it set.
    if (!rangePending) {
      rangePending = true;
      QMetaObject::invokeMethod(this, [this] { ApplyRange(); }, Qt::QueuedConnection);
    }
    viewport()->update();
  }
  void ApplyRange() {
    // SetScroll may have applied the range ahead of the queued call, which then finds the flag
    // cleared and has nothing to do.
    if (!rangePending) return;
    // Cleared before the bar is touched: a new range can lay the area out again, and the
    // resizeEvent from that must be able to queue another round.
    rangePending = false;
    const int maxScroll = std::max(0, static_cast<int>(rows.size()) - FullRows());
    scroll = std::min(scroll, maxScroll);
    verticalScrollBar()->setRange(0, maxScroll);
    verticalScrollBar()->setPageStep(FullRows());
    if (verticalScrollBar()->value() != scroll) verticalScrollBar()->setValue(scroll);
  }
  // Any row may be asked for; it is brought into the range from 0 to the last full page. When the
  // bar's value changes, scrollContentsBy places the editor and repaints too; the calls here also
  // cover the case where the bar already stood there.
  void SetScroll(int row) {
    ApplyRange();  // the bar takes the new position only within its current range
    const int maxScroll = std::max(0, static_cast<int>(rows.size()) - FullRows());
    scroll = std::clamp(row, 0, maxScroll);
    if (verticalScrollBar()->value() != scroll) verticalScrollBar()->setValue(scroll);
    PlaceEditor();
    viewport()->update();
  }

  // In viewport coordinates, for rows outside the view or past the last row as well: paintEvent
  // uses it for empty slots, and the editor's rectangle simply moves out of sight when its row is
  // scrolled away. The column must be below columns.
  QRect CellRect(int row, int column) const {
    std::vector<int> w = Widths();
    int left = 0;
    for (int c = 0; c < column; ++c) left += w[static_cast<size_t>(c)];
    return QRect(left, Top() + (row - scroll) * rowHeight, w[static_cast<size_t>(column)], rowHeight);
  }

  // Runs an event's handler unless the control is gone. The handler may end the control, so a
  // caller that goes on afterwards tests Alive() again before using owner or rows.
  void Raise(const char* event, const std::function<void()>& f) {
    if (!Alive()) return;
    RunHandler(owner->impl(), event, f);
  }
  // The paint events run for every cell of every frame: their names are made once per frame.
  void RaiseNamed(const std::string& name, const std::function<void()>& f) {
    if (Alive()) RunHandler(owner->TrueWindow(), name, f);
  }

  void paintEvent(QPaintEvent*) override {
    if (!Alive()) return;
    QPainter p(viewport());
    const QPalette pal = palette();
    p.fillRect(viewport()->rect(), Qt::white);
    std::vector<int> w = Widths();
    if (heading) {
      int left = 0;
      p.fillRect(0, 0, viewport()->width(), kHeadingHeight, QColor(0xE8, 0xE8, 0xE8));
      for (int c = 0; c < columns; ++c) {
        const std::string t = c < static_cast<int>(headings.size()) ? headings[static_cast<size_t>(c)] : "";
        p.drawText(QRect(left + 3, 0, w[static_cast<size_t>(c)] - 6, kHeadingHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   QStr(t));
        left += w[static_cast<size_t>(c)];
      }
    }
    // Rounded up, so a row cut off by the lower edge is painted too. The slots run on past the
    // last row when the list isn't full.
    const int slotCount = (RowsHeight() + rowHeight - 1) / std::max(1, rowHeight);
    const QFontMetrics fm(viewport()->font());
    const std::string backgroundName = owner->impl().EventName("CellBackgroundPaint");
    const std::string textName = owner->impl().EventName("CellTextPaint");
    for (int i = 0; i < slotCount; ++i) {
      const int r = scroll + i;
      const bool real = r < static_cast<int>(rows.size());
      for (int c = 0; c < columns; ++c) {
        const QRect cell = CellRect(r, c);
        if (cell.width() <= 0) continue;
        // Each cell is painted with its own origin and clip, so handlers draw from (0, 0) and
        // cannot reach a neighbouring cell; the restore at the end of the cell takes both back.
        p.save();
        p.translate(cell.topLeft());
        p.setClipRect(0, 0, cell.width(), cell.height());
        std::shared_ptr<Graphics> g = GraphicsForPainter(&p, cell.width(), cell.height());
        bool done = false;
        // Raised for the empty slots below the last row as well, so that a handler can carry
        // striping down the whole list. The row it gets may therefore be past the end, and it must
        // test it before reading a cell.
        RaiseNamed(backgroundName, [&] { done = ListboxAccess::Background(*owner, *g, r, c); });
        if (!Alive()) return;
        if (!done && real && rows[static_cast<size_t>(r)].selected)
          p.fillRect(0, 0, cell.width(), cell.height(), pal.color(QPalette::Highlight));
        if (real) {
          const Row& row = rows[static_cast<size_t>(r)];
          // Centres the text's height in the row: with a row of 22, an ascent of 11 and a descent
          // of 3, the baseline is at 15 and the text reaches from 4 to 18.
          const int baseline = (rowHeight + fm.ascent() - fm.descent()) / 2;
          const QString text = static_cast<size_t>(c) < row.cells.size()
                                   ? fm.elidedText(QStr(row.cells[static_cast<size_t>(c)]), Qt::ElideRight, cell.width() - 4)
                                   : QString();
          const int align = Alignment(c);
          // Room left once a margin of 2 pixels on either side is taken off. In a cell of 100 a
          // text of 40 leaves 56, so it starts at 2 when left, 30 when centred and 58 when right
          // aligned.
          const int spare = cell.width() - 4 - fm.horizontalAdvance(text);
          const int x = 2 + (align == Listbox::AlignRight ? spare : align == Listbox::AlignCenter ? spare / 2 : 0);
          bool drawn = false;
          RaiseNamed(textName, [&] { drawn = ListboxAccess::Text(*owner, *g, r, c, x, baseline); });
          if (!Alive()) return;
          // The text handler may have changed the rows, so the row is looked up anew instead of
          // using the reference taken before the event.
          if (!drawn && r < static_cast<int>(rows.size())) {
            const Row& now = rows[static_cast<size_t>(r)];
            const size_t ci = static_cast<size_t>(c);
            if (ci < now.types.size() && now.types[ci] == Listbox::TypeCheckbox) {
              QStyleOptionButton o;
              o.rect = QRect(2, (rowHeight - 14) / 2, 14, 14);
              o.state = QStyle::State_Enabled | (now.checks[ci] ? QStyle::State_On : QStyle::State_Off);
              style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &o, &p, this);
            } else if (ci < now.cells.size()) {
              p.setPen(now.selected ? pal.color(QPalette::HighlightedText) : QColor(Qt::black));
              p.drawText(x, baseline, text);
            }
          }
        }
        p.restore();
      }
      if (GridLinesHorizontal()) {
        // On the last pixel line of the slot, and drawn after its cells so that their backgrounds
        // don't cover it. Empty slots get their line too.
        const int y = Top() + (i + 1) * rowHeight - 1;
        p.setPen(QColor(0xD0, 0xD0, 0xD0));
        p.drawLine(0, y, viewport()->width(), y);
      }
    }
    // Last of all, so that the mark lies over the rows on both sides of the gap.
    PaintReorderMark(p);
  }
  void PaintReorderMark(QPainter& p) {
    if (reorderSlot < 0) return;
    const int y = Top() + (reorderSlot - scroll) * rowHeight;
    // Two pixels across the boundary between two rows; at the top slot it is pushed down to stay
    // off the heading.
    p.fillRect(0, std::max(Top(), y - 1), viewport()->width(), 2, QColor(0x20, 0x60, 0xD0));
  }
  bool GridLinesHorizontal() const { return owner && owner->GridLinesHorizontal; }

  // Drag-reorder: the row pressed, and while it is dragged the slot it would go to (0..count).
  int reorderRow = -1, reorderSlot = -1;
  QPoint reorderFrom;
  // The gap between rows nearest to y: half a row is added before the division, so without a
  // heading and with rows of 22, y 10 gives slot 0 and y 12 slot 1. Positions above or below the
  // rows go to the first or last slot.
  int SlotAt(int y) const {
    const int slot = scroll + (y - Top() + rowHeight / 2) / std::max(1, rowHeight);
    return std::clamp(slot, 0, static_cast<int>(rows.size()));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!Alive() || reorderRow < 0 || !(e->buttons() & Qt::LeftButton)) return;
    const QPoint pt = e->position().toPoint();
    // Four pixels of travel turn a press into a drag, so an unsteady click moves nothing. Once a
    // slot is set the test no longer applies, and the row can be brought back to where it started.
    if (reorderSlot < 0 && (pt - reorderFrom).manhattanLength() < 4) return;
    reorderSlot = SlotAt(pt.y());
    viewport()->update();
  }
  // Ends a drag. A slot below 0 means that the press never became one.
  void mouseReleaseEvent(QMouseEvent* e) override {
    const int from = reorderRow, slot = reorderSlot;
    // Reset before any event is raised, so the drag is over whatever the handler does.
    reorderRow = reorderSlot = -1;
    if (!Alive() || slot < 0) return;
    viewport()->update();
    (void)e;
    // The gaps just above and just below the row both leave it where it is, so no event is raised
    // for them.
    if (from >= static_cast<int>(rows.size()) || slot == from || slot == from + 1) return;
    // Slots count the gaps with the row still in place, while the target is its index once it is
    // taken out. In A B C D E, dragging B (1) to the gap before E (slot 4) gives 3: A C D B E.
    // Upwards nothing shifts.
    const int to = slot > from ? slot - 1 : slot;
    bool handled = false;
    Raise("DragReorderRows", [&] { handled = ListboxAccess::Reorder(*owner, to, -1); });
    if (!Alive() || handled || from >= static_cast<int>(rows.size()) || to >= static_cast<int>(rows.size())) return;
    // Selection, tags and checks travel inside the Row, so the same row stays selected and no
    // Change is raised.
    Row moved = std::move(rows[static_cast<size_t>(from)]);
    rows.erase(rows.begin() + from);
    rows.insert(rows.begin() + to, std::move(moved));
    viewport()->update();
  }

  void resizeEvent(QResizeEvent* e) override {
    QAbstractScrollArea::resizeEvent(e);
    // The height decides how many rows fit, and so how far the list can scroll.
    UpdateRange();
  }
  // Called when the bar's value changes. The value is a row index and the viewport is painted
  // afresh, so no pixels are shifted and the base class isn't called.
  void scrollContentsBy(int, int) override {
    scroll = verticalScrollBar()->value();
    PlaceEditor();
    viewport()->update();
  }

  // Reached only when MouseDown left the press to the list.
  void mousePressEvent(QMouseEvent* e) override {
    if (!Alive()) return;
    pendingEdit.stop();
    // Raises CellLostFocus when an editor was open, and that handler may change rows or end the
    // control. The press is therefore matched to a cell only afterwards.
    CloseEditor();
    if (!Alive()) return;
    const QPoint pt = e->position().toPoint();
    const int r = RowAt(pt.y()), c = ColumnAt(pt.x());
    if (r < 0 || c < 0) return;
    const QRect cell = CellRect(r, c);
    bool handled = false;
    Raise("CellClick", [&] { handled = ListboxAccess::Click(*owner, r, c, pt.x() - cell.x(), pt.y() - cell.y()); });
    // A handler that answers true takes the whole press: no check is toggled, no row selected and
    // no drag begun.
    if (!Alive() || handled || r >= static_cast<int>(rows.size())) return;
    Row& row = rows[static_cast<size_t>(r)];
    const size_t ci = static_cast<size_t>(c);
    if (ci < row.types.size() && row.types[ci] == Listbox::TypeCheckbox) {
      // A press on a check box leaves the selection alone. The check is turned before CellAction,
      // so the handler reads the new state.
      row.checks[ci] = !row.checks[ci];
      viewport()->update();
      Raise("CellAction", [&] { ListboxAccess::Action(*owner, r, c); });
      return;
    }
    Select(r, SelectionMultipleHeld(e));
    // The press only prepares a drag; mouseMoveEvent starts it. This comes after Select because
    // its Change handler may have removed the row.
    if (Alive() && owner->EnableDragReorder && e->button() == Qt::LeftButton && r < static_cast<int>(rows.size())) {
      reorderRow = r;
      reorderSlot = -1;
      reorderFrom = pt;
    }
    if (Alive() && ci < row.types.size() && row.types[ci] == Listbox::TypeEditable && row.selected &&
        e->type() != QEvent::MouseButtonDblClick && mPressedSelectedRow == r) {
      pendingRow = r;
      pendingColumn = c;
      pendingEdit.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    }
  }
  // Shift and Control do the same here: either toggles the one row pressed, and Shift does not
  // select a range.
  bool SelectionMultipleHeld(QMouseEvent* e) const {
    return owner->SelectionType == Listbox::SelectionMultiple &&
           (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
  }
  // Raises the event without selecting anything itself; the selection is what the first press
  // left.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // Anywhere among the rows, below the last one too (the handler reads the selection); not on
    // the heading.
    if (!Alive() || e->position().toPoint().y() < Top()) return;
    pendingEdit.stop();  // the first press was half of this double click
    Raise("DoubleClick", [&] { ListboxAccess::DoubleClick(*owner); });
  }
  void wheelEvent(QWheelEvent* e) override {
    // Turning towards the user gives a negative angle and a positive row step. What is left after
    // whole rows is kept: a touchpad sending -15 adds 5 each time and moves one row at the eighth
    // event.
    wheelPixels += -e->angleDelta().y() / 3;
    const int rowsToMove = wheelPixels / kWheelNotch;
    wheelPixels -= rowsToMove * kWheelNotch;
    if (rowsToMove) SetScroll(scroll + rowsToMove);
    // Accepted even when the list can't move further, so the wheel doesn't go on to a parent
    // widget.
    e->accept();
  }

  // Selects row r (adding to the selection when `add`); Change when the selection changed.
  void Select(int r, bool add) {
    bool changed = false;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      const bool want = i == r ? (add ? !rows[static_cast<size_t>(i)].selected : true)
                               : (add ? rows[static_cast<size_t>(i)].selected : false);
      if (rows[static_cast<size_t>(i)].selected != want) {
        rows[static_cast<size_t>(i)].selected = want;
        changed = true;
      }
    }
    // Nothing changed means that r already was the whole selection. mousePressEvent reads this
    // right after the call to tell a press that may edit from one that has just selected.
    mPressedSelectedRow = changed ? -1 : r;  // a second press on a selected row edits it
    viewport()->update();
    if (changed) Raise("Change", [&] { ListboxAccess::Change(*owner); });
  }

  // Puts a line editor over the cell. The row and column have been checked by the caller. An
  // editor already open is closed first, which raises CellLostFocus and may end the control.
  void OpenEditor(int r, int c) {
    CloseEditor();
    if (!Alive()) return;
    editRow = r;
    editColumn = c;
    editor = new QLineEdit(viewport());
    editor->setFont(viewport()->font());
    editor->setText(QStr(rows[static_cast<size_t>(r)].cells[static_cast<size_t>(c)]));
    editor->selectAll();
    editor->installEventFilter(this);
    // textEdited reports the user's typing and not setText, so filling the editor raises nothing.
    // Each change goes into the row straight away, so closing has nothing left to store, and
    // Escape does not bring the old text back.
    QObject::connect(editor, &QLineEdit::textEdited, this, [this](const QString& t) {
      if (editRow < 0 || editRow >= static_cast<int>(rows.size())) return;
      rows[static_cast<size_t>(editRow)].cells[static_cast<size_t>(editColumn)] = t.toStdString();
      // Copies, since the handler may close the editor, which sets both members to -1.
      const int r2 = editRow, c2 = editColumn;
      Raise("CellTextChange", [&] { ListboxAccess::TextChange(*owner, r2, c2); });
    });
    PlaceEditor();
    editor->show();
    editor->setFocus();
  }
  void PlaceEditor() {
    if (editor) editor->setGeometry(CellRect(editRow, editColumn));
  }
  // Closes the editor if one is open and raises CellLostFocus once for it. The event comes last,
  // when the list is back in its normal state; a caller that goes on must test Alive().
  void CloseEditor() {
    if (!editor) return;
    QLineEdit* e = editor;
    // Cleared before anything that can lead back here: hiding the editor and moving the focus send
    // events, and a second call must find no editor.
    editor = nullptr;
    const int r = editRow, c = editColumn;
    editRow = editColumn = -1;
    e->removeEventFilter(this);
    e->hide();
    // Deleted later, not here, because the call can come from inside the editor's own key event.
    e->deleteLater();
    setFocus();
    Raise("CellLostFocus", [&] { ListboxAccess::LostFocus(*owner, r, c); });
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == editor) {
      if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        // Tab ends the editing like Return and Escape do. Returning true keeps the key from the
        // editor, so it neither moves the focus nor reaches the list.
        if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape || k == Qt::Key_Tab) {
          CloseEditor();
          return true;
        }
      } else if (e->type() == QEvent::FocusOut) {
        // Queued, so that the focus change is finished before CloseEditor moves the focus itself.
        // If the editor has been closed by then, the call does nothing.
        QMetaObject::invokeMethod(this, [this] { CloseEditor(); }, Qt::QueuedConnection);
      }
    }
    return QAbstractScrollArea::eventFilter(o, e);
  }

 private:
  int mPressedSelectedRow = -1;
};

// The cast is unchecked: it holds for an Impl made by MakeListboxImpl, so it must not be used with
// another control's.
ListboxWidget* L(const Control::Impl& d) { return static_cast<ListboxWidget*>(d.widget.data()); }

void CheckRow(const ListboxWidget* l, int row) {
  if (!l || row < 0 || row >= static_cast<int>(l->rows.size()))
    throw OutOfBoundsException("Listbox row " + std::to_string(row));
}
void CheckCell(const ListboxWidget* l, int row, int column) {
  CheckRow(l, row);
  if (column < 0 || column >= l->columns) throw OutOfBoundsException("Listbox column " + std::to_string(column));
}
// Keeps the rule that a row has a text for every column. It grows a row and doesn't shrink it:
// texts beyond the last column stay and show again when columns are added.
void Widen(ListboxWidget* l, Row& r) {
  const size_t n = static_cast<size_t>(std::max(1, l->columns));
  if (r.cells.size() < n) r.cells.resize(n);
}
// Makes room for all columns in a row's tags, types or checks when one of them is first set,
// filling new places with the default. Readers test the size and return the same default for a row
// that was never grown.
template <class V, class T>
V& Sized(V& v, int columns, T fill) {
  if (v.size() < static_cast<size_t>(columns)) v.resize(static_cast<size_t>(columns), fill);
  return v;
}

std::unique_ptr<Control::Impl> MakeListboxImpl() {
  auto* w = new ListboxWidget();
  return std::make_unique<Control::Impl>(ControlKind::Listbox, w, w->viewport());
}

}  // namespace

// The widget exists before this object is complete, so owner and alive are filled in here. Until
// alive is set Alive() is false, and events that arrive earlier are ignored.
Listbox::Listbox() : Control(MakeListboxImpl()) {
  L(impl())->owner = this;
  L(impl())->alive = impl().alive;
}

bool Listbox::ScrollBarVertical() const {
  return L(impl())->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}
void Listbox::SetScrollBarVertical(bool shown) {
  // Hiding the bar gives its width to the columns but doesn't stop scrolling: the wheel and
  // SetScrollPosition still work.
  L(impl())->setVerticalScrollBarPolicy(shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  L(impl())->viewport()->update();
}

int Listbox::ColumnCount() const { return L(impl())->columns; }
void Listbox::SetColumnCount(int columns) {
  ListboxWidget* l = L(impl());
  // At least one column, so that every row has a first cell.
  l->columns = std::max(1, columns);
  for (Row& r : l->rows) Widen(l, r);
  l->viewport()->update();
}
// Splits at commas and drops spaces: "50, *,30" gives "50", "*" and "30". Nothing between two
// commas is stored as an empty entry, which Widths treats as a star. The number of columns isn't
// changed, and entries beyond it have no effect.
void Listbox::SetColumnWidths(const std::string& widths) {
  ListboxWidget* l = L(impl());
  l->columnWidths.clear();
  size_t start = 0;
  while (true) {
    size_t comma = widths.find(',', start);
    std::string part = widths.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    part.erase(std::remove(part.begin(), part.end(), ' '), part.end());
    l->columnWidths.push_back(part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  l->viewport()->update();
}
// The width as laid out now, in pixels, so a star column's value changes with the size of the list
// and when the scroll bar comes or goes.
int Listbox::ColumnWidth(int column) const {
  std::vector<int> w = L(impl())->Widths();
  if (column < 0 || column >= static_cast<int>(w.size())) throw OutOfBoundsException("Listbox column");
  return w[static_cast<size_t>(column)];
}
bool Listbox::HasHeading() const { return L(impl())->heading; }
void Listbox::SetHasHeading(bool heading) {
  L(impl())->heading = heading;
  // The heading takes 18 pixels from the rows and so changes the scroll limit: of 100 pixels, rows
  // of 22 fit 4 times without it and 3 times with it.
  L(impl())->UpdateRange();
}
// A column past the current count is accepted and its text kept, so headings may be set before the
// columns.
void Listbox::SetHeading(int column, const std::string& text) {
  ListboxWidget* l = L(impl());
  if (column < 0) throw OutOfBoundsException("Listbox column");
  if (static_cast<int>(l->headings.size()) <= column) l->headings.resize(static_cast<size_t>(column) + 1);
  l->headings[static_cast<size_t>(column)] = text;
  l->viewport()->update();
}
int Listbox::ColumnAlignment(int column) const {
  if (column < 0) throw OutOfBoundsException("Listbox column");
  return L(impl())->Alignment(column);
}
// Like headings, accepted ahead of the column count. The value isn't checked: anything but right
// or centre is drawn from the left.
void Listbox::SetColumnAlignment(int column, int alignment) {
  ListboxWidget* l = L(impl());
  if (column < 0) throw OutOfBoundsException("Listbox column");
  if (static_cast<int>(l->alignments.size()) <= column) l->alignments.resize(static_cast<size_t>(column) + 1, AlignDefault);
  l->alignments[static_cast<size_t>(column)] = alignment;
  l->viewport()->update();
}
double Listbox::TextSize() const { return L(impl())->textSize; }
void Listbox::SetTextSize(double points) {
  L(impl())->textSize = points;
  L(impl())->ApplyFont();
  L(impl())->viewport()->update();
}
bool Listbox::Bold() const { return L(impl())->bold; }
void Listbox::SetBold(bool bold) {
  L(impl())->bold = bold;
  L(impl())->ApplyFont();
  L(impl())->viewport()->update();
}
int Listbox::DefaultRowHeight() const { return L(impl())->rowHeight; }
void Listbox::SetDefaultRowHeight(int pixels) {
  // At least 1 pixel, since row heights are used as a divisor.
  L(impl())->rowHeight = std::max(1, pixels);
  L(impl())->UpdateRange();
}

void Listbox::AddRow(const std::string& firstCell) { AddRow(std::vector<std::string>{firstCell}); }
// Missing cells are filled with empty texts; extra ones are kept but not shown. The new row is
// unselected, so no event is raised.
void Listbox::AddRow(const std::vector<std::string>& cells) {
  ListboxWidget* l = L(impl());
  Row r;
  r.cells = cells;
  Widen(l, r);
  l->rows.push_back(std::move(r));
  l->UpdateRange();
}
// The row count itself is allowed and appends. Selected rows below move down with their flag, so
// ListIndex may change although no Change is raised.
void Listbox::InsertRow(int row, const std::string& firstCell) {
  ListboxWidget* l = L(impl());
  if (row < 0 || row > static_cast<int>(l->rows.size())) throw OutOfBoundsException("Listbox row " + std::to_string(row));
  Row r;
  Widen(l, r);
  r.cells[0] = firstCell;
  l->rows.insert(l->rows.begin() + row, std::move(r));
  l->UpdateRange();
}
void Listbox::RemoveRow(int row) {
  ListboxWidget* l = L(impl());
  CheckRow(l, row);
  l->pendingEdit.stop();
  // Before the erase, while the editor's row index still names its row. CellLostFocus is raised
  // here, with the row still in the list.
  if (l->editor) l->CloseEditor();
  const bool wasSelected = l->rows[static_cast<size_t>(row)].selected;
  l->rows.erase(l->rows.begin() + row);
  l->UpdateRange();
  // Raised last, so the handler finds the row gone and may call the list again. Removing an
  // unselected row raises nothing, even when ListIndex moves up by one.
  if (wasSelected) RunHandler(impl(), "Change", [this] { Change(); });
}
void Listbox::DeleteAllRows() {
  ListboxWidget* l = L(impl());
  l->pendingEdit.stop();
  if (l->editor) l->CloseEditor();
  // Looked up before the rows are cleared, so that one Change is raised if there was a selection
  // and none otherwise.
  bool anySelected = std::any_of(l->rows.begin(), l->rows.end(), [](const Row& r) { return r.selected; });
  l->rows.clear();
  l->scroll = 0;
  l->UpdateRange();
  if (anySelected) RunHandler(impl(), "Change", [this] { Change(); });
}
int Listbox::ListCount() const { return static_cast<int>(L(impl())->rows.size()); }

std::string Listbox::Cell(int row, int column) const {
  CheckCell(L(impl()), row, column);
  return L(impl())->rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
}
void Listbox::SetCell(int row, int column, const std::string& text) {
  CheckCell(L(impl()), row, column);
  L(impl())->rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)] = text;
  L(impl())->viewport()->update();
}
std::string Listbox::CellTag(int row, int column) const {
  CheckCell(L(impl()), row, column);
  const auto& tags = L(impl())->rows[static_cast<size_t>(row)].tags;
  return static_cast<size_t>(column) < tags.size() ? tags[static_cast<size_t>(column)] : std::string();
}
void Listbox::SetCellTag(int row, int column, const std::string& tag) {
  CheckCell(L(impl()), row, column);
  ListboxWidget* l = L(impl());
  Sized(l->rows[static_cast<size_t>(row)].tags, l->columns, std::string())[static_cast<size_t>(column)] = tag;
}
std::string Listbox::RowTag(int row) const {
  CheckRow(L(impl()), row);
  return L(impl())->rows[static_cast<size_t>(row)].tag;
}
void Listbox::SetRowTag(int row, const std::string& tag) {
  CheckRow(L(impl()), row);
  L(impl())->rows[static_cast<size_t>(row)].tag = tag;
}
int Listbox::CellType(int row, int column) const {
  CheckCell(L(impl()), row, column);
  const auto& types = L(impl())->rows[static_cast<size_t>(row)].types;
  return static_cast<size_t>(column) < types.size() ? types[static_cast<size_t>(column)] : TypeDefault;
}
// Types other than check box and editable behave as plain text. The check survives a change of
// type and shows again if the cell becomes a check box once more.
void Listbox::SetCellType(int row, int column, int type) {
  CheckCell(L(impl()), row, column);
  ListboxWidget* l = L(impl());
  Row& r = l->rows[static_cast<size_t>(row)];
  Sized(r.checks, l->columns, char(0));  // a check box cell has its check
  Sized(r.types, l->columns, int(TypeDefault))[static_cast<size_t>(column)] = type;
  l->viewport()->update();
}
bool Listbox::CellCheck(int row, int column) const {
  CheckCell(L(impl()), row, column);
  const auto& checks = L(impl())->rows[static_cast<size_t>(row)].checks;
  return static_cast<size_t>(column) < checks.size() && checks[static_cast<size_t>(column)] != 0;
}
// Raises no CellAction, which is kept for the user's presses. The check may be set before the cell
// is made a check box.
void Listbox::SetCellCheck(int row, int column, bool checked) {
  CheckCell(L(impl()), row, column);
  ListboxWidget* l = L(impl());
  Sized(l->rows[static_cast<size_t>(row)].checks, l->columns, char(0))[static_cast<size_t>(column)] = checked ? 1 : 0;
  l->viewport()->update();
}

// The topmost selected row when there are several, -1 when there is none.
int Listbox::ListIndex() const {
  const auto& rows = L(impl())->rows;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].selected) return static_cast<int>(i);
  return -1;
}
// -1 clears the selection; a row replaces it. Either way Change is raised as for a press by the
// user, and not at all when the selection was already so.
void Listbox::SetListIndex(int row) {
  ListboxWidget* l = L(impl());
  if (row < -1 || row >= static_cast<int>(l->rows.size())) throw OutOfBoundsException("Listbox row " + std::to_string(row));
  if (row < 0) {
    bool changed = false;
    for (Row& r : l->rows) {
      changed |= r.selected;
      r.selected = false;
    }
    l->viewport()->update();
    if (changed) RunHandler(impl(), "Change", [this] { Change(); });
    return;
  }
  l->Select(row, false);
}
bool Listbox::Selected(int row) const {
  CheckRow(L(impl()), row);
  return L(impl())->rows[static_cast<size_t>(row)].selected;
}
void Listbox::SetSelected(int row, bool selected) {
  ListboxWidget* l = L(impl());
  CheckRow(l, row);
  Row& r = l->rows[static_cast<size_t>(row)];
  if (r.selected == selected) return;
  // With single selection the other rows have to be cleared, which Select does. Otherwise just
  // this row's flag changes, and each such call raises its own Change: selecting three rows one by
  // one raises three.
  if (selected && SelectionType == SelectionSingle) {
    l->Select(row, false);
    return;
  }
  r.selected = selected;
  l->viewport()->update();
  RunHandler(impl(), "Change", [this] { Change(); });
}

int Listbox::ScrollPosition() const { return L(impl())->scroll; }
void Listbox::SetScrollPosition(int row) { L(impl())->SetScroll(row); }
// Counts a row that is cut off at the lower edge, and slots without a row: 100 pixels with rows of
// 22 give 5, however many rows the list has.
int Listbox::VisibleRows() const {
  const ListboxWidget* l = L(impl());
  return (l->RowsHeight() + l->rowHeight - 1) / std::max(1, l->rowHeight);
}
// Both functions take a point relative to the list's viewport, heading included, and return -1
// unless it lies on a real row and within a column.
int Listbox::RowFromXY(int x, int y) const {
  const ListboxWidget* l = L(impl());
  return l->ColumnAt(x) < 0 ? -1 : l->RowAt(y);
}
int Listbox::ColumnFromXY(int x, int y) const {
  const ListboxWidget* l = L(impl());
  return l->RowAt(y) < 0 ? -1 : l->ColumnAt(x);
}

// Opens the editor whatever the cell's type; TypeEditable matters for presses of the mouse alone.
void Listbox::EditCell(int row, int column) {
  CheckCell(L(impl()), row, column);
  L(impl())->OpenEditor(row, column);
}
// Asks for a repaint and doesn't wait for it; the argument has no effect.
void Listbox::Refresh(bool) { L(impl())->viewport()->update(); }

// The event methods from here on pass the event to its hook when one is set. Without a hook the
// answer is false, which lets the widget go on with its own drawing, selecting or moving.
bool Listbox::CellBackgroundPaint(Graphics& g, int row, int column) {
  return OnCellBackgroundPaint ? OnCellBackgroundPaint(g, row, column) : false;
}
bool Listbox::CellTextPaint(Graphics& g, int row, int column, int x, int y) {
  return OnCellTextPaint ? OnCellTextPaint(g, row, column, x, y) : false;
}
bool Listbox::CellClick(int row, int column, int x, int y) {
  return OnCellClick ? OnCellClick(row, column, x, y) : false;
}
void Listbox::CellLostFocus(int row, int column) {
  if (OnCellLostFocus) OnCellLostFocus(row, column);
}
void Listbox::CellTextChange(int row, int column) {
  if (OnCellTextChange) OnCellTextChange(row, column);
}
void Listbox::CellAction(int row, int column) {
  if (OnCellAction) OnCellAction(row, column);
}
void Listbox::Change() {
  if (OnChange) OnChange();
}
void Listbox::DoubleClick() {
  if (OnDoubleClick) OnDoubleClick();
}
// The new position is the row's index after it has been taken out of its old place. True tells the
// widget that the move has been dealt with, and it then leaves its rows as they are.
bool Listbox::DragReorderRows(int newPosition, int parentRow) {
  return OnDragReorderRows ? OnDragReorderRows(newPosition, parentRow) : false;
}

}  // namespace platform
