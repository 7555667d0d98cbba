#pragma once
// The desktop's services: the browser and the alert sound.
#include <functional>
#include <string>

namespace platform {

// Opens an address in the user's default browser (or mail program) through the desktop, never
// through a shell. False when the address is not a valid URL or nothing could open it.
bool ShowURL(const std::string& address);

// Tests: while set, ShowURL hands the address to the recorder instead of opening it.
void SetShowURLRecorder(std::function<void(const std::string&)> recorder);

// The system alert sound.
void Beep();

// Tests: while set, Beep calls the recorder instead of sounding.
void SetBeepRecorder(std::function<void()> recorder);

}  // namespace platform
