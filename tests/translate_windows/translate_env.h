#pragma once
// One test's surroundings for the translation windows: HOME and the XDG folders in a scratch
// folder, and the stand-in translation server (translate_server.py) on a free port of 127.0.0.1,
// whose log the test reads. Everything ends with the object.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace translatetest {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream s(line);
  std::string f;
  while (std::getline(s, f, '\t')) out.push_back(f);
  if (!line.empty() && line.back() == '\t') out.emplace_back();
  return out;
}

class TranslateEnv {
 public:
  TranslateEnv() {
    dir = testsupport::ScratchDir("translate-windows");
    namespace fs = std::filesystem;
    for (const char* sub : {"home", "config", "cache", "data", "runtime"}) fs::create_directories(dir + "/" + sub);
    chmod((dir + "/runtime").c_str(), 0700);
    auto set = [&](const char* name, const std::string& value) {
      env.push_back(std::make_unique<testsupport::ScopedEnv>(name, value));
    };
    set("HOME", dir + "/home");
    set("XDG_CONFIG_HOME", dir + "/config");
    set("XDG_CACHE_HOME", dir + "/cache");
    set("XDG_DATA_HOME", dir + "/data");
    set("XDG_RUNTIME_DIR", dir + "/runtime");
    // Nothing here reaches the machine's DNS-SD daemon.
    set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/snapquil-test-bus");

    port = FreePort();
    const std::string out = dir + "/server.out";
    const std::string cmd = "/usr/bin/python3 '" + testsupport::SourcePath("tests/translate_windows/translate_server.py") +
                            "' " + std::to_string(port) + " '" + Log() + "'";
    pid = testsupport::SpawnChild(cmd, out);
    for (int i = 0; i < 200 && ReadAll(out).find("ready") == std::string::npos; ++i) usleep(50 * 1000);
    ok = ReadAll(out).find("ready") != std::string::npos;
    if (!ok) why = "the translation server did not start: " + ReadAll(out);
  }
  ~TranslateEnv() { testsupport::StopChild(pid); }

  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }
  std::string Log() const { return dir + "/server.log"; }
  std::string ConfigHome() const { return dir + "/config"; }
  // The log's lines of one kind ("report" or "request"), each as its fields after the kind.
  std::vector<std::vector<std::string>> Lines(const std::string& kind) const {
    std::vector<std::vector<std::string>> out;
    std::stringstream s(ReadAll(Log()));
    std::string line;
    while (std::getline(s, line)) {
      auto f = Fields(line);
      if (!f.empty() && f[0] == kind) out.emplace_back(f.begin() + 1, f.end());
    }
    return out;
  }

  static int FreePort() { return testsupport::FreeLoopbackPort(); }

  bool ok = false;
  std::string why;
  std::string dir;
  int port = 0;
  pid_t pid = -1;
  std::vector<std::unique_ptr<testsupport::ScopedEnv>> env;
};

// UTF-8 bytes as lower-case hex, as Python's bytes.hex() writes them.
inline std::string HexOf(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Python's urllib.parse.quote(text, safe='').
inline std::string PythonQuote(const std::string& text) {
  const std::string path = testsupport::ScratchDir("quote") + "/text";
  std::ofstream(path, std::ios::binary) << text;
  return testsupport::ShellOutput("/usr/bin/python3 -c \"import sys, urllib.parse; "
                                  "sys.stdout.write(urllib.parse.quote(open(sys.argv[1], 'rb').read(), safe=''))\" '" +
                                  path + "'");
}

}  // namespace translatetest
