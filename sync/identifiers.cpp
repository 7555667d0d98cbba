#include "sync/identifiers.h"

#include <cstdint>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/thread.h"

namespace SnapquilModule {
namespace {
constexpr char kHex[] = "0123456789ABCDEF";
constexpr std::string_view kServiceTemplate = "0F30F517-9A39-58A3-A861-8A7D82803971";
}  // namespace

std::string CreateSnapquilOID() {
  std::string out;
  // No yield here: message builders draw identifiers while they hold views of clip values.
  // Every identifier is drawn afresh: two clips made within one second must not share one.
  bool ok = platform::CatchAndLog("CreateSnapquilOIID", [&] {
    uint8_t bytes[16];
    platform::RandomBytes(bytes, sizeof bytes);
    std::string id;
    for (int i = 0; i < 16; ++i) {
      if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
      id += kHex[bytes[i] >> 4];
      id += kHex[bytes[i] & 0xF];
    }
    out = std::move(id);
  });
  return ok ? out : std::string();
}

std::string GetClientService(std::string_view name) {
  std::string out;
  bool ok = platform::CatchAndLog("GetClientService", [&] {
    std::string hex;
    for (unsigned char c : name) {
      hex += kHex[c >> 4];
      hex += kHex[c & 0xF];
      platform::Yield();
    }
    const std::size_t len = kServiceTemplate.size();
    if (hex.size() > len) hex.resize(len);
    else hex += kServiceTemplate.substr(hex.size());
    for (std::size_t i = 0; i < len; ++i) {
      if (kServiceTemplate[i] == '-') hex[i] = '-';
      platform::Yield();
    }
    out = std::move(hex);
  });
  return ok ? out : std::string();
}

}  // namespace SnapquilModule
