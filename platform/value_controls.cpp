// Page panels, check boxes, radio buttons, bevel buttons, text fields, pop-up menus, sliders and
// scroll bars.
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>

#include "platform/controls.h"
#include "platform/exceptions.h"
#include "platform/fonts_qt.h"
#include "platform/log.h"
#include "platform/window_qt.h"

namespace platform {
namespace {

// The length is passed along, so text with a zero byte inside is converted whole.
QString QStr(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
// Captions are shown as written: Qt would take "&" for a mnemonic marker.
QString Caption(const std::string& s) { return QStr(s).replace("&", "&&"); }
// Undoes the doubling done by Caption: "R&D" is given to Qt as "R&&D" and reads back as "R&D".
std::string FromCaption(const QString& s) { return QString(s).replace("&&", "&").toStdString(); }

// The cast gives null for a widget of another class, so W has to be the class made in the
// control's constructor or a base of it.
template <class W>
W* WidgetOf(const Control::Impl& d) {
  return qobject_cast<W*>(d.widget.data());
}

// Connects a Qt signal to one of the control's events, dispatched under the event's name.
template <class T, class Sender, class Signal>
void ConnectEvent(T* control, Sender* sender, Signal signal, void (T::*event)(), const char* name) {
  // The handler holds its own share of the flag, so a signal that arrives after the flag is
  // cleared is dropped before control is touched.
  std::shared_ptr<bool> alive = control->impl().alive;
  // The sender is also the context object, so the connection ends with the widget. The handler
  // takes no arguments, which lets one helper serve signals with different parameters, such as
  // toggled and textChanged.
  QObject::connect(sender, signal, sender, [control, alive, event, name] {
    if (!*alive) return;
    RunHandler(control->impl(), name, [&] { ControlAccess::Raise(*control, event); });
  });
}

QFont DefaultFont() { return PlatformFont("System", 12); }

}  // namespace

// ---- PagePanel

PagePanel::PagePanel(int pages) : Control(std::make_unique<Impl>(ControlKind::PagePanel, new QStackedWidget())) {
  // Zero or a negative count still makes one page, so Value starts at 0 and not at Qt's -1 for an
  // empty stack.
  for (int i = 0; i < std::max(1, pages); ++i) Append();
}

int PagePanel::PanelCount() const { return static_cast<int>(impl().pages.size()); }

// The page goes into the stack and into the pages list in the same order. PanelCount reads the
// list while SetValue indexes the stack, so the two must stay equally long.
void PagePanel::Append() {
  auto* stack = WidgetOf<QStackedWidget>(impl());
  auto* page = new QWidget();
  page->setAutoFillBackground(false);
  stack->addWidget(page);
  impl().pages.push_back(page);
}

int PagePanel::Value() const { return WidgetOf<QStackedWidget>(impl())->currentIndex(); }

void PagePanel::SetValue(int page) {
  if (page < 0 || page >= PanelCount()) throw OutOfBoundsException("PagePanel " + std::to_string(page));
  auto* stack = WidgetOf<QStackedWidget>(impl());
  // Choosing the page already shown ends here, without a Change event.
  if (stack->currentIndex() == page) return;
  stack->setCurrentIndex(page);
  // No signal of the stack is connected, so Change is raised by hand, after the new page is
  // current and Value already returns it.
  RunHandler(impl(), "Change", [this] { Change(); });
}

void PagePanel::Change() {
  if (OnChange) OnChange();
}

// ---- CheckBox, RadioButton, BevelButton

CheckBox::CheckBox() : Control(std::make_unique<Impl>(ControlKind::Button, new QCheckBox())) {
  auto* b = WidgetOf<QCheckBox>(impl());
  b->setFont(DefaultFont());
  // The toggled signal comes from a click and from SetValue alike, so Action runs for both, but
  // not when SetValue repeats the present state.
  ConnectEvent(this, b, &QCheckBox::toggled, &CheckBox::Action, "Action");
}
std::string CheckBox::Caption() const { return FromCaption(WidgetOf<QCheckBox>(impl())->text()); }
// The namespace has to be written out, because inside the class the member Caption hides the free
// function.
void CheckBox::SetCaption(const std::string& caption) { WidgetOf<QCheckBox>(impl())->setText(platform::Caption(caption)); }
double CheckBox::TextSize() const {
  const QFont f = WidgetOf<QCheckBox>(impl())->font();
  // Qt returns -1 here for a font whose size was given in points; the size of the font actually
  // used is then taken instead.
  return f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
}
void CheckBox::SetTextSize(double size) { WidgetOf<QCheckBox>(impl())->setFont(PlatformFont("System", size)); }
bool CheckBox::Value() const { return WidgetOf<QCheckBox>(impl())->isChecked(); }
void CheckBox::SetValue(bool value) { WidgetOf<QCheckBox>(impl())->setChecked(value); }
void CheckBox::Action() {
  if (OnAction) OnAction();
}

RadioButton::RadioButton() : Control(std::make_unique<Impl>(ControlKind::Button, new QRadioButton())) {
  auto* b = WidgetOf<QRadioButton>(impl());
  b->setFont(DefaultFont());
  std::shared_ptr<bool> alive = impl().alive;
  QObject::connect(b, &QRadioButton::toggled, b, [this, alive](bool on) {
    // Choosing one button of a group also toggles the previous one off. Only the button that goes
    // on raises Action, so a change of choice gives one event and not two.
    if (!*alive || !on) return;
    RunHandler(impl(), "Action", [this] { Action(); });
  });
}
std::string RadioButton::Caption() const { return FromCaption(WidgetOf<QRadioButton>(impl())->text()); }
void RadioButton::SetCaption(const std::string& caption) {
  WidgetOf<QRadioButton>(impl())->setText(platform::Caption(caption));
}
bool RadioButton::Value() const { return WidgetOf<QRadioButton>(impl())->isChecked(); }
// Among several radio buttons under one parent Qt ignores false for the checked one; it goes off
// when another is turned on.
void RadioButton::SetValue(bool value) { WidgetOf<QRadioButton>(impl())->setChecked(value); }
void RadioButton::Action() {
  if (OnAction) OnAction();
}

BevelButton::BevelButton() : Control(std::make_unique<Impl>(ControlKind::Button, new QToolButton())) {
  auto* b = WidgetOf<QToolButton>(impl());
  b->setFont(DefaultFont());
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // This button is not checkable, so the event hangs on clicked and not on toggled as for the
  // check box.
  ConnectEvent(this, b, &QToolButton::clicked, &BevelButton::Action, "Action");
}
std::string BevelButton::Caption() const { return FromCaption(WidgetOf<QToolButton>(impl())->text()); }
void BevelButton::SetCaption(const std::string& caption) {
  WidgetOf<QToolButton>(impl())->setText(platform::Caption(caption));
}
void BevelButton::SetTextSize(double size) { WidgetOf<QToolButton>(impl())->setFont(PlatformFont("System", size)); }
void BevelButton::Action() {
  if (OnAction) OnAction();
}

// ---- TextField

TextField::TextField() : Control(std::make_unique<Impl>(ControlKind::TextField, new QLineEdit())) {
  auto* e = WidgetOf<QLineEdit>(impl());
  e->setFont(DefaultFont());
  // Unlike textEdited, textChanged also reports changes made by the program, so SetText raises
  // TextChange when the text differs. A handler that sets the text is therefore entered again.
  ConnectEvent(this, e, &QLineEdit::textChanged, &TextField::TextChange, "TextChange");
}
std::string TextField::Text() const { return WidgetOf<QLineEdit>(impl())->text().toStdString(); }
void TextField::SetText(const std::string& text) { WidgetOf<QLineEdit>(impl())->setText(QStr(text)); }
bool TextField::ReadOnly() const { return WidgetOf<QLineEdit>(impl())->isReadOnly(); }
void TextField::SetReadOnly(bool readOnly) { WidgetOf<QLineEdit>(impl())->setReadOnly(readOnly); }
// Qt's default maximum of 32767 stands for "no limit" and is reported as 0. A limit of 10 reads
// back as 10, while 0 or a negative one is stored as 32767 and reads back as 0.
int TextField::LimitText() const {
  int n = WidgetOf<QLineEdit>(impl())->maxLength();
  return n >= 32767 ? 0 : n;
}
void TextField::SetLimitText(int characters) {
  // A limit shorter than the present text cuts the text at once, which raises TextChange.
  WidgetOf<QLineEdit>(impl())->setMaxLength(characters > 0 ? characters : 32767);
}
void TextField::SetTextSize(double size) {
  auto* e = WidgetOf<QLineEdit>(impl());
  // The size change builds a new font, so the present bold state is handed over; without it an
  // earlier SetBold would be lost.
  e->setFont(PlatformFont("System", size, e->font().bold()));
}
void TextField::SetBold(bool bold) {
  auto* e = WidgetOf<QLineEdit>(impl());
  QFont f = e->font();
  f.setBold(bold);
  e->setFont(f);
}
// Any value other than centre and right aligns to the left.
void TextField::SetTextAlign(int align) {
  WidgetOf<QLineEdit>(impl())->setAlignment(align == Label::AlignCenter  ? Qt::AlignHCenter
                                            : align == Label::AlignRight ? Qt::AlignRight
                                                                         : Qt::AlignLeft);
}
void TextField::SetBackColor(Color color) {
  auto* e = WidgetOf<QLineEdit>(impl());
  // The palette is copied, changed in one role and set back, so the text colour and the background
  // colour can be set in either order without undoing each other.
  QPalette pal = e->palette();
  pal.setColor(QPalette::Base, QColor(ColorRed(color), ColorGreen(color), ColorBlue(color)));
  e->setPalette(pal);
}
void TextField::SetTextColor(Color color) {
  auto* e = WidgetOf<QLineEdit>(impl());
  QPalette pal = e->palette();
  pal.setColor(QPalette::Text, QColor(ColorRed(color), ColorGreen(color), ColorBlue(color)));
  e->setPalette(pal);
}
void TextField::TextChange() {
  if (OnTextChange) OnTextChange();
}

// ---- PopupMenu

namespace {
// Takes its font when it is first shown or opened: a combo box given a font builds the pop-up
// window of its list at once, work a menu that stays out of sight (on a page not shown) never
// needs.
class ComboWidget : public QComboBox {
 public:
  void showPopup() override {
    TakeFont();
    QComboBox::showPopup();
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Show) TakeFont();
    return QComboBox::event(e);
  }

