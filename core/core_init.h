#pragma once
// Bringing the core module to life at start: start values, this computer's identity, the stored
// settings and clips, the long-lived link objects and timers, the clipboard's content at start.

#include <string>

namespace SnapquilModule {

// Runs once, from the application's Open. A failure of one of its reading steps is logged "Init"
// and the later steps still run, so the timers, threads and sockets always exist. It first removes
// the temporary files of writes that were cut short, and ends by starting to save the history as
// it changes.
void Init();

// This computer's pairing service name from its MAC address text: lower case, no colons,
// followed by "766178696c".
std::string KeyServiceName(const std::string& macAddress);

// Writes the current clip file and "info.txt" for the way out; only the first call writes, and
// only after Init has read them.
void SaveForQuit();
// Drops every module-level object that lives on the event loop or the media output (timers,
// threads, sockets, service registrations and browsers, cached sounds) and the queued jobs, while
// the application object still exists: at the end of the run, before it goes. The clips stay.
void ReleaseStartObjects();
// Tests: lets SaveForQuit write again, as after a start that has read the files or before one.
void ResetSaveForQuit(bool filesRead = false);

}  // namespace SnapquilModule
