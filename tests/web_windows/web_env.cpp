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

#include "platform/secret_store.h"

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

// The session bus and the keyring on it, started at the first call and shared by every test of
// the program: the process's connection to its session bus lives as long as the process (a
// session bus that goes away under it ends the process), so the bus must too. Both stay children
// of the test program (no forking away): they end with it, also when it fails or is killed. The
// bus address, or "" with the reason in why.
std::string SharedBus(std::string& why) {
  struct Bus {
    std::string address, why;
    std::vector<int> pids;
    bool started = false;
    ~Bus() {
      for (auto it = pids.rbegin(); it != pids.rend(); ++it) testsupport::StopChild(*it);
    }
  };
  static Bus bus;
  if (!bus.started) {
    bus.started = true;
    Bus& b = bus;
    const std::string dir = testsupport::ScratchDir("web-bus");
    for (const char* sub : {"home", "data", "runtime", "services"}) fs::create_directories(dir + "/" + sub);
    chmod((dir + "/runtime").c_str(), 0700);
    // Only the services started here: nothing is activated on it (an accessibility bus would
    // outlive the test).
    WriteText(dir + "/bus.conf",
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig><type>session</type><listen>unix:dir=" + dir + "/runtime</listen>"
              "<auth>EXTERNAL</auth><servicedir>" + dir + "/services</servicedir>"
              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    const std::string busFile = dir + "/bus.txt";
    b.pids.push_back(testsupport::SpawnChild("dbus-daemon --config-file='" + dir + "/bus.conf' --nofork --print-address=1", busFile));
    for (int i = 0; i < 200 && b.address.empty(); ++i) {
      std::istringstream lines(ReadAll(busFile));
      std::string line;
      while (b.address.empty() && std::getline(lines, line)) {
        if (line.rfind("unix:", 0) == 0) b.address = line;
      }
      if (b.address.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (b.address.empty()) {
      b.why = "dbus-daemon gave no address (see " + busFile + ")";
      why = b.why;
      return "";
    }
    // The keyring, unlocked with a throwaway password, keeps its files in the bus's folder.
    WriteText(dir + "/pw", "throwaway");
    const std::string env = "env HOME='" + dir + "/home' XDG_DATA_HOME='" + dir + "/data' XDG_RUNTIME_DIR='" + dir +
                            "/runtime' DBUS_SESSION_BUS_ADDRESS='" + b.address + "' ";
    const std::string keyringLog = dir + "/keyring.log";
    b.pids.push_back(testsupport::SpawnChild(
        env + "gnome-keyring-daemon --foreground --unlock --components=secrets <'" + dir + "/pw'", keyringLog));
    bool up = false;
    for (int i = 0; i < 50 && !up; ++i) {
      up = Run(env + "sh -c 'printf probe | timeout 5 secret-tool store --label=probe snapquiltest probe'", keyringLog) == 0;
      if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!up) {
      b.address.clear();
      b.why = "the keyring did not answer (see " + keyringLog + ")";
    }
    Run(env + "secret-tool clear snapquiltest probe", keyringLog);
  }
  why = bus.why;
  return bus.address;
}

}  // namespace

int WebEnv::Spawn(const std::string& cmd, const std::string& logFile) {
  const int pid = testsupport::SpawnChild(cmd, logFile);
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

  // The session bus with the keyring on it, one for the whole test program, emptied of this
  // program's secrets for each test.
  std::string why;
  const std::string address = SharedBus(why);
  if (address.empty()) {
    Fail(why);
    return;
  }
  set("DBUS_SESSION_BUS_ADDRESS", address);
  Run("secret-tool clear xdg:schema SnapquilVaxil.Credential", log);

  // The throwaway authority and the fakes' certificate for 127.0.0.1, made once for the program
  // (the web engine reads its certificate store once, at its start); the web view trusts the
  // authority through the certificate store of the scratch HOME.
  static const std::string shared = [&] {
    const std::string d = testsupport::ScratchDir("web-ca");
    const bool ok =
        Run("cd '" + d + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
            "-subj '/CN=Snapquil test authority' -addext 'basicConstraints=critical,CA:TRUE' "
            "-addext 'keyUsage=critical,keyCertSign,cRLSign' && "
            "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj '/CN=127.0.0.1' && "
            "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\nextendedKeyUsage=serverAuth\\n' > ext && "
            "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile ext",
            log) == 0;
    return ok ? d : std::string();
  }();
  const std::string ca = mDir + "/ca";
  if (shared.empty() || Run("cp '" + shared + "'/ca.pem '" + shared + "'/server.pem '" + shared + "'/server.key '" + ca + "'/", log) != 0) {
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
  for (auto it = mPids.rbegin(); it != mPids.rend(); ++it) testsupport::StopChild(*it);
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

int WebEnv::FreePort() { return testsupport::FreeLoopbackPort(); }

std::string WebEnv::SecretTool(const std::string& attributes) const {
  return testsupport::ShellOutput("secret-tool lookup " + attributes + " 2>/dev/null");
}

}  // namespace webtest
