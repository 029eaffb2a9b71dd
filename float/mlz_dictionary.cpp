/*
 * Keeps the string arrays, the counters and the index in step while strings are added, dropped or
 * rolled back. AddString fills in a string's arrays before the index sees it, since the index may
 * read them. After SaveState it also logs each saved string it overwrites, so RestoreState replays
 * that log instead of copying whole arrays back.
 */
#include <algorithm>

#include "float/mlz_coder.h"

template <class Index>
void BasicMlzCoder<Index>::Reset() {
  index_.Reset();
  // The arrays keep their old strings: with next back at 258 they are out of reach, and each is
  // rewritten before next passes it.
  c_ = Counters{};
}

template <class Index>
void BasicMlzCoder<Index>::SaveState() {
  saving_ = true;
  saved_ = c_;
  undo_.clear();
  index_.Save();
}

template <class Index>
void BasicMlzCoder<Index>::RestoreState() {
  if (!saving_) return;
  // Newest first: an attempt with two resets can log one code twice, and the older entry, which
  // holds the saved string, must be written last.
  for (auto u = undo_.rbegin(); u != undo_.rend(); ++u) {
    const size_t c = static_cast<size_t>(u->code);
    d_.parent[c] = u->parent;
    d_.last[c] = u->last;
    d_.length[c] = u->length;
  }
  undo_.clear();
  c_ = saved_;
  index_.Restore();
  saving_ = false;
}

template <class Index>
void BasicMlzCoder<Index>::AddString(int code, int parent, uint8_t last, int length) {
  const size_t c = static_cast<size_t>(code);
  // Only after a reset inside an attempt does it write over a string that
  // the saved dictionary holds.
  if (saving_ && code < saved_.next) undo_.push_back(StringUndo{code, d_.parent[c], d_.length[c], d_.last[c]});
  d_.parent[c] = parent;
  d_.last[c] = last;
  d_.length[c] = length;
  index_.Add(d_, code);
}

template <class Index>
bool BasicMlzCoder<Index>::SameState(const BasicMlzCoder& o) const {
  if (c_.width != o.c_.width || c_.limit != o.c_.limit || c_.escape != o.c_.escape || c_.next != o.c_.next ||
      c_.frozen != o.c_.frozen)
    return false;
  // Entries from next up may hold leftovers from before a reset or a rollback, so they are not
  // compared.
  const auto n = static_cast<std::ptrdiff_t>(c_.next);
  return std::equal(d_.parent.begin() + kMlzFirstString, d_.parent.begin() + n,
                    o.d_.parent.begin() + kMlzFirstString) &&
         std::equal(d_.last.begin() + kMlzFirstString, d_.last.begin() + n, o.d_.last.begin() + kMlzFirstString) &&
         std::equal(d_.length.begin() + kMlzFirstString, d_.length.begin() + n,
                    o.d_.length.begin() + kMlzFirstString);
}

// Both coders; their other members are in mlz_encode.cpp and mlz_decode.cpp.
template void BasicMlzCoder<MlzChildIndex>::Reset();
template void BasicMlzCoder<MlzChildIndex>::SaveState();
template void BasicMlzCoder<MlzChildIndex>::RestoreState();
template void BasicMlzCoder<MlzChildIndex>::AddString(int, int, uint8_t, int);
template bool BasicMlzCoder<MlzChildIndex>::SameState(const BasicMlzCoder<MlzChildIndex>&) const;
template void BasicMlzCoder<MlzProbeIndex>::Reset();
template void BasicMlzCoder<MlzProbeIndex>::SaveState();
template void BasicMlzCoder<MlzProbeIndex>::RestoreState();
template void BasicMlzCoder<MlzProbeIndex>::AddString(int, int, uint8_t, int);
template bool BasicMlzCoder<MlzProbeIndex>::SameState(const BasicMlzCoder<MlzProbeIndex>&) const;
