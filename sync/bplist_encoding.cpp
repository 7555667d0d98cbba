/*
 * Encodes texts, bytes and dates as binary property-list pieces and converts integers to and from
 * fixed-width bytes. The string and data encoders take the message buffer by value and hand it
 * back, so a caller that moves it in and out goes on filling one buffer. Both get their marker and
 * count from BplistMarker, which turns to BplistCountInteger for longer objects.
 */
#include "sync/bplist_encoding.h"

#include <bit>
#include <cmath>

#include "platform/date.h"
#include "clip/bplist_module.h"

namespace SnapquilModule {

std::string BplistCountInteger(uint32_t n) {
  // The limits are exclusive: 200 gives 10 C8, while 255 already takes the two-byte form, 11 00
  // FF, and 65535 the four-byte one.
  if (n < 255) return std::string(1, '\x10') + BigEndianU08Str(n);
  if (n < 65535) return std::string(1, '\x11') + BigEndianU16Str(n);
  return std::string(1, '\x12') + BigEndianU32Str(n);
}

std::string BplistMarker(uint8_t kind, uint32_t n) {
  // For kind 0x50, a count of 5 gives the single byte 55, and 36 gives 5F 10 24.
  if (n < 15) return std::string(1, static_cast<char>(kind + n));
  return std::string(1, static_cast<char>(kind + 0x0F)) + BplistCountInteger(n);
}

std::string CreateSnapquilStringData(std::string body, std::string_view text) {
  // Byte length equal to character length means plain ASCII. Testing the bytes themselves gives
  // the same answer for UTF-8 and keeps stray high bytes out of an ASCII object.
  bool ascii = true;
  for (unsigned char c : text) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    body += BplistMarker(0x50, static_cast<uint32_t>(text.size()));
    body.append(text);
    return body;
  }
  std::string utf16 = BplistModule::UTF8To16BE(text);
  // The count is in 16-bit units, not bytes or characters, so a character needing a surrogate pair
  // counts as two.
  body += BplistMarker(0x60, static_cast<uint32_t>(utf16.size() / 2));
  // Clearing the lowest bit drops an odd last byte, which keeps the bytes in agreement with the
  // halved count.
  body.append(utf16, 0, utf16.size() & ~std::size_t{1});
  return body;
}

std::string CreateSnapquilPictureData(std::string body, std::string_view bytes) {
  body += BplistMarker(0x40, static_cast<uint32_t>(bytes.size()));
  body.append(bytes);
  return body;
}

std::string SQLDateToBplistDate(std::string_view sqlDate) {
  platform::Date now;
  double seconds = now.SecondsSince2001();
  if (!sqlDate.empty()) {
    std::string time = now.SQLDateTime().substr(10);  // " HH:MM:SS"
    // A date text that cannot be read leaves the current moment in place.
    if (auto d = platform::Date::FromSQL(std::string(sqlDate.substr(0, 10)) + time)) {
      seconds = d->SecondsSince2001();
    }
  }
  // Whole seconds, as the platform's clock gives them.
  uint64_t bits = std::bit_cast<uint64_t>(std::floor(seconds));
  std::string out(8, '\0');
  // The first byte takes the top eight bits (shift 56), the last the lowest (shift 0).
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(bits >> (56 - 8 * i));
  return out;
}

std::string BigEndianU08Str(uint32_t value) { return std::string(1, static_cast<char>(value & 0xFF)); }

std::string BigEndianU16Str(uint32_t value) {
  return {static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string BigEndianU24Str(uint32_t value) {
  return {static_cast<char>(value >> 16 & 0xFF), static_cast<char>(value >> 8 & 0xFF),
          static_cast<char>(value & 0xFF)};
}

std::string BigEndianU32Str(uint32_t value) {
  return {static_cast<char>(value >> 24 & 0xFF), static_cast<char>(value >> 16 & 0xFF),
          static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string BigEndianUIntStr(uint32_t value, int width) {
  switch (width) {
    case 1: return BigEndianU08Str(value);
    case 2: return BigEndianU16Str(value);
    case 3: return BigEndianU24Str(value);
    case 4: return BigEndianU32Str(value);
    default: return {};
  }
}

uint32_t LittleEndianStrToU32(std::string_view bytes) {
  uint32_t v = 0;
  for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i)
    v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return v;
}

// The bytes 01 02 give 0x01020000 here but 0x0201 in LittleEndianStrToU32, since the missing bytes
// are the low ones in this order.
uint32_t BigEndianStrToU32(std::string_view bytes) {
  uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    v <<= 8;
    if (i < bytes.size()) v |= static_cast<unsigned char>(bytes[i]);
  }
  return v;
}

}  // namespace SnapquilModule
