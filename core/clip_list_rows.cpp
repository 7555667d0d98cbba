#include "core/clip_list_rows.h"

#include "core/core_state.h"

namespace SnapquilModule {

ClipListRows* gClipListRows = nullptr;

ClipListRows* OpenClipList() { return gExSyncWin ? gClipListRows : nullptr; }

}  // namespace SnapquilModule

namespace StatusItemModule {
// The status item owns the value; this definition gives way to its own.
__attribute__((weak)) int32_t gConnectStatus = 0;
}  // namespace StatusItemModule
