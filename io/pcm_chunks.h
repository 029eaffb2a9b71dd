#pragma once
#include <cstdint>

#include "io/audio_file.h"
#include "io/pcm_container.h"
#include "io/pcm_notes.h"

// Chunk-walking helpers shared by the container parsers. Every helper checks
// sizes against the file length, so a damaged size can neither send a parser
// past the end of the file nor make it stand still.
namespace pcm_chunks {

// Reads n bytes; false when fewer arrive.
bool ReadExact(AudioFile* in, void* buffer, int n);
// True when the 4 (or 16) bytes equal the identifier.
bool SameId(const uint8_t* a, const char id[4]);
bool SameGuid(const uint8_t* a, const uint8_t guid[16]);

// Moves forward by n bytes; false when that would pass the end of the file
// (`fileSize`) or the seek fails.
bool Skip(AudioFile* in, uint64_t n, int64_t fileSize);
// True when n bytes from the current position lie inside the file.
bool Fits(AudioFile* in, uint64_t n, int64_t fileSize);

// After a RIFF or AIFF chunk of odd size: steps over the pad byte. A writer
// that left the pad out is recognised by a chunk identifier (four printable
// characters) standing where the pad should be, and then nothing is skipped.
void SkipPad(AudioFile* in, uint64_t chunkSize, int64_t fileSize);

// Reads the content of a format chunk of `contentSize` bytes (at least 16)
// into fmt, mapping the extensible form to tag 1 or 3. Sets `consumed` to the
// bytes read. Returns 0, -4 for a tag or SubFormat not accepted, -5 for a
// truncated or too short chunk; the reason goes to `notes`.
int ReadFormatChunk(AudioFile* in, uint64_t contentSize, PcmFormatChunk& fmt, uint32_t& consumed,
                    PcmNotes* notes = nullptr);

// True when fmt describes samples the packers can read: 1..65535 channels,
// 1..32 bits, float only at 32 bits, and a block alignment of
// channels x bytes per sample. Otherwise the reason goes to `notes`.
bool UsableFormat(const PcmFormatChunk& fmt, PcmNotes* notes = nullptr);

// The reason for a chunk walk that ends before the audio: the file ends
// where the next chunk head should be. Returns `code`.
int64_t RefuseNoAudioChunk(PcmNotes* notes, int64_t code, const char* audioChunk);
// The reason for a chunk whose size runs past the end of the file. Returns `code`.
int64_t RefuseChunkPastEnd(PcmNotes* notes, int64_t code, const uint8_t id[4], uint64_t size);

}  // namespace pcm_chunks
