// The check of the PCM header a stream carries against the stream's own header.
#include "als/stored_header_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

#include "io/audio_file.h"
#include "test_files.h"

using namespace als_test;

namespace {

// The stream header a 44-byte WAVE header of 2 x 16 bits at 44100 Hz with
// 1000 sample frames and a 6-byte trailer stands for.
StreamHeader WaveStream() {
  StreamHeader h;
  h.sampFreq = 44100;
  h.samples = 1000;
  h.channels = 2;
  h.fileType = kFileWave;
  h.resolution = 16;
  h.headerSize = 44;
  h.trailerSize = 6;
  return h;
}

// Checks `header` (stored at byte 7 of a stream file) against h.
bool Matches(const std::vector<uint8_t>& header, const StreamHeader& h) {
  const std::string path = TempPath("stream.als");
  std::vector<uint8_t> stream(7 + header.size() + 100, 0xAA);
  std::fill(stream.begin(), stream.begin() + 7, 0x55);
  std::copy(header.begin(), header.end(), stream.begin() + 7);
  WriteFile(path, stream);
  AudioFile* f = nullptr;
  EXPECT_EQ(OpenAudioFileForReading(path.c_str(), &f), 0);
  std::vector<uint8_t> buffer(16);  // the copy goes in pieces
  const bool ok = StoredHeaderMatches(f, 7, h, h.samples, buffer);
  CloseAudioFile(f);
  return ok;
}

std::vector<uint8_t> WaveHeader(int channels = 2, int rate = 44100, int bits = 16, size_t frames = 1000) {
  std::vector<uint8_t> v = Wave(channels, rate, bits, std::vector<uint8_t>(frames * channels * bits / 8));
  v.resize(44);
  return v;
}

TEST(StoredHeader, MustDescribeTheStreamsAudio) {
  EXPECT_TRUE(Matches(WaveHeader(), WaveStream()));
  const struct {
    const char* what;
    std::vector<uint8_t> header;
    std::function<void(StreamHeader&)> change;
  } mismatches[] = {
      {"rate", WaveHeader(2, 48000), [](StreamHeader&) {}},
      {"channels", WaveHeader(1, 44100, 32), [](StreamHeader&) {}},
      {"width", WaveHeader(2, 44100, 24, 1000), [](StreamHeader&) {}},
      {"sample count", WaveHeader(2, 44100, 16, 999), [](StreamHeader&) {}},
      {"more samples than the stream has", WaveHeader(2, 44100, 16, 1002), [](StreamHeader&) {}},
      {"byte order", WaveHeader(), [](StreamHeader& h) { h.msbFirst = true; }},
      {"header size", WaveHeader(), [](StreamHeader& h) { h.headerSize = 40; }},
      {"int stored, float stream", WaveHeader(2, 44100, 32), [](StreamHeader& h) {
         h.resolution = 32;
         h.samples = 500;
         h.floating = true;
       }},
  };
  for (const auto& m : mismatches) {
    StreamHeader h = WaveStream();
    m.change(h);
    EXPECT_FALSE(Matches(m.header, h)) << m.what;
  }
}

TEST(StoredHeader, FloatSamplesMayTravelAsIntegers) {
  std::vector<uint8_t> header = WaveHeader(2, 44100, 32, 500);
  header[20] = 3;  // IEEE float
  StreamHeader h = WaveStream();
  h.resolution = 32;
  h.samples = 500;
  EXPECT_TRUE(Matches(header, h));
}

// A data size past the stored audio is the placeholder of a streamed (or
// cut) WAVE, which the encoder took with its whole sample frames and the
// partial last one as trailer: it describes such a stream.
TEST(StoredHeader, StreamedWaveDataSizeIsAPlaceholder) {
  const struct {
    const char* what;
    uint32_t dataSize;
    int64_t samples, trailer;
    bool matches;
  } cases[] = {
      {"0xFFFFFFFF, no partial frame", 0xFFFFFFFFu, 1000, 0, true},
      {"0x7FFFF000, a partial frame of 3 bytes", 0x7FFFF000u, 1000, 3, true},
      {"cut file", 4008, 1000, 2, true},
      {"a whole frame in the trailer", 0xFFFFFFFFu, 999, 4, false},
      {"exact size, streamed trailer", 4000, 1000, 3, true},
      {"exact size, too few samples", 4000, 999, 4, false},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> header = WaveHeader();
    for (int i = 0; i < 4; ++i) header[40 + i] = static_cast<uint8_t>(c.dataSize >> (8 * i));
    StreamHeader h = WaveStream();
    h.samples = static_cast<uint32_t>(c.samples);
    h.trailerSize = static_cast<uint32_t>(c.trailer);
    EXPECT_EQ(Matches(header, h), c.matches) << c.what;
  }
}

// Only a known container of the stream's type is checked: header bytes of raw
// input are whatever the user said they are.
TEST(StoredHeader, OtherBytesAreNotChecked) {
  std::vector<uint8_t> header = WaveHeader(1, 8000, 8);
  StreamHeader raw = WaveStream();
  raw.fileType = kFileRaw;
  EXPECT_TRUE(Matches(header, raw)) << "WAVE bytes as the header of raw input";
  std::vector<uint8_t> junk(44, 0x33);
  EXPECT_TRUE(Matches(junk, WaveStream()));
  header = WaveHeader();
  header[8] = 'X';  // no longer RIFF/WAVE
  EXPECT_TRUE(Matches(header, WaveStream()));
  // The type only names the container; WAVE bytes under the AIFF type are
  // not what that type announces.
  StreamHeader aiff = WaveStream();
  aiff.fileType = kFileAiff;
  EXPECT_TRUE(Matches(WaveHeader(), aiff));
  StreamHeader none = WaveStream();
  none.headerSize = 0;
  EXPECT_TRUE(Matches({}, none));
}

}  // namespace
