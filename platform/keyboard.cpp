/*
 * Asks the window system for the modifier keys at each call, reading them all as up while no
 * application object exists, and counts ticks from a steady clock.
 */
#include "platform/keyboard.h"

#include <QGuiApplication>

#include <chrono>

namespace platform {
namespace {
Qt::KeyboardModifiers Live() {
  return QGuiApplication::instance() ? QGuiApplication::queryKeyboardModifiers() : Qt::NoModifier;
}
const auto kStart = std::chrono::steady_clock::now();
}  // namespace

bool AsyncShiftKeyDown() { return Live() & Qt::ShiftModifier; }
bool AsyncOptionKeyDown() { return Live() & Qt::AltModifier; }
bool AsyncCommandKeyDown() { return Live() & Qt::ControlModifier; }

std::int64_t Ticks() {
  using namespace std::chrono;
  // Multiplying before dividing keeps whole ticks exact: 50,000 microseconds times 60 over
  // 1,000,000 gives 3.
  return duration_cast<microseconds>(steady_clock::now() - kStart).count() * 60 / 1000000;
}

}  // namespace platform
