#include <cstring>

#include "resources_fixture.h"

using Pack = ResourcesTest;

static std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) v[i] = uint8_t(i * 7 + i / 251);
    return v;
}

// A pack exercising the lookup rules: case, duplicates, an unknown tag that is only fatal
// when asked for, a stored name with capitals that cannot be found.
static std::vector<uint8_t> lookup_pack() {
    std::vector<uint8_t> p;
    pack_entry(p, "data\\load.pcx", "NCMP", bytes_of("raw bytes"));
    auto music = pattern(100000);
    auto packed = gzip(music);
    pack_entry(p, "music.mp3", "ZLIB", music, &packed);
    pack_entry(p, "dup", "NCMP", bytes_of("first"));
    pack_entry(p, "dup", "NCMP", bytes_of("second"));
    pack_entry(p, "Upper", "NCMP", bytes_of("never"));
    pack_entry(p, "bad", "OLD!", bytes_of("???"));
    pack_entry(p, "after", "NCMP", bytes_of("after the bad one"));
    return p;
}

TEST_F(Pack, LookupFollowsTheNameRules) {
    open_pack(lookup_pack());
    struct Case {
        const char* request;
        const char* lowered;
        std::vector<uint8_t> content;  // empty: not found
    } cases[] = {
        {"DATA\\LOAD.PCX", "data\\load.pcx", bytes_of("raw bytes")},
        {"music.mp3", "music.mp3", pattern(100000)},
        {"dup", "dup", bytes_of("first")},
        {"Upper", "upper", {}},
        {"after", "after", bytes_of("after the bad one")},
        {"missing", "missing", {}},
    };
    for (const Case& c : cases) {
        std::string name = c.request;
        VFile* f = vfile_open(name.data());
        EXPECT_EQ(name, c.lowered);
        if (c.content.empty()) {
            EXPECT_EQ(f->stream, nullptr) << c.request;
            vfile_close(f);
            continue;
        }
        ASSERT_NE(f->stream, nullptr) << c.request;
        EXPECT_EQ(f->size, c.content.size()) << c.request;
        EXPECT_EQ(f->owns_file, 0);
        std::vector<uint8_t> got(f->size);
        EXPECT_EQ(vfile_read(f, got.data(), f->size), f->size);
        EXPECT_EQ(got, c.content) << c.request;
        vfile_close(f);
    }
    Ending end = run_to_end([] { read_all("BAD"); });
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.out, "FILE ERROR: Invalid library Old version? (bad)\n");
}

TEST_F(Pack, ReadsStopAtTheEntryEndAndResumeAtTheirOwnPlace) {
    std::vector<uint8_t> p;
    auto text = pattern(50000);
    auto packed = gzip(text);
    pack_entry(p, "raw", "NCMP", bytes_of("0123456789"));
    pack_entry(p, "zip", "ZLIB", text, &packed);
    pack_entry(p, "next", "NCMP", bytes_of("NEXT ENTRY"));
    open_pack(p);

    for (const char* name : {"raw", "zip"}) {
        std::string n = name;
        VFile* f = vfile_open(n.data());
        ASSERT_NE(f->stream, nullptr);
        std::vector<uint8_t> got(f->size + 100, 0xEE);
        // Three reads, with the shared stream moved in between; the last asks for more than
        // is left and gets only the rest of this entry.
        uint32_t first = vfile_read(f, got.data(), 3);
        std::fseek(pack_stream, 0, SEEK_SET);
        uint32_t second = vfile_read(f, got.data() + 3, 4);
        std::fseek(pack_stream, 0, SEEK_END);
        uint32_t rest = vfile_read(f, got.data() + 7, f->size + 50);
        EXPECT_EQ(first + second + rest, f->size) << name;
        EXPECT_EQ(f->bytes_read, int32_t(3 + 4 + f->size + 50)) << name;  // requested, not delivered
        EXPECT_EQ(vfile_read(f, got.data(), 10), 0u) << name;
        std::vector<uint8_t> expected = std::string(name) == "raw" ? bytes_of("0123456789") : text;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin())) << name;
        EXPECT_EQ(got[f->size], 0xEE) << name;
        vfile_close(f);
    }
}

