/*
 * Checks message dialogs, screen bounds, the opening of addresses and localized text. Dialogs are
 * tested in two ways: as real QMessageBox widgets, pressed by a polling timer or found among the
 * top-level widgets, and through a test responder that answers in the box's place. ShowModal
 * returns only with an answer, so whatever gives that answer is set up before the call. The
 * responder, the address recorder and the localized strings are shared by the whole process, so
 * the tests that set them clear them again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/localized.h"
#include "platform/message_dialog.h"
#include "platform/screen.h"
#include "platform/thread.h"
#include "platform/timer.h"
#include "tests/platform_runtime/run_events.h"
#include "tests/support/test_support.h"

#include <fstream>

using platform::MessageDialog;
using runtimetest::RunEventsUntil;

namespace {

// Each role gets its own caption, so a caption picks out exactly one button. "Later" on the cancel
// button shows that the role comes from the field and not from the wording.
MessageDialog Question() {
  MessageDialog d;
  d.Icon = MessageDialog::GraphicQuestion;
  d.Message = "Is synchronizing Snapquil registered?";
  d.ActionButton.Caption = "Yes";
  d.CancelButton.Visible = true;
  d.CancelButton.Caption = "Later";
  d.AlternateActionButton.Visible = true;
  d.AlternateActionButton.Caption = "Keep & go";
  return d;
}

// Presses the button with this caption on the dialog once it is up; "" closes it with Escape.
void PressWhenShown(const QString& caption) {
  auto* poll = new QTimer();
  QObject::connect(poll, &QTimer::timeout, [poll, caption] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // No message box is modal yet, so the next tick looks again.
    if (!box) return;
    poll->stop();
    // The timer is deleted later because this lambda runs inside its signal and still reads the
    // captured caption below.
    poll->deleteLater();
    if (caption.isEmpty()) {
      box->reject();
      return;
    }
    for (QAbstractButton* b : box->buttons()) {
      QString shown = b->text();
      // Qt writes a literal ampersand in button text as "&&", so "Keep && go" becomes "Keep & go".
      // Without this the caption would match no button and the dialog would stay open.
      shown.replace("&&", "&");
      if (shown == caption) b->click();
    }
  });
  poll->start(10);
}

}  // namespace

TEST(MessageDialog, ButtonsAnswerAsTheirRoles) {
  struct Case {
    QString press;
    MessageDialog::Choice expected;
  };
  const Case cases[] = {
      {"Yes", MessageDialog::ActionChosen},
      {"Later", MessageDialog::CancelChosen},
      {"Keep & go", MessageDialog::AlternateChosen},  // "&" shown as it is
      {"", MessageDialog::CancelChosen},              // closed without a button
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press.toStdString());
    PressWhenShown(c.press);
    EXPECT_EQ(Question().ShowModal(), c.expected);
  }
}

TEST(MessageDialog, FromAThreadTheDialogRunsOnTheMainContextWhileTheThreadWaits) {
  std::vector<std::string> asked;
  bool onMain = false;
  // The responder captures locals by reference, so it has to be cleared before this test returns.
  MessageDialog::SetTestResponder([&](const MessageDialog& d) {
    asked.push_back(d.Message + "|" + d.ActionButton.Caption + "|" + d.CancelButton.Caption);
    onMain = !platform::CurrentThreadIsFiber();
    return MessageDialog::CancelChosen;
  });
  // Starts with a different answer from the expected one, so a result that was never assigned
  // cannot pass.
  MessageDialog::Choice got = MessageDialog::ActionChosen;
  platform::FunctionThread t([&] { got = Question().ShowModal(); });
  t.Start();
  ASSERT_TRUE(RunEventsUntil([&] { return t.State() == platform::Thread::kNotRunning; }));
  MessageDialog::SetTestResponder({});
  EXPECT_EQ(got, MessageDialog::CancelChosen);
  EXPECT_TRUE(onMain);
  // The single entry also shows that the question was asked only once.
  EXPECT_EQ(asked, (std::vector<std::string>{"Is synchronizing Snapquil registered?|Yes|Later"}));
}

TEST(MessageDialog, AThreadDestroyedWhileItsDialogIsOpenLeavesTheDialogSafe) {
  bool dialogOpen = false;
  bool closeNow = false;
  MessageDialog::SetTestResponder([&](const MessageDialog& d) {
    dialogOpen = true;
    // Keeps the dialog open in a nested loop, which lets the timer below destroy the asking thread
    // meanwhile.
    RunEventsUntil([&] { return closeNow; });
    EXPECT_EQ(d.Message, "Is synchronizing Snapquil registered?");  // its own copy is still whole
    return MessageDialog::ActionChosen;
  });
  bool unwound = false;
  // Its destructor sets the flag, which shows that the destroyed thread's stack was unwound.
  struct Guard {
    bool* f;
    ~Guard() { *f = true; }
  };
  auto t = std::make_unique<platform::FunctionThread>([&] {
    Guard g{&unwound};
    // The dialog is a temporary on the thread's stack, so it goes away with the thread while the
    // responder is still using its message.
    Question().ShowModal();
  });
  t->Start();
  // The "dialog" runs a nested loop on the main context; destroy the thread from inside it.
  platform::Timer killer([&] {
    // The timer repeats, and the test of t keeps later ticks from acting again once the thread is
    // gone.
    if (dialogOpen && t) {
      t.reset();
      // Set only after the destruction has finished, so the responder compares the message when
      // the thread no longer exists.
      closeNow = true;
    }
  });
  killer.SetPeriod(5);
  killer.SetMode(platform::Timer::ModeMultiple);
  ASSERT_TRUE(RunEventsUntil([&] { return !t && closeNow; }));
  MessageDialog::SetTestResponder({});
  EXPECT_TRUE(unwound);
}

// Shown aside, the box is up and the caller goes on at once, from a thread as well; nothing is modal.
TEST(MessageDialog, ShownAsideItWaitsForNobody) {
  // Lists only visible boxes, so one that was closed but not yet deleted is not counted.
  auto shown = [] {
    std::vector<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes.push_back(box);
    return boxes;
  };
  // A box that waits for its answer is closed by this, so the test fails instead of hanging.
  bool waited = false;
  QTimer rescue;
  QObject::connect(&rescue, &QTimer::timeout, [&] {
    for (QMessageBox* box : shown()) {
      waited = true;
      box->close();
    }
  });
  rescue.start(5000);
  MessageDialog d = Question();
  d.Explanation = "Nobody waits.";
  d.ShowAside();
  EXPECT_FALSE(waited);
  platform::FunctionThread t([&] { d.ShowAside(); });
  t.Start();
  // Two boxes are expected, one from the main context and one from the thread: the second must not
  // replace the first.
  ASSERT_TRUE(RunEventsUntil([&] { return t.State() == platform::Thread::kNotRunning && shown().size() == 2; }));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  for (QMessageBox* box : shown()) {
    EXPECT_EQ(box->text().toStdString(), d.Message);
    EXPECT_EQ(box->informativeText().toStdString(), d.Explanation);
    box->close();
  }
}

TEST(Screen, BoundsOfEachScreenAndNoMore) {
  int n = platform::ScreenCount();
  ASSERT_GE(n, 1);
  platform::Screen main(0);
  EXPECT_EQ(main.Left(), 0);
  EXPECT_EQ(main.Top(), 0);
  EXPECT_GT(main.Width(), 0);
  EXPECT_GT(main.Height(), 0);
  // The available area may be smaller than the screen but has to lie within its bounds.
  EXPECT_GE(main.AvailableLeft(), main.Left());
  EXPECT_LE(main.AvailableLeft() + main.AvailableWidth(), main.Left() + main.Width());
  EXPECT_LE(main.AvailableTop() + main.AvailableHeight(), main.Top() + main.Height());
  EXPECT_THROW((void)platform::Screen(-1), platform::OutOfBoundsException);
  // Valid indexes run from 0 to n - 1, so n is the first one past the end.
  EXPECT_THROW((void)platform::Screen(n), platform::OutOfBoundsException);
}

TEST(ShowURL, TheRecorderSeesTheAddressInsteadOfTheBrowser) {
  std::vector<std::string> opened;
  platform::SetShowURLRecorder([&](const std::string& a) { opened.push_back(a); });
  // The percent escapes must reach the recorder as written, neither decoded nor escaped a second
  // time.
  EXPECT_TRUE(platform::ShowURL("https://example.com/search?query=%E3%81%82"));
  platform::SetShowURLRecorder({});
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/search?query=%E3%81%82"}));
  EXPECT_FALSE(platform::ShowURL("no address at all"));
}

TEST(Localized, TranslationForTheLanguageOrTheEnglishText) {
  platform::ClearLocalizedStrings();
  std::string dir = testsupport::ScratchDir("localized");
  {
    // Binary mode keeps the mixed line endings as written. The inner scope closes the file, so its
    // content is flushed before it is loaded.
    std::ofstream f(dir + "/ja.txt", std::ios::binary);
    // The first line ends in "\r\n" while its expected text has no "\r", so the loader has to drop
    // it. The line without a tab must not make loading fail, and the backslash and "n" in the last
    // entry are two characters that become one newline.
    f << "SnapquilModule.kCancel\t\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\xB3\xE3\x82\xBB\xE3\x83\xAB\r\n"
      << "no tab on this line\n"
      << "SyncWin.kTwoLines\tone\\ntwo\n";
  }
  ASSERT_TRUE(platform::LoadLocalizedStrings(dir + "/ja.txt", "ja"));
  // Adds a second language beside the loaded one, so the same key must give a different text for
  // each.
  platform::AddLocalizedString("de", "SnapquilModule.kCancel", "Abbrechen");
  struct Case {
    const char* key;
    const char* english;
    const char* language;
    std::string expected;
  };
  // The English text is returned both when the language is unknown ("fr") and when a known
  // language lacks the key ("kYes" in "ja").
  const Case cases[] = {
      {"SnapquilModule.kCancel", "Cancel", "ja", "\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\xB3\xE3\x82\xBB\xE3\x83\xAB"},
      {"SnapquilModule.kCancel", "Cancel", "de", "Abbrechen"},
      {"SnapquilModule.kCancel", "Cancel", "fr", "Cancel"},
      {"SnapquilModule.kYes", "Yes", "ja", "Yes"},
      {"SyncWin.kTwoLines", "x", "ja", "one\ntwo"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::SystemGetLocalizedString(c.key, c.english, c.language), c.expected);
  EXPECT_FALSE(platform::LoadLocalizedStrings(dir + "/missing.txt", "ja"));
  platform::ClearLocalizedStrings();
  // The key had a Japanese text before, so getting English now shows that clearing removed it.
  EXPECT_EQ(platform::SystemGetLocalizedString("SnapquilModule.kCancel", "Cancel", "ja"), "Cancel");
}
