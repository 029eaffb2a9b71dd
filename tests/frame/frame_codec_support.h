// Helpers of the frame coder tests: generated signals, the stream header of a
// setup, the encoder's jobs for it, coding them in order, and decoding a
// stream of coded frames from a file through an InputWindow.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "als/frame_setup.h"
#include "frame/frame_decoder.h"
#include "frame/frame_encoder.h"
#include "frame/frame_job.h"
#include "io/audio_file.h"
#include "io/input_window.h"

namespace frame_test {

// kWhite: full-scale uniform noise, which no predictor codes below the raw
// size; kWhiteFirst: channel 0 white, the others music; kCorrelated: a
// source the channels share, scaled and delayed; kPeriodic: a noise burst
// that repeats every 137 samples.
enum Signal { kNoise, kMusic, kSilence, kDc, kSquare, kTwins, kLowBits, kWhite, kWhiteFirst, kCorrelated, kPeriodic };

inline int32_t Clip(double v, int bits) {
  const double hi = std::ldexp(1.0, bits - 1) - 1, lo = -std::ldexp(1.0, bits - 1);
  return static_cast<int32_t>(std::llround(std::min(hi, std::max(lo, v))));
}

inline std::vector<std::vector<int32_t>> MakeSignal(Signal sig, int channels, int64_t samples, int bits,
                                             uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::uniform_real_distribution<double> white(-1.0, 1.0);
  std::vector<std::vector<int32_t>> x(channels, std::vector<int32_t>(samples));
  const double full = std::ldexp(1.0, bits - 1);
  std::vector<double> source(static_cast<size_t>(samples) + 64), burst(137);
  if (sig == kCorrelated || sig == kPeriodic) {
    for (double& v : source) v = noise(rng);
    for (size_t i = 1; i < source.size(); ++i) source[i] = 0.9 * source[i - 1] + 0.3 * source[i];
    for (double& v : burst) v = noise(rng);
  }
  for (int c = 0; c < channels; ++c) {
    for (int64_t i = 0; i < samples; ++i) {
      double v = 0;
      const Signal own = sig == kWhiteFirst ? (c == 0 ? kWhite : kMusic) : sig;
      switch (own) {
        case kNoise: v = noise(rng) * full / 4; break;
        case kWhite:
        case kWhiteFirst: v = white(rng) * full; break;
        case kMusic:
          v = full * (0.3 * std::sin(i * 0.01 * (c + 1)) + 0.2 * std::sin(i * 0.173 + c) +
                      0.01 * noise(rng));
          break;
        case kSilence: v = 0; break;
        case kDc: v = full / 3; break;
        case kSquare: v = ((i / 50) % 2) ? full - 1 : -full; break;
        case kTwins: v = full * 0.4 * std::sin(i * 0.02) + (c == 0 ? 0 : 0); break;
        case kLowBits: v = std::ldexp(std::round(noise(rng) * 200), 4); break;
        case kCorrelated:
          v = full * (0.15 * (1.0 - 0.1 * c) * source[static_cast<size_t>(i + 5 * (c % 3))] + 0.001 * noise(rng));
          break;
        case kPeriodic: v = full * (0.2 * burst[static_cast<size_t>((i + 11 * c) % 137)] + 0.002 * noise(rng)); break;
      }
      x[c][i] = Clip(v, bits);
    }
  }
  return x;
}

struct Setup {
  const char* name;
  int channels, bits, frameLength, level, order;
  bool adaptive, bgmc, lsb, joint;
  int raDistance;
  Signal signal;
  int64_t samples;
  int rlsMode = 0;  // -z mode, 0 = off
  bool ltp = false;
  int32_t rate = 44100;
  int groups = 0;   // multi-channel coding with this many channel groups (0: off)
  bool orderSearch = false;  // --best: orders and windows chosen by coded size
};

// Coded frames in a temporary file, read through an InputWindow as the
// decoder reads a stream.
class StreamFile {
 public:
  StreamFile(const std::string& name, const std::vector<uint8_t>& bytes) : path_(::testing::TempDir() + name) {
    FILE* fp = std::fopen(path_.c_str(), "wb");
    if (!fp) return;
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    std::fclose(fp);
    if (OpenAudioFileForReading(path_.c_str(), &file_) == 0) window_.Attach(file_);
  }
  ~StreamFile() {
    if (file_) CloseAudioFile(file_);
    std::remove(path_.c_str());
  }
  bool Opened() const { return file_ != nullptr; }
  InputWindow& Window() { return window_; }

