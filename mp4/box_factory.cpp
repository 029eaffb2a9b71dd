// What Mp4BoxFactory creates. Parsing and skipping are in box_parsing.cpp.
#include "mp4/box_factory.h"

#include "mp4/box_types.h"
#include "mp4/container_box.h"
#include "mp4/data_reference_boxes.h"
#include "mp4/descriptor.h"
#include "mp4/item_boxes.h"
#include "mp4/item_location_box.h"
#include "mp4/make_nothrow.h"
#include "mp4/media_handler_boxes.h"
#include "mp4/movie_header_boxes.h"
#include "mp4/object_descriptors.h"
#include "mp4/raw_box.h"
#include "mp4/sample_description_box.h"
#include "mp4/sample_entry.h"
#include "mp4/sample_size_boxes.h"
#include "mp4/sample_table_boxes.h"
#include "mp4/track_reference_box.h"

// The destructor is virtual, so a derived factory can be deleted through a pointer to this class.
Mp4BoxFactory::~Mp4BoxFactory() = default;

// Chooses the class by type and returns an object whose fields are not yet read; parseBox then
// sets its parent and factory and calls read. Being virtual, it lets a derived factory add types
// while parseBox stays the same.
std::unique_ptr<Mp4Box> Mp4BoxFactory::createBox(uint32_t type) {
  using namespace box;
  switch (type) {
    case kDinf:
    case kEdts:
    case kMdia:
    case kMfra:
    case kMinf:
    case kMoof:
    case kMoov:
    case kMvex:
    case kStbl:
    case kTraf:
    case kTrak:
    case kTref:
    case kUdta:
      // One class serves all these types, so the type has to be passed in; classes that stand for
      // a single type take no argument.
      return MakeNothrow<Mp4Box, Mp4ContainerBox>(type);
    case kMeta:
      // This has its own class because four bytes of version and flags may precede its first
      // child.
      return MakeNothrow<Mp4Box, Mp4MetaBox>();
    case kFree:
    case kSkip:
    case kMdat:
      // This is also the class parseBox falls back on for unknown types, but there it is created
      // with type 0.
      return MakeNothrow<Mp4Box, Mp4RawBox>(type);
    case kCdsc:
    case kHint:
      // Here kHint is the box code, a reference type inside 'tref'; the handler code of the same
      // name is written handler::kHint below.
      return MakeNothrow<Mp4Box, Mp4TrackReferenceTypeBox>(type);
    case kFtyp:
      return MakeNothrow<Mp4Box, Mp4FileTypeBox>();
    case kMvhd:
      return MakeNothrow<Mp4Box, Mp4MovieHeaderBox>();
    case kTkhd:
      return MakeNothrow<Mp4Box, Mp4TrackHeaderBox>();
    case kMdhd:
      return MakeNothrow<Mp4Box, Mp4MediaHeaderBox>();
    case kHdlr:
      return MakeNothrow<Mp4Box, Mp4HandlerBox>();
    case kSmhd:
      return MakeNothrow<Mp4Box, Mp4SoundMediaHeaderBox>();
    case kVmhd:
      return MakeNothrow<Mp4Box, Mp4VideoMediaHeaderBox>();
    case kHmhd:
      return MakeNothrow<Mp4Box, Mp4HintMediaHeaderBox>();
    case kNmhd:
      // This header has no fields after its version and flags, so the full box class is used as it
      // is.
      return MakeNothrow<Mp4Box, Mp4FullBox>(type);
    case kDref:
      return MakeNothrow<Mp4Box, Mp4DataReferenceBox>();
    case kUrl:
      return MakeNothrow<Mp4Box, Mp4DataEntryUrlBox>();
    case kUrn:
      return MakeNothrow<Mp4Box, Mp4DataEntryUrnBox>();
    case kStsd:
      return MakeNothrow<Mp4Box, Mp4SampleDescriptionBox>();
    case kStts:
    case kCtts:
      // Both tables share one layout of counted runs, and only the type tells them apart.
      return MakeNothrow<Mp4Box, Mp4TimeToSampleBox>(type);
    case kStsc:
      return MakeNothrow<Mp4Box, Mp4SampleToChunkBox>();
    case kStco:
      return MakeNothrow<Mp4Box, Mp4ChunkOffsetBox>();
    case kCo64:
      return MakeNothrow<Mp4Box, Mp4ChunkLargeOffsetBox>();
    case kStsz:
      return MakeNothrow<Mp4Box, Mp4SampleSizeBox>();
    case kStz2:
      return MakeNothrow<Mp4Box, Mp4CompactSampleSizeBox>();
    case kIloc:
      return MakeNothrow<Mp4Box, Mp4ItemLocationBox>();
    case kIinf:
      return MakeNothrow<Mp4Box, Mp4ItemInfoBox>();
    case kInfe:
      return MakeNothrow<Mp4Box, Mp4ItemInfoEntryBox>();
    case kPitm:
      return MakeNothrow<Mp4Box, Mp4PrimaryItemBox>();
    case kXml:
      return MakeNothrow<Mp4Box, Mp4XmlBox>();
    case kBxml:
      return MakeNothrow<Mp4Box, Mp4BinaryXmlBox>();
    default:
      // Null does not stop parsing: parseBox puts a raw box in its place and reports
      // kMp4UnknownType beside the valid result.
      return nullptr;
  }
}

// The handler type decides the layout of an entry, while the entry's own type names the coding.
// That is why the choice needs the handler and the object starts with type 0.
std::unique_ptr<Mp4SampleEntry> Mp4BoxFactory::createSampleEntry(uint32_t handlerType) {
  switch (handlerType) {
    case handler::kSound:
      return MakeNothrow<Mp4SampleEntry, Mp4AudioSampleEntry>(0u);
    case handler::kVideo:
      return MakeNothrow<Mp4SampleEntry, Mp4VisualSampleEntry>(0u);
    case handler::kHint:
      return MakeNothrow<Mp4SampleEntry, Mp4HintSampleEntry>(0u);
    default:
      // handler::kOafi ends here too, so callers must be ready for null.
      return nullptr;
  }
}

// Descriptors are chosen by a one-byte tag rather than a four-character code; null again stands
// for a tag without a class.
std::unique_ptr<Mp4Descriptor> Mp4BoxFactory::createDescriptor(uint8_t tag) {
  switch (tag) {
    case descriptor::kObjectDescriptorTag:
      return MakeNothrow<Mp4Descriptor, ObjectDescriptor>();
    case descriptor::kInitialObjectDescriptorTag:
      return MakeNothrow<Mp4Descriptor, InitialObjectDescriptor>();
    default:
      return nullptr;
  }
}
