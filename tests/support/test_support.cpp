/*
 * Support for tests that need things outside the program itself: scratch folders, environment
 * variables, child processes, a turning event loop and private servers. The guards change
 * something in their constructor and put it back or stop it in their destructor, so a test that
 * ends early still cleans up. Both server guards work alike: they start a program through
 * SpawnChild with its output going to a log file in their folder, then poll until it answers. A
 * server that never answers throws nothing; the guard just stays not up, and the test has to ask.
 */
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/log.h"

namespace testsupport {

std::string ScratchDir(const std::string& name) {
  namespace fs = std::filesystem;
  // The process id keeps test programs that run at the same time apart. Within one process, a
  // second call with the same name empties the folder the first call gave out.
  fs::path base = fs::temp_directory_path() / ("snapquil-test-" + std::to_string(getpid()));
  fs::path dir = base / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

std::string SourcePath(const std::string& rel) {
#ifdef SNAPQUIL_SOURCE_DIR
  return std::string(SNAPQUIL_SOURCE_DIR) + "/" + rel;
#else
  return rel;
#endif
}

bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : mName(std::move(name)) {
  // The old value is copied before Set runs, since setenv may invalidate the pointer getenv
  // returned. A variable that was absent leaves mOld empty, which makes the destructor remove it
  // again.
  if (const char* old = std::getenv(mName.c_str())) mOld = old;
  Set(value);
}

ScopedEnv::~ScopedEnv() { Set(mOld); }

void ScopedEnv::Set(const std::optional<std::string>& value) {
  if (value) {
    setenv(mName.c_str(), value->c_str(), 1);
  } else {
    unsetenv(mName.c_str());
  }
  // The C library keeps the time zone it has read, so a changed TZ needs tzset to take hold.
  if (mName == "TZ") tzset();
}

ScopedLogSink::ScopedLogSink(std::function<void(const std::string&)> sink) { platform::SetLogSink(std::move(sink)); }

void ScopedLogSink::End() {
  // Only the first call removes the sink. After an early End, the destructor leaves alone whatever
  // sink was installed since.
  if (mInstalled) platform::SetLogSink({});
  mInstalled = false;
}

::testing::AssertionResult OnXDisplay() {
  if (!HaveDisplay()) return ::testing::AssertionFailure() << "no X display: DISPLAY is not set";
  const std::string platform = QGuiApplication::platformName().toStdString();
  if (platform != "xcb")
    return ::testing::AssertionFailure() << "Qt runs on the '" << platform << "' platform, not on the X display (xcb)";
  return ::testing::AssertionSuccess();
}

// Binding with port 0 (from the zeroed address) lets the kernel choose, and getsockname reads its
// choice. The socket is closed before returning, so the port is not reserved: another process may
// take it before the caller does.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

int SpawnChild(const std::string& cmd, const std::string& logFile) {
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  const std::string line = "exec " + cmd;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);  // the parent was gone before the signal was armed
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    const int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    // Nothing of the test's own (its output pipe above all) stays open in the child.
    for (int i = 3; i < 1024; ++i) close(i);
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which would otherwise run or be written twice.
    _exit(127);
  }
  return pid;
}

void StopChild(int pid) {
  // A failed fork or a child never started gives -1, and kill with 0 or -1 would signal a whole
  // group of processes.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    // Non-zero means either reaped now or no such child to wait for; both end the wait. 100 rounds
    // of 20 ms make the two seconds.
    if (waitpid(pid, nullptr, WNOHANG) != 0) return;
    usleep(20 * 1000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

std::string ShellOutput(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The condition is tested before the clock, so one that already holds succeeds even with ms 0, and
// it gets a last look after the final round of events.
bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Characters that are no hex digits are skipped, even between the two halves of a byte, and an odd
// last digit is dropped. "4 8" gives the byte 48, but "0x48" pairs 0 with 4, giving 04, and loses
// the 8.
std::string Unhex(std::string_view hex) {
  std::string out;
  int hi = -1;
  for (char c : hex) {
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (v < 0) continue;
    if (hi < 0) {
      hi = v;
    } else {
      out += static_cast<char>(hi << 4 | v);
      hi = -1;
    }
  }
  return out;
}

std::string Hex(std::string_view bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

PrivateSoundServer::PrivateSoundServer(const std::string& dir) : mDir(dir) {
  const std::string sock = dir + "/native";
  mEnv = "HOME='" + dir + "' XDG_RUNTIME_DIR='" + dir + "' PULSE_SERVER='unix:" + sock + "' ";
  std::system(("mkdir -p '" + dir + "' && chmod 700 '" + dir + "'").c_str());
  // SpawnChild puts exec before the command, which would take a leading HOME=... for the program's
  // name; env applies the assignments instead.
  mPid = SpawnChild("env " + mEnv +
                        "pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no -L module-null-sink "
                        "-L 'module-native-protocol-unix socket=" + sock + " auth-anonymous=1'",
                    dir + "/pa.log");
  for (int i = 0; i < 100 && !mUp; ++i) {
    mUp = std::system((mEnv + "pactl info >/dev/null 2>&1").c_str()) == 0;
    if (!mUp) usleep(100000);
  }
}

PrivateSoundServer::~PrivateSoundServer() { StopChild(mPid); }

std::string PrivateSoundServer::Log() const { return ShellOutput("cat '" + mDir + "/pa.log'"); }

namespace {


// Whether something listens on that port of 127.0.0.1.
bool LoopbackAccepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

}  // namespace

AuthProxy::AuthProxy(const std::string& dir, const std::string& user, const std::string& password, int upstreamPort)
    : mDir(dir), mPort(FreeLoopbackPort()) {
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // proxy reads it.
  std::ofstream(dir + "/proxy.conf") << "Port " << mPort << "\nListen 127.0.0.1\nTimeout 30\nLogLevel Info\n"
                                     << "MaxClients 20\nBasicAuth " << user << " " << password
                                     << "\nUpstream http 127.0.0.1:" << upstreamPort << "\n";
  if (std::system("command -v tinyproxy >/dev/null") != 0) {
    std::ofstream(dir + "/proxy.log") << "tinyproxy is missing (scripts/install-deps.sh installs it)\n";
    return;
  }
  mPid = SpawnChild("tinyproxy -d -c '" + dir + "/proxy.conf'", dir + "/proxy.log");
  // Up to 100 tries, 50 ms apart. An accepted connection shows that the proxy listens, not that
  // the upstream server answers.
  for (int i = 0; i < 100 && !mUp; ++i) {
    mUp = LoopbackAccepts(mPort);
    if (!mUp) usleep(50000);
  }
}

AuthProxy::~AuthProxy() { StopChild(mPid); }

std::string AuthProxy::Log() const { return ShellOutput("cat '" + mDir + "/proxy.log'"); }

}  // namespace testsupport
