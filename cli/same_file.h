#pragma once
#include <string>

// True when writing `output` would overwrite `input`: the same name, or two
// names of one existing file (same device and inode, as with hard or
// symbolic links).
bool IsSameFile(const std::string& input, const std::string& output);
