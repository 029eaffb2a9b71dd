// The writer's box builders: makeBox and one builder per box of an ALS
// file, with the values of this system's writer.
#include <algorithm>
#include <new>

#include "mp4/als_mp4_writer.h"
#include "mp4/box_types.h"
#include "mp4/container_box.h"
#include "mp4/data_reference_boxes.h"
#include "mp4/decoder_config.h"
#include "mp4/descriptor_boxes.h"
#include "mp4/item_location_box.h"
#include "mp4/make_nothrow.h"
#include "mp4/media_handler_boxes.h"
#include "mp4/movie_header_boxes.h"
#include "mp4/mp4_errors.h"
#include "mp4/mp4a_sample_entry.h"
#include "mp4/oafi_data_box.h"
#include "mp4/raw_box.h"
#include "mp4/sample_description_box.h"
#include "mp4/sample_size_boxes.h"
#include "mp4/sample_table_boxes.h"
#include "mp4/track_errors.h"

namespace {

// A new box of class T, or null.
template <typename T, typename... Args>
std::unique_ptr<T> New(Args&&... args) {
  // Only a failed allocation of the object itself gives null. Memory that members take later can
  // still throw, which is why builders that fill vectors also catch bad_alloc.
  return std::unique_ptr<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}

// 4 or 8: the bytes a value needs in 'iloc'.
uint8_t FieldBytes(uint64_t v) { return (v >> 32) ? 8 : 4; }

}  // namespace

// Children come back through here from buildContainer, so one call for 'moov' builds the whole
// tree. The builders are virtual, so a derived writer can replace a single box and keep the rest.
std::unique_ptr<Mp4Box> AlsMp4Writer::makeBox(uint32_t type, uint32_t argument) {
  using namespace box;
  switch (type) {
    case kCo64: return buildCo64();
    case kData: return buildData();
    case kDinf: return buildDinf();
    case kDref: return buildDref();
    case kFtyp: return buildFtyp();
    case kHdlr: return buildHdlr(argument);
    case kIloc: return buildIloc();
    case kIods: return buildIods();
    case kMdat: return buildMdat();
    case kMdhd: return buildMdhd();
    case kMdia: return buildMdia();
    case kMeta: return buildMeta();
    case kMinf: return buildMinf();
    case kMoov: return buildMoov();
    case kMvhd: return buildMvhd();
    case kSmhd: return buildSmhd();
    case kStbl: return buildStbl();
    case kStco: return buildStco();
    case kStsc: return buildStsc();
    case kStsd: return buildStsd();
    case kStsz: return buildStsz();
    case kStts: return buildStts();
    case kTkhd: return buildTkhd();
    case kTrak: return buildTrak();
    default: return nullptr;
  }
}

std::unique_ptr<Mp4Box> AlsMp4Writer::buildContainer(uint32_t type, std::initializer_list<uint32_t> list) {
  // 'meta' needs its own class because buildMeta later sets a flag that only Mp4MetaBox has.
  std::unique_ptr<Mp4ContainerBox> c =
      type == box::kMeta ? std::unique_ptr<Mp4ContainerBox>(New<Mp4MetaBox>()) : New<Mp4ContainerBox>(type);
  if (!c) return failBox(kMp4NoMemory);
  for (auto it = list.begin(); it != list.end(); ++it) {
    uint32_t argument = 0;
    // A handler type is not a box. For {kMdhd, kHdlr, kSound, kMinf} the step at kHdlr takes
    // kSound as its argument and the extra increment below passes over it, so four entries give
    // three children.
    if (*it == box::kHdlr && it + 1 != list.end()) argument = *(it + 1);
    std::unique_ptr<Mp4Box> child = makeBox(*it, argument);
    // Returning here also frees the container and the children it already owns.
    if (!child) return nullptr;  // the child's builder left its code
    // The parent link is a plain pointer and must be set before the move, which leaves `child`
    // null.
    child->parent = c.get();
    c->children.append(std::move(child));
    if (argument) ++it;
  }
  return c;
}

// Counted in units of the sampling frequency, the timescale of the headers. The sum is made anew
// on each call, so it follows the samples recorded so far.
uint64_t AlsMp4Writer::duration() const {
  uint64_t sum = 0;
  for (const SampleRecord& r : samples_) sum += r.duration;
  return sum;
}

// 'mvhd', 'tkhd' and 'mdhd' all ask here, so their versions agree. At 48000 Hz the duration alone
// needs version 1 after about 24.8 hours; the creation time does from 2040 on.
uint8_t AlsMp4Writer::headerVersion() const { return ((creationTime_ >> 32) || (duration() >> 32)) ? 1 : 0; }

