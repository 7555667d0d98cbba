/*
 * Checks the values by which a machine is identified: an id derived from its machine id, its host
 * name and one MAC address. The expected values come from Python run through the shell, from the
 * system's own files, or from scratch folders laid out like /sys/class/net. The last test starts
 * this same program twice, selecting just the disabled printing test, and compares the line that
 * both runs print.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/log.h"
#include "plugins/system_information_mbs.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using plugins::SystemInformationMBS;

namespace {

std::string Shell(const std::string& cmd) { return testsupport::ShellOutput(cmd); }

// Drops trailing line ends, since the newline that Python's print adds would otherwise make the
// comparisons fail.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Creates the interface's folder as a side effect, which Choose needs before it adds the device
// link. The stream is a temporary, so the file is flushed and closed before anything reads it.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text << "\n";
}

// The defaults describe an Ethernet interface with a permanent address that is not a bridge, so a
// case spells out just the trailing fields in which it differs.
struct FakeInterface {
  std::string name, address;
  bool device;
  std::string type = "1";
  std::string assign = "0";
  bool bridge = false;
};

std::string Choose(const std::vector<FakeInterface>& ifaces) {
  static int n = 0;
  // A new number for each call gives each case its own folder name, so interfaces of one case
  // cannot turn up in the next.
  fs::path root = testsupport::ScratchDir("net" + std::to_string(n++));
  for (const auto& i : ifaces) {
    fs::path d = root / i.name;
    Write(d / "address", i.address);
    Write(d / "type", i.type);
    Write(d / "addr_assign_type", i.assign);
    if (i.device) fs::create_directory_symlink("/", d / "device");
    if (i.bridge) fs::create_directories(d / "bridge");
  }
  return plugins::ChooseMACAddress(root.string());
}

}  // namespace

TEST(Identity, MacUUIDIsAnApplicationHashOfTheMachineId) {
  std::string id;
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(path);
    if (in && std::getline(in, id) && id.size() == 32) break;
    // A line of the wrong length must not survive the loop, or the test would expect a hash of it.
    id.clear();
  }
  std::string uuid = SystemInformationMBS::MacUUID();
  if (id.empty()) {
    EXPECT_EQ(uuid, "");
    return;
  }
  // The expected form is the first 32 hex digits of a SHA-256, in upper case, cut into groups of
  // 8, 4, 4, 4 and 12.
  std::string expect = Trim(Shell("/usr/bin/python3 -c \"import hashlib,sys; h=hashlib.sha256(('SnapquilVaxil:'+sys.argv[1]).encode()).hexdigest()[:32].upper(); "
                                "print('-'.join([h[:8],h[8:12],h[12:16],h[16:20],h[20:]]))\" " + id));
  EXPECT_EQ(uuid, expect);
  EXPECT_TRUE(std::regex_match(uuid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
  // Never the machine id itself.
  std::string bare = uuid;
  std::erase(bare, '-');
  // Dashes and upper case are taken out first; otherwise the two strings would differ by form
  // alone and the check would prove nothing.
  for (char& c : bare) c = char(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_NE(bare, id);

  // Nothing, a word, 31 hex digits, and 32 characters of which two are no hex digits.
  for (const char* bad : {"", "uninitialized", "3d1219c7c4c5404aaa1f6d2a48adfda", "zz1219c7c4c5404aaa1f6d2a48adfda4"})
    EXPECT_EQ(plugins::MachineIdToUUID(bad), "") << bad;
}

TEST(Identity, ComputerNameIsTheHostName) {
  EXPECT_EQ(SystemInformationMBS::ComputerName(), Trim(Shell("/usr/bin/python3 -c \"import socket; print(socket.gethostname())\"")));
}

TEST(Identity, MACAddressChoiceIsStableAndSkipsVirtualInterfaces) {
  struct Case {
    const char* what;
    std::vector<FakeInterface> ifaces;
    std::string expect;
  };
  // The order of preference shows in the cases: br0 and docker0 sort before enp3s0, yet the one
  // with a device wins; eno1 beats wlp2s0 by name although its address is the higher one; eth2
  // beats eth1 because its address is permanent. Results are in upper case.
  const Case cases[] = {
      {"loopback only", {{"lo", "00:00:00:00:00:00", false, "772"}}, ""},
      {"device-backed wins over a lower virtual name",
       {{"lo", "00:00:00:00:00:00", false, "772"}, {"docker0", "02:42:ac:11:00:01", false},
        {"veth12", "1a:2b:3c:4d:5e:6f", false}, {"ifb0", "a2:dd:5e:dc:90:2a", false, "1", "1"},
        {"br0", "0e:00:00:00:00:01", false, "1", "0", true}, {"enp3s0", "00:1b:21:aa:bb:cc", true}},
       "00:1B:21:AA:BB:CC"},
      {"two devices: the lowest name", {{"wlp2s0", "00:11:22:33:44:55", true}, {"eno1", "00:aa:bb:cc:dd:ee", true}},
       "00:AA:BB:CC:DD:EE"},
      {"container: only a virtual eth0", {{"eth0", "02:fc:00:00:00:01", false}, {"ifb1", "aa:2b:20:ab:9e:b9", false, "1", "1"}},
       "02:FC:00:00:00:01"},
      {"permanent address before a random one", {{"eth1", "12:34:56:78:9a:bc", true, "1", "1"}, {"eth2", "00:50:56:00:00:01", true}},
       "00:50:56:00:00:01"},
      {"zero, group and non-Ethernet addresses are no choice",
       {{"eth0", "00:00:00:00:00:00", true}, {"eth1", "01:00:5e:00:00:01", true}, {"ib0", "00:11:22:33:44:55", true, "32"}}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Choose(c.ifaces), c.expect) << c.what;
}

TEST(Identity, MACAddressOverrideForTwoCopiesOnOneHost) {
  // Read straight from the system's folder, this is the answer expected whenever the override is
  // malformed or unset.
  std::string real = plugins::ChooseMACAddress("/sys/class/net");
  testsupport::ScopedEnv mac("SNAPQUIL_MAC_ADDRESS", "0a:1b:2c:3d:4e:5f");
  EXPECT_EQ(SystemInformationMBS::MACAddressString(), "0A:1B:2C:3D:4E:5F");
  mac.Set("0a1b2c3d4e5f");  // not an address: ignored, and said so
  std::vector<std::string> log;
  testsupport::ScopedLogSink logSink([&](const std::string& line) { log.push_back(line); });
  EXPECT_EQ(SystemInformationMBS::MACAddressString(), real);
  logSink.End();
  EXPECT_EQ(log, std::vector<std::string>{"SystemInformationMBS: SNAPQUIL_MAC_ADDRESS is no MAC address; ignored"});
  mac.Set(std::nullopt);
  EXPECT_EQ(SystemInformationMBS::MACAddressString(), real);
}

// Run by the next test in two fresh processes.
TEST(Identity, DISABLED_Print) {
  // The brackets and bars let the next test find the three fields among the test framework's own
  // output, even when a field is empty.
  std::printf("IDENTITY[%s|%s|%s]\n", SystemInformationMBS::ComputerName().c_str(),
              SystemInformationMBS::MacUUID().c_str(), SystemInformationMBS::MACAddressString().c_str());
}

TEST(Identity, SameValuesOnEveryRun) {
  std::string self = fs::read_symlink("/proc/self/exe").string();
  // The override is removed so that the children report the machine's own address, and disabled
  // tests must be allowed or the filter would select nothing that runs.
  std::string cmd = "env -u SNAPQUIL_MAC_ADDRESS QT_QPA_PLATFORM=offscreen '" + self +
                    "' --gtest_also_run_disabled_tests --gtest_filter=Identity.DISABLED_Print 2>/dev/null";
  std::smatch m1, m2;
  // The match results point into these strings, so both must stay alive and unchanged until the
  // last use of m1 and m2.
  std::string a = Shell(cmd), b = Shell(cmd);
  std::regex line("IDENTITY\\[([^|]*)\\|([^|]*)\\|([^\\]]*)\\]");
  ASSERT_TRUE(std::regex_search(a, m1, line)) << a;
  ASSERT_TRUE(std::regex_search(b, m2, line)) << b;
  EXPECT_EQ(m1[0], m2[0]);
  std::string mac = m1[3];
  // An empty address is valid, as on a machine with nothing but loopback.
  EXPECT_TRUE(mac.empty() || std::regex_match(mac, std::regex("([0-9A-F]{2}:){5}[0-9A-F]{2}"))) << mac;
}