 private:
  std::string path_;
  AudioFile* file_ = nullptr;
  InputWindow window_;
};

// The stream header an encoder would write for the setup; both coders take
// their configuration from it as the codec objects do.
inline StreamHeader HeaderFor(const Setup& t) {
  StreamHeader h;
  h.sampFreq = static_cast<uint32_t>(t.rate);
  h.channels = static_cast<uint32_t>(t.channels);
  h.resolution = t.bits <= 8 ? 8 : t.bits <= 16 ? 16 : t.bits <= 24 ? 24 : 32;
  h.frameLength = static_cast<uint32_t>(t.frameLength);
  h.randomAccess = static_cast<uint8_t>(t.raDistance);
  h.maxOrder = static_cast<uint16_t>(t.order);
  h.adaptOrder = t.adaptive && t.order > 0;
  h.bgmc = t.bgmc;
  h.jointStereo = t.joint;
  h.bsLevel = t.level;
  h.rlsLms = t.rlsMode != 0;
  h.ltp = t.ltp;
  h.mcCoding = t.groups > 0;
  return h;
}

inline EncoderOptions OptionsFor(const Setup& t) {
  EncoderOptions options;
  options.lsbCheck = t.lsb;
  options.rlsLmsMode = t.rlsMode;
  options.mccGroups = t.groups;
  options.orderSearch = t.orderSearch;
  return options;
}

// The setup's frames as the encoder's read stage makes them: each job with
// its samples and the history of the frames before (and fresh carried state).
inline std::vector<FrameJob> ReadJobs(const FrameConfig& cfg, const Setup& t, const std::vector<std::vector<int32_t>>& x) {
  std::vector<FrameJob> jobs;
  SampleHistory history;
  EXPECT_TRUE(history.Allocate(cfg));
  const int64_t frames = (t.samples + t.frameLength - 1) / t.frameLength;
  for (int64_t f = 0; f < frames; ++f) {
    jobs.emplace_back();
    FrameJob& job = jobs.back();
    EXPECT_TRUE(job.Allocate(cfg, OptionsFor(t)));
    job.index = f;
    job.n = static_cast<int>(std::min<int64_t>(t.frameLength, t.samples - f * t.frameLength));
    job.raFrame = t.raDistance && f % t.raDistance == 0;
    history.CopyTo(job);
    for (int c = 0; c < t.channels; ++c)
      std::copy(x[c].begin() + f * t.frameLength, x[c].begin() + f * t.frameLength + job.n, job.Channel(c));
    history.TakeFrom(job);
  }
  return jobs;
}

// The frames coded one after the other, each job taking over the state the
// one before carried; the stream they make.
inline std::vector<uint8_t> CodeInOrder(const FrameConfig& cfg, const Setup& t, std::vector<FrameJob>& jobs) {
  FrameEncoder enc;
  EXPECT_TRUE(enc.Init(cfg, OptionsFor(t)));
  std::vector<uint8_t> stream;
  for (size_t f = 0; f < jobs.size(); ++f) {
    if (f > 0) jobs[f].TakeCarriedState(jobs[f - 1]);
    EXPECT_EQ(enc.Code(jobs[f]), 0) << t.name << " frame " << f;
    stream.insert(stream.end(), jobs[f].bytes.begin(), jobs[f].bytes.end());
  }
  return stream;
}

// Decodes the stream frame by frame and compares every sample with x.
inline void ExpectDecodes(const FrameConfig& cfg, const Setup& t, const std::vector<uint8_t>& stream,
                   const std::vector<std::vector<int32_t>>& x) {
  const int64_t frames = (t.samples + t.frameLength - 1) / t.frameLength;
  StreamFile file(std::string("frame_codec_") + t.name + (t.rlsMode ? "_z" : "") + ".bin", stream);
  ASSERT_TRUE(file.Opened());
  InputWindow& win = file.Window();
  FrameDecoder dec;
  ASSERT_TRUE(dec.Init(cfg));
  for (int64_t f = 0; f < frames; ++f) {
    const int n = static_cast<int>(std::min<int64_t>(t.frameLength, t.samples - f * t.frameLength));
    const bool ra = t.raDistance && f % t.raDistance == 0;
    ASSERT_EQ(dec.DecodeFrame(win, n, ra), 0);
    for (int c = 0; c < t.channels; ++c) {
      const int32_t* y = dec.ChannelData(c);
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(y[i], x[c][f * t.frameLength + i])
            << t.name << " frame " << f << " channel " << c << " sample " << i;
    }
  }
  EXPECT_EQ(win.Tell(), static_cast<int64_t>(stream.size())) << t.name << ": decoder ended elsewhere";
}

}  // namespace frame_test
