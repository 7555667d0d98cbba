// Built as if it were a file of the system library, with and without one third-party header
// (tests/layers/layers_test.sh).
#include "core/core_state.h"
#include "platform/picture.h"
#ifdef SNAPQUIL_PROBE_HEADER
#include SNAPQUIL_PROBE_HEADER
#endif

int SnapquilLayerProbe() { return SnapquilModule::gMode + (platform::Picture::New(1, 1) ? 1 : 0); }
