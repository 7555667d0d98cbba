#include "core/app.h"
#include "core/core_init.h"

int main(int argc, char** argv) {
  App app(argc, argv);
  int code = app.Run();
  // Timers, threads and sockets go while the application's event objects still exist.
  SnapquilModule::ReleaseStartObjects();
  return code;
}
