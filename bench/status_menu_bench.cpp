// Rebuilding the status menu with 100 registered devices, the login-item check (a read of the
// autostart folder) included, against building a plain QMenu with the same rows in the same run:
// the rebuild should stay within twice the plain menu. A last benchmark rebuilds 10,000 times and
// reports the growth of resident memory (should stay within 2 MB).
#include <QApplication>
#include <QMenu>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/core_state.h"
#include "statusitem/status_item.h"
#include "tests/support/core_state_reset.h"

namespace {

constexpr int kDevices = 100;

// The benchmark library may call a benchmark function several times while it settles the iteration
// count, so this setup can run repeatedly in one process. The static initialiser sets
// XDG_CONFIG_HOME on the first call only, before any state is reset, to a path that carries the
// process id.
void Devices() {
  static bool once = [] {
    static std::string home = "/tmp/snapquil-status-menu-bench-" + std::to_string(getpid());
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    return true;
  }();
  (void)once;
  // The reset has to come before the loop, which appends: entries still in the lists would make
  // the menu longer than kDevices rows.
  SnapquilModule::ResetState();
  SnapquilModule::gMode = 0;
  for (int i = 0; i < kDevices; ++i) {
    // Name and service of one device share an index in the two lists.
    SnapquilModule::gRegServerName.push_back("Device " + std::to_string(i));
    SnapquilModule::gRegServerService.push_back("service-" + std::to_string(i));
  }
  SnapquilModule::gServerName = "Device 7";
  SnapquilModule::gServerService = "service-7";
}

// The second field of statm counts resident pages; with 4096-byte pages, 2560 of them give 2560 *
// 4 = 10240 KiB. If the file can't be read, the result is 0.
long ResidentKiB() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_StatusMenuRebuild(benchmark::State& state) {
  Devices();
  for (auto _ : state) StatusItemModule::UpdateStatusItemMenuItem();
}
BENCHMARK(BM_StatusMenuRebuild)->Unit(benchmark::kMicrosecond);

void BM_PlainQMenuSameRows(benchmark::State& state) {
  Devices();
  for (auto _ : state) {
    // Built and destroyed inside the loop, so the time includes freeing the rows and submenus.
    QMenu menu;
    menu.addAction("Show Snapquil Vaxil Window");
    menu.addAction("Deactivate Sync");
    menu.addAction("Add to Login Item");
    menu.addSeparator();
    QMenu* shots = menu.addMenu("ScreenShot");
    shots->addAction("Full");
    shots->addAction("Window");
    shots->addAction("Menu");
    menu.addSeparator();
    for (int i = 0; i < kDevices; ++i) {
      QAction* a = menu.addAction(QString::fromStdString(SnapquilModule::gRegServerName[i]));
      // Row 7 carries the tick because Devices() makes "Device 7" the current server.
      a->setCheckable(i == 7);
      a->setChecked(i == 7);
    }
    menu.addSeparator();
    menu.addAction("Add Device");
    menu.addAction("Remove Device");
    menu.addSeparator();
    QMenu* modes = menu.addMenu("Mode (Sync)");
    modes->addAction("Vaxil Snapquil Sync");
    modes->addAction("Vaxil Snapquil App");
    menu.addSeparator();
    menu.addAction("Sound");
    menu.addAction("Clip (always)");
    menu.addAction("Auto send");
    menu.addSeparator();
    menu.addAction("Preferences...");
    menu.addSeparator();
    menu.addAction("Quit Snapquil Vaxil 1.0");
    benchmark::DoNotOptimize(menu.actions().size());
  }
}
BENCHMARK(BM_PlainQMenuSameRows)->Unit(benchmark::kMicrosecond);

void BM_TenThousandRebuildsResidentGrowth(benchmark::State& state) {
  Devices();
  // Allocations made once, on the first rebuilds, stay out of the measured growth.
  for (int i = 0; i < 100; ++i) StatusItemModule::UpdateStatusItemMenuItem();  // warm up
  for (auto _ : state) {
    const long before = ResidentKiB();
    for (int i = 0; i < 10000; ++i) StatusItemModule::UpdateStatusItemMenuItem();
    // Growth of 2048 KiB over 10,000 rebuilds is about 210 bytes each. The counter is assigned,
    // not summed, so it holds the last iteration's value.
    state.counters["resident_growth_KiB"] = static_cast<double>(ResidentKiB() - before);
  }
}
BENCHMARK(BM_TenThousandRebuildsResidentGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
