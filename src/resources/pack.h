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
// file_error("Library file doesn't exist", path). A pack that pack_check finds damaged:
// file_error("Library file is damaged", path).
void pack_open(const char* path);

// One entry of the pack's table as its header gives it.
struct PackEntry {
    int64_t start;           // offset of the entry's first name byte
    char name[256];          // zero-terminated
    char tag[5];             // the kind tag, zero-terminated
    uint32_t size;           // content length
    uint32_t stored_length;  // data bytes that follow the header
    int64_t data_start;      // offset of the data
};

// What pack_check found: damaged_at is -1 for a sound pack, else the offset of the first
// damaged entry (or of the bytes where the next one should begin); reason says why.
struct PackCheck {
    int64_t damaged_at;
    const char* reason;
};

// The one rule for a sound pack, used by pack_open (so the demo and virrtool bench) and by
// virrtool pack list. The table runs from byte 0 to exactly the end of the file: each
// entry has a name of 1 to 255 bytes, 0x05, a whole 12-byte header and its stored data
// inside the file. A "NCMP" entry stores exactly its size. A "ZLIB" entry that holds a
// gzip stream (it begins with 1F 8B) inflates to exactly its size, its gzip trailer
// (CRC-32 and length) matches, and no stored byte follows the trailer. ZLIB entries that
// are not gzip (missing when asked for) and other tags (fatal only when asked for) are not
// examined further. `each`, when given, is called for every entry before the damage, in
// pack order.
PackCheck pack_check(FILE* stream, void (*each)(const PackEntry&) = nullptr);
// Lower-cases `name` in place while a pack is open; never returns null.
VFile* vfile_open(char* name);
// Reads up to count bytes; returns how many were delivered. Never reads past the entry.
// A "ZLIB" entry whose deflate data, CRC-32 or length disagree with its size, or that is
// cut short, ends with file_error("Library file is damaged", pack path) once read to its
// size.
uint32_t vfile_read(VFile* file, void* buffer, uint32_t count);
// Ends the use of the file and releases the record.
void vfile_close(VFile* file);

// Prints "FILE ERROR: %s (%s)\n" on standard output and ends the process with status 1.
[[noreturn]] void file_error(const char* message, const char* name);
