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

// Packs cut short or carrying impossible headers stop with one line and status 1.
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
    past_end[1 + 1 + 4 + 4] = 200;  // stored length 200, only 4 bytes follow
    std::vector<uint8_t> negative;
    pack_entry(negative, "x", "NCMP", bytes_of("abcd"));
    std::memset(&negative[1 + 1 + 4 + 4], 0xFF, 4);  // -1 as a signed length
    std::vector<uint8_t> corrupt_zlib;
    auto zipped = gzip(pattern(1000));
    for (size_t i = 10; i < zipped.size() - 8; i++) zipped[i] = 0xFF;  // reserved block type
    pack_entry(corrupt_zlib, "z", "ZLIB", pattern(1000), &zipped);

    struct Case {
        const char* what;
        std::vector<uint8_t> pack;
    } cases[] = {
        {"cut inside a name", with(bytes_of("data\\lo"))},
        {"cut inside the header", with({'x', 0x05, 'N', 'C', 'M', 'P', 4, 0})},
        {"empty name", with({0x05, 'N', 'C', 'M', 'P', 0, 0, 0, 0, 0, 0, 0, 0})},
        {"name too long", with(long_name)},
        {"data past the end", past_end},
        {"negative stored length", negative},
        {"corrupt gzip data", corrupt_zlib},
    };
    for (const Case& c : cases) {
        std::string path = open_pack(c.pack);
        Ending end = run_to_end([] {
            read_all("z");
            read_all("wanted");
        });
        EXPECT_EQ(end.status, 1) << c.what;
        EXPECT_EQ(end.out, "FILE ERROR: Library file is damaged (" + path + ")\n") << c.what;
        close_pack();
    }
    // An entry in front of the damage is still found.
    open_pack(with(bytes_of("data\\lo")));
    EXPECT_EQ(read_all("good"), bytes_of("fine"));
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
