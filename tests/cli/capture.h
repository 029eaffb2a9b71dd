#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

// Runs fn(FILE*) on an in-memory stream and returns what it wrote.
template <typename Fn>
std::string Capture(Fn fn) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&data, &size);
  fn(f);
  std::fclose(f);
  std::string out(data, size);
  std::free(data);
  return out;
}
