#pragma once
// The screen-shot subsystem's entry and its state for the run: the countdown timer with its
// template job, the countdown window's remembered place, the cursor picture and the window-server
// connection.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "plugins/window_server_mbs.h"

class ShotTimer;
class ShotDataClass;

namespace ScreenShotModule {

extern std::unique_ptr<ShotTimer> gShotTimer;
extern std::int32_t gCountWinLeft;
extern std::int32_t gCountWinTop;
extern std::vector<platform::PicturePtr> gCursor;
extern std::shared_ptr<plugins::CGSConnectionMBS> gCGSConnect;

// Starts (or restarts) a timed shot of that mode (0 window, 2 full screen, 3 menus), taken the
// given number of seconds from now.
void DoStartScreenShot(std::int32_t shotMode, std::int32_t delaySeconds);
void Init();
// A black picture of the picture's size carrying its mask (made opaque when it has none).
// A nil picture throws NilObjectException.
platform::PicturePtr MaskMask(const platform::PicturePtr& picture);
bool IsDesktopLevel(std::int32_t level);

std::string kBackColor(const std::string& language = "");
std::string kDesktopPic(const std::string& language = "");
std::string kDesktopIcon(const std::string& language = "");
std::string kShowCursor(const std::string& language = "");

// The clock the countdown measures against, in seconds; a steady clock unless a test sets one.
double Now();
void SetClock(std::function<double()> clock);  // nullptr: the steady clock again

// The shutter sound, whatever the sound setting (a test may count the plays instead).
void PlayShutter();
void SetShutterRecorder(std::function<void()> recorder);

// The result windows open now (for the test channel and tests).
int ResultWindowCount();

// Destroys closed shot windows once none of their handlers runs.
void RetireWindowsSoon();

// Forgets the module's state, as at start (tests).
void ResetForTests();

}  // namespace ScreenShotModule
