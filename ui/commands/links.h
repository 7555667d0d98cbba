#pragma once
// The links of a text, as Show URL opens them.
#include <cstddef>
#include <string>
#include <vector>

// More links than this are opened only after a question.
inline constexpr std::size_t kLinksWithoutAsking = 5;

// Every blank-separated word of the text that starts with "http://", "https://" or "mailto:"
// (any letter case) and is a well-formed address of that scheme: the web links first, then the
// mail links, each in text order, repeats included. Non-ASCII path parts are percent-encoded;
// attachment parameters of mail links are dropped.
std::vector<std::string> FindLinks(const std::string& text);
// Whether the address is a well-formed http, https or mailto address of printable ASCII.
bool IsOpenableLink(const std::string& address);
