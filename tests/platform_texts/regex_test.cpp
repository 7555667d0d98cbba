#include <gtest/gtest.h>

#include <string>

#include "platform/exceptions.h"
#include "platform/regex.h"

using platform::RegEx;

TEST(RegEx, SearchGivesMatchOrNothing) {
  RegEx re;
  re.SearchPattern = "@|http://|https://|ftp://";
  struct Case {
    const char* text;
    const char* found;  // nullptr: no match
  } cases[] = {
      {"mail me at a@b.c", "@"},
      {"see HTTPS://example.org", "HTTPS://"},  // letter case ignored by default
      {"ftp://host", "ftp://"},
      {"plain words", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto m = re.Search(c.text);
    if (!c.found) {
      EXPECT_EQ(m, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(m, nullptr) << c.text;
    EXPECT_EQ(m->SubExpressionString(0), c.found);
  }
  re.CaseSensitive = true;
  EXPECT_EQ(re.Search("HTTP://x"), nullptr);
}

TEST(RegEx, SubExpressions) {
  RegEx re;
  re.SearchPattern = "(\\d+)-(x)?(\\w+)";
  auto m = re.Search("ab 12-über");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->SubExpressionCount(), 4);
  EXPECT_EQ(m->SubExpressionString(0), "12-über");
  EXPECT_EQ(m->SubExpressionStartB(0), 3);
  EXPECT_EQ(m->SubExpressionString(1), "12");
  EXPECT_EQ(m->SubExpressionString(2), "");  // group that took no part
  EXPECT_EQ(m->SubExpressionStartB(2), -1);
  EXPECT_EQ(m->SubExpressionString(3), "über");
  EXPECT_THROW(m->SubExpressionString(4), platform::OutOfBoundsException);
  // A search from a later offset.
  re.SearchPattern = "a";
  auto later = re.Search("a-a", 1);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->SubExpressionStartB(0), 2);
  EXPECT_EQ(re.Search("a", 5), nullptr);
}

TEST(RegEx, BadPatternsAndTextsFindNothing) {
  RegEx re;
  for (const char* bad : {"(", "[a-", "*x", "(?<n", "\\"}) {
    re.SearchPattern = bad;
    EXPECT_FALSE(re.PatternValid()) << bad;
    EXPECT_EQ(re.Search("anything ( [a- *x"), nullptr) << bad;
  }
  // Catastrophic backtracking is cut off by the match limit instead of running for ages.
  re.SearchPattern = "^(a+)+$";
  EXPECT_EQ(re.Search(std::string(4000, 'a') + "b"), nullptr);
  re.SearchPattern = "(x+x+)+y";
  EXPECT_EQ(re.Search(std::string(5000, 'x')), nullptr);
  // Text that is not UTF-8 is searched, not refused.
  re.SearchPattern = "@";
  EXPECT_NE(re.Search(std::string("\xFF\xFE @ \x82")), nullptr);
  // The pattern can be changed after a search.
  re.SearchPattern = "b";
  EXPECT_NE(re.Search("abc"), nullptr);
}
