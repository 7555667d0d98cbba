#include "ui/commands/command_line.h"

#include <deque>
#include <memory>

#include "platform/log.h"
#include "platform/thread.h"

namespace clip_commands {
namespace {

struct Entry {
  Runs how;
  std::string name;
  std::function<void()> command;
};

std::deque<Entry> gLine;
// A command run at once on the main context is running.
bool gAtOnce = false;
// The thread that runs the line's commands.
std::shared_ptr<platform::FunctionThread> gThread;

bool ThreadRuns() { return gThread && gThread->IsRunning(); }

void RunLine() {
  while (!gLine.empty()) {
    Entry e = std::move(gLine.front());
    gLine.pop_front();
    platform::CatchAndLog(e.name, [&e] {
      if (e.how == Runs::OnMain) platform::RunOnMainContext(e.command);
      else e.command();
    });
  }
}

void StartLine() {
  if (ThreadRuns()) return;
  if (!gThread) gThread = std::make_shared<platform::FunctionThread>(RunLine, "clip_commands.Line");
  gThread->Start();
}

}  // namespace

void Run(Runs how, const std::string& name, std::function<void()> command) {
  if (gAtOnce || ThreadRuns() || !gLine.empty() || how == Runs::InThread) {
    gLine.push_back({how, name, std::move(command)});
    if (!gAtOnce) StartLine();
    return;
  }
  gAtOnce = true;
  struct Done {
    ~Done() {
      gAtOnce = false;
      // Commands chosen while this one let events run (a dialog, a menu) follow it.
      if (!gLine.empty()) platform::CatchAndLog("clip_commands.Line", StartLine);
    }
  } done;
  command();
}

bool Busy() { return gAtOnce || ThreadRuns() || !gLine.empty(); }

}  // namespace clip_commands
