#include "resources/pack.h"

#include <algorithm>
#include <cstring>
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

void file_error(const char* message, const char* name) {
    std::printf("FILE ERROR: %s (%s)\n", message, name);
    resources_exit(1);
}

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
        return;
    }
    file_error("Library file doesn't exist", path);
}

static uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Scans the pack from its first entry for `wanted`. True with `file` describing the entry
// (stream at its data) when found; false at the end of the table.
static bool pack_find(VFile* file, const char* wanted) {
    struct stat st;
    if (fstat(fileno(pack_stream), &st) != 0) return false;
    const int64_t pack_size = st.st_size;
    char entry[ENTRY_NAME_MAX + 1];
    int length = 0;
    for (;;) {
        int c = std::fgetc(pack_stream);
        if (c == EOF) {
            // The table ends where a name would begin; anywhere else the pack was cut short.
            if (length != 0) file_error(DAMAGED_PACK, pack_path);
            return false;
        }
        if (c != NAME_END) {
            if (length == ENTRY_NAME_MAX) file_error(DAMAGED_PACK, pack_path);
            entry[length++] = char(c);
            continue;
        }
        uint8_t header[12];
        if (length == 0 || std::fread(header, 1, 12, pack_stream) != 12) file_error(DAMAGED_PACK, pack_path);
        entry[length] = 0;
        length = 0;
        const uint32_t size = read_u32(header + 4);
        const uint32_t stored = read_u32(header + 8);
        const int64_t data_start = std::ftell(pack_stream);
        // The stored length is taken as unsigned and must lie inside the pack: a negative or
        // oversized skip would loop or read beyond the file.
        if (data_start + int64_t(stored) > pack_size) file_error(DAMAGED_PACK, pack_path);
        if (std::strcmp(entry, wanted) != 0) {
            if (std::fseek(pack_stream, long(stored), SEEK_CUR) != 0) file_error(DAMAGED_PACK, pack_path);
            continue;
        }
        file->size = size;
        file->data_start = data_start;
        file->stored_length = stored;
        if (std::memcmp(header, "NCMP", 4) == 0) {
            file->stream = pack_stream;
        } else if (std::memcmp(header, "ZLIB", 4) == 0) {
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
