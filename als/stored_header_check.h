#pragma once
#include <cstdint>
#include <vector>

#include "als/stream_header.h"
#include "io/audio_file.h"
#include "io/audio_format.h"

// The PCM header bytes a stream carries go to the restored file as they
// stand, and the CRC covers only the audio: damage there would pass
// unnoticed. So when the stored header announces a container the input
// analysis knows, and the one the stream's file type stands for (WAVE or
// BWF for type 1 and 3, AIFF for 2, Wave64 or RF64 for 0), it is analysed
// as the encoder analysed the original file, and it must describe exactly
// the stream's audio. Other header bytes (raw input with arbitrary header
// bytes, containers this program does not read) are not checked.

// The analysed stored header against the stream header: same container
// family, channels, sample width, sample type (float samples may be carried
// as 32-bit integer patterns), byte order, rate, sample count and header
// size (the trailer is whatever follows the audio).
bool StoredFormatMatches(const AudioFormat& stored, const StreamHeader& h, int64_t samples);

// The container the first bytes of the stored header (h.headerSize bytes at
// `headerPos` of `stream`) announce, as AnnouncedContainer gives it; -1 for
// none or when they cannot be read. The stream position is left anywhere.
int StoredHeaderAnnounces(AudioFile* stream, int64_t headerPos, const StreamHeader& h);

// Analyses the stored header as the input analysis analysed the original
// file: a lookalike of the restored file (the header, then as many bytes as
// the audio and trailer take) goes through the analysis. 1 when it parses
// (`stored` filled), -1 when it does not, 0 when there is nothing to check
// with (no header, one too long to copy, no scratch file). `buffer` (not
// empty) carries the copy. The stream position is left anywhere.
int AnalyseStoredHeader(AudioFile* stream, int64_t headerPos, const StreamHeader& h, int64_t samples,
                        std::vector<uint8_t>& buffer, AudioFormat& stored);

// Reads the stored header from `stream` at `headerPos` (h.headerSize bytes,
// stored in the stream) and checks it as above, with `buffer` for the copy.
// True when it matches or is not checked; false when it does not describe
// the audio. A WAVE data size that runs past the stored audio is a streamed
// file's placeholder and describes it, as it did for the input analysis. The
// stream position is left anywhere.
bool StoredHeaderMatches(AudioFile* stream, int64_t headerPos, const StreamHeader& h, int64_t samples,
                         std::vector<uint8_t>& buffer);
