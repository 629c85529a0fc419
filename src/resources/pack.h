// Virtual files: every data file is opened by name, first in the pack "virr.dat", then on disk.
#pragma once
#include <cstdint>
#include <cstdio>

struct VFileInflate;  // inflate state of a "ZLIB" entry (pack_inflate.h)

// One open data file, from mm_alloc. Callers test `stream`: null means found nowhere.
// A VFile from the pack is valid only until the next vfile_open of any name.
struct VFile {
    FILE* stream;           // pack stream (pack entries) or the disk file; null when missing
    int has_position;       // 0 until the first read
    int64_t position;       // raw entry / disk: byte offset in stream; compressed: offset in content
    int owns_file;          // 1 for a disk file (closed by vfile_close)
    int compressed;         // 1 for a "ZLIB" entry
    int32_t bytes_read;     // sum of the counts requested by vfile_read
    uint32_t size;          // content length in bytes
    int64_t data_start;     // pack entries: offset of the entry's data in the pack
    uint32_t stored_length; // pack entries: number of data bytes stored
    VFileInflate* inflater; // "ZLIB" entries only
};

// The pack's location and its open stream (none until pack_open).
constexpr int PACK_PATH_MAX = 4096;
extern char pack_path[PACK_PATH_MAX];
extern FILE* pack_stream;

// Opens the pack. A bare file name is looked for in the current directory, then beside the
// running program, then in <program dir>/../share/virrastel/. Missing:
// file_error("Library file doesn't exist", path).
void pack_open(const char* path);
// Lower-cases `name` in place while a pack is open; never returns null.
VFile* vfile_open(char* name);
// Reads up to count bytes; returns how many were delivered. Never reads past the entry.
uint32_t vfile_read(VFile* file, void* buffer, uint32_t count);
// Ends the use of the file and releases the record.
void vfile_close(VFile* file);

// Prints "FILE ERROR: %s (%s)\n" on standard output and ends the process with status 1.
[[noreturn]] void file_error(const char* message, const char* name);
