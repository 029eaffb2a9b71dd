/*
 * Prints the report of a compressed stream: the audio block shared with the PCM report, then the
 * codec settings and the properties of the original file. OriginalFormatName picks the text of the
 * format line from the stream header or the MP4 record.
 */
#include "cli/stream_report.h"

#include <cinttypes>
#include <string>

#include "als/codec_properties.h"
#include "cli/reports.h"

std::string OriginalFormatName(const AudioFormat& format, bool fromMp4, const AlsMp4Options& opts) {
  // 0xFF in the MP4 record means: the stream header's own file type.
  const int type = fromMp4 && opts.fileType != 0xFF ? opts.fileType : format.fileType;
  // With an empty MIME text the name comes from FileTypeName instead, as it does for a stream that
  // is not from an MP4 file.
  if (fromMp4 && type == kFileMime && !opts.mimeType.empty()) {
    std::string name = opts.mimeType;
    // Works byte by byte, so a two-byte UTF-8 character becomes two spaces and a line break cannot
    // split the report line.
    for (char& c : name) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = ' ';
    }
    return name;
  }
  return FileTypeName(type);
}

void PrintStreamProperties(std::FILE* out, const AudioFormat& f, const CodecProperties& p, bool fromMp4,
                           const AlsMp4Options& opts) {
  PrintAudioProperties(out, f);
  std::fprintf(out, "\nCodec Properties");
  std::fprintf(out, "\n  Frame Length  : %d", static_cast<int>(p.frameLength));
  std::fprintf(out, "\n  BS Level      : %d", static_cast<int>(p.bsLevel));
  std::fprintf(out, "\n  Pred. Order   : %d%s", static_cast<int>(p.maxOrder), p.adaptiveOrder ? " (max)" : "");
  // One value serves as flag and count: 0 prints "no (0 frames)", 10 prints "yes (10 frames)".
  std::fprintf(out, "\n  Random Access : %s (%d frames)", YesNo(p.randomAccess != 0),
               static_cast<int>(p.randomAccess));
  std::fprintf(out, "\n  BGMC Coding   : %s", YesNo(p.bgmc));
  std::fprintf(out, "\n  Joint Stereo  : %s", YesNo(p.jointStereo));
  std::fprintf(out, "\n  MCC enabled   : %s", YesNo(p.mcc));
  std::fprintf(out, "\n  LTP enabled   : %s\n", YesNo(p.ltp));
  std::fprintf(out, "\nFormat Properties");
  std::fprintf(out, "\n  Orig. Format  : %s", OriginalFormatName(f, fromMp4, opts).c_str());
  std::fprintf(out, "\n  Byte Order    : %s", f.msbFirst ? "MSB first" : "LSB first");
  std::fprintf(out, "\n  Header Size   : %" PRId64 " bytes", f.headerSize);
  std::fprintf(out, "\n  Trailer Size  : %" PRId64 " bytes\n", f.trailerSize);
}
