/*
 * Reads and writes numbers and strings at byte offsets of one string. The numeric accessors all go
 * through Get and Put, which move a value byte by byte in the order LittleEndian asks for. Check
 * runs before any byte is touched, so a refused write leaves the block as it was.
 */
#include "platform/memory_block.h"

#include <cstring>

#include "platform/exceptions.h"

namespace platform {

MemoryBlock MemoryBlock::FromBytes(std::string_view bytes) {
  MemoryBlock m;
  m.mBytes.assign(bytes);
  return m;
}

void MemoryBlock::Check(std::size_t offset, std::size_t n) const {
  // Comparing with what is left after offset avoids the sum offset + n, which could wrap around.
  // With 8 bytes, offset 6 takes n = 2 but not 3, and offset 8 takes just n = 0.
  if (offset > mBytes.size() || n > mBytes.size() - offset) throw OutOfBoundsException();
}

uint64_t MemoryBlock::Get(std::size_t offset, std::size_t n) const {
  Check(offset, n);
  uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // The most significant byte is taken first. Bytes 01 02 give 0x0201 with LittleEndian and
    // 0x0102 without.
    uint64_t b = static_cast<unsigned char>(mBytes[offset + (LittleEndian ? n - 1 - i : i)]);
    v = (v << 8) | b;
  }
  return v;
}

void MemoryBlock::Put(std::size_t offset, std::size_t n, uint64_t v) {
  Check(offset, n);
  for (std::size_t i = 0; i < n; ++i) {
    // Mirror of Get: the lowest byte of v leaves first, so it goes to offset with LittleEndian and
    // to the last place without.
    std::size_t at = offset + (LittleEndian ? i : n - 1 - i);
    mBytes[at] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
}

uint8_t MemoryBlock::Byte(std::size_t o) const { return static_cast<uint8_t>(Get(o, 1)); }
void MemoryBlock::SetByte(std::size_t o, uint8_t v) { Put(o, 1, v); }
int16_t MemoryBlock::Int16Value(std::size_t o) const { return static_cast<int16_t>(Get(o, 2)); }
void MemoryBlock::SetInt16Value(std::size_t o, int16_t v) { Put(o, 2, static_cast<uint16_t>(v)); }
uint16_t MemoryBlock::UInt16Value(std::size_t o) const { return static_cast<uint16_t>(Get(o, 2)); }
void MemoryBlock::SetUInt16Value(std::size_t o, uint16_t v) { Put(o, 2, v); }
int32_t MemoryBlock::Int32Value(std::size_t o) const { return static_cast<int32_t>(Get(o, 4)); }
void MemoryBlock::SetInt32Value(std::size_t o, int32_t v) { Put(o, 4, static_cast<uint32_t>(v)); }
uint32_t MemoryBlock::UInt32Value(std::size_t o) const { return static_cast<uint32_t>(Get(o, 4)); }
void MemoryBlock::SetUInt32Value(std::size_t o, uint32_t v) { Put(o, 4, v); }

double MemoryBlock::DoubleValue(std::size_t o) const {
  uint64_t bits = Get(o, 8);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void MemoryBlock::SetDoubleValue(std::size_t o, double v) {
  uint64_t bits;
  // Copies the bit pattern instead of converting the number, so DoubleValue gets back the same
  // bits.
  std::memcpy(&bits, &v, sizeof bits);
  Put(o, 8, bits);
}

std::string MemoryBlock::StringValue(std::size_t offset, std::size_t length) const {
  Check(offset, length);
  return mBytes.substr(offset, length);
}

void MemoryBlock::SetStringValue(std::size_t offset, std::string_view bytes) {
  Check(offset, bytes.size());
  // Replaces as many bytes as it inserts, so the size never changes.
  mBytes.replace(offset, bytes.size(), bytes);
}

}  // namespace platform