std::unique_ptr<Mp4Box> AlsMp4Writer::buildFtyp() {
  auto b = New<Mp4FileTypeBox>();
  if (!b) return failBox(kMp4NoMemory);
  b->major_brand = FourCC("mp42");
  b->minor_version = 0;
  // The brand list takes memory of its own, so its exception is turned into the same code as a
  // failed box.
  try {
    b->compatible_brands = {FourCC("mp42"), FourCC("isom")};
  } catch (const std::bad_alloc&) {
    return failBox(kMp4NoMemory);
  }
  return b;
}

// With no samples this fails several levels down, at the first child of 'stbl', and the null
// passes up through each container. finalize then fails with kTrackNoSamples, if nothing failed
// earlier.
std::unique_ptr<Mp4Box> AlsMp4Writer::buildMoov() { return buildContainer(box::kMoov, {box::kMvhd, box::kIods, box::kTrak}); }

std::unique_ptr<Mp4Box> AlsMp4Writer::buildMvhd() {
  auto b = New<Mp4MovieHeaderBox>();
  if (!b) return failBox(kMp4NoMemory);
  b->version = headerVersion();
  b->creation_time = b->modification_time = creationTime_;
  // With the sampling frequency as timescale, sample durations go into the tables and headers
  // without conversion or rounding.
  b->timescale = samplingFrequency_;
  b->duration = duration();
  // Must be above every track number in use; the single track 1 gives 2.
  b->next_track_ID = trackId + 1;
  return b;
}

std::unique_ptr<Mp4Box> AlsMp4Writer::buildIods() {
  auto b = New<ObjectDescriptorBox>();
  if (!b) return failBox(kMp4NoMemory);
  Mp4InitialObjectDescriptor& od = b->objectDescriptor;
  od.ObjectDescriptorID = 1;
  od.ODProfileLevelIndication = 0xFF;
  od.sceneProfileLevelIndication = 0xFF;
  od.audioProfileLevelIndication = 0xFE;
  od.visualProfileLevelIndication = 0xFF;
  od.graphicsProfileLevelIndication = 0xFF;
  try {
    od.esIdIncs.resize(1);
  } catch (const std::bad_alloc&) {
    return failBox(kMp4NoMemory);
  }
  // Ties the descriptor to the track by the same number that 'tkhd' carries, so both have to come
  // from trackId.
  od.esIdIncs[0].Track_ID = trackId;
  return b;
}

std::unique_ptr<Mp4Box> AlsMp4Writer::buildTrak() { return buildContainer(box::kTrak, {box::kTkhd, box::kMdia}); }

std::unique_ptr<Mp4Box> AlsMp4Writer::buildTkhd() {
  auto b = New<Mp4TrackHeaderBox>();
  if (!b) return failBox(kMp4NoMemory);
  b->version = headerVersion();
  // The track-enabled flag; players may ignore a track that lacks it.
  b->flags = 1;
  b->creation_time = b->modification_time = creationTime_;
  b->track_ID = trackId;
  // This field counts in the movie's timescale, not the media's. The sum fits unchanged because
  // 'mvhd' and 'mdhd' use the same one.
  b->duration = duration();
  b->volume = volume;
  return b;
}

std::unique_ptr<Mp4Box> AlsMp4Writer::buildMdia() {
  return buildContainer(box::kMdia, {box::kMdhd, box::kHdlr, handler::kSound, box::kMinf});
}

std::unique_ptr<Mp4Box> AlsMp4Writer::buildMdhd() {
  // The file packs each letter into 5 bits as its distance from 0x60, so only a to z (1 to 26) can
  // be stored. The setting is public and may change until finalize, hence the check here: "und"
  // passes, "UND" fails.
  for (const uint8_t c : language) {
    if (c < 'a' || c > 'z') return failBox(kTrackBadLanguage);
  }
  auto b = New<Mp4MediaHeaderBox>();
  if (!b) return failBox(kMp4NoMemory);
  b->version = headerVersion();
  b->creation_time = b->modification_time = creationTime_;
  b->timescale = samplingFrequency_;
  b->duration = duration();
  for (int i = 0; i < 3; ++i) b->language[i] = language[i];
  return b;
}

std::unique_ptr<Mp4Box> AlsMp4Writer::buildHdlr(uint32_t handlerType) {
  auto b = New<Mp4HandlerBox>();
  if (!b) return failBox(kMp4NoMemory);
  // The value comes from the entry behind kHdlr in the parent's list; makeBox called for 'hdlr'
  // without an argument gives 0.
  b->handler_type = handlerType;
  return b;
}

std::unique_ptr<Mp4Box> AlsMp4Writer::buildMinf() {
  return buildContainer(box::kMinf, {box::kSmhd, box::kDinf, box::kStbl});
}

