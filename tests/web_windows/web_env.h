#pragma once
// One test's surroundings for the web windows: HOME and the XDG folders in a scratch folder, a
// session bus with an unlocked keyring, a throwaway certificate authority that the web view trusts
// through the scratch HOME's certificate store, and the HTTPS fakes of the service, the upload
// service and the shortener on 127.0.0.1. Everything ends with the object.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace webtest {

class WebEnv {
 public:
  WebEnv();
  ~WebEnv();

  // False (with the reason in Why) when a part could not be started; the test then fails.
  bool Ok() const { return mOk; }
  const std::string& Why() const { return mWhy; }

  const std::string& Dir() const { return mDir; }
  std::string Home() const { return mDir + "/home"; }
  std::string ConfigHome() const { return mDir + "/config"; }

  // The secret of an entry as secret-tool finds it ("" when none).
  std::string SecretTool(const std::string& attributes) const;

  // The fakes' certificate and key (for 127.0.0.1, signed by the trusted authority), and a
  // certificate of the same kind signed by another authority that nothing trusts.
  std::string CertFile() const { return mDir + "/ca/server.pem"; }
  std::string KeyFile() const { return mDir + "/ca/server.key"; }
  std::string CAFile() const { return mDir + "/ca/ca.pem"; }
  bool MakeUntrustedCert(std::string& cert, std::string& key);

  // Starts a server command that prints "ready" once it listens; stopped with the environment.
  // False when it did not get ready in time.
  bool StartServer(const std::string& cmd, const std::string& name);
  std::string LogOf(const std::string& name) const { return mDir + "/" + name + ".log"; }

  // A port of 127.0.0.1 that nothing listens on just now.
  static int FreePort();
  // Runs a command in the background, its output to the log file; it is stopped with the
  // environment. Its pid.
  int Spawn(const std::string& cmd, const std::string& logFile);

 private:
  void Fail(const std::string& why);
  bool mOk = true;
  std::string mWhy;
  std::string mDir;
  std::vector<int> mPids;
  std::vector<std::unique_ptr<testsupport::ScopedEnv>> mEnv;
};

}  // namespace webtest
