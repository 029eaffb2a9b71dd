/*
 * Lays out the text blocks of the property reports and of a verbose run's end, on a stream the
 * caller chooses. Derived figures such as duration, bit rate and ratio come from
 * cli/report_numbers.h. Lines carry their newline in front and a block's last line adds one
 * behind, so blocks printed in a row are parted by a blank line.
 */
#include "cli/reports.h"

#include <cinttypes>

#include "cli/report_numbers.h"

const char* YesNo(bool v) { return v ? "yes" : "no"; }

void PrintAudioProperties(std::FILE* out, const AudioFormat& f) {
  std::fprintf(out, "\nAudio Properties");
  std::fprintf(out, "\n  Sample type   : %s", f.floating ? "float" : "int");
  std::fprintf(out, "\n  Resolution    : %d bit", f.resolution);
  if (f.floating) std::fprintf(out, " (int %d bit)", f.intResolution);
  std::fprintf(out, "\n  Sample Rate   : %d Hz", f.sampleRate);
  std::fprintf(out, "\n  Channels      : %d ch", static_cast<int>(f.channels));
  std::fprintf(out, "\n  Samples/Chan. : %" PRId64, f.samples);
  std::fprintf(out, "\n  Duration      : %.1f sec\n", PlayingTime(f));
}

void PrintPcmProperties(std::FILE* out, const char* inputName, const AudioFormat& f) {
  std::fprintf(out, "\nInfo on %s\n", inputName);
  PrintAudioProperties(out, f);
  std::fprintf(out, "\nFormat Properties");
  std::fprintf(out, "\n  File Type    : %s", FileTypeName(f.fileType));
  std::fprintf(out, "\n  Byte Order   : %s", f.msbFirst ? "MSB first" : "LSB first");
  std::fprintf(out, "\n  Header Size  : %" PRId64 " bytes", f.headerSize);
  std::fprintf(out, "\n  Trailer Size : %" PRId64 " bytes\n", f.trailerSize);
}

void PrintCompressionStatistics(std::FILE* out, const AudioFormat& f, int64_t pcmSize, int64_t alsSize, bool mp4,
                                int64_t mp4Size) {
  // For 16-bit stereo at 44100 Hz, with 1000000 PCM bytes coded in 500000, this gives a ratio of
  // 2, 50 percent, 8 bits per sample and 705.6 kbit/s.
  const CompressionNumbers n = ComputeCompressionNumbers(f, pcmSize, alsSize);
  // No newline in front: the word continues the line the caller left open.
  std::fprintf(out, " done\n");
  std::fprintf(out, "\nAudio format : %s / %d bit ", f.floating ? "float" : "int", f.resolution);
  if (f.floating) std::fprintf(out, "(int %d bit) ", f.intResolution);
  std::fprintf(out, "/ %ld Hz / %d ch", static_cast<long>(f.sampleRate), static_cast<int>(f.channels));
  // bitRate is in bits per second and is scaled here, while averageKbit below is already in
  // kbit/s.
  std::fprintf(out, "\nBit rate     : %.1f kbit/s", n.bitRate * 0.001);
  std::fprintf(out, "\nPlaying time : %.1f sec", n.playingTime);
  std::fprintf(out, "\nPCM file size: %" PRId64 " bytes", pcmSize);
  if (mp4) {
    std::fprintf(out, "\nMP4 file size: %" PRId64 " bytes", mp4Size);
  } else {
    std::fprintf(out, "\nALS file size: %" PRId64 " bytes", alsSize);
  }
  std::fprintf(out, "\nCompr. ratio : %.3f (%.2f %%)", n.ratio, n.percent);
  std::fprintf(out, "\nAverage bps  : %.3f", n.averageBps);
  std::fprintf(out, "\nAverage rate : %.1f kbit/s\n", n.averageKbit);
  std::fflush(out);
}

void PrintCrcStatus(std::FILE* out, bool crcEnabled, bool mismatch) {
  std::fprintf(out, " done\n");
  // crcEnabled is tested first, so without a CRC the mismatch flag has no effect and "n/a" is
  // printed.
  std::fprintf(out, "\nCRC status: %s\n", !crcEnabled ? "n/a" : (mismatch ? "FAILED!" : "ok"));
}
