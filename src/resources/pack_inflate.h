// Reading a "ZLIB" (gzip) entry of the pack. The build takes one of two implementations:
// pack_inflate.cpp streams the entry through zlib, pack_inflate_web.cpp (the page) hands it
// to the browser's own gzip decoder.
#pragma once
#include <cstdint>

#include "resources/pack.h"

constexpr const char* PACK_DAMAGED = "Library file is damaged";

// Sets up reading of a "ZLIB" entry whose data start at the pack stream's position; false
// when the data do not start like a gzip stream (the caller then treats the file as missing).
bool inflate_attach(VFile* file);
// Up to `count` bytes of the content, never past the header's size; a stream cut short gives
// a short read, damaged data end with file_error(PACK_DAMAGED, pack_path).
uint32_t inflate_read(VFile* file, uint8_t* out, uint32_t count);
// Frees what inflate_attach set up.
void inflate_release(VFile* file);
