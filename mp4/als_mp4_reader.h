#pragma once
// Reads the ALS audio track of an MP4 file: its AudioSpecificConfig, the
// sample table turned into a flat list of sample places, and the source
// audio file information of a top-level 'oafi' meta box. The parsed box
// trees are dropped at the end of open; only these tables are kept. Every
// size and count of the file is checked against the bytes it has before
// memory is taken for it.
//
// Operations return false (0 for readSample) with a code in lastError
// (track_errors.h, or a read, seek or tell code). All but open need an open
// reader (1000); open needs a closed one (1001).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/byte_stream.h"
#include "mp4/mp4_box.h"

struct SampleLocation {
  uint64_t offset = 0;  // absolute file position
  uint32_t duration = 0;
  uint32_t size = 0;
};

struct ChunkRecord {
  uint64_t offset = 0;  // of the chunk's first sample
  std::vector<SampleLocation> samples;
};

// A region of the file: an item of the 'oafi' record; both 0 when absent.
struct Mp4Item {
  uint64_t offset = 0;
  uint64_t size = 0;
};

class AlsMp4Reader {
 public:
  AlsMp4Reader() = default;
  AlsMp4Reader(const AlsMp4Reader&) = delete;
  AlsMp4Reader& operator=(const AlsMp4Reader&) = delete;
  // Frees the tables and the configuration; the caller closes the stream.
  virtual ~AlsMp4Reader();

  // Parses the file from the stream's current position, its start.
  virtual bool open(ByteStream* stream);
  // Reads sample `index` whole into `buffer`; its size, or 0 (1009 index out
  // of range, 1010 buffer too small, 6 seek, 4 short read).
  virtual uint32_t readSample(size_t index, uint8_t* buffer, size_t capacity);
  virtual size_t chunkCount() const;
  virtual bool chunkInfo(size_t index, ChunkRecord& out) const;
  virtual size_t sampleCount() const;
  virtual bool sampleInfo(size_t index, SampleLocation& out) const;
  virtual uint32_t maxSampleSize() const;
  // The DecoderSpecificInfo bytes (empty when it had none).
  virtual const std::vector<uint8_t>& config() const;
  virtual Mp4Item headerItem() const;
  virtual Mp4Item trailerItem() const;
  virtual Mp4Item auxItem() const;
  // fileType 0xFF when there was no OrigAudioFileInfoRecord.
  virtual void fileInfo(uint8_t& fileType, std::string& mimeType) const;
  virtual bool close();

  // Reads `count` bytes of sample `index` from byte `from` of it, so that a
  // large sample can be copied in pieces; the count read, or 0 (as readSample).
  size_t readSamplePart(size_t index, uint64_t from, uint8_t* buffer, size_t count);

  bool isOpen() const { return stream_ != nullptr; }

  int32_t lastError = 0;

 private:
  struct Chunk {
    uint64_t offset;
    size_t firstSample;
    size_t sampleCount;
  };
  bool fail(int32_t code) {
    lastError = code;
    return false;
  }
  void clear();
  // The steps of open after the top-level walk (the trees are the caller's).
  bool readTrack(Mp4Box& moov, Mp4Box* meta, int64_t fileLength);
  bool readOafi(Mp4Box& meta);

  ByteStream* stream_ = nullptr;
  std::vector<uint8_t> config_;
  std::vector<Chunk> chunks_;
  std::vector<SampleLocation> samples_;
  uint32_t maxSampleSize_ = 0;
  Mp4Item headerItem_, trailerItem_, auxItem_;
  uint8_t fileType_ = 0;
  std::string mimeType_;
};
