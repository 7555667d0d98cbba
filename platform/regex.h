#pragma once
// Regular expressions (PCRE2, UTF-8). An invalid pattern finds nothing; a pattern that would take
// too long on a text gives up and finds nothing. Letter case is ignored unless CaseSensitive is set.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class RegExMatch {
 public:
  // Sub-expression 0 is the whole match. Out-of-range indexes throw OutOfBoundsException;
  // a group that took no part gives an empty text and start -1.
  int SubExpressionCount() const { return static_cast<int>(mGroups.size()); }
  std::string SubExpressionString(int i) const;
  long SubExpressionStartB(int i) const;  // byte offset in the searched text
  std::string Text() const { return SubExpressionString(0); }

 private:
  friend class RegEx;
  struct Group {
    long start = -1;
    std::string text;
  };
  std::vector<Group> mGroups;
};

class RegEx {
 public:
  RegEx();
  ~RegEx();
  RegEx(const RegEx&) = delete;
  RegEx& operator=(const RegEx&) = delete;

  std::string SearchPattern;
  bool CaseSensitive = false;

  // The first match at or after byte offset start, or nullptr.
  std::shared_ptr<RegExMatch> Search(const std::string& text, std::size_t start = 0);
  // True when SearchPattern compiles.
  bool PatternValid();

 private:
  bool Compile();
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

}  // namespace platform
