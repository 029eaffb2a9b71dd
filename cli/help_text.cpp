/*
 * Writes the program's usage and help as fixed text to a stream the caller chooses. The option
 * lists are arrays of lines, which PrintHelp sends out in a set order between a banner and the
 * examples; PrintUsage gives a two-line reminder instead. Help strings begin with their line break
 * rather than end with one, so each piece starts a fresh line after the one before it. An added
 * line has to keep to that pattern, or it would run on from its neighbour.
 */
#include "cli/help_text.h"

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be local to its own translation unit.
const char* const kProgramName = "orvane20";

// These lines end with their line break, unlike the help strings, so the cursor is left at the
// start of a new line.
void PrintUsage(std::FILE* out) {
  std::fprintf(out, "Usage: %s [options] infile [outfile]\n", kProgramName);
  std::fprintf(out, "For help, type: %s -h\n", kProgramName);
}

namespace {

// The last entry also ends with a line break. Together with the one that opens the next list, it
// leaves a blank line between the two.
const char* const kDescription[] = {
    "\n  In compression mode, infile must be a PCM file (wav, aif, or raw format)",
    "\n  or a 32-bit floating point file (normalized, wav format type 3).",
    "\n  Mono, stereo, and multichannel files with up to 65536 channels and up to",
    "\n  32-bit resolution are supported at any sampling frequency.",
    "\n  In decompression mode (-x), infile is the compressed file (.als or .mp4).",
    "\n  If outfile is not specified, the name of the output file will be generated",
    "\n  by replacing the extension of the input file (wav <-> als).",
    "\n  If outfile is '-', the output will be written to stdout. If infile is '-',",
    "\n  the input will be read from stdin, and outfile has to be specified.\n",
};

const char* const kGeneral[] = {
    "\nGeneral Options:",
    "\n  -c  : Check accuracy by decoding the whole file after encoding.",
    "\n  -d  : Delete input file after completion.",
    "\n  -h  : Help (this message)",
    "\n  -v  : Verbose mode (file info, processing time)",
    "\n  -x  : Extract (all options except -v and -MP4 are ignored)",
};

// The ranges and defaults here are plain text, tied to no constant, so a change to how an option
// is parsed must be repeated by hand. For -f, the parser takes (# / 2) % 4 as the ACF mode: 6 and
// 7 both give 3, the mode that needs a gain.
const char* const kEncoding[] = {
    "\nEncoding Options:",
    "\n  -7  : Set parameters for optimum compression (except LTP, MCC, RLSLMS)",
    "\n  -a  : Adaptive prediction order",
    "\n  -b  : Use BGMC codes for prediction residual (default: use Rice codes)",
    "\n  -e  : Exclude CRC calculation",
    "\n  -f# : ACF/MLZ mode: # = 0-7, -f6/-f7 requires ACF gain value",
    "\n  -g# : Block switching level: 0 = off (default), 5 = maximum",
    "\n  -i  : Independent stereo coding (turn off joint stereo coding)",
    "\n  -l  : Check for empty LSBs (e.g. 20-bit files)",
    "\n  -m# : Rearrange channel configuration (example: -m1,2,4,5,3)",
    "\n  -n# : Frame length: 0 = auto (default), max = 65536",
    "\n  -o# : Prediction order (default = 10), max = 1023",
    "\n  -p  : Use long-term prediction",
    "\n  -r# : Random access (multiples of 0.1 sec), -1 = each frame, 0 = off (default)",
    "\n  -s# : Multi-channel correlation (#=1-65536, jointly code every # channels)",
    "\n        # must be a divisor of number of channels, otherwise -s is ignored",
    "\n  -t# : Two methods mode (Joint Stereo and Multi-channel correlation)",
    "\n        # must be a divisor of number of channels",
    "\n  -u# : Random access info location, 0 = frames (default), 1 = header, 2 = none",
    "\n  -z# : RLSLMS mode (default = 0: no RLSLMS mode,  1-quick, 2-medium 3-best )",
};

const char* const kMp4[] = {
    "\nMP4 File Format Support:",
    "\n  -MP4: Use MP4 file format for compressed file (default if extension is .mp4)",
    "\n  -OAFI:Force to embed meta box with oafi record",
};

// The closing entry is a lone line break, which makes the blank line above the examples.
const char* const kAudioFiles[] = {
    "\nAudio file support:",
    "\n  -R  : Raw audio file (use -C, -W, -F and -M to specify format)",
    "\n  -S# : Sample type: 0 = integer (default), 1 = float",
    "\n  -C# : Number of Channels (default = 2)",
    "\n  -W# : Word length in bits per sample (default = 16)",
    "\n  -F# : Sampling frequency in Hz (default = 44100)",
    "\n  -M  : 'MSByte first' byte order (otherwise 'LSByte first')",
    "\n  -H# : Header size in bytes (default = 0)",
    "\n  -T# : Trailer size in bytes (default = 0)",
    "\n  -I  : Show info only, no (de)compression (add -x for compressed files)",
    "\n",
};

// Each example line holds one %s for the program name.
const char* const kExamples[] = {
    "\n  %s -v sound.wav",
    "\n  %s -n1024 -i -o20 sound.wav",
    "\n  %s - sound.als < sound.wav",
    "\n  %s -x sound.als",
    "\n  %s -x sound.als - > sound.wav",
    "\n  %s -I -x sound.als",
};

// The array length N is deduced from the argument, so a list needs neither a count nor an end
// marker, and lines can be added freely.
template <size_t N>
void PutLines(std::FILE* out, const char* const (&lines)[N]) {
  // The lines go out through fputs, which adds no line break and treats a percent sign as ordinary
  // text.
  for (const char* line : lines) std::fputs(line, out);
}

}  // namespace

void PrintHelp(std::FILE* out) {
  std::fprintf(out, "\n%s - MPEG-4 Audio Lossless Coding (ALS), Travenor Codec", kProgramName);
  std::fprintf(out, "\n  Version 20 for %s", "Win32");
  std::fputs("\n  Copyright (c) the orvane20 developers", out);
  std::fputs("\n  Lossless coding of PCM audio files into MPEG-4 ALS streams and back", out);
  std::fputs("\n", out);
  // Same wording as the first line of PrintUsage, but with a leading break; the two are separate
  // strings and have to be changed together.
  std::fprintf(out, "\nUsage: %s [options] infile [outfile]\n", kProgramName);
  PutLines(out, kDescription);
  PutLines(out, kGeneral);
  PutLines(out, kEncoding);
  PutLines(out, kMp4);
  PutLines(out, kAudioFiles);
  std::fputs("\nExamples:", out);
  // Here the table entry is itself the format string, so a literal percent sign in an example
  // would have to be doubled.
  for (const char* line : kExamples) std::fprintf(out, line, kProgramName);
  // Ends the last example line, which has no line break of its own.
  std::fputs("\n", out);
}
