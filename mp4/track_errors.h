#pragma once
// Codes kept in lastError by the ALS track writer and reader, beside the box
// codes of mp4_errors.h (1, 4, 5, 6, 7 and the box and descriptor codes,
// which also come through when a box fails to size, write or parse).
#include <cstdint>

enum Mp4TrackError : int32_t {
  kTrackNotOpen = 1000,          // an operation on a closed writer or reader
  kTrackAlreadyOpen = 1001,      // open on an open writer or reader
  kTrackNoMoov = 1002,           // no 'moov', two of them, or one that cannot be parsed
  kTrackNoStsd = 1003,
  kTrackNoAlsEntry = 1004,       // no 'mp4a' entry with objectTypeIndication 0x40 and streamType 5
  kTrackNoStsc = 1005,
  kTrackNoSampleSizes = 1006,    // neither 'stsz' nor 'stz2'
  kTrackNoChunkOffsets = 1007,   // neither 'stco' nor 'co64'
  kTrackEmptyChunks = 1008,      // an empty chunk offset table or 'stsc'
  kTrackBadSampleIndex = 1009,
  kTrackBufferTooSmall = 1010,
  kTrackNoSamples = 1011,        // building a sample table of no samples
  kTrackMdatTooLong = 1012,      // the 'mdat' content does not fit its header
  kTrackBadLanguage = 1013,      // a language character outside 'a' to 'z'
  kTrackNoUrlEntry = 1014,       // the 'url ' entry of 'dref' could not be made
  kTrackZeroDuration = 1016,
  kTrackBadMaxBitrate = 1018,    // 0, or 2^32 or more
  kTrackBadAvgBitrate = 1019,    // 2^32 or more
  kTrackOffsetTooBig = 1020,     // a sample at 2^32 or beyond with 'stco'
  kTrackNoStts = 1021,
  kTrackBadSampleCount = 1022,   // 2^32 samples or more, tables that disagree, or more samples
                                 // or sample bytes than the file has bytes
  kTrackFirstNotSync = 1023,
  kTrackHeaderTooLong = 1024,    // header, trailer or aux data reaching 2^63 bytes
  kTrackTrailerTooLong = 1025,
  kTrackAuxTooLong = 1026,
  kTrackBadFileType = 1027,      // a file type of 16 or more for the 'oafi' record
  kTrackSecondMeta = 1028,       // a second 'oafi' meta box, or a top-level 'meta' that cannot be parsed
  kTrackNoIloc = 1029,           // 'pitm' or an item ID in the record, but no 'iloc'
  kTrackNoItem = 1030,           // no 'iloc' item with the wanted ID
  kTrackBadExtents = 1031,       // an item with other than exactly one extent
  kTrackRecordTooLong = 1032,    // the record's item is 2^32 bytes or longer
  kTrackBadRecord = 1033,        // the record cannot be read from its item
};
