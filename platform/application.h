#pragma once
// The application object. The program makes one subclass and one instance of it; the object owns
// (or, in tests, joins) the Qt application and its event loop.
//
// Open is raised once the event loop runs. Close is raised exactly once on the way out, however
// the run ends: Quit, the end of the event loop, SIGTERM, SIGINT or SIGHUP, the end of the
// desktop session, or, once Open has run, a broken display connection or another exit() during
// the run (then on the main thread, from inside that way out; the process ends right after Close,
// without the usual teardown). It is the one place where the program can write its files before it
// exits.
#include <memory>
#include <string>

namespace platform {

class Application {
 public:
  // Makes the Qt application when there is none yet; otherwise joins the existing one.
  Application();
  Application(int& argc, char** argv);
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The application object, or nullptr when none exists.
  static Application* Current();

  // Enters the event loop until Quit; raises Open first. Returns the exit code.
  int Run();
  // Ends the event loop (from anywhere, also from inside a cooperative thread).
  void Quit(int exitCode = 0);
  // Lets pending events run once (see platform::DoEvents).
  void DoEvents(int milliseconds = -1);

 protected:
  // Raised once the event loop runs.
  virtual void Open() {}
  // Raised exactly once on the way out, while the program can still write its files.
  virtual void Close() {}

 private:
  void RaiseOpen();
  void RaiseClose();
  struct Impl;
  std::unique_ptr<Impl> d;
};

// Lets pending events run. On the main context: one pass over the waiting events (or, with a
// positive time, events for that many milliseconds). Inside a cooperative thread it never runs a
// nested event loop: it gives way to the event loop at once (or sleeps for that time) instead.
void DoEvents(int milliseconds = -1);

// The program's version as shown to the user ("1.0").
std::string ShortVersion();

}  // namespace platform
