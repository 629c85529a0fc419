// virrtool pack: builds, lists and reads the demo's pack file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

#include "content/lib/pcx_write.h"
#include "resources/pack.h"
#include "virrtool/command.h"

namespace fs = std::filesystem;

static int cmd_pack(int argc, char** argv);
static VirrCommand pack_command(
    "pack", "create, list or extract the pack file (virr.dat)",
    "virrtool pack create OUT DIR [--store]\n"
    "       virrtool pack list PACK\n"
    "       virrtool pack extract PACK NAME OUT\n"
    "  create   every regular file under DIR becomes an entry named by its path\n"
    "           relative to DIR, lower-cased, with '\\' between directories, in sorted\n"
    "           order; entries are gzip (\"ZLIB\") except .jpg files and everything\n"
    "           with --store (\"NCMP\")\n"
    "  list     name, kind, size and stored length of each entry, tab-separated, in\n"
    "           pack order\n"
    "  extract  the content of entry NAME, read as the demo reads it; '/' in NAME\n"
    "           stands for '\\'",
    cmd_pack);

// Joins its two arguments into one "what: detail" message and returns exit status 1.
static int fail(const char* what, const std::string& detail) {
    return virr_fail(pack_command, "%s: %s", what, detail.c_str());
}

// Reads 64 KiB at a time until fread returns 0. ferror then tells a read error apart from the end
// of the file. An empty file gives an empty vector and true.
static bool read_whole_file(const fs::path& path, std::vector<uint8_t>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// One gzip member with a fixed header (no name, time 0), so the same input gives the same bytes.
static bool gzip_bytes(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    z_stream z{};
    // A window-bits value of 16 + MAX_WBITS selects the gzip wrapper. Level 9 with memory level 8
    // is used.
    if (deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // The output buffer is sized by deflateBound plus a margin, so one Z_FINISH call should
    // complete the stream. Any result other than Z_STREAM_END counts as failure.
    out.resize(deflateBound(&z, uLong(in.size())) + 32);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

// Little-endian: 0x01020304 is appended as 04 03 02 01.
static void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(v >> (8 * i)));
}

static int pack_create(const char* out_path, const char* dir, bool store) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return fail("not a directory", dir);
    struct Source {
        std::string name;
        fs::path path;
    };
    std::vector<Source> sources;
    // Any iteration error stops the loop and is reported after it, together with the directory.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // A pack written into the folder it packs must not swallow its previous self.
        if (fs::exists(out_path) && fs::equivalent(it->path(), out_path, ec)) continue;
        // Example: "Gfx/Logo.PCX" under DIR becomes the entry name "gfx\logo.pcx".
        std::string name = fs::relative(it->path(), dir, ec).generic_string();
        for (char& c : name) {
            if (c == '/') c = '\\';
            else if (c >= 'A' && c <= 'Z') c = char(c + 0x20);
        }
        sources.push_back({name, it->path()});
    }
    if (ec) return fail("cannot read directory", dir + (": " + ec.message()));
    // Sorting makes colliding names adjacent, so the check below only has to compare neighbours.
    // For example, "A.txt" and "a.txt" both become "a.txt".
    std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.name < b.name; });

    std::vector<uint8_t> pack, content, packed;
    for (size_t i = 0; i < sources.size(); i++) {
        const Source& s = sources[i];
        // 0x05 ends a name in the record and the header check allows at most 255 name bytes, so
        // names that break either rule are refused.
        if (s.name.size() > 255 || s.name.find('\x05') != std::string::npos || s.name.find('\0') != std::string::npos)
            return fail("name cannot be stored in a pack", s.name);
        if (i > 0 && sources[i - 1].name == s.name) return fail("two files give the same entry name", s.name);
        if (!read_whole_file(s.path, content)) return fail("cannot read", s.path.string());
        // Both size fields of a record are 32 bits wide.
        if (content.size() > 0xFFFFFFFFu) return fail("file too large for a pack", s.path.string());
        // JPEG data are read as a plain byte stream and gain nothing from gzip.
        bool raw = store || (s.name.size() >= 4 && s.name.compare(s.name.size() - 4, 4, ".jpg") == 0);
        if (!raw && !gzip_bytes(content, packed)) return fail("cannot compress", s.path.string());
        const std::vector<uint8_t>& data = raw ? content : packed;
        // Record layout: name, 0x05, a 4-byte tag, the original size, the stored length, then the
        // data. A 3-byte stored "a.txt" takes 5+1+4+4+4+3 = 21 bytes.
        pack.insert(pack.end(), s.name.begin(), s.name.end());
        pack.push_back(0x05);
        const char* tag = raw ? "NCMP" : "ZLIB";
        pack.insert(pack.end(), tag, tag + 4);
        put_u32(pack, uint32_t(content.size()));
        put_u32(pack, uint32_t(data.size()));
        pack.insert(pack.end(), data.begin(), data.end());
    }
    // The whole pack is built in memory and written once, so a failure on any entry writes
    // nothing.
    if (!write_file_bytes(out_path, pack)) return fail("cannot write", out_path);
    return 0;
}

