/*
 * Wraps PCRE2 behind RegEx and RegExMatch. Search compiles the public pattern fields on demand
 * through Compile, runs one match under the limits held in Impl's context, and copies the groups
 * into a RegExMatch, so the result does not depend on the searched text or the RegEx afterwards.
 */
#include "platform/regex.h"

// Must come before pcre2.h, which uses it to map the plain function names to their 8-bit forms.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "platform/exceptions.h"

namespace platform {
namespace {
// Bounds that keep a pathological pattern from stalling the program on a long text.
constexpr uint32_t kMatchLimit = 1000000;
constexpr uint32_t kDepthLimit = 5000;
constexpr uint32_t kHeapLimitKiB = 16 * 1024;
}  // namespace

struct RegEx::Impl {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  std::string compiledPattern;
  bool compiledCaseSensitive = false;
  bool compiled = false;
  bool valid = false;

  void Free() {
    if (code) pcre2_code_free(code);
    code = nullptr;
  }
  ~Impl() {
    Free();
    if (context) pcre2_match_context_free(context);
  }
};

RegEx::RegEx() : mImpl(std::make_unique<Impl>()) {
  mImpl->context = pcre2_match_context_create(nullptr);
  if (mImpl->context) {
    pcre2_set_match_limit(mImpl->context, kMatchLimit);
    pcre2_set_depth_limit(mImpl->context, kDepthLimit);
    pcre2_set_heap_limit(mImpl->context, kHeapLimitKiB);
  }
}

RegEx::~RegEx() = default;

bool RegEx::Compile() {
  Impl& m = *mImpl;
  // The settings are public fields that can change between calls, so they are compared with those
  // last compiled. A failed compile is remembered too and not tried again until one of them
  // changes.
  if (m.compiled && m.compiledPattern == SearchPattern && m.compiledCaseSensitive == CaseSensitive) return m.valid;
  m.Free();
  m.compiled = true;
  m.compiledPattern = SearchPattern;
  m.compiledCaseSensitive = CaseSensitive;
  uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  if (!CaseSensitive) options |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE offset = 0;
  m.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(SearchPattern.data()), SearchPattern.size(), options,
                         &error, &offset, nullptr);
  // Without a match context the limits would not apply, so the pattern then counts as invalid.
  m.valid = m.code != nullptr && m.context != nullptr;
  return m.valid;
}

bool RegEx::PatternValid() { return Compile(); }

std::shared_ptr<RegExMatch> RegEx::Search(const std::string& text, std::size_t start) {
  // A start equal to the text's size is let through, as an empty match can lie at the very end.
  if (!Compile() || start > text.size()) return nullptr;
  Impl& m = *mImpl;
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(m.code, nullptr);
  if (!md) return nullptr;
  int rc = pcre2_match(m.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, 0, md, m.context);
  std::shared_ptr<RegExMatch> result;
  if (rc > 0) {
    // rc counts the groups up to the last one set; report every group of the pattern.
    uint32_t groups = 0;
    pcre2_pattern_info(m.code, PCRE2_INFO_CAPTURECOUNT, &groups);
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    result = std::make_shared<RegExMatch>();
    for (uint32_t i = 0; i <= groups; ++i) {
      RegExMatch::Group g;
      // Unset groups still get an entry, so indexes follow the pattern's numbering. For
      // (a)|(b)|(c) on "b", rc is 3: group 1 is unset, group 2 starts at 0, and group 3 lies
      // beyond rc.
      if (static_cast<int>(i) < rc && ov[2 * i] != PCRE2_UNSET && ov[2 * i + 1] >= ov[2 * i]) {
        g.start = static_cast<long>(ov[2 * i]);
        g.text = text.substr(ov[2 * i], ov[2 * i + 1] - ov[2 * i]);
      }
      result->mGroups.push_back(std::move(g));
    }
  }
  // No match, a match limit hit, or any other failure: nothing found.
  pcre2_match_data_free(md);
  return result;
}

std::string RegExMatch::SubExpressionString(int i) const {
  if (i < 0 || i >= SubExpressionCount()) throw OutOfBoundsException();
  return mGroups[static_cast<std::size_t>(i)].text;
}

long RegExMatch::SubExpressionStartB(int i) const {
  if (i < 0 || i >= SubExpressionCount()) throw OutOfBoundsException();
  return mGroups[static_cast<std::size_t>(i)].start;
}

}  // namespace platform
