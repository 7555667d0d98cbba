#include "tests/web_windows/web_env.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace webtest {
namespace fs = std::filesystem;

namespace {

// Runs a shell command and gives its exit status; output goes to the log file.
int Run(const std::string& cmd, const std::string& log) {
  return std::system(("(" + cmd + ") >>'" + log + "' 2>&1").c_str());
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

int WebEnv::Spawn(const std::string& cmd, const std::string& logFile) {
  const std::string line = "exec " + cmd;
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    // Nothing of the test's own (its output pipe above all) stays open in the child.
    for (int i = 3; i < 1024; ++i) close(i);
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) mPids.push_back(pid);
  return pid;
}

void WebEnv::Fail(const std::string& why) {
  if (mOk) mWhy = why;
  mOk = false;
}

WebEnv::WebEnv() {
  mDir = testsupport::ScratchDir("web");
  const std::string log = mDir + "/env.log";
  for (const char* sub : {"home", "config", "cache", "data", "runtime", "ca"}) fs::create_directories(mDir + "/" + sub);
  chmod((mDir + "/runtime").c_str(), 0700);
  auto set = [&](const char* name, const std::string& value) {
    mEnv.push_back(std::make_unique<testsupport::ScopedEnv>(name, value));
  };
  set("HOME", Home());
  set("XDG_CONFIG_HOME", ConfigHome());
  set("XDG_CACHE_HOME", mDir + "/cache");
  set("XDG_DATA_HOME", mDir + "/data");
  set("XDG_RUNTIME_DIR", mDir + "/runtime");

  // A session bus of this test, and the keyring on it, unlocked with a throwaway password.
  const std::string busFile = mDir + "/bus.txt";
  // Only the services started here: nothing is activated on it (an accessibility bus would
  // outlive the test).
  fs::create_directories(mDir + "/services");
  WriteText(mDir + "/bus.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:dir=" + mDir + "/runtime</listen>"
            "<auth>EXTERNAL</auth><servicedir>" + mDir + "/services</servicedir>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
  if (Run("dbus-daemon --config-file='" + mDir + "/bus.conf' --fork --print-address=1 --print-pid=1 >'" + busFile + "'",
          log) != 0) {
    Fail("dbus-daemon did not start (see " + log + ")");
    return;
  }
  std::istringstream bus(ReadAll(busFile));
  std::string address;
  int busPid = 0;
  bus >> address >> busPid;
  if (address.empty() || busPid <= 0) {
    Fail("dbus-daemon gave no address");
    return;
  }
  set("DBUS_SESSION_BUS_ADDRESS", address);
  {
    std::ofstream pw(mDir + "/pw");
    pw << "throwaway";
  }
  mPids.push_back(busPid);
  // The daemon returns once its keyring is unlocked; it ends with the bus.
  if (Run("gnome-keyring-daemon --unlock --daemonize --components=secrets <'" + mDir + "/pw'", log) != 0) {
    Fail("gnome-keyring-daemon did not start (see " + log + ")");
    return;
  }
  bool up = false;
  for (int i = 0; i < 20 && !up; ++i) {
    up = Run("printf probe | timeout 5 secret-tool store --label=probe snapquiltest probe", log) == 0;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!up) {
    Fail("the keyring did not answer (see " + log + ")");
    return;
  }
  Run("secret-tool clear snapquiltest probe", log);

  // The throwaway authority and the fakes' certificate for 127.0.0.1; the web view trusts the
  // authority through the certificate store of the scratch HOME.
  const std::string ca = mDir + "/ca";
  const bool made =
      Run("cd '" + ca + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
          "-subj '/CN=Snapquil test authority' -addext 'basicConstraints=critical,CA:TRUE' "
          "-addext 'keyUsage=critical,keyCertSign,cRLSign' && "
          "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj '/CN=127.0.0.1' && "
          "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\nextendedKeyUsage=serverAuth\\n' > ext && "
          "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile ext",
          log) == 0;
  if (!made) {
    Fail("openssl could not make the test certificates (see " + log + ")");
    return;
  }
  const std::string nss = Home() + "/.pki/nssdb";
  fs::create_directories(nss);
  if (Run("certutil -N -d sql:'" + nss + "' --empty-password && certutil -A -d sql:'" + nss +
              "' -t C,, -n snapquil-test -i '" + ca + "/ca.pem'",
          log) != 0) {
    Fail("certutil could not make the certificate store (see " + log + ")");
    return;
  }
}

WebEnv::~WebEnv() {
  for (auto it = mPids.rbegin(); it != mPids.rend(); ++it) {
    kill(*it, SIGTERM);
    bool gone = false;
    for (int i = 0; i < 50 && !gone; ++i) {
      // The bus daemon forked away is no child of ours: gone once it no longer answers a signal.
      gone = waitpid(*it, nullptr, WNOHANG) != 0 || kill(*it, 0) != 0;
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!gone) {
      kill(*it, SIGKILL);
      waitpid(*it, nullptr, 0);
    }
  }
  mEnv.clear();
  std::error_code ec;
  fs::remove_all(mDir, ec);
}

bool WebEnv::MakeUntrustedCert(std::string& cert, std::string& key) {
  const std::string d = mDir + "/other";
  fs::create_directories(d);
  cert = d + "/server.pem";
  key = d + "/server.key";
  return Run("cd '" + d + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
             "-subj '/CN=Another authority' -addext 'basicConstraints=critical,CA:TRUE' && "
             "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj '/CN=127.0.0.1' && "
             "printf 'subjectAltName=IP:127.0.0.1\\n' > ext && "
             "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile ext",
             mDir + "/env.log") == 0;
}

bool WebEnv::StartServer(const std::string& cmd, const std::string& name) {
  const std::string log = LogOf(name);
  Spawn(cmd, log);
  for (int i = 0; i < 200; ++i) {
    if (ReadAll(log).find("ready") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

int WebEnv::FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

std::string WebEnv::SecretTool(const std::string& attributes) const {
  return testsupport::ShellOutput("secret-tool lookup " + attributes + " 2>/dev/null");
}

}  // namespace webtest
