#pragma once
// A control channel for tests that run whole copies of the program. Off by default: it starts only
// when the environment variable SNAPQUIL_TEST_CONTROL names a folder, and only when that folder is
// safe to take orders from: an absolute path with no symbolic link anywhere in it, owned by the
// user the program runs as, mode 0700. Any other folder is refused with the log line
// "TestControl: refused FOLDER: WHY" and the program runs without the channel.
//
// Every 200 ms the program reads "<folder>/command" when it exists (the test writes it elsewhere
// and renames it there), runs its lines and removes it:
//   detect                 the option menu's device detection (DoActivated with the link on)
//   window                 the status menu's first item: closes the main window, or opens it
// A command file that is a symbolic link, not a plain file or larger than 64 KiB is removed unread
// ("TestControl: command refused: WHY").
// It writes "<folder>/state" whenever that changed: a new file of mode 0600 in the folder, renamed
// over the old one (a symbolic link there is replaced, never written through). One "key value"
// line each for the mode, the pass code shown, the pairing panel as the open window shows it
// (devices listed, popup and "Add" enabled, page, the pass-code digits shown, panel shown, the
// popup's hosts and the device name, texts as hex), the paired devices, the two sockets, the frames received, then one "clip TYPE ITEMS VALUE" line per history clip, newest
// first, VALUE being the text as hex, the picture as WIDTHxHEIGHT while the clip holds it decoded,
// or "-" (a picture held as its bytes is never decoded for the state). The pass code is written
// only here, for the test.
namespace SnapquilModule {

// Starts the channel when the variable names an acceptable folder; does nothing otherwise.
void StartTestControl();

}  // namespace SnapquilModule