 private:
  void TakeFont() {
    // Only the first show or opening sets the font; hiding and showing the menu again leaves a
    // font set since then in place.
    if (mFontTaken) return;
    mFontTaken = true;
    setFont(DefaultFont());
  }
  bool mFontTaken = false;
};
}  // namespace

PopupMenu::PopupMenu() : Control(std::make_unique<Impl>(ControlKind::PopupMenu, new ComboWidget())) {
  auto* c = WidgetOf<QComboBox>(impl());
  std::shared_ptr<bool> alive = impl().alive;
  QObject::connect(c, &QComboBox::currentIndexChanged, c, [this, alive](int) {
    // Passes on each index change that Qt reports, whether from the user, SetListIndex or a
    // removed row, except while KeepingSelection has the flag up.
    if (!*alive || impl().settingValue) return;
    RunHandler(impl(), "Change", [this] { Change(); });
  });
}

namespace {
// Rows change without a Change event unless the selection really moved.
template <class F>
void KeepingSelection(Control::Impl& d, QComboBox* c, F f) {
  // On an empty menu this is -1. The first added row makes Qt select row 0, and the index is then
  // put back to -1; the flag is still up for both moves, so neither raises Change. A selection at
  // 0 or above needs no repair, since the callers add rows at the end.
  const int before = c->currentIndex();
  d.settingValue = true;
  f();
  // Qt selects the first row added to an empty menu; the platform keeps "nothing selected".
  if (before < 0) c->setCurrentIndex(-1);
  d.settingValue = false;
}
}  // namespace

void PopupMenu::AddRow(const std::string& text) {
  auto* c = WidgetOf<QComboBox>(impl());
  KeepingSelection(impl(), c, [&] { c->addItem(QStr(text)); });
}
void PopupMenu::AddSeparator() {
  auto* c = WidgetOf<QComboBox>(impl());
  // The separator takes a row number of its own: it counts in ListCount and shifts the index of
  // rows added after it.
  KeepingSelection(impl(), c, [&] { c->insertSeparator(c->count()); });
}
void PopupMenu::RemoveRow(int row) {
  auto* c = WidgetOf<QComboBox>(impl());
  if (row < 0 || row >= c->count()) throw OutOfBoundsException("PopupMenu row " + std::to_string(row));
  // This runs outside KeepingSelection, so a moved index is reported: with row 3 selected,
  // removing row 1 makes the index 2 and raises Change, although the same text stays selected.
  c->removeItem(row);
}
void PopupMenu::DeleteAllRows() { WidgetOf<QComboBox>(impl())->clear(); }
int PopupMenu::ListCount() const { return WidgetOf<QComboBox>(impl())->count(); }
std::string PopupMenu::List(int row) const {
  auto* c = WidgetOf<QComboBox>(impl());
  if (row < 0 || row >= c->count()) throw OutOfBoundsException("PopupMenu row " + std::to_string(row));
  return c->itemText(row).toStdString();
}
int PopupMenu::ListIndex() const { return WidgetOf<QComboBox>(impl())->currentIndex(); }
void PopupMenu::SetListIndex(int row) {
  auto* c = WidgetOf<QComboBox>(impl());
  // Unlike the other row checks this one lets -1 through, which clears the selection. Change
  // follows if the index differs from the present one.
  if (row < -1 || row >= c->count()) throw OutOfBoundsException("PopupMenu row " + std::to_string(row));
  c->setCurrentIndex(row);
}
std::string PopupMenu::Text() const {
  auto* c = WidgetOf<QComboBox>(impl());
  return c->currentIndex() < 0 ? std::string() : c->currentText().toStdString();
}
std::string PopupMenu::RowTag(int row) const {
  auto* c = WidgetOf<QComboBox>(impl());
  if (row < 0 || row >= c->count()) throw OutOfBoundsException("PopupMenu row " + std::to_string(row));
  // The tag is kept in the item's own data, so it stays with its row when others are removed. A
  // row that was never given one returns an empty string.
  return c->itemData(row, Qt::UserRole).toString().toStdString();
}
void PopupMenu::SetRowTag(int row, const std::string& tag) {
  auto* c = WidgetOf<QComboBox>(impl());
  if (row < 0 || row >= c->count()) throw OutOfBoundsException("PopupMenu row " + std::to_string(row));
  c->setItemData(row, QStr(tag), Qt::UserRole);
}
void PopupMenu::Change() {
  if (OnChange) OnChange();
}

// ---- Slider, ScrollBar

namespace {
// Horizontal when wider than high, as the layouts place them.
template <class Base>
class OrientedSlider : public Base {
 protected:
  void resizeEvent(QResizeEvent* e) override {
    // A size of 200 by 16 gives horizontal and 16 by 200 vertical; a square counts as horizontal.
    // The orientation is set first, so the base class handles the new size with the right one.
    this->setOrientation(e->size().width() >= e->size().height() ? Qt::Horizontal : Qt::Vertical);
    Base::resizeEvent(e);
  }
};
QAbstractSlider* MakeSlider(bool scrollBar) {
  if (scrollBar) return new OrientedSlider<QScrollBar>();
  return new OrientedSlider<QSlider>();
}
// Both widgets from MakeSlider derive from QAbstractSlider, so the methods of Slider serve the
// scroll bar without telling the two apart.
QAbstractSlider* SliderOf(const Control::Impl& d) { return qobject_cast<QAbstractSlider*>(d.widget.data()); }
}  // namespace

Slider::Slider() : Slider(false) {}

Slider::Slider(bool scrollBar) : Control(std::make_unique<Impl>(ControlKind::Slider, MakeSlider(scrollBar))) {
  QAbstractSlider* s = SliderOf(impl());
  // The range and steps are set before the signal is connected, so construction raises no
  // ValueChanged.
  s->setRange(0, 100);
  s->setSingleStep(1);
  s->setPageStep(20);
  s->setTracking(true);
  ConnectEvent(this, s, &QAbstractSlider::valueChanged, &Slider::ValueChanged, "ValueChanged");
}

int Slider::Minimum() const { return SliderOf(impl())->minimum(); }
// Qt keeps the range in order: a minimum above the maximum raises the maximum with it. The value
// is moved into the new range, which can raise ValueChanged.
void Slider::SetMinimum(int v) { SliderOf(impl())->setMinimum(v); }
int Slider::Maximum() const { return SliderOf(impl())->maximum(); }
// With the value at 80, a maximum of 50 pulls the value down to 50 and raises ValueChanged. A
// maximum below the minimum lowers the minimum too.
void Slider::SetMaximum(int v) { SliderOf(impl())->setMaximum(v); }
int Slider::Value() const { return SliderOf(impl())->value(); }
// The value is held within the range, so 150 becomes 100 with the default limits. ValueChanged is
// raised here as for a drag, but not when the value stays the same.
void Slider::SetValue(int v) { SliderOf(impl())->setValue(v); }
int Slider::LineStep() const { return SliderOf(impl())->singleStep(); }
void Slider::SetLineStep(int v) { SliderOf(impl())->setSingleStep(v); }
int Slider::PageStep() const { return SliderOf(impl())->pageStep(); }
void Slider::SetPageStep(int v) { SliderOf(impl())->setPageStep(v); }
bool Slider::LiveScroll() const { return SliderOf(impl())->hasTracking(); }
// When this is off, Qt holds valueChanged back during a drag and sends it on release, so Value and
// ValueChanged lag behind the handle until then.
void Slider::SetLiveScroll(bool live) { SliderOf(impl())->setTracking(live); }
void Slider::ValueChanged() {
  if (OnValueChanged) OnValueChanged();
}

// Shares the setup of Slider, so it also starts with the range 0 to 100, a line step of 1 and a
// page step of 20.
ScrollBar::ScrollBar() : Slider(true) {}

}  // namespace platform
