/*
 * Puts bytes into a shared buffer and cuts parts from it by address, so a part keeps the whole
 * buffer alive.
 */
#include "clip/clip_bytes.h"

#include <functional>
#include <ostream>

ClipBytes::ClipBytes(std::string bytes) {
  if (bytes.empty()) return;
  mBuffer = std::make_shared<const std::string>(std::move(bytes));
  // The view must refer to the shared string, since bytes has been moved from.
  mView = *mBuffer;
}

bool ClipBytes::Holds(std::string_view part) const {
  // Compared as addresses of one buffer; pointers into other buffers are never inside it.
  const std::less_equal<const char*> le;
  // With 10 bytes held, a part at offset 4 fits with size 6 (4 + 6 = 10) but not 7.
  return !mView.empty() && le(mView.data(), part.data()) && le(part.data() + part.size(), mView.data() + mView.size());
}

ClipBytes ClipBytes::Part(std::string_view part) const {
  ClipBytes p;
  if (part.empty() || !Holds(part)) return p;
  p.mBuffer = mBuffer;
  p.mView = part;
  return p;
}

std::ostream& operator<<(std::ostream& out, const ClipBytes& b) { return out << b.mView; }
