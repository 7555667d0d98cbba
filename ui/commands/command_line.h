#pragma once
// The line of clip commands: the commands of the clip list, its toolbar and the preview run one at
// a time, in the order they were chosen. A command that works on a picture runs as a cooperative
// thread: its decodes and picture passes run aside while it waits and the event loop goes on (the
// list repaints, the clipboard watcher and received clips add clips meanwhile). A command chosen
// while another runs waits for it.
//
// A command holds its clip and finds its row again by identity once it has waited; it touches the
// main window after a wait only through SyncWin::Existing() (the window may have closed and gone
// meanwhile).
#include <functional>
#include <string>

namespace clip_commands {

enum class Runs {
  OnMain,    // on the main context: at once when the line is empty, else after those before it
  InThread,  // always as a cooperative thread, after those before it
};

// Runs the command as its kind says. A failure of a command that waited is logged with the name;
// one of a command run at once passes to the caller, as before.
void Run(Runs how, const std::string& name, std::function<void()> command);

// True while a command runs or waits in the line (for tests and benchmarks).
bool Busy();

}  // namespace clip_commands
