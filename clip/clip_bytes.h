#pragma once
// The bytes a clip keeps (its message, its picture file bytes): a byte string that is never changed
// once made, so that copies of it and parts taken from it share one buffer. A clip's picture bytes
// are a part of its message, which carries them as they stand; a copy of a clip, its undo copy and
// a job that works on its bytes share them instead of holding them once more. Giving a field other
// bytes replaces its buffer; the old one goes with its last user.
//
// Reading is as for a string of bytes (data, size, comparison, conversion to std::string_view);
// the buffer may be read from any thread, for no one writes it.
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

class ClipBytes {
 public:
  ClipBytes() = default;
  // Takes the bytes over: a string moved in is not copied.
  ClipBytes(std::string bytes);
  ClipBytes(const char* bytes) : ClipBytes(std::string(bytes)) {}
  // A copy of bytes held elsewhere.
  explicit ClipBytes(std::string_view bytes) : ClipBytes(std::string(bytes)) {}

  // The part `part` of these bytes (it must lie within them), sharing their buffer; an empty
  // ClipBytes when it does not lie within them.
  ClipBytes Part(std::string_view part) const;
  // True when part lies within these bytes.
  bool Holds(std::string_view part) const;
  // True when both read one buffer (one is a part of the other, or both are parts of the same).
  bool SharesBufferWith(const ClipBytes& other) const { return mBuffer && mBuffer == other.mBuffer; }

  std::string_view View() const { return mView; }
  operator std::string_view() const { return mView; }
  std::string str() const { return std::string(mView); }
  const char* data() const { return mView.data(); }
  std::size_t size() const { return mView.size(); }
  std::size_t length() const { return mView.size(); }
  bool empty() const { return mView.empty(); }
  char operator[](std::size_t i) const { return mView[i]; }
  std::string_view::const_iterator begin() const { return mView.begin(); }
  std::string_view::const_iterator end() const { return mView.end(); }
  std::string_view substr(std::size_t pos, std::size_t n = std::string_view::npos) const { return mView.substr(pos, n); }
  std::size_t find(std::string_view s, std::size_t pos = 0) const { return mView.find(s, pos); }
  std::size_t find(char c, std::size_t pos = 0) const { return mView.find(c, pos); }
  int compare(std::size_t pos, std::size_t n, std::string_view s) const { return mView.compare(pos, n, s); }
  void clear() { *this = ClipBytes(); }

  friend bool operator==(const ClipBytes& a, const ClipBytes& b) { return a.mView == b.mView; }
  friend bool operator==(const ClipBytes& a, std::string_view b) { return a.mView == b; }
  friend bool operator==(const ClipBytes& a, const std::string& b) { return a.mView == b; }
  friend bool operator==(const ClipBytes& a, const char* b) { return a.mView == b; }
  friend std::ostream& operator<<(std::ostream& out, const ClipBytes& b);

 private:
  std::shared_ptr<const std::string> mBuffer;
  std::string_view mView;
};
