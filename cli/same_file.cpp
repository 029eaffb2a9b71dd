/*
 * Compares names, then device and inode; a name stat cannot find matches only itself.
 */
#include "cli/same_file.h"

#include <sys/stat.h>

bool IsSameFile(const std::string& input, const std::string& output) {
  if (input == output) return true;
  struct stat a, b;
  if (stat(input.c_str(), &a) != 0 || stat(output.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
