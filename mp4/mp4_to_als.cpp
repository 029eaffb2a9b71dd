// MP4 to ALS: the bare stream rebuilt from the track's configuration and
// samples, the random-access unit sizes restored from the sample table.
#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "als/header_constants.h"
#include "io/byte_order.h"
#include "io/byte_stream.h"
#include "mp4/als_config.h"
#include "mp4/als_mp4_conversion.h"
#include "mp4/als_mp4_reader.h"
#include "mp4/audio_config.h"
#include "mp4/box_stream_io.h"
#include "mp4/file_range_reader.h"
#include "mp4/memory_input_stream.h"
#include "mp4/mp4_warnings.h"

namespace {

constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

// One conversion, meant for a single run. run opens the input, copies what the reader finds into
// the caller's options, parses the configuration into c_ and then writes the output front to back.
// writeConfiguration must precede writeFrames: it writes the bytes the frames follow and sets
// raFlag_, which decides whether unit sizes go between them.
class Conversion {
 public:
  explicit Conversion(AlsMp4Options& o) : o_(o) {}
  ~Conversion() {
    // The reader works on in_, so it is closed before that stream.
    if (reader_.isOpen()) reader_.close();
    out_.close();
    in_.close();
  }

  A2MERR run() {
    if (!in_.open(o_.inputPath.c_str(), 0)) return A2MERR_OPEN_FILE;
    if (!reader_.open(&in_)) return A2MERR_INIT_MP4READER;
    const std::vector<uint8_t>& asc = reader_.config();
    if (asc.size() <= 5) return A2MERR_INVALID_CONFIG;
    if (AudioObjectType(asc.data(), asc.size()) != kAlsObjectType) return A2MERR_NOT_ALS;

    uint64_t total = 0;
    SampleLocation s;
    // The durations add up to the sample count, which writeConfiguration stores in the header when
    // the configuration leaves that field as kKeptOutside.
    for (size_t i = 0; reader_.sampleInfo(i, s); ++i) total += s.duration;
    o_.totalSamples = total;
    // The options are filled before the configuration is parsed, so the caller has these values
    // even when parsing fails. The write methods below take the item offsets and sizes from here.
    o_.sourcePath = o_.inputPath;
    const Mp4Item header = reader_.headerItem(), trailer = reader_.trailerItem(), aux = reader_.auxItem();
    o_.headerOffset = header.offset;
    o_.headerSize = header.size;
    o_.trailerOffset = trailer.offset;
    o_.trailerSize = trailer.size;
    o_.auxOffset = aux.offset;
    o_.auxSize = aux.size;
    reader_.fileInfo(o_.fileType, o_.mimeType);

    // The stream only points into the reader's bytes, which must stay in place while they are
    // parsed.
    MemoryInputStream config(asc.data() + kAscPrefixBytes, asc.size() - kAscPrefixBytes);
    AlsConfigRules rules;
    rules.fromMp4 = true;
    rules.totalSamples = total;
    A2MERR e = ParseAlsConfig(config, rules, c_);
    if (e != A2MERR_NONE) return e;
    const StreamHeader& h = c_.header;
    // A size kept outside is written only for bytes that are there, so the
    // record must name their item: without it (a file cut in its 'meta'
    // box) the bytes would be missing from the decoded file.
    if ((c_.headerSizeField == kKeptOutside && header.size == 0) ||
        (c_.trailerSizeField == kKeptOutside && trailer.size == 0) ||
        (h.auxData && c_.auxSize == kKeptOutside && aux.size == 0))
      return A2MERR_INVALID_CONFIG;
    // 0xFF after fileInfo means that the type is taken from the ALS header instead; the MIME type
    // is dropped with it.
    if (o_.fileType == 0xFF) {
      o_.fileType = h.fileType;
      o_.mimeType.clear();
    }

    // Opened only now, so that a rejected configuration does not touch the output path.
    if (!out_.open(o_.outputPath.c_str(), 0, 0)) return A2MERR_CREATE_FILE;
    if ((e = writeConfiguration()) != A2MERR_NONE) return e;
    if ((e = writeFrames()) != A2MERR_NONE) return e;
    // The last bytes reach the file only when it is closed.
    return out_.close() ? A2MERR_NONE : A2MERR_WRITE_FRAME;
  }

