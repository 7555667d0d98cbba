#pragma once
// The platform's failures. System code relies on these being raised (never undefined behaviour)
// where the platform would raise them: a nil object, an index out of bounds, a failed file or
// stream operation, a failed conversion.
#include <stdexcept>
#include <string>

namespace platform {

struct RuntimeException : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct NilObjectException : RuntimeException {
  NilObjectException() : RuntimeException("NilObjectException") {}
  explicit NilObjectException(const std::string& what) : RuntimeException(what) {}
};
struct OutOfBoundsException : RuntimeException {
  OutOfBoundsException() : RuntimeException("OutOfBoundsException") {}
  explicit OutOfBoundsException(const std::string& what) : RuntimeException(what) {}
};
struct IOException : RuntimeException {
  using RuntimeException::RuntimeException;
};
struct UnsupportedFormatException : RuntimeException {
  using RuntimeException::RuntimeException;
};

// Throws NilObjectException when p is empty; returns p for chaining.
template <class P>
inline P& Need(P& p) {
  if (!p) throw NilObjectException();
  return p;
}

}  // namespace platform
