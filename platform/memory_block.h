/*
 * Keeps a block of bytes in a string and offers numbers and strings at any offset, aligned or not.
 * The typed accessors share the private Check, Get and Put. The byte order is looked up at each
 * access and not stored with the data, so switching LittleEndian changes how bytes already in the
 * block are read.
 */
#pragma once
// A block of bytes with typed access. Every access is bounds-checked (OutOfBoundsException).
// LittleEndian is on by default, as on the platform's Intel machines; reals and integers follow it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class MemoryBlock {
 public:
  explicit MemoryBlock(std::size_t size = 0) : mBytes(size, '\0') {}
  static MemoryBlock FromBytes(std::string_view bytes);

  bool LittleEndian = true;
  std::size_t Size() const { return mBytes.size(); }
  // Growing adds zero bytes at the end; shrinking drops the tail.
  void SetSize(std::size_t size) { mBytes.resize(size, '\0'); }

  uint8_t Byte(std::size_t offset) const;
  void SetByte(std::size_t offset, uint8_t v);
  int16_t Int16Value(std::size_t offset) const;
  void SetInt16Value(std::size_t offset, int16_t v);
  uint16_t UInt16Value(std::size_t offset) const;
  void SetUInt16Value(std::size_t offset, uint16_t v);
  int32_t Int32Value(std::size_t offset) const;
  void SetInt32Value(std::size_t offset, int32_t v);
  uint32_t UInt32Value(std::size_t offset) const;
  void SetUInt32Value(std::size_t offset, uint32_t v);
  double DoubleValue(std::size_t offset) const;
  void SetDoubleValue(std::size_t offset, double v);
  std::string StringValue(std::size_t offset, std::size_t length) const;
  void SetStringValue(std::size_t offset, std::string_view bytes);

  const std::string& Bytes() const { return mBytes; }
  // Access through this pointer bypasses Check, and SetSize may move the bytes, so fetch it again
  // after a resize.
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(mBytes.data()); }

 private:
  void Check(std::size_t offset, std::size_t n) const;
  uint64_t Get(std::size_t offset, std::size_t n) const;
  void Put(std::size_t offset, std::size_t n, uint64_t v);
  std::string mBytes;
};

}  // namespace platform