 private:
  bool put(uint32_t v) { return Mp4WriteU32(out_, v); }
  bool put(const std::vector<uint8_t>& bytes) { return Mp4WriteBytes(out_, bytes.data(), bytes.size()); }

  // An item of the MP4 file copied into the stream.
  A2MERR copyItem(uint64_t offset, uint64_t size, A2MERR writeError) {
    // The offset is passed on as a signed value, so one beyond 63 bits is refused before the cast.
    if (offset > kMaxOffset) return A2MERR_OPEN_FILE;
    return CopyFileRange(o_.sourcePath.c_str(), static_cast<int64_t>(offset), size, writeError,
                         [&](const uint8_t* p, size_t n) { return Mp4WriteBytes(out_, p, n); });
  }

  // A header_size or trailer_size field, with what follows it written later
  // by writeBlock.
  A2MERR writeSizeField(uint32_t field, uint64_t itemSize, A2MERR tooBig, A2MERR writeError) {
    // The marker kKeptOutside is replaced by the item's real size, which must fit 32 bits. With
    // callerKeepsSizes the marker itself is written.
    if (field == kKeptOutside && !o_.callerKeepsSizes) {
      if (itemSize >> 32) return tooBig;
      field = static_cast<uint32_t>(itemSize);
    }
    return put(field) ? A2MERR_NONE : writeError;
  }

  // Counterpart of writeSizeField, and both must get the same field. Bytes held in the
  // configuration come from memory, others from the MP4 item. With callerKeepsSizes nothing is
  // written for a block kept outside.
  A2MERR writeBlock(uint32_t field, const std::vector<uint8_t>& bytes, uint64_t offset, uint64_t size,
                    A2MERR writeError) {
    if (field != kKeptOutside) return put(bytes) ? A2MERR_NONE : writeError;
    if (o_.callerKeepsSizes) return A2MERR_NONE;
    return copyItem(offset, size, writeError);
  }

  // Everything from als_id to the first frame.
  A2MERR writeConfiguration() {
    const StreamHeader& h = c_.header;
    std::vector<uint8_t>& prefix = c_.prefix;
    if (h.samples == kKeptOutside && !o_.callerKeepsSizes) {
      if (o_.totalSamples >> 32) return A2MERR_INVALID_SAMPLES;
      // The count is patched into the raw prefix, because those bytes are what is written;
      // c_.header keeps the marker.
      StoreU32BE(prefix.data() + 8, static_cast<uint32_t>(o_.totalSamples));
    }
    raFlag_ = h.raFlag;
    // Random access without stored unit sizes: rauMode 0 puts the sizes in front of the frames, 1
    // lists them in the configuration, and 2 leaves them out with a warning.
    if (h.randomAccess != 0 && h.raFlag == 0) {
      switch (o_.rauMode) {
        case 0:
          raFlag_ = 1;
          break;
        case 1:
          raFlag_ = 2;
          break;
        case 2:
          WarnRauSizeStripped();
          break;
        default:
          return A2MERR_INVALID_OPTION;
      }
      // The flag occupies the top two bits: 2 becomes 0x80, and the lower six bits are kept. This
      // has to happen before the prefix is written.
      prefix[kRaFlagByte] = static_cast<uint8_t>((prefix[kRaFlagByte] & 0x3F) | raFlag_ << 6);
    }
    if (!put(prefix)) return A2MERR_WRITE_ALSHEADER;

    // The stream holds both size fields first, then the header bytes and the trailer bytes, so the
    // two blocks cannot be written together with their sizes.
    A2MERR e = writeSizeField(c_.headerSizeField, o_.headerSize, A2MERR_HEADER_TOO_BIG, A2MERR_WRITE_HEADER);
    if (e == A2MERR_NONE)
      e = writeSizeField(c_.trailerSizeField, o_.trailerSize, A2MERR_TRAILER_TOO_BIG, A2MERR_WRITE_TRAILER);
    if (e == A2MERR_NONE)
      e = writeBlock(c_.headerSizeField, c_.origHeader, o_.headerOffset, o_.headerSize, A2MERR_WRITE_HEADER);
    if (e == A2MERR_NONE)
      e = writeBlock(c_.trailerSizeField, c_.origTrailer, o_.trailerOffset, o_.trailerSize, A2MERR_WRITE_TRAILER);
    if (e != A2MERR_NONE) return e;
    if (h.crcEnabled && !put(c_.crc)) return A2MERR_WRITE_ALSHEADER;

    // h.raFlag is the value parsed from the configuration: 2 means that the sizes were kept there
    // and are repeated. If only raFlag_ is 2, they are restored from the sample table.
    if (h.randomAccess != 0 && h.raFlag == 2) {
      for (const uint32_t size : c_.raUnitSizes) {
        if (!put(size)) return A2MERR_WRITE_ALSHEADER;
      }
    } else if (h.randomAccess != 0 && raFlag_ == 2) {
      SampleLocation s;
      for (uint64_t u = 0; u < c_.raUnits; ++u) {
        // Sample u stands for random-access unit u, so having fewer samples than units is an
        // error.
        if (!reader_.sampleInfo(static_cast<size_t>(u), s)) return A2MERR_NO_FRAMEINFO;
        if (!put(s.size)) return A2MERR_WRITE_ALSHEADER;
      }
    }

    if (h.auxData) {
      // callerKeepsSizes is not consulted here: auxiliary data kept outside is written with its
      // real size and its bytes.
      if (c_.auxSize == kKeptOutside) {
        if (o_.auxSize >> 32) return A2MERR_AUXDATA_TOO_BIG;
        if (!put(static_cast<uint32_t>(o_.auxSize))) return A2MERR_WRITE_AUXDATA;
        if ((e = copyItem(o_.auxOffset, o_.auxSize, A2MERR_WRITE_AUXDATA)) != A2MERR_NONE) return e;
      } else if (!put(c_.auxSize) || !put(c_.auxData)) {
        return A2MERR_WRITE_AUXDATA;
      }
    }
    return A2MERR_NONE;
  }

