/*
 * Forwards the platform's clipboard change count, asking for it once on construction.
 */
#include "plugins/clipboard_mbs.h"

#include "platform/clipboard.h"

namespace plugins {

ClipboardMBS::ClipboardMBS() { platform::ClipboardChangeCount(); }

int32_t ClipboardMBS::Handle() const { return platform::ClipboardChangeCount(); }

}  // namespace plugins
