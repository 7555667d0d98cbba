#pragma once
// The question dialog: a message, an explanation and up to three buttons. ShowModal and ShowAside
// may be called on the main context or from inside a cooperative thread; in a thread the dialog
// runs on the main context while the thread waits (for ShowAside, only until it is shown).
#include <functional>
#include <string>

namespace platform {

struct MessageDialogButton {
  std::string Caption;
  bool Visible = false;
  bool Default = false;  // the button that Return presses
};

class MessageDialog {
 public:
  enum Choice { ActionChosen, CancelChosen, AlternateChosen };

  // Values of Icon: the picture beside the message.
  static constexpr int GraphicNote = 0;
  static constexpr int GraphicCaution = 1;
  static constexpr int GraphicStop = 2;
  static constexpr int GraphicQuestion = 3;

  int Icon = GraphicNote;
  std::string Title;
  std::string Message;
  std::string Explanation;
  MessageDialogButton ActionButton{"OK", true, true};
  MessageDialogButton CancelButton{"Cancel", false, false};
  MessageDialogButton AlternateActionButton{"", false, false};

  // Shows the dialog and waits for the answer. Closing it without a button (Escape, the window's
  // close box, the program quitting) counts as Cancel.
  //
  // For runs of the whole program under test, the environment variable SNAPQUIL_DIALOG_ANSWER
  // answers every dialog at once without showing it: "action", "alternate", or anything else for
  // Cancel; each answer is logged as "MessageDialog: MESSAGE -> ANSWER". Unset or empty (the
  // default), dialogs are shown.
  Choice ShowModal() const;

  // Shows the dialog and returns at once, without waiting for an answer: for what a background
  // event (the network, a timer) has to tell the user, which must never wait for them. The test
  // hooks take it as they take ShowModal (the answer is not used).
  void ShowAside() const;

  // Tests: while set, ShowModal and ShowAside do not show anything; it asks the responder (on the main
  // context) for the answer instead. Pass an empty function to show real dialogs again.
  using Responder = std::function<Choice(const MessageDialog&)>;
  static void SetTestResponder(Responder responder);
};

// A message box with an OK button.
void MsgBox(const std::string& message);

}  // namespace platform
