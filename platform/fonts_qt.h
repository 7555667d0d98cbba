#pragma once
// The fonts the platform draws with, for platform/ sources only. "System" (and the empty name) is
// one pinned family that the installer installs, so a size is the same number of pixels on every
// machine and screen: the layouts give their sizes for 72 dpi.
#include <QFont>

#include <string>

namespace platform {

// The family that "System" stands for.
extern const char* const kSystemFontFamily;

// A font of the named family ("System" or empty for the pinned one); sizes are pixel sizes, 0 or
// below for the application's size.
QFont PlatformFont(const std::string& family, double pixelSize, bool bold = false,
                   bool italic = false);

}  // namespace platform
