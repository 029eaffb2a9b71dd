/*
 * Derives output names from input names and decides from names whether a run involves MP4.
 * Encoding and the compressed-name check share UsableDot and the extension tables, while
 * DecodeOutputName accepts whatever name it gets. The comparisons are exact, so a mixed-case
 * ".Wav" matches nothing.
 */
#include "cli/output_name.h"

#include "io/audio_format.h"

namespace {

const char* const kPcmExtensions[] = {".wav", ".WAV", ".aif", ".AIF", ".aiff", ".AIFF", ".raw",
                                      ".RAW", ".pcm", ".PCM", ".bwf", ".BWF", ".w64", ".W64"};
const char* const kCompressedExtensions[] = {".als", ".ALS", ".mp4", ".MP4"};

// Position of the last '.' when the name is long enough and has at least three
// characters after it; npos otherwise.
size_t UsableDot(const std::string& name) {
  // "a.wav" just passes, with five characters and three after the dot; ".wav" is too short.
  if (name.size() < 5) return std::string::npos;
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() - dot - 1 < 3) return std::string::npos;
  return dot;
}

template <size_t N>
bool ExtensionIn(const std::string& name, size_t dot, const char* const (&list)[N]) {
  for (const char* ext : list) {
    if (name.compare(dot, std::string::npos, ext) == 0) return true;
  }
  return false;
}

}  // namespace

bool EncodeOutputName(const std::string& input, bool mp4, std::string& output) {
  const size_t dot = UsableDot(input);
  if (dot == std::string::npos || !ExtensionIn(input, dot, kPcmExtensions)) return false;
  // The dot is kept: "song.wav" has it at position 4, so "song." is joined with "als".
  output = input.substr(0, dot + 1) + (mp4 ? "mp4" : "als");
  return true;
}

bool IsCompressedFileName(const std::string& input) {
  const size_t dot = UsableDot(input);
  return dot != std::string::npos && ExtensionIn(input, dot, kCompressedExtensions);
}

std::string DecodeOutputName(const std::string& input, int fileType) {
  const size_t dot = input.rfind('.');
  // The stem ends in a dot either way, so "song" becomes "song." before the extension is added.
  const std::string stem = dot == std::string::npos ? input + "." : input.substr(0, dot + 1);
  return stem + FileTypeExtension(fileType);
}

// There is no minimum length here: ".mp4" alone passes, though IsCompressedFileName rejects it.
bool HasMp4Extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  return name.compare(dot, std::string::npos, ".mp4") == 0 || name.compare(dot, std::string::npos, ".MP4") == 0;
}

bool IsMp4Run(bool mp4Option, bool extract, bool singleFile, const std::string& input,
              const std::string& output) {
  if (mp4Option) return true;
  if (extract) return HasMp4Extension(input);
  // A single-name encoding can select MP4 only through -MP4, as its output name is not consulted.
  return !singleFile && HasMp4Extension(output);
}