  // The samples in order, each with its unit size in front when the sizes
  // go into the frames; copied in pieces of at most 1 MiB.
  A2MERR writeFrames() {
    // A maximum of 0 would give an empty buffer, with which the copy loop below could not advance.
    if (reader_.maxSampleSize() == 0) return A2MERR_MAX_SIZE;
    // Holds only when rauMode chose this place. With raFlag 1 already in the configuration the
    // samples are copied as they are.
    const bool sizeInFront = c_.header.randomAccess != 0 && c_.header.raFlag == 0 && raFlag_ == 1;
    try {
      buffer_.resize(std::min<size_t>(reader_.maxSampleSize(), FileRangeReader::kPieceBytes));
    } catch (const std::bad_alloc&) {
      return A2MERR_NO_MEMORY;
    }
    SampleLocation s;
    for (size_t i = 0; reader_.sampleInfo(i, s); ++i) {
      if (sizeInFront && !put(s.size)) return A2MERR_WRITE_FRAME;
      // With a buffer of 1 MiB, a sample of 2.5 MiB takes three rounds of 1, 1 and 0.5 MiB. An
      // empty sample takes none.
      for (uint64_t done = 0; done < s.size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(s.size - done, buffer_.size()));
        if (reader_.readSamplePart(i, done, buffer_.data(), n) != n) return A2MERR_READ_FRAME;
        if (!Mp4WriteBytes(out_, buffer_.data(), n)) return A2MERR_WRITE_FRAME;
        done += n;
      }
    }
    return A2MERR_NONE;
  }

  // The caller's object, read for the settings and filled with results; it must outlive the
  // conversion.
  AlsMp4Options& o_;
  InputFileStream in_;
  OutputFileStream out_;
  AlsMp4Reader reader_;
  // writeConfiguration changes its prefix in place, so it no longer matches the MP4 file
  // afterwards.
  ParsedAlsConfig c_;
  uint8_t raFlag_ = 0;  // of the stream written
  std::vector<uint8_t> buffer_;
};

}  // namespace

// The temporary's destructor closes the reader and both files, whichever way run returns.
A2MERR ConvertMp4ToAls(AlsMp4Options& options) { return Conversion(options).run(); }
