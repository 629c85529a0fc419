// Reading a "ZLIB" (gzip) entry of the pack. The build takes one of two implementations:
// pack_inflate.cpp streams the entry through zlib, pack_inflate_web.cpp (the page) hands it
// to the browser's own gzip decoder.
#pragma once
#include <cstdint>
#include <cstdio>

#include "resources/pack.h"

constexpr const char* PACK_DAMAGED = "Library file is damaged";
// gzip header (10 bytes) and trailer (CRC-32 and length, 8 bytes) around the deflate data.
constexpr uint32_t GZIP_MIN_LENGTH = 18;

// pack_check's rule for a gzip entry: sound when the stream ends exactly with its stored
// bytes, its CRC-32 and length fields match, and it gives the entry's size.
bool gzip_entry_sound(FILE* stream, const PackEntry& entry);
// Sets up reading of a "ZLIB" entry whose data start at the pack stream's position; false
// when the data do not start like a gzip stream (the caller then treats the file as missing).
bool inflate_attach(VFile* file);
// Up to `count` bytes of the content, never past the header's size. Content that disagrees
// with the size, or a stream cut short, ends with file_error(PACK_DAMAGED, pack_path) once
// read to its size.
uint32_t inflate_read(VFile* file, uint8_t* out, uint32_t count);
// Frees what inflate_attach set up.
void inflate_release(VFile* file);
