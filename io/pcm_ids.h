#pragma once
#include <cstdint>

// Identifiers of the PCM containers, as the bytes stand in the file.

namespace pcm_ids {

// RIFF / RF64 / AIFF four-character codes.
constexpr char kRiff[4] = {'R', 'I', 'F', 'F'};
constexpr char kRifx[4] = {'R', 'I', 'F', 'X'};  // big-endian RIFF, not read
constexpr char kRf64[4] = {'R', 'F', '6', '4'};
constexpr char kWave[4] = {'W', 'A', 'V', 'E'};
constexpr char kFmt[4] = {'f', 'm', 't', ' '};
constexpr char kData[4] = {'d', 'a', 't', 'a'};
constexpr char kDs64[4] = {'d', 's', '6', '4'};
constexpr char kForm[4] = {'F', 'O', 'R', 'M'};
constexpr char kAiff[4] = {'A', 'I', 'F', 'F'};
constexpr char kAifc[4] = {'A', 'I', 'F', 'C'};
constexpr char kComm[4] = {'C', 'O', 'M', 'M'};
constexpr char kSsnd[4] = {'S', 'S', 'N', 'D'};

// AIFF-C compression types read as PCM: big-endian integers, little-endian
// integers ("sowt"), and 32-bit IEEE float (both spellings are in use).
constexpr char kAifcNone[4] = {'N', 'O', 'N', 'E'};
constexpr char kAifcSowt[4] = {'s', 'o', 'w', 't'};
constexpr char kAifcFl32[4] = {'f', 'l', '3', '2'};
constexpr char kAifcFL32[4] = {'F', 'L', '3', '2'};
constexpr char kAifcFl64[4] = {'f', 'l', '6', '4'};
constexpr char kAifcFL64[4] = {'F', 'L', '6', '4'};

// RF64 marks its 32-bit sizes with this value; the real ones are in 'ds64'.
constexpr uint32_t kRf64SizeMarker = 0xFFFFFFFFu;

// WAVE format tags.
constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;

// Sizes of the 'fmt ' content: the basic fields, and the extensible form
// (cbSize, wValidBitsPerSample, dwChannelMask, SubFormat GUID).
constexpr uint32_t kFmtBasicSize = 16;
constexpr uint32_t kFmtExtensibleSize = 40;

// Sony Wave64 GUIDs, 16 bytes in file order (first three fields little-endian).
constexpr uint8_t kW64Riff[16] = {0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11,
                                  0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr uint8_t kW64Wave[16] = {0x77, 0x61, 0x76, 0x65, 0xF3, 0xAC, 0xD3, 0x11,
                                  0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr uint8_t kW64Fmt[16] = {0x66, 0x6D, 0x74, 0x20, 0xF3, 0xAC, 0xD3, 0x11,
                                 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr uint8_t kW64Data[16] = {0x64, 0x61, 0x74, 0x61, 0xF3, 0xAC, 0xD3, 0x11,
                                  0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
// Wave64 chunk head: GUID and 64-bit size (which counts the head).
constexpr uint64_t kW64ChunkHead = 24;

// WAVE_FORMAT_EXTENSIBLE SubFormat GUIDs: PCM 00000001-0000-0010-8000-00AA00389B71
// and IEEE float 00000003-0000-0010-8000-00AA00389B71, in file order.
constexpr uint8_t kSubFormatPcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint8_t kSubFormatFloat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                         0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace pcm_ids
