#include "platform/message_dialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/log.h"
#include "platform/thread.h"

namespace platform {
namespace {

MessageDialog::Responder& TestResponder() {
  static MessageDialog::Responder r;
  return r;
}

QString Caption(const std::string& text) {
  // A caption is shown as it is: an "&" is not a mnemonic marker.
  return QString::fromUtf8(text.data(), static_cast<int>(text.size())).replace("&", "&&");
}

QString Plain(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// SNAPQUIL_DIALOG_ANSWER (see ShowModal).
bool AnswerFromEnvironment(const MessageDialog& dialog, MessageDialog::Choice& choice) {
  const char* answer = std::getenv("SNAPQUIL_DIALOG_ANSWER");
  if (!answer || !*answer) return false;
  std::string a = answer;
  choice = a == "action"      ? MessageDialog::ActionChosen
           : a == "alternate" ? MessageDialog::AlternateChosen
                              : MessageDialog::CancelChosen;
  DebugLog("MessageDialog: " + dialog.Message + " -> " + a);
  return true;
}

// A short message makes a narrow box, whose frame would cut its title ("Sna...Vaxil"): the box is
// at least as wide as its title in a bold title font, with room for the frame's icon and buttons.
void WideEnoughForTitle(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  const QString title = box.windowTitle().isEmpty() ? QApplication::applicationDisplayName() : box.windowTitle();
  QFont font = QApplication::font();
  font.setBold(true);
  const int width = QFontMetrics(font).horizontalAdvance(title) * 5 / 4 + 150;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                grid->columnCount());
}

struct Buttons {
  QPushButton* action = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* alternate = nullptr;
};

// The box of a dialog: icon, texts and buttons.
Buttons Fill(QMessageBox& box, const MessageDialog& dialog) {
  box.setTextFormat(Qt::PlainText);
  switch (dialog.Icon) {
    case MessageDialog::GraphicCaution: box.setIcon(QMessageBox::Warning); break;
    case MessageDialog::GraphicStop: box.setIcon(QMessageBox::Critical); break;
    case MessageDialog::GraphicQuestion: box.setIcon(QMessageBox::Question); break;
    default: box.setIcon(QMessageBox::Information); break;
  }
  if (!dialog.Title.empty()) box.setWindowTitle(Plain(dialog.Title));
  box.setText(Plain(dialog.Message));
  if (!dialog.Explanation.empty()) box.setInformativeText(Plain(dialog.Explanation));

  Buttons b;
  if (dialog.ActionButton.Visible) b.action = box.addButton(Caption(dialog.ActionButton.Caption), QMessageBox::AcceptRole);
  if (dialog.AlternateActionButton.Visible)
    b.alternate = box.addButton(Caption(dialog.AlternateActionButton.Caption), QMessageBox::ActionRole);
  if (dialog.CancelButton.Visible)
    b.cancel = box.addButton(Caption(dialog.CancelButton.Caption), QMessageBox::RejectRole);
  if (!b.action && !b.cancel && !b.alternate) b.action = box.addButton(QMessageBox::Ok);
  if (b.cancel) box.setEscapeButton(b.cancel);
  if (b.cancel && dialog.CancelButton.Default) {
    box.setDefaultButton(b.cancel);
  } else if (b.alternate && dialog.AlternateActionButton.Default) {
    box.setDefaultButton(b.alternate);
  } else if (b.action) {
    box.setDefaultButton(b.action);
  }
  WideEnoughForTitle(box);
  return b;
}

MessageDialog::Choice ShowOnMain(const MessageDialog& dialog) {
  if (TestResponder()) return TestResponder()(dialog);
  MessageDialog::Choice choice = MessageDialog::CancelChosen;
  if (AnswerFromEnvironment(dialog, choice)) return choice;

  QMessageBox box;
  const Buttons b = Fill(box, dialog);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  if (clicked && clicked == b.action) return MessageDialog::ActionChosen;
  if (clicked && clicked == b.alternate) return MessageDialog::AlternateChosen;
  return MessageDialog::CancelChosen;
}

// The boxes shown aside and not closed yet. The application does not delete a window that is
// still open when it ends, and a widget must not outlive it: the list is never destroyed.
std::vector<QPointer<QMessageBox>>& AsideBoxes() {
  static auto* boxes = new std::vector<QPointer<QMessageBox>>;
  return *boxes;
}

void ShowAsideOnMain(const MessageDialog& dialog) {
  if (TestResponder()) {
    TestResponder()(dialog);
    return;
  }
  MessageDialog::Choice ignored;
  if (AnswerFromEnvironment(dialog, ignored)) return;
  auto* box = new QMessageBox;
  Fill(*box, dialog);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  auto& boxes = AsideBoxes();
  boxes.erase(std::remove(boxes.begin(), boxes.end(), nullptr), boxes.end());
  boxes.emplace_back(box);
  box->show();
}

}  // namespace

MessageDialog::Choice MessageDialog::ShowModal() const {
  if (!CurrentThreadIsFiber()) return ShowOnMain(*this);
  // The thread may be unwound while the dialog is open: the job keeps its own copies.
  auto copy = std::make_shared<MessageDialog>(*this);
  auto result = std::make_shared<Choice>(CancelChosen);
  RunOnMainContext([copy, result] { *result = ShowOnMain(*copy); });
  return *result;
}

void MessageDialog::ShowAside() const {
  if (!CurrentThreadIsFiber()) {
    ShowAsideOnMain(*this);
    return;
  }
  auto copy = std::make_shared<MessageDialog>(*this);
  RunOnMainContext([copy] { ShowAsideOnMain(*copy); });
}

void MessageDialog::SetTestResponder(Responder responder) { TestResponder() = std::move(responder); }

void MsgBox(const std::string& message) {
  MessageDialog d;
  d.Message = message;
  d.ShowModal();
}

}  // namespace platform