std::unique_ptr<Mp4Box> AlsMp4Writer::buildSmhd() {
  auto b = New<Mp4SoundMediaHeaderBox>();
  if (!b) return failBox(kMp4NoMemory);
  b->balance = balance;
  return b;
}

std::unique_ptr<Mp4Box> AlsMp4Writer::buildDinf() { return buildContainer(box::kDinf, {box::kDref}); }

std::unique_ptr<Mp4Box> AlsMp4Writer::buildDref() {
  auto b = New<Mp4DataReferenceBox>();
  if (!b) return failBox(kMp4NoMemory);
  auto url = New<Mp4DataEntryUrlBox>();
  if (!url) return failBox(kTrackNoUrlEntry);
  // Marks the media data as lying in this same file, so the entry needs no location.
  url->flags = 1;
  url->parent = b.get();
  b->entries.append(std::move(url));
  return b;
}

std::unique_ptr<Mp4Box> AlsMp4Writer::buildStbl() {
  // The choice follows the 'mdat' form fixed by open. The offset table comes last, so an empty
  // sample list has already failed at 'stsd' before it is reached.
  return buildContainer(box::kStbl,
                        {box::kStsd, box::kStts, box::kStsz, box::kStsc, largeMode_ ? box::kCo64 : box::kStco});
}

std::unique_ptr<Mp4Box> AlsMp4Writer::buildStts() {
  if (samples_.empty()) return failBox(kTrackNoSamples);
  auto b = New<Mp4TimeToSampleBox>(box::kStts);
  if (!b) return failBox(kMp4NoMemory);
  try {
    b->entries = TimeToSampleRuns(samples_);
  } catch (const std::bad_alloc&) {
    return failBox(kMp4NoMemory);
  }
  return b;
}

std::unique_ptr<Mp4Box> AlsMp4Writer::buildStsd() {
  if (samples_.empty()) return failBox(kTrackNoSamples);
  auto b = New<Mp4SampleDescriptionBox>();
  auto e = New<Mp4aSampleEntry>();
  // Both are tested at once; whichever was made is freed on return.
  if (!b || !e) return failBox(kMp4NoMemory);
  // Counts from 1 and names the single entry that buildDref makes.
  e->data_reference_index = 1;
  e->channelcount = channels_;
  e->samplesize = resolution_;
  // A 16.16 fixed-point field: 44100 becomes 0xAC440000. A rate such as 96000 does not fit its 16
  // integer bits and is stored as 0; the timescale of 'mdhd' still carries it.
  e->samplerate = samplingFrequency_ < 65536 ? samplingFrequency_ << 16 : 0;
  EsDescriptor& es = e->esds.esDescriptor;
  DecoderConfigDescriptor& dc = es.decConfigDescr;
  dc.objectTypeIndication = descriptor::kObjectTypeAudio;
  dc.streamType = descriptor::kStreamTypeAudio;
  dc.bufferSizeDB = FitBufferSizeDB(LargestSample(samples_));
  // Fills both rates through its reference parameters; a nonzero result is itself the error code.
  const int32_t rates = TrackBitrates(samples_, samplingFrequency_, dc.maxBitrate, dc.avgBitrate);
  if (rates != 0) return failBox(rates);
  try {
    // A copy, so configData stays valid while the tree is written. An empty configuration gives
    // empty data.
    dc.decSpecificInfo.data = config_;
  } catch (const std::bad_alloc&) {
    return failBox(kMp4NoMemory);
  }
  es.slConfigDescr.predefined = 2;
  e->parent = b.get();
  b->entries.append(std::move(e));
  return b;
}

std::unique_ptr<Mp4Box> AlsMp4Writer::buildStsz() {
  if (samples_.empty()) return failBox(kTrackNoSamples);
  auto b = New<Mp4SampleSizeBox>();
  if (!b) return failBox(kMp4NoMemory);
  try {
    SampleSizeTable(samples_, b->sample_size, b->entry_size);
  } catch (const std::bad_alloc&) {
    return failBox(kMp4NoMemory);
  }
  // Taken from the records, not from entry_size, because the format leaves that table out when one
  // common size covers all samples.
  b->sample_count = static_cast<uint32_t>(samples_.size());
  return b;
}

std::unique_ptr<Mp4Box> AlsMp4Writer::buildStsc() {
  if (samples_.empty()) return failBox(kTrackNoSamples);
  auto b = New<Mp4SampleToChunkBox>();
  if (!b) return failBox(kMp4NoMemory);
  try {
    // This grouping of samples into chunks must agree with the one behind ChunkOffsets, or readers
    // would look for samples in the wrong places. Both therefore start from the same records.
    b->entries = SampleToChunkRuns(samples_);
  } catch (const std::bad_alloc&) {
    return failBox(kMp4NoMemory);
  }
  return b;
}