// Damaged packs are refused by pack_open as a whole, whichever entry is asked for later,
// with one line and status 1. pack_check names the first damaged entry.
TEST_F(Pack, DamagedPacksEndWithOneLine) {
    std::vector<uint8_t> good;
    pack_entry(good, "good", "NCMP", bytes_of("fine"));
    auto with = [&](std::vector<uint8_t> tail) {
        std::vector<uint8_t> p = good;
        p.insert(p.end(), tail.begin(), tail.end());
        return p;
    };
    std::vector<uint8_t> long_name(300, 'a');
    long_name.push_back(0x05);
    std::vector<uint8_t> past_end;
    pack_entry(past_end, "x", "NCMP", bytes_of("abcd"));
    past_end[stored_field("x")] = 200;  // stored length 200, only 4 bytes follow
    std::vector<uint8_t> negative;
    pack_entry(negative, "x", "NCMP", bytes_of("abcd"));
    std::memset(&negative[stored_field("x")], 0xFF, 4);  // -1 as a signed length

    std::vector<uint8_t> ncmp_short = good;
    put_u32(ncmp_short, stored_field("good"), 3);  // 3 of its 4 bytes; the fourth starts a name
    ncmp_short.insert(ncmp_short.end(), {0x05, 'N', 'C', 'M', 'P', 0, 0, 0, 0, 0, 0, 0, 0});
    std::vector<uint8_t> claims, few = gzip(bytes_of("a few bytes"));
    pack_entry(claims, "z", "ZLIB", bytes_of("a few bytes"), &few);
    put_u32(claims, size_field("z"), 0xFFFFFFFFu);  // the gzip trailer says 11

    struct Case {
        const char* what;
        std::vector<uint8_t> pack;
        int64_t damaged_at;  // the entry pack_check names
    } cases[] = {
        {"bytes after the last entry", with(bytes_of("data\\lo")), 21},
        {"cut inside the header", with({'x', 0x05, 'N', 'C', 'M', 'P', 4, 0}), 21},
        {"empty name", with({0x05, 'N', 'C', 'M', 'P', 0, 0, 0, 0, 0, 0, 0, 0}), 21},
        {"name too long", with(long_name), 21},
        {"data past the end", past_end, 0},
        {"negative stored length", negative, 0},
        {"zlib stored length 3 bytes long", stored_length_off_pack(3), 0},
        {"zlib stored length 3 bytes short", stored_length_off_pack(-3), 0},
        {"ncmp stored length shorter than its size", ncmp_short, 0},
        {"zlib size disagrees with the gzip length", claims, 0},
    };
    for (const Case& c : cases) {
        PackCheck check = check_pack(c.pack);
        EXPECT_EQ(check.damaged_at, c.damaged_at) << c.what;
        EXPECT_NE(check.reason, nullptr) << c.what;

        Ending end = run_to_end([&] {
            open_pack(c.pack);
            read_all("good");
            read_all("data\\tun1.3ds");
        });
        EXPECT_EQ(end.status, 1) << c.what;
        EXPECT_EQ(end.out, "FILE ERROR: Library file is damaged (" + (dir / "test.dat").string() + ")\n") << c.what;
        close_pack();
    }

    // The sound versions of the same packs pass, every entry seen.
    struct Sound {
        std::vector<uint8_t> pack;
        int entries;
    } sounds[] = {{good, 1}, {stored_length_off_pack(0), 2}, {{}, 0}};
    static int seen;
    for (const Sound& sound : sounds) {
        std::string path = (dir / "test.dat").string();
        write_file(path, sound.pack);
        FILE* f = std::fopen(path.c_str(), "rb");
        seen = 0;
        EXPECT_EQ(pack_check(f, [](const PackEntry&) { seen++; }).damaged_at, -1);
        std::fclose(f);
        EXPECT_EQ(seen, sound.entries);
    }
    open_pack(stored_length_off_pack(0));
    EXPECT_EQ(read_all("data\\tun1.3ds"), bytes_of("tunnel"));
}

// True when one inflate call into `size` bytes fills them without an error, as the reader
// did before it went on to the gzip trailer.
static bool inflates_to(const std::vector<uint8_t>& gz, uint32_t size) {
    z_stream z{};
    inflateInit2(&z, 16 + MAX_WBITS);
    std::vector<uint8_t> out(size);
    z.next_in = const_cast<Bytef*>(gz.data());
    z.avail_in = uInt(gz.size());
    z.next_out = out.data();
    z.avail_out = size;
    int rc = inflate(&z, Z_NO_FLUSH);
    inflateEnd(&z);
    return (rc == Z_OK || rc == Z_STREAM_END) && z.avail_out == 0;
}

