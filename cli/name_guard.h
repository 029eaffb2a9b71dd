#pragma once
#include <string>

// Guard against an easy way to lose audio: a wrong pair of names (such as
// "orvane20 *.wav" in a folder of two WAVE files) that makes one source file
// the output of the other. An existing output is refused when it is the kind
// of file such a run reads rather than writes: a PCM file the input analysis
// recognises when encoding, an ALS stream or an MP4 file when decoding. Any
// other existing file may be overwritten as usual.

enum class GuardedKind { kNone, kPcm, kAls, kMp4 };

// What the file `path` is as far as the guard is concerned; kNone for a
// missing file, a device, a FIFO, or a file of no known kind.
GuardedKind ClassifyExistingFile(const std::string& path);

// The kind of file that writing `output` would destroy, or kNone when the run
// may write it. `decoding`: the run writes a PCM file.
GuardedKind GuardedOutput(const std::string& output, bool decoding);

// "PCM", "ALS" or "MP4".
const char* GuardedKindName(GuardedKind kind);
