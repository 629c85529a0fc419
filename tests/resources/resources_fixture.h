// Shared helpers of the resources tests: a scratch directory as the current directory and
// pack files built byte by byte (process ends are caught with run_to_end).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/memory.h"
#include "resources/pack.h"
#include "support/exit_capture.h"
#include "support/scratch.h"

inline std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);  // data() may be null
    std::fclose(f);
}

inline std::vector<uint8_t> gzip(const std::vector<uint8_t>& in) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&z, uLong(in.size())) + 32);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// One entry as the pack stores it: name, 0x05, tag, size, stored length, data.
inline void pack_entry(std::vector<uint8_t>& pack, const std::string& name, const char* tag,
                       const std::vector<uint8_t>& content, const std::vector<uint8_t>* stored_data = nullptr) {
    const std::vector<uint8_t>& data = stored_data ? *stored_data : content;
    pack.insert(pack.end(), name.begin(), name.end());
    pack.push_back(0x05);
    pack.insert(pack.end(), tag, tag + 4);
    for (uint32_t v : {uint32_t(content.size()), uint32_t(data.size())})
        for (int i = 0; i < 4; i++) pack.push_back(uint8_t(v >> (8 * i)));
    pack.insert(pack.end(), data.begin(), data.end());
}

// Overwrites four bytes at `at` with v, little-endian (a header field of a pack entry).
inline void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// Offsets of an entry's size and stored-length fields from the entry's first byte.
inline size_t size_field(const std::string& name) { return name.size() + 1 + 4; }
inline size_t stored_field(const std::string& name) { return name.size() + 1 + 8; }

// A "ZLIB" data\trapp.3ds followed by a "NCMP" data\tun1.3ds, with the first entry's stored
// length off by `delta` bytes. The table stays aligned: only the next name changes
// ("a\tun1.3ds", or trailer bytes in front of it), so a lookup of data\tun1.3ds found
// nothing and its loader called the file missing.
inline std::vector<uint8_t> stored_length_off_pack(int delta) {
    std::vector<uint8_t> p, model(3000);
    for (size_t i = 0; i < model.size(); i++) model[i] = uint8_t(i * 13 + i / 97);
    std::vector<uint8_t> zipped = gzip(model);
    pack_entry(p, "data\\trapp.3ds", "ZLIB", model, &zipped);
    pack_entry(p, "data\\tun1.3ds", "NCMP", bytes_of("tunnel"));
    put_u32(p, stored_field("data\\trapp.3ds"), uint32_t(int(zipped.size()) + delta));
    return p;
}

// Runs each test in a fresh scratch directory as the current directory, with no pack open.
class ResourcesTest : public testing::Test {
protected:
    Scratch scratch{"virr_res"};
    const std::filesystem::path& dir = scratch.dir;

    void SetUp() override {
        scratch.enter();
        close_pack();
    }
    void TearDown() override { close_pack(); }
    static void close_pack() {
        if (pack_stream) std::fclose(pack_stream);
        pack_stream = nullptr;
    }
    // Writes the pack into the scratch directory and opens it.
    std::string open_pack(const std::vector<uint8_t>& pack) {
        std::string path = (dir / "test.dat").string();
        write_file(path, pack);
        pack_open(path.c_str());
        return path;
    }
    // pack_check's verdict on these pack bytes, written into the scratch directory.
    PackCheck check_pack(const std::vector<uint8_t>& pack) {
        std::string path = (dir / "test.dat").string();
        write_file(path, pack);
        FILE* f = std::fopen(path.c_str(), "rb");
        PackCheck check = pack_check(f);
        std::fclose(f);
        return check;
    }
    // As open_pack, without pack_open's check: a pack changed on disk after it was opened.
    std::string open_pack_unchecked(const std::vector<uint8_t>& pack) {
        std::string path = (dir / "test.dat").string();
        write_file(path, pack);
        close_pack();
        std::snprintf(pack_path, sizeof pack_path, "%s", path.c_str());
        pack_stream = std::fopen(path.c_str(), "rb");
        return path;
    }
    // The whole content of a data file through the virtual-file layer.
    static std::vector<uint8_t> read_all(const char* name) {
        std::string copy(name);
        VFile* f = vfile_open(copy.data());
        if (!f->stream) {
            vfile_close(f);
            return {};
        }
        std::vector<uint8_t> out(f->size);
        out.resize(vfile_read(f, out.data(), f->size));
        vfile_close(f);
        return out;
    }
};
