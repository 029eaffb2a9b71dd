#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "io/byte_stream.h"

// The codec's file handle: one direction, fixed at open (0 reading, 1 writing).
// Created by the open functions, destroyed only by CloseAudioFile. Every
// function accepts a null handle and then does nothing useful.
struct AudioFile {
  int32_t mode = 0;
  InputFileStream input;
  OutputFileStream output;
  // Set when a read delivered fewer bytes than asked; cleared by a successful
  // seek or rewind. Lets header parsers tell a truncated field from a zero one.
  bool shortRead = false;
};

// 0 on success; -1 no path, empty path or no place for the handle; -2 out of
// memory; -3 the file cannot be opened. On failure `*out` is left untouched.
int OpenAudioFileForReading(const char* path, AudioFile** out);
// A reading handle over `f`, which it takes over (CloseAudioFile closes it,
// also when this fails: -1 no file or no place for the handle, -2 out of memory).
int AdoptAudioFileForReading(std::FILE* f, AudioFile** out);
// As above; creates or truncates the file. Not cut at close, so the writer may
// seek back and rewrite earlier bytes before closing.
int OpenAudioFileForWriting(const char* path, AudioFile** out);
// -1 for a null handle; else closes both streams and frees the handle;
// 0, or non-zero when closing the stream of its mode failed.
int CloseAudioFile(AudioFile* f);

// Whole items transferred. size x count above 32 bits requests 0xFFFFFFFF bytes.
size_t ReadItems(void* buffer, size_t size, size_t count, AudioFile* f);
size_t WriteItems(const void* buffer, size_t size, size_t count, AudioFile* f);
// Any number of bytes, in pieces; returns the bytes transferred.
int64_t ReadAudioBytes(void* buffer, int64_t n, AudioFile* f);
int64_t WriteAudioBytes(const void* buffer, int64_t n, AudioFile* f);

// 0, or -1 for a null handle or a failed seek. origin: 0 start, 1 current, 2 end.
int SeekAudioFile(AudioFile* f, int64_t offset, int origin);
// Position, or -1.
int64_t TellAudioFile(AudioFile* f);
void RewindAudioFile(AudioFile* f);
// Length of the open file in bytes, or -1.
int64_t AudioFileSize(AudioFile* f);
// True when a read since the last seek or rewind came up short (or no handle).
bool AudioFileEof(AudioFile* f);

// Fixed-width integer readers. Bytes missing at the end of the file count as
// zero (and set the short-read flag).
uint16_t ReadU16LE(AudioFile* f);
uint16_t ReadU16BE(AudioFile* f);
uint32_t ReadU32LE(AudioFile* f);
uint32_t ReadU32BE(AudioFile* f);
uint64_t ReadU64LE(AudioFile* f);
// Writers; return the items written (1, or 0 on failure).
size_t WriteU16BE(uint16_t value, AudioFile* f);
size_t WriteU32BE(uint32_t value, AudioFile* f);