std::unique_ptr<Mp4Box> AlsMp4Writer::buildStco() {
  auto b = New<Mp4ChunkOffsetBox>();
  if (!b) return failBox(kMp4NoMemory);
  try {
    std::vector<uint64_t> offsets;
    // The base is the place of the first sample: with 'mdat' at 24, its 8-byte header and 44 bytes
    // of header data it is 76. Wide offsets are collected first, so a failure is reported before
    // they are converted to the box's element type.
    if (!ChunkOffsets(samples_, mdatPosition_ + mdatHeaderSize_ + header_.size, true, offsets))
      return failBox(kTrackOffsetTooBig);
    b->chunk_offset.assign(offsets.begin(), offsets.end());
  } catch (const std::bad_alloc&) {
    return failBox(kMp4NoMemory);
  }
  return b;
}

std::unique_ptr<Mp4Box> AlsMp4Writer::buildCo64() {
  auto b = New<Mp4ChunkLargeOffsetBox>();
  if (!b) return failBox(kMp4NoMemory);
  try {
    // The same base as in buildStco, but largeMode has a 16-byte header, so the example there
    // gives 84.
    ChunkOffsets(samples_, mdatPosition_ + mdatHeaderSize_ + header_.size, false, b->chunk_offset);
  } catch (const std::bad_alloc&) {
    return failBox(kMp4NoMemory);
  }
  return b;
}

// The sizes describe an empty 'mdat', just its header. That length must equal mdatHeaderSize_, and
// finalize has to rewrite the same form, or the content behind it would be read from the wrong
// place.
std::unique_ptr<Mp4Box> AlsMp4Writer::buildMdat() {
  auto b = New<Mp4RawBox>(box::kMdat);
  if (!b) return failBox(kMp4NoMemory);
  if (largeMode_) {
    b->size = 1;
    b->largesize = 16;
  } else {
    b->size = 8;
  }
  return b;
}

// 'meta' as ISO/IEC 14496-12 defines it, a full box (version 0, flags 0):
// MP4 tools read the plain-container form as a box with a damaged child.
// The reader takes both forms.
std::unique_ptr<Mp4Box> AlsMp4Writer::buildMeta() {
  std::unique_ptr<Mp4Box> meta = buildContainer(box::kMeta, {box::kHdlr, handler::kOafi, box::kData, box::kIloc});
  // The cast gives null for a failed build too, so that passes through. The flag is set before
  // writeTree computes sizes, so the version and flags bytes are counted.
  if (auto* m = dynamic_cast<Mp4MetaBox*>(meta.get())) m->hasVersionAndFlags = true;
  return meta;
}

std::unique_ptr<Mp4Box> AlsMp4Writer::buildData() {
  // Reached only when 'meta' is built: open accepts a type of 20, and finalize then fails here
  // after 'moov' is written.
  if (fileType_ > 15) return failBox(kTrackBadFileType);
  auto b = New<OafiDataBox>();
  if (!b) return failBox(kMp4NoMemory);
  OrigAudioFileInfoRecord& r = b->record;
  r.file_type = fileType_;
  // Numbers go only to regions with data. With no header but a trailer and aux data, the trailer
  // gets 1 and aux 2. buildIloc has to number them in the same order, as these numbers are the
  // only link between the two boxes.
  uint16_t next = 1;
  if (header_.size) r.header_item_ID = next++;
  if (trailer_.size) r.trailer_item_ID = next++;
  if (aux_.size) r.aux_item_ID = next++;
  return b;
}

std::unique_ptr<Mp4Box> AlsMp4Writer::buildIloc() {
  auto b = New<Mp4ItemLocationBox>();
  if (!b) return failBox(kMp4NoMemory);
  uint16_t id = 0;
  try {
    for (const Region* r : {&header_, &trailer_, &aux_}) {
      if (r->size == 0) continue;
      ++id;
      // One field width serves all items of the box, so the widest decides: regions of 44 bytes
      // and 5 GB both get 8-byte lengths.
      b->length_size = std::max(b->length_size, FieldBytes(r->size));
      b->offset_size = std::max(b->offset_size, FieldBytes(r->offset));
      Mp4ItemLocation item;
      item.item_ID = id;
      item.base_offset = r->offset;
      item.extents.push_back({r->offset, r->size});
      b->items.push_back(std::move(item));
    }
  } catch (const std::bad_alloc&) {
    return failBox(kMp4NoMemory);
  }
  b->base_offset_size = b->offset_size;
  return b;
}