// A "ZLIB" entry must inflate to exactly its size and end there with a matching gzip
// trailer. pack_open refuses such a pack; an entry damaged after the pack was opened is
// refused when it is read to its size.
TEST_F(Pack, ZlibEntryMustMatchItsTrailer) {
    const std::vector<uint8_t> content = pattern(5000);
    const std::vector<uint8_t> zipped = gzip(content);
    auto entry = [](const std::vector<uint8_t>& data, uint32_t size) {
        std::vector<uint8_t> p;
        pack_entry(p, "z", "ZLIB", std::vector<uint8_t>(size), &data);
        return p;
    };

    // The first byte from the middle on whose inversion still inflates to 5000 bytes, most
    // of them wrong, before any check: what passed before, the picture's lower half noise.
    std::vector<uint8_t> middle;
    for (size_t i = zipped.size() / 2; middle.empty() && i < zipped.size() - 8; i++) {
        std::vector<uint8_t> damaged = zipped;
        damaged[i] ^= 0xFF;
        if (inflates_to(damaged, 5000)) middle = damaged;
    }
    ASSERT_FALSE(middle.empty());
    std::vector<uint8_t> crc = zipped;
    crc[crc.size() - 8] ^= 0x01;
    std::vector<uint8_t> longer = zipped;  // header and trailer both claim 4999
    put_u32(longer, longer.size() - 4, 4999);
    std::vector<uint8_t> shorter = zipped;  // both claim 5001
    put_u32(shorter, shorter.size() - 4, 5001);
    std::vector<uint8_t> cut(zipped.begin(), zipped.begin() + 200);  // the middle of the deflate data is gone
    cut.insert(cut.end(), zipped.end() - 8, zipped.end());
    std::vector<uint8_t> invalid = zipped;
    for (size_t i = 10; i < invalid.size() - 8; i++) invalid[i] = 0xFF;  // reserved block type
    std::vector<uint8_t> trailing = zipped;  // the length field once more after the trailer
    trailing.insert(trailing.end(), zipped.end() - 4, zipped.end());

    struct Case {
        const char* what;
        std::vector<uint8_t> pack;
    } cases[] = {
        {"content changed in the middle", entry(middle, 5000)},
        {"crc-32 field changed", entry(crc, 5000)},
        {"size smaller than the inflated length", entry(longer, 4999)},
        {"size larger than the inflated length", entry(shorter, 5001)},
        {"deflate data cut in the middle", entry(cut, 5000)},
        {"deflate data invalid", entry(invalid, 5000)},
        {"bytes after the gzip trailer", entry(trailing, 5000)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check_pack(c.pack).damaged_at, 0) << c.what;
        const std::string line = "FILE ERROR: Library file is damaged (" + (dir / "test.dat").string() + ")\n";
        Ending end = run_to_end([&] { open_pack(c.pack); });
        EXPECT_EQ(end.status, 1) << c.what;
        EXPECT_EQ(end.out, line) << c.what;
        end = run_to_end([&] {
            open_pack_unchecked(c.pack);
            read_all("z");
        });
        EXPECT_EQ(end.status, 1) << c.what;
        EXPECT_EQ(end.out, line) << c.what;
        close_pack();
    }
    // Undamaged, read in two pieces: the check at the end passes.
    open_pack(entry(zipped, 5000));
    std::string name = "z";
    VFile* f = vfile_open(name.data());
    ASSERT_NE(f->stream, nullptr);
    std::vector<uint8_t> got(5000);
    EXPECT_EQ(vfile_read(f, got.data(), 1234) + vfile_read(f, got.data() + 1234, 5000), 5000u);
    EXPECT_EQ(got, content);
    vfile_close(f);
}

TEST_F(Pack, ZlibEntryThatIsNotGzipIsMissing) {
    std::vector<uint8_t> p;
    pack_entry(p, "fake", "ZLIB", bytes_of("plain text, not a gzip stream at all"));
    open_pack(p);
    std::string name = "fake";
    VFile* f = vfile_open(name.data());
    EXPECT_EQ(f->stream, nullptr);
    vfile_close(f);
}

TEST_F(Pack, DiskFallback) {
    write_file("Data/Disk.TXT", bytes_of("upper on disk"));
    write_file("data/disk.txt", bytes_of("lower on disk"));
    // Without a pack the name keeps its case; the backslash becomes a directory separator.
    std::string name = "Data\\Disk.TXT";
    VFile* f = vfile_open(name.data());
    ASSERT_NE(f->stream, nullptr);
    EXPECT_EQ(name, "Data\\Disk.TXT");
    EXPECT_EQ(f->size, 13u);
    EXPECT_EQ(f->owns_file, 1);
    vfile_close(f);

    // With a pack open the lower-cased name is looked for on disk.
    std::vector<uint8_t> p;
    pack_entry(p, "other", "NCMP", bytes_of("x"));
    open_pack(p);
    EXPECT_EQ(read_all("Data\\Disk.TXT"), bytes_of("lower on disk"));
    EXPECT_EQ(read_all("data"), std::vector<uint8_t>{});  // a directory is not a file
}

TEST_F(Pack, PackOpenLooksInTheCurrentDirectoryAndReportsAMissingPack) {
    std::vector<uint8_t> p;
    pack_entry(p, "here", "NCMP", bytes_of("found"));
    write_file("virr.dat", p);
    pack_open("virr.dat");
    EXPECT_EQ(read_all("here"), bytes_of("found"));
    close_pack();

    Ending end = run_to_end([] { pack_open("nowhere.dat"); });
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.out, "FILE ERROR: Library file doesn't exist (nowhere.dat)\n");
}
