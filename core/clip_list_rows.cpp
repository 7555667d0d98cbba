/*
 * Gates the installed row list on gExSyncWin; SnapquilDataStore reads the pointer directly.
 */
#include "core/clip_list_rows.h"

#include "core/core_state.h"

namespace SnapquilModule {

ClipListRows* gClipListRows = nullptr;

ClipListRows* OpenClipList() { return gExSyncWin ? gClipListRows : nullptr; }

}  // namespace SnapquilModule
