#include "resources/pack.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "resources/memory.h"
#include "resources/pack_inflate.h"

char pack_path[PACK_PATH_MAX];
FILE* pack_stream = nullptr;

static constexpr int ENTRY_NAME_MAX = 255;
static constexpr int NAME_END = 0x05;
static const char* DAMAGED_PACK = PACK_DAMAGED;

[[noreturn]] static void file_error_detail(const char* message, const char* name, const char* detail) {
    std::string line = std::string("FILE ERROR: ") + message + " (" + name + ")\n";
    resources_fatal(line.c_str(), detail);
}

void file_error(const char* message, const char* name) { file_error_detail(message, name, nullptr); }

static std::string program_dir() {
    char exe[PACK_PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return {};
    exe[n] = 0;
    std::string path(exe);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void pack_open(const char* path) {
    std::string candidates[3] = {path};
    int count = 1;
    // A bare name is also looked for where an installed or freshly built program keeps it.
    if (!std::strchr(path, '/')) {
        std::string dir = program_dir();
        if (!dir.empty()) {
            candidates[count++] = dir + "/" + path;
            candidates[count++] = dir + "/../share/virrastel/" + path;
        }
    }
    for (int i = 0; i < count; i++) {
        if (candidates[i].size() >= PACK_PATH_MAX) continue;
        FILE* f = std::fopen(candidates[i].c_str(), "rb");
        if (!f) continue;
        if (pack_stream) std::fclose(pack_stream);
        std::memcpy(pack_path, candidates[i].c_str(), candidates[i].size() + 1);
        pack_stream = f;
        // Checked whole at once, so that damage anywhere stops the show before it starts,
        // not only when a lookup happens to walk over it.
        if (pack_check(f).damaged_at >= 0) file_error(DAMAGED_PACK, pack_path);
        std::rewind(f);
        return;
    }
    // The line alone does not tell a user which folders were searched.
    // Run from its own folder, the first two places are one.
    std::string looked = "Looked for it at:", places[3];
    for (int i = 0; i < count; i++) {
        std::error_code failed;
        std::filesystem::path place = std::filesystem::absolute(candidates[i], failed);
        places[i] = failed ? candidates[i] : place.lexically_normal().string();
        if (std::find(places, places + i, places[i]) == places + i) looked += "\n" + places[i];
    }
    file_error_detail("Library file doesn't exist", path, looked.c_str());
}

static uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

enum class EntryRead { ENTRY, END, DAMAGED };

// Reads the header of the entry at the stream's position, leaving the stream at its data.
// END when the file ends where a name would begin; DAMAGED (with `reason`) when the header
// is cut short or impossible, or the data would reach beyond the file's `pack_size` bytes.
static EntryRead pack_read_entry(FILE* stream, int64_t pack_size, PackEntry& entry, const char*& reason) {
    entry.start = std::ftell(stream);
    int length = 0;
    for (;;) {
        int c = std::fgetc(stream);
        if (c == EOF) {
            if (std::ferror(stream)) {
                reason = "the file cannot be read";
                return EntryRead::DAMAGED;
            }
            if (length == 0) return EntryRead::END;
            reason = "the file ends inside a name";
            return EntryRead::DAMAGED;
        }
        if (c == NAME_END) break;
        if (length == ENTRY_NAME_MAX) {
            reason = "a name longer than 255 bytes";
            return EntryRead::DAMAGED;
        }
        entry.name[length++] = char(c);
    }
    entry.name[length] = 0;
    uint8_t header[12];
    if (length == 0) {
        reason = "an empty name";
        return EntryRead::DAMAGED;
    }
    if (std::fread(header, 1, 12, stream) != 12) {
        reason = "the file ends inside an entry header";
        return EntryRead::DAMAGED;
    }
    std::memcpy(entry.tag, header, 4);
    entry.tag[4] = 0;
    entry.size = read_u32(header + 4);
    // Taken as unsigned and kept inside the pack: a negative or oversized skip would loop
    // or read beyond the file.
    entry.stored_length = read_u32(header + 8);
    entry.data_start = std::ftell(stream);
    if (entry.data_start + int64_t(entry.stored_length) > pack_size) {
        reason = "entry data past the end of the file";
        return EntryRead::DAMAGED;
    }
    return EntryRead::ENTRY;
}

static bool read_at(FILE* stream, int64_t offset, uint8_t* out, size_t count) {
    return std::fseek(stream, long(offset), SEEK_SET) == 0 && std::fread(out, 1, count, stream) == count;
}

PackCheck pack_check(FILE* stream, void (*each)(const PackEntry&)) {
    struct stat st;
    if (fstat(fileno(stream), &st) != 0 || std::fseek(stream, 0, SEEK_SET) != 0) return {0, "the file cannot be read"};
    PackEntry entry;
    const char* reason = nullptr;
    for (;;) {
        EntryRead r = pack_read_entry(stream, st.st_size, entry, reason);
        if (r == EntryRead::END) return {-1, nullptr};
        if (r == EntryRead::DAMAGED) return {entry.start, reason};
        // A stored length off by a few bytes leaves the table aligned (the next name just
        // gains or loses bytes), so each entry's own length is checked against its size.
        if (std::memcmp(entry.tag, "NCMP", 4) == 0 && entry.stored_length != entry.size)
            return {entry.start, "stored length differs from the size"};
        uint8_t magic[2];
        if (std::memcmp(entry.tag, "ZLIB", 4) == 0 && entry.stored_length >= 2 &&
            read_at(stream, entry.data_start, magic, 2) && magic[0] == 0x1F && magic[1] == 0x8B) {
            // The gzip trailer's last field is the content length modulo 2^32: a quick
            // look at it first spares inflating a stream whose length cannot match.
            uint8_t trailer[4];
            if (entry.stored_length < GZIP_MIN_LENGTH ||
                !read_at(stream, entry.data_start + entry.stored_length - 4, trailer, 4) ||
                read_u32(trailer) != entry.size)
                return {entry.start, "gzip length field differs from the size"};
            if (!gzip_entry_sound(stream, entry)) return {entry.start, "gzip data damaged"};
        }
        if (each) each(entry);
        if (std::fseek(stream, long(entry.data_start + entry.stored_length), SEEK_SET) != 0)
            return {entry.start, "the file cannot be read"};
    }
}

// Scans the pack from its first entry for `wanted`. True with `file` describing the entry
// (stream at its data) when found; false at the end of the table.
static bool pack_find(VFile* file, const char* wanted) {
    struct stat st;
    if (fstat(fileno(pack_stream), &st) != 0) return false;
    PackEntry entry;
    const char* reason = nullptr;
    for (;;) {
        EntryRead r = pack_read_entry(pack_stream, st.st_size, entry, reason);
        if (r == EntryRead::END) return false;
        // pack_open checked the whole pack; this catches a file changed since.
        if (r == EntryRead::DAMAGED) file_error(DAMAGED_PACK, pack_path);
        if (std::strcmp(entry.name, wanted) != 0) {
            if (std::fseek(pack_stream, long(entry.stored_length), SEEK_CUR) != 0) file_error(DAMAGED_PACK, pack_path);
            continue;
        }
        file->size = entry.size;
        file->data_start = entry.data_start;
        file->stored_length = entry.stored_length;
        if (std::memcmp(entry.tag, "NCMP", 4) == 0) {
            file->stream = pack_stream;
        } else if (std::memcmp(entry.tag, "ZLIB", 4) == 0) {
            file->compressed = 1;
            if (inflate_attach(file)) file->stream = pack_stream;
        } else {
            file_error("Invalid library Old version?", wanted);
        }
        return true;
    }
}

VFile* vfile_open(char* name) {
    VFile* file = static_cast<VFile*>(mm_alloc(sizeof(VFile)));
    if (pack_stream) {
        // Reopen so that every search starts at the first entry.
        std::fclose(pack_stream);
        pack_stream = std::fopen(pack_path, "rb");
    }
    if (pack_stream) {
        for (char* p = name; *p; p++)
            if (*p >= 'A' && *p <= 'Z') *p = char(*p + 0x20);
        if (pack_find(file, name)) return file;
    }
    // Disk: data names use a backslash between directory and file.
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return file;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return file;
    }
    file->stream = f;
    file->size = uint32_t(st.st_size);
    file->owns_file = 1;
    return file;
}

uint32_t vfile_read(VFile* file, void* buffer, uint32_t count) {
    if (!file || !file->stream) return 0;
    uint32_t got;
    if (file->compressed) {
        got = inflate_read(file, static_cast<uint8_t*>(buffer), count);
    } else {
        uint32_t want = count;
        if (!file->owns_file) {
            // A raw entry ends at its own data: the next entries' bytes are not its content.
            int64_t start = file->has_position ? file->position : file->data_start;
            int64_t end = file->data_start + std::min(file->size, file->stored_length);
            want = uint32_t(std::clamp<int64_t>(end - start, 0, count));
            std::fseek(file->stream, long(start), SEEK_SET);
        } else if (file->has_position) {
            std::fseek(file->stream, long(file->position), SEEK_SET);
        }
        got = uint32_t(std::fread(buffer, 1, want, file->stream));
        file->position = std::ftell(file->stream);
    }
    file->has_position = 1;
    file->bytes_read += int32_t(count);
    return got;
}

void vfile_close(VFile* file) {
    if (!file) return;
    if (file->owns_file && file->stream) std::fclose(file->stream);
    if (file->inflater) inflate_release(file);
    mm_free(file);
}
