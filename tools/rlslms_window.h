#pragma once
#include <cstdint>
#include <cstring>

#include "tools/rlslms_params.h"
#include "tools/rlslms_state.h"

// During a block each stage's history lives in a sliding window: the n
// entries are contiguous (oldest first), and appending one moves the window
// forward by one place instead of shifting every entry; only when the window
// reaches the end of its room are the n entries moved back to the front.

constexpr int kRlsLmsWindowSlack = 256;  // appends between two moves
constexpr int kRlsLmsWindowRoom = kRlsLmsHistorySize + kRlsLmsMaxStages * kRlsLmsWindowSlack;

struct RlsLmsWindow {
  int32_t* room = nullptr;
  int capacity = 0;  // n + kRlsLmsWindowSlack
  int pos = 0;       // first (oldest) entry
  int n = 0;

  const int32_t* Data() const { return room + pos; }

  // Drops the oldest entry and appends v as the newest (n > 0).
  void Push(int32_t v) {
    room[pos + n] = v;
    if (++pos + n == capacity) {
      std::memmove(room, room + pos, sizeof(int32_t) * static_cast<size_t>(n));
      pos = 0;
    }
  }
};
