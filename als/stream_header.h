#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The fields of the stream header from als_id to trailer_size, as values
// (counts, not the coded "minus one" forms), and their byte layout.
struct StreamHeader {
  uint32_t sampFreq = 0;
  uint32_t samples = 0;          // as stored: kKeptOutside means "held by the MP4 record"
  uint32_t channels = 1;         // C, 1..65536
  uint8_t fileType = 0;          // 0..7
  int resolution = 16;           // 8, 16, 24, 32 (codes 4..7 give 40..64 and are refused by readers)
  bool floating = false;
  bool msbFirst = false;
  uint32_t frameLength = 2048;   // N, 1..65536
  uint8_t randomAccess = 0;      // distance in frames
  uint8_t raFlag = 0;            // 0 none, 1 in the frames, 2 in the header
  bool adaptOrder = false;
  uint8_t coefTable = 0;
  bool ltp = false;
  uint16_t maxOrder = 0;         // 0..1023
  int bsLevel = 0;               // 0..5 when writing; 0, 3, 4 or 5 after reading
  bool bgmc = false;
  bool sbPart = true;
  bool jointStereo = false;
  bool mcCoding = false;
  bool chanConfig = false;
  bool chanSort = false;
  bool crcEnabled = false;
  bool rlsLms = false;
  bool auxData = false;
  uint16_t chanConfigInfo = 0;
  std::vector<uint32_t> chanPos; // with chanSort: input position of each coded channel
  uint32_t headerSize = 0;
  uint32_t trailerSize = 0;
};

// Bits per channel_pos entry: the width of C - 1, and 1 for a single channel.
int ChannelIndexBits(uint32_t channels);
// Whole bytes the channel table occupies: ceil(C x b / 8).
size_t ChannelTableBytes(uint32_t channels);

// block_switching code of a level (0; 1..3; 4; 5 give 0, 1, 2, 3), and the
// level a code stands for (0, 3, 4, 5).
int BlockSwitchingCode(int level);
int BlockSwitchingLevel(int code);

// Number of bytes PackStreamHeader writes: 22, 2 for chan_config_info, the
// channel table, 8 for the two sizes.
size_t PackedHeaderBytes(const StreamHeader& h);

// Writes the header fields into `out` (room for PackedHeaderBytes + 4 bytes,
// the bit writer's look-ahead) and returns the byte count.
size_t PackStreamHeader(const StreamHeader& h, uint8_t* out, size_t room);

// Parses the 22 fixed bytes. False when als_id does not match.
bool UnpackFixedHeader(const uint8_t* in, StreamHeader& h);
// Parses a channel table of ChannelTableBytes(h.channels) bytes into h.chanPos.
void UnpackChannelTable(const uint8_t* in, size_t size, StreamHeader& h);

// Frames for a sample count: ceil(samples / N).
int64_t FrameCount(int64_t samples, int64_t frameLength);
// Length of the last frame: samples mod N, or N when that is 0.
int64_t LastFrameLength(int64_t samples, int64_t frameLength);
// Fewest bytes one frame can take: a byte for each channel's block, and in
// the ordinary layout the bs_info of each channel, or of each pair with
// joint stereo (an independently coded pair has two); the multi-channel
// layout has one bs_info (and, with joint stereo, the js_switch byte in
// front), the RLS-LMS layout none counted here; a float stream's frame adds
// its section's length field and the section's first byte. A stream, or a
// random-access unit, that is shorter than its frames need is invalid.
int64_t MinimumFrameBytes(const StreamHeader& h);
// Random-access units ceil(F / D), or -1 when F / D exceeds 0x7FFFFFFF. 0 for D = 0.
int64_t RandomAccessUnitCount(int64_t frames, int distance);
