/*
 * Finds options by scanning the argument vector from index 1, so the first match wins and index 0
 * is free to mean "not found".
 */
#include "cli/option_lookup.h"

#include <climits>
#include <cstring>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

int ReadDecimal(const char* text, const char** end) {
  const char* p = text;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (*p < '0' || *p > '9') {
    if (end) *end = text;
    return 0;
  }
  long long value = 0;  // saturated below, so it never overflows
  // One above INT_MAX, the magnitude of INT_MIN, so -2147483648 is read exactly.
  const long long limit = static_cast<long long>(INT_MAX) + 1;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Once the limit is reached, further digits are consumed but not added. The largest value
    // still multiplied is 2147483647, which fits easily in 64 bits afterwards.
    if (value < limit) value = value * 10 + (*p - '0');
  }
  if (end) *end = p;
  if (negative) return value >= limit ? INT_MIN : static_cast<int>(-value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

int HasOption(const ArgList& args, const char* text) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == text) return 1;
  }
  return 0;
}

size_t FindPrefixed(const ArgList& args, const char* prefix) {
  const size_t n = std::strlen(prefix);
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].compare(0, n, prefix) == 0) return i;
  }
  return 0;
}

int OptionValue(const ArgList& args, const char* prefix, int def) {
  const size_t i = FindPrefixed(args, prefix);
  if (i == 0) return def;
  // A bare prefix gives 0, not def.
  return ReadDecimal(args[i].c_str() + std::strlen(prefix));
}