static void print_entry(const PackEntry& e) {
    std::printf("%s\t%s\t%u\t%u\n", e.name, e.tag, e.size, e.stored_length);
}

// A pack opens with a name of 1 to 255 bytes, 0x05 and one of the two tags this tool
// writes; a file that does not is no pack at all rather than a damaged one.
static bool starts_like_a_pack(FILE* f) {
    // 260 bytes hold the longest allowed header: 255 name bytes, 0x05 and a 4-byte tag.
    uint8_t head[256 + 4];
    const size_t got = std::fread(head, 1, sizeof head, f);
    const uint8_t* name_end = static_cast<const uint8_t*>(std::memchr(head, 0x05, std::min<size_t>(got, 256)));
    // Refuses a file with no 0x05 in its first 256 bytes, an empty name, or too few bytes left to
    // hold the whole tag.
    if (!name_end || name_end == head || size_t(name_end - head) + 5 > got) return false;
    return !std::memcmp(name_end + 1, "NCMP", 4) || !std::memcmp(name_end + 1, "ZLIB", 4);
}

// The same rule as the demo's pack_open: what one refuses, the other does.
static int pack_list(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return fail("cannot read", path);
    // pack_check prints each entry through print_entry as it goes. A negative damaged_at is the
    // only value taken as an intact pack.
    const PackCheck check = pack_check(f, print_entry);
    // Only when damage is reported at byte 0 does it rewind and look at the start. That decides
    // between "not a pack" and "damaged at byte 0"; damage found later always counts as a pack.
    const bool pack_like = check.damaged_at != 0 || (std::fseek(f, 0, SEEK_SET) == 0 && starts_like_a_pack(f));
    std::fclose(f);
    if (!pack_like) return fail(path, "not a pack file");
    if (check.damaged_at >= 0)
        return fail("damaged pack", std::string(check.reason) + " at byte " + std::to_string(check.damaged_at));
    return 0;
}

static int pack_extract(const char* path, const char* name, const char* out_path) {
    if (!fs::exists(path)) file_error("Library file doesn't exist", path);
    // A bare name means the file here, not one beside the tool.
    std::string pack = std::strchr(path, '/') ? std::string(path) : "./" + std::string(path);
    // Example: "virr.dat" is opened as "./virr.dat".
    pack_open(pack.c_str());
    // Names are stored with '\\' between folders; '/' is what a shell user types.
    std::string wanted(name);
    std::replace(wanted.begin(), wanted.end(), '/', '\\');
    VFile* file = vfile_open(wanted.data());
    // A handle with no stream, or one that owns its own file, is not taken as an entry of this
    // pack.
    if (!file->stream || file->owns_file) {
        vfile_close(file);
        file_error("File not found in library", wanted.c_str());
    }
    // In pieces: a damaged header may claim gigabytes that the entry does not hold.
    std::vector<uint8_t> content;
    uint8_t chunk[65536];
    uint32_t got = 0;
    do {
        // Each read asks for at most 64 KiB and no more than the declared size still missing. A
        // want of 0 ends the loop, so a zero-size entry reads nothing and still counts as whole.
        const uint32_t want = uint32_t(std::min<uint64_t>(sizeof chunk, file->size - content.size()));
        got = want ? vfile_read(file, chunk, want) : 0;
        content.insert(content.end(), chunk, chunk + got);
    } while (got > 0);
    // Whole only if the bytes read match the size the entry declares.
    const bool whole = content.size() == file->size;
    vfile_close(file);
    if (!whole) return fail("entry shorter than its size", wanted);
    if (!write_file_bytes(out_path, content)) return fail("cannot write", out_path);
    return 0;
}

static int cmd_pack(int argc, char** argv) {
    if (argc < 2) return virr_usage_error(pack_command, "missing action (create, list or extract)");
    const std::string action = argv[1];
    std::vector<const char*> args;
    bool store = false;
    for (int i = 2; i < argc; i++) {
        // --store is only recognised after "create"; with any other action it is an unknown
        // option. A lone "-" is kept as an argument.
        if (!std::strcmp(argv[i], "--store") && action == "create") store = true;
        else if (argv[i][0] == '-' && argv[i][1] != 0)
            return virr_usage_error(pack_command, (std::string("unknown option ") + argv[i]).c_str());
        else args.push_back(argv[i]);
    }
    if (action == "create") {
        if (args.size() != 2) return virr_usage_error(pack_command, "create takes OUT and DIR");
        return pack_create(args[0], args[1], store);
    }
    if (action == "list") {
        if (args.size() != 1) return virr_usage_error(pack_command, "list takes PACK");
        // The listed entries are the results, so standard output goes back to the real one before
        // listing.
        virr_data_output();
        return pack_list(args[0]);
    }
    if (action == "extract") {
        if (args.size() != 3) return virr_usage_error(pack_command, "extract takes PACK, NAME and OUT");
        return pack_extract(args[0], args[1], args[2]);
    }
    return virr_usage_error(pack_command, ("unknown action " + action).c_str());
}
