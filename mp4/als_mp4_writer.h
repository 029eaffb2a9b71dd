#pragma once
// Writes one ALS audio track into an MP4 file in a single forward pass: the
// file type box, one 'mdat' whose content goes out as the caller hands it
// over (header data, the samples, trailer data, aux data, in that order),
// then 'moov' built from what was written, and last, when wanted, the
// 'meta' box of the source audio file information ('oafi'). Sample data is
// never held: only one SampleRecord per sample is kept. The 'mdat' header is
// rewritten in place by finalize.
//
// Operations return false (null for makeBox) with a code in lastError
// (track_errors.h, or a box code). All but open need an open writer (1000);
// open needs a closed one (1001). finalize closes the writer in every case;
// the stream is the caller's to close.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "io/byte_stream.h"
#include "mp4/mp4_box.h"
#include "mp4/track_tables.h"

class AlsMp4Writer {
 public:
  AlsMp4Writer() = default;
  AlsMp4Writer(const AlsMp4Writer&) = delete;
  AlsMp4Writer& operator=(const AlsMp4Writer&) = delete;
  // Frees the configuration copy and the sample records; neither finalizes
  // nor closes the stream.
  virtual ~AlsMp4Writer();

  // Writes 'ftyp' and a placeholder 'mdat' header (16 bytes in largeMode,
  // else 8). The 'meta' box will be written with forceOafi or a file type
  // above 3, and whenever header, trailer or aux data is written.
  virtual bool open(ByteStream* stream, uint32_t samplingFrequency, uint16_t channels, uint16_t resolution,
                    uint8_t fileType, const uint8_t* config, size_t configLength, bool largeMode, bool forceOafi);
  // Raw bytes appended to 'mdat' and counted to their region.
  virtual bool writeHeaderData(const uint8_t* bytes, size_t count);
  virtual bool writeTrailerData(const uint8_t* bytes, size_t count);
  virtual bool writeAuxData(const uint8_t* bytes, size_t count);
  // One whole sample; the first must be a sync sample (1023, its bytes
  // already written).
  virtual bool writeSample(const uint8_t* bytes, uint32_t size, uint32_t duration, bool sync);
  virtual const uint8_t* configData() const;
  virtual size_t configLength() const;
  // Replaces the AudioSpecificConfig copy (length 0 leaves none); false (1)
  // when memory runs out.
  virtual bool setConfig(const uint8_t* bytes, size_t length);
  // Completes 'mdat', writes 'moov' and perhaps 'meta', and closes.
  virtual bool finalize();
  // A new box of the type with its whole subtree, or null (the code in
  // lastError); `argument` is the handler type of 'hdlr'. Types other than
  // the ones of the builders below give null.
  virtual std::unique_ptr<Mp4Box> makeBox(uint32_t type, uint32_t argument = 0);

  // A sample handed over in pieces, so that a large random-access unit
  // needs no buffer of its size: appendSampleData as often as needed, then
  // endSample records it (its size the sum of the pieces, which must stay
  // below 2^32: kMp4LengthOverflow). writeSample is the one-piece form.
  bool appendSampleData(const uint8_t* bytes, size_t count);
  bool endSample(uint32_t duration, bool sync);

  bool isOpen() const { return stream_ != nullptr; }
  const std::vector<SampleRecord>& samples() const { return samples_; }

  int32_t lastError = 0;

  // Track settings (fixed for an ALS file).
  uint32_t trackId = 1;
  uint16_t volume = 0x0100;
  uint16_t balance = 0;
  uint8_t language[3] = {'u', 'n', 'd'};

 protected:
  // Builders, one per box, called through makeBox.
  virtual std::unique_ptr<Mp4Box> buildFtyp();
  virtual std::unique_ptr<Mp4Box> buildMoov();
  virtual std::unique_ptr<Mp4Box> buildMvhd();
  virtual std::unique_ptr<Mp4Box> buildIods();
  virtual std::unique_ptr<Mp4Box> buildTrak();
  virtual std::unique_ptr<Mp4Box> buildTkhd();
  virtual std::unique_ptr<Mp4Box> buildMdia();
  virtual std::unique_ptr<Mp4Box> buildMdhd();
  virtual std::unique_ptr<Mp4Box> buildHdlr(uint32_t handlerType);
  virtual std::unique_ptr<Mp4Box> buildMinf();
  virtual std::unique_ptr<Mp4Box> buildSmhd();
  virtual std::unique_ptr<Mp4Box> buildDinf();
  virtual std::unique_ptr<Mp4Box> buildDref();
  virtual std::unique_ptr<Mp4Box> buildStbl();
  virtual std::unique_ptr<Mp4Box> buildStts();
  virtual std::unique_ptr<Mp4Box> buildStsd();
  virtual std::unique_ptr<Mp4Box> buildStsz();
  virtual std::unique_ptr<Mp4Box> buildStsc();
  virtual std::unique_ptr<Mp4Box> buildStco();
  virtual std::unique_ptr<Mp4Box> buildCo64();
  virtual std::unique_ptr<Mp4Box> buildMdat();
  virtual std::unique_ptr<Mp4Box> buildMeta();
  virtual std::unique_ptr<Mp4Box> buildData();
  virtual std::unique_ptr<Mp4Box> buildIloc();

 private:
  struct Region {
    uint64_t offset = 0;
    uint64_t size = 0;
  };
  bool writeRegion(Region& region, const uint8_t* bytes, size_t count, int32_t tooLong);
  // A container of the given type with children made in order from `list`,
  // each 'hdlr' taking the handler type that follows it.
  std::unique_ptr<Mp4Box> buildContainer(uint32_t type, std::initializer_list<uint32_t> list);
  // Writes a built tree: null gives the builder's code, a failed size or
  // write the box's.
  bool writeTree(std::unique_ptr<Mp4Box> root);
  // Sum of all sample durations.
  uint64_t duration() const;
  // Version 1 headers when the creation time or the duration needs more than 32 bits.
  uint8_t headerVersion() const;
  bool fail(int32_t code) {
    lastError = code;
    return false;
  }
  std::unique_ptr<Mp4Box> failBox(int32_t code) {
    lastError = code;
    return nullptr;
  }
  // Back to the closed state: the stream released, the copy freed, the samples cleared.
  void reset();

  ByteStream* stream_ = nullptr;
  uint64_t creationTime_ = 0;  // seconds since 1904-01-01 00:00 UTC
  uint32_t samplingFrequency_ = 0;
  uint16_t channels_ = 0;
  uint16_t resolution_ = 0;
  std::vector<uint8_t> config_;
  std::vector<SampleRecord> samples_;
  bool largeMode_ = false;
  bool writeMeta_ = false;
  uint8_t fileType_ = 0;
  uint64_t mdatPosition_ = 0;
  int64_t mdatHeaderSize_ = 8;
  Region header_, trailer_, aux_;
  uint64_t pendingSample_ = 0;  // bytes of the sample being appended
};

// Seconds since 1904-01-01 00:00 UTC, the time base of MP4 files, now.
uint64_t Mp4TimeNow();
