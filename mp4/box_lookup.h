#pragma once
// The first box of a type under a root (the root included), in pre-order,
// as the class it is expected to be.
#include "mp4/mp4_box.h"

// Null when there is none, or when the box found is of another class.
template <typename T>
T* FirstBox(Mp4Box& root, uint32_t type) {
  Mp4Box* cursor = nullptr;
  return root.find(type, cursor) ? dynamic_cast<T*>(cursor) : nullptr;
}
