#pragma once
// Timers on the event loop. Setting the mode to single or multiple (again) arms the timer for a
// full period from now; a single timer turns itself off before its Action runs, so the Action may
// arm it again. A failure escaping Action is logged with the timer's name and the timer goes on.
#include <functional>
#include <memory>
#include <string>

namespace platform {

class Timer {
 public:
  static constexpr int ModeOff = 0;
  static constexpr int ModeSingle = 1;
  static constexpr int ModeMultiple = 2;

  Timer();
  explicit Timer(std::function<void()> action);
  virtual ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  int Mode() const;
  // Off stops the timer; single and multiple (re)arm it. Other values count as off.
  void SetMode(int mode);
  int Period() const;
  // Milliseconds; a running timer starts a new full period.
  void SetPeriod(int milliseconds);
  // Starts the current period over without changing the mode.
  void Reset();

  // Used by the default Action; a subclass overrides Action instead.
  void SetAction(std::function<void()> action);

  // The name logged when a failure escapes Action; by default the class name.
  std::string Name() const;
  void SetName(const std::string& name);

 protected:
  virtual void Action();

 private:
  void Fire();
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace platform
