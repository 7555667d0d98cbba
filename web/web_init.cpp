#include "web/web_init.h"

namespace SnapquilModule {

void InitWeb() {}

}  // namespace SnapquilModule
