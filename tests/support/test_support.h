#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace testsupport {
// A fresh scratch folder for one test, removed by the caller when it wants.
std::string ScratchDir(const std::string& name);
// Path of a file in the source tree.
std::string SourcePath(const std::string& rel);
// True when a process can use the display.
bool HaveDisplay();
// For the x11 tests: success when this process draws on a real X display (DISPLAY set and Qt on
// its xcb platform), else a failure that says what is missing. ASSERT_TRUE(OnXDisplay()).
::testing::AssertionResult OnXDisplay();

// Sets an environment variable (or removes it, for nullopt) while the guard lives, and gives the
// variable its old value, or its absence, back when the guard goes. TZ is applied (tzset) both ways.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  // Changes the value again; the destructor still restores the value from before the guard.
  void Set(const std::optional<std::string>& value);

 private:
  std::string mName;
  std::optional<std::string> mOld;
};

// Installs a log sink while the guard lives and removes it when the guard goes, also when a failed
// assertion ends the test early: a sink that writes into a test's own variables never outlives them
// (a thread of the next test would write into them). Declare it after what the sink writes into.
class ScopedLogSink {
 public:
  explicit ScopedLogSink(std::function<void(const std::string&)> sink);
  ~ScopedLogSink() { End(); }
  ScopedLogSink(const ScopedLogSink&) = delete;
  ScopedLogSink& operator=(const ScopedLogSink&) = delete;
  // Removes the sink now, before the guard goes.
  void End();

 private:
  bool mInstalled = true;
};

// Starts a shell command in a child process, with standard input from /dev/null (unless the command
// redirects it) and its output appended to logFile; gives its pid. The command is exec'd in place of
// the shell, so it must be one program in the foreground (no daemon that forks away; "env A=b prog"
// for variables). It gets SIGTERM when this process ends for any reason, killed ones included, so
// nothing a test starts outlives it.
int SpawnChild(const std::string& cmd, const std::string& logFile);
// Ends a child of SpawnChild: SIGTERM, up to two seconds, then SIGKILL; always reaped.
void StopChild(int pid);

// A port of 127.0.0.1 that nothing listens on just now (0 when none could be had).
int FreeLoopbackPort();

// Runs a shell command and returns what it printed on standard output.
std::string ShellOutput(const std::string& cmd);
// Runs the event loop until done() holds or the deadline passes; false on time-out.
bool WaitFor(const std::function<bool()>& done, int ms = 15000);
// Runs the event loop for ms milliseconds.
void Settle(int ms);

// A private sound server with one null sink in a scratch folder, for tests that play through a
// real output. Env() is the shell prefix that points a command at it; the server stops with the
// guard. Up() is false when it did not come up (Log() says why).
class PrivateSoundServer {
 public:
  explicit PrivateSoundServer(const std::string& dir);
  ~PrivateSoundServer();
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;
  bool Up() const { return mUp; }
  const std::string& Env() const { return mEnv; }
  std::string Log() const;

 private:
  std::string mDir, mEnv;
  int mPid = -1;
  bool mUp = false;
};

// An HTTP proxy of a test's own (tinyproxy) on 127.0.0.1: it wants the name and password given and
// hands every request on to the plain HTTP server at upstreamPort, which so sees absolute
// addresses in its request lines and the proxy's Via header. It stops with the guard. Up() is
// false when it did not come up (Log() says why; a missing tinyproxy is named there).
class AuthProxy {
 public:
  AuthProxy(const std::string& dir, const std::string& user, const std::string& password, int upstreamPort);
  ~AuthProxy();
  AuthProxy(const AuthProxy&) = delete;
  AuthProxy& operator=(const AuthProxy&) = delete;
  bool Up() const { return mUp; }
  int Port() const { return mPort; }
  std::string Log() const;

 private:
  std::string mDir;
  int mPort = 0;
  int mPid = -1;
  bool mUp = false;
};

// "00 48 54 50" (blanks optional) to bytes, and bytes to "00 48 54 50".
std::string Unhex(std::string_view hex);
std::string Hex(std::string_view bytes);
}  // namespace testsupport
