#pragma once
// Small files for the codec-object tests: PCM files built in memory, temp
// paths, whole-file reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "als/als_encoder.h"
#include "io/byte_order.h"

namespace als_test {

inline std::string TempPath(const std::string& name) {
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  return ::testing::TempDir() + "als_" + t->test_suite_name() + "_" + t->name() + "_" + name;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Writes `pcm` to a temporary input, opens and analyses it in `e` and sets
// the front end's default joint stereo; returns the analysed format.
inline AudioFormat AnalyseInto(AlsEncoder& e, const std::vector<uint8_t>& pcm, const std::string& in) {
  WriteFile(in, pcm);
  EXPECT_EQ(e.OpenInput(in.c_str()), 0);
  AudioFormat f;
  EXPECT_EQ(e.AnalyseInput(f), 0);
  e.SetJointStereo(0);
  return f;
}

inline void PutLE(std::vector<uint8_t>& v, uint32_t x, int n) {
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
inline void AppendU32BE(std::vector<uint8_t>& v, uint32_t x) {
  v.resize(v.size() + 4);
  StoreU32BE(v.data() + v.size() - 4, x);
}

// A canonical WAVE file (44-byte header) of `channels` x `bits` integer PCM
// with `audio` bytes of sample data followed by `trailer`.
inline std::vector<uint8_t> Wave(int channels, int rate, int bits, const std::vector<uint8_t>& audio,
                                 const std::vector<uint8_t>& trailer = {}) {
  std::vector<uint8_t> v;
  const int align = channels * bits / 8;
  v.insert(v.end(), {'R', 'I', 'F', 'F'});
  PutLE(v, static_cast<uint32_t>(36 + audio.size() + trailer.size()), 4);
  v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLE(v, 16, 4);
  PutLE(v, 1, 2);
  PutLE(v, static_cast<uint32_t>(channels), 2);
  PutLE(v, static_cast<uint32_t>(rate), 4);
  PutLE(v, static_cast<uint32_t>(rate * align), 4);
  PutLE(v, static_cast<uint32_t>(align), 2);
  PutLE(v, static_cast<uint32_t>(bits), 2);
  v.insert(v.end(), {'d', 'a', 't', 'a'});
  PutLE(v, static_cast<uint32_t>(audio.size()), 4);
  v.insert(v.end(), audio.begin(), audio.end());
  v.insert(v.end(), trailer.begin(), trailer.end());
  return v;
}

// Bytes 0, 1, 2, ... of length n (a recognisable trailer or header).
inline std::vector<uint8_t> Ramp(size_t n, uint8_t start = 0) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(start + i);
  return v;
}

// A stereo 32-bit float WAVE of `frames` frames: one channel holds 16-bit
// values scaled to +-1 (coded through the float multiplier), the other a
// plain float sine, with a random bit pattern every 101 samples.
inline std::vector<uint8_t> FloatWave(int frames) {
  std::mt19937 rng(4);
  std::vector<uint8_t> audio;
  for (int i = 0; i < 2 * frames; ++i) {
    const float x = i % 2 ? static_cast<float>(static_cast<int>(20000 * std::sin(0.002 * i))) / 32768.0f
                          : static_cast<float>(0.6 * std::sin(0.0031 * i) * 1.171875);
    uint32_t u;
    std::memcpy(&u, &x, 4);
    if (i % 101 == 0) u = static_cast<uint32_t>(rng());
    PutLE(audio, u, 4);
  }
  std::vector<uint8_t> wav = Wave(2, 44100, 32, audio);
  wav[20] = 3;  // IEEE float
  return wav;
}

}  // namespace als_test
