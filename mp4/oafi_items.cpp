// The reader's side of the 'oafi' meta box: the OrigAudioFileInfoRecord
// (from the primary item, or from the 'data' box) and the places of the
// header, trailer and aux items it names.
#include <limits>

#include "mp4/als_mp4_reader.h"
#include "mp4/box_lookup.h"
#include "mp4/box_types.h"
#include "mp4/item_boxes.h"
#include "mp4/item_location_box.h"
#include "mp4/mp4_errors.h"
#include "mp4/oafi_data_box.h"
#include "mp4/track_errors.h"

namespace {

// The one extent of item `id`: 0, or kTrackNoIloc, kTrackNoItem, kTrackBadExtents.
int32_t ItemExtent(const Mp4ItemLocationBox* iloc, uint16_t id, Mp4ItemExtent& out) {
  if (!iloc) return kTrackNoIloc;
  for (const Mp4ItemLocation& item : iloc->items) {
    if (item.item_ID != id) continue;
    if (item.extents.size() != 1) return kTrackBadExtents;
    out = item.extents[0];
    return 0;
  }
  return kTrackNoItem;
}

}  // namespace

bool AlsMp4Reader::readOafi(Mp4Box& meta) {
  const auto* iloc = FirstBox<Mp4ItemLocationBox>(meta, box::kIloc);
  OrigAudioFileInfoRecord record;
  if (const auto* pitm = FirstBox<Mp4PrimaryItemBox>(meta, box::kPitm)) {
    Mp4ItemExtent place{};
    if (const int32_t code = ItemExtent(iloc, pitm->item_ID, place)) return fail(code);
    if (place.extent_length >> 32) return fail(kTrackRecordTooLong);
    if (place.extent_offset > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ||
        !stream_->seek(static_cast<int64_t>(place.extent_offset), kSeekStart))
      return fail(kMp4SeekFailed);
    int32_t error = 0;
    if (!ReadOafiRecord(*stream_, static_cast<int64_t>(place.extent_length), record, error))
      return fail(kTrackBadRecord);
  } else if (const auto* data = FirstBox<OafiDataBox>(meta, box::kData)) {
    record = data->record;
  } else {
    return true;  // no record: the file type stays unknown, no items
  }
  fileType_ = record.file_type;
  mimeType_ = record.original_MIME_type;
  const struct {
    uint16_t id;
    Mp4Item* item;
  } wanted[] = {{record.header_item_ID, &headerItem_},
                {record.trailer_item_ID, &trailerItem_},
                {record.aux_item_ID, &auxItem_}};
  for (const auto& w : wanted) {
    if (w.id == 0) continue;
    Mp4ItemExtent place{};
    if (const int32_t code = ItemExtent(iloc, w.id, place)) return fail(code);
    *w.item = {place.extent_offset, place.extent_length};
  }
  return true;
}
