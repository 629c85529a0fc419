#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "demo/progress.h"
#include "mp3_fixture.h"
#include "music/music.h"
#include "platform/headless/headless.h"
#include "platform/headless/sound_kit_headless.h"
#include "platform/platform.h"
#include "platform/sound_kit.h"
#include "resources/pack.h"
#include "support/exit_capture.h"

namespace {

struct DecodeCase {
    const char* label;
    int channels, rate, kbps;
    bool grows;  // the PCM passes the 13-fold block
};

class MusicDecode : public testing::TestWithParam<DecodeCase> {
protected:
    void SetUp() override {
        headless_reset();
        headless_sound_reset();
        fixture_loading_screen(64, 48);
        sound_start(1);
    }
    void TearDown() override { sound_stop(); }
};

// The whole song, exactly as libmpg123 decodes it, always as 16-bit stereo at the file's rate,
// in a block that grows rather than cut the song; the kit gets a looping copy.
TEST_P(MusicDecode, DecodesTheWholeSongAsStereo) {
    const DecodeCase& c = GetParam();
    const std::vector<uint8_t> mp3 = fixture_mp3(c.channels, c.rate, c.kbps, 2.0);
    const std::string path = fixture_write(std::string(c.label) + ".mp3", mp3);
    const ReferenceDecode ref = fixture_reference_decode(path);
    ASSERT_EQ(ref.channels, c.channels);

    Music music{};
    music_load(path.c_str(), &music);

    EXPECT_EQ(music.rate, c.rate);
    const size_t ref_frames = ref.pcm.size() / (2 * c.channels);
    ASSERT_EQ(static_cast<size_t>(music.pcm_length), ref_frames * 4);
    EXPECT_GT(ref_frames, static_cast<size_t>(c.rate * 2));  // the encoder's padding at most adds
    EXPECT_EQ(static_cast<int64_t>(music.pcm_length) > int64_t(MUSIC_BUFFER_FACTOR) * int64_t(mp3.size()),
              c.grows);
    if (c.channels == 2) {
        EXPECT_EQ(std::memcmp(music.pcm, ref.pcm.data(), ref.pcm.size()), 0);
    } else {
        const auto* mono = reinterpret_cast<const int16_t*>(ref.pcm.data());
        const auto* stereo = reinterpret_cast<const int16_t*>(music.pcm);
        for (size_t i = 0; i < ref_frames; ++i) {
            ASSERT_EQ(stereo[2 * i], mono[i]) << "frame " << i;
            ASSERT_EQ(stereo[2 * i + 1], mono[i]) << "frame " << i;
        }
    }

    EXPECT_NE(music.sample, 0u);
    EXPECT_EQ(headless_sound.pcm.size(), static_cast<size_t>(music.pcm_length));
    EXPECT_EQ(std::memcmp(headless_sound.pcm.data(), music.pcm, headless_sound.pcm.size()), 0);
    EXPECT_TRUE(headless_sound.loop);
    EXPECT_EQ(headless_sound.loop_start, 0);
    EXPECT_EQ(headless_sound.loop_end, music.pcm_length);

    // A song at 22050 Hz plays at 22050 Hz even though the show asks for 44100.
    music_play(&music, 44100);
    EXPECT_NE(music.voice, 0u);
    EXPECT_EQ(headless_sound.rate, c.rate);
    EXPECT_EQ(headless_sound.volume, 64);
    EXPECT_EQ(headless_sound.panning, 128);
    EXPECT_TRUE(headless_sound.playing);
    music_stop(&music);
    EXPECT_FALSE(headless_sound.playing);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MusicDecode,
    testing::Values(DecodeCase{"stereo128", 2, 44100, 128, false},
                    DecodeCase{"stereo64", 2, 44100, 64, true},
                    DecodeCase{"mono64", 1, 44100, 64, true},
                    DecodeCase{"mono_low", 1, 22050, 32, true},
                    DecodeCase{"stereo22k", 2, 22050, 96, false}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.label); });

class MusicLoad : public testing::Test {
protected:
    void SetUp() override {
        headless_reset();
        headless_sound_reset();
        fixture_loading_screen(64, 48);
    }
};

TEST_F(MusicLoad, A128kStereoSongFillsAbout11BytesPerFileByteAndTheBarReaches100) {
    const std::vector<uint8_t> mp3 = fixture_mp3(2, 44100, 128, 3.0);
    const std::string path = fixture_write("bar.mp3", mp3);
    Music music{};
    music_load(path.c_str(), &music);
    const double ratio = double(music.pcm_length) / double(mp3.size());
    EXPECT_GT(ratio, 10.5);
    EXPECT_LT(ratio, 11.5);
    EXPECT_EQ(music.pcm_length % 4, 0);
    // The bar was drawn as it grew, 4 points or more at a time, up to the whole width.
    ASSERT_GE(present_log.bar.size(), 10u);
    for (size_t i = 1; i < present_log.bar.size(); ++i)
        EXPECT_GE(present_log.bar[i], present_log.bar[i - 1] + 4);
    EXPECT_EQ(present_log.bar.back(), 100);
    for (int x = 0; x < 64; ++x) EXPECT_EQ(fixture_picture[x], 0xFFu);
}

TEST_F(MusicLoad, MissingFilesEndTheProgramWithTheirMessage) {
    struct Case {
        bool whole_load;
        const char* message;
    };
    for (const Case& c : {Case{true, "wrong file name, please exit\n"},
                          Case{false, "MP3 ERROR: can't open stream\n"}}) {
        Music music{};
        uint8_t block[16];
        const Ending end = run_to_end([&] {
            if (c.whole_load)
                music_load("/nonexistent/music.mp3", &music);
            else
                mp3_decode_all("/nonexistent/music.mp3", block, sizeof block);
        });
        EXPECT_EQ(end.out, c.message);
        EXPECT_EQ(end.status, 1);
        EXPECT_TRUE(present_log.bar.empty());  // nothing was decoded
    }
}

// What a decoder run said on standard output and standard error, and how it ended
// (status -1: it returned).
struct DecodeRun : Ending {
    int32_t pcm_length = -1;  // -1: the process would have ended
};

DecodeRun load_capturing(const char* name) {
    DecodeRun run;
    Music music{};
    static_cast<Ending&>(run) = run_to_end(
        [&] {
            music_load(name, &music);
            run.pcm_length = music.pcm_length;
        },
        true);
    return run;
}

std::vector<uint8_t> text_bytes(size_t n) {
    const char* line = "not a song, only words. ";
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = uint8_t(line[i % 24]);
    return out;
}

// One pack entry: name, 0x05, kind tag, size, stored length, data.
void pack_entry(std::vector<uint8_t>& pack, const char* name, const char* tag, uint32_t size,
                const std::vector<uint8_t>& data) {
    pack.insert(pack.end(), name, name + std::strlen(name));
    pack.push_back(0x05);
    pack.insert(pack.end(), tag, tag + 4);
    for (uint32_t v : {size, static_cast<uint32_t>(data.size())})
        for (int i = 0; i < 4; ++i) pack.push_back(uint8_t(v >> (8 * i)));
    pack.insert(pack.end(), data.begin(), data.end());
}

std::vector<uint8_t> gzip(const std::vector<uint8_t>& in) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);  // +16: gzip wrapper
    std::vector<uint8_t> out(deflateBound(&z, in.size()) + 64);
    z.next_in = const_cast<uint8_t*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A file with no sound in it is as damaged as a missing one: the show must not run silent.
TEST_F(MusicLoad, FilesWithNoSoundEndTheProgram) {
    const std::vector<uint8_t> compressed = gzip(fixture_mp3(2, 44100, 128, 1.0));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {{"empty.mp3", {}}, {"words.mp3", text_bytes(5000)}, {"gzipped.mp3", compressed}};
    for (const Case& c : cases) {
        const std::string path = fixture_write(c.name, c.bytes);
        const DecodeRun run = load_capturing(path.c_str());
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "MP3 ERROR: no audio in " + path + "\n") << c.name;
    }
    // Compressed bytes stored as if they were the song itself.
    std::vector<uint8_t> pack;
    pack_entry(pack, "music.mp3", "NCMP", uint32_t(compressed.size()), compressed);
    pack_open(fixture_write("virr.dat", pack).c_str());
    const DecodeRun run = load_capturing("music.mp3");
    std::fclose(pack_stream);
    pack_stream = nullptr;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "MP3 ERROR: no audio in music.mp3\n");
}

// A song damaged part-way plays what decoded before the damage, and says so once.
TEST_F(MusicLoad, ASongThatBreaksPlaysWhatDecodedWithOneWarning) {
    const std::vector<uint8_t> mp3 = fixture_mp3(2, 44100, 128, 2.0);
    const size_t whole_pcm = fixture_reference_decode(fixture_write("whole.mp3", mp3)).pcm.size();
    const size_t half = mp3.size() / 2;
    std::vector<uint8_t> cut(mp3.begin(), mp3.begin() + half + 101);  // ends mid-frame
    std::vector<uint8_t> junk(mp3.begin(), mp3.begin() + half);       // words over the second half
    const std::vector<uint8_t> words = text_bytes(mp3.size() - half);
    junk.insert(junk.end(), words.begin(), words.end());
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
    };
    for (const Case& c : {Case{"cut.mp3", &cut}, Case{"junk.mp3", &junk}}) {
        const std::string path = fixture_write(c.name, *c.bytes);
        const DecodeRun run = load_capturing(path.c_str());
        EXPECT_EQ(run.status, -1) << c.name;
        EXPECT_GE(size_t(run.pcm_length), whole_pcm / 2 - 3 * 4608) << c.name;
        EXPECT_LE(size_t(run.pcm_length), whole_pcm / 2 + 3 * 4608) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(run.err.rfind("MP3 WARNING: " + path + " breaks after 1.0 s of sound", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// The decoder's last pass, the one that finds no more frames, reads what follows the last
// frame; after it the bar is at the screen's edge, and what follows added no sound.
TEST_F(MusicLoad, TheBarEndsAtTheEdgeWhenTheSongEndsInATagOrPadding) {
    const std::vector<uint8_t> mp3 = fixture_mp3(2, 44100, 128, 1.0);
    const ReferenceDecode ref = fixture_reference_decode(fixture_write("bare.mp3", mp3));
    std::vector<uint8_t> id3v1(128, 0);
    std::memcpy(id3v1.data(), "TAGtitle", 8);
    std::vector<uint8_t> ape(32, 0);  // an APE tag footer: preamble, version, size, count, flags
    std::memcpy(ape.data(), "APETAGEX\xd0\x07\0\0\x20\0\0\0", 16);
    std::vector<uint8_t> zeros_then_id3v1(3000, 0);
    zeros_then_id3v1.insert(zeros_then_id3v1.end(), id3v1.begin(), id3v1.end());
    struct Case {
        const char* name;
        std::vector<uint8_t> tail;
    };
    const Case cases[] = {{"bare", {}},
                          {"id3v1", id3v1},
                          {"ape", ape},
                          {"zeros", std::vector<uint8_t>(9000, 0)},
                          {"zeros_then_id3v1", zeros_then_id3v1}};
    for (const Case& c : cases) {
        fixture_loading_screen(64, 48);
        std::vector<uint8_t> bytes = mp3;
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        const std::string path = fixture_write(std::string(c.name) + ".mp3", bytes);
        const DecodeRun run = load_capturing(path.c_str());
        EXPECT_EQ(size_t(run.pcm_length), ref.pcm.size()) << c.name;
        EXPECT_EQ(run.err, "") << c.name;
        EXPECT_EQ(progress_bar_drawn, 100) << c.name;
        EXPECT_EQ(fixture_picture[63], 0xFFu) << c.name;
    }
}

// Typed keys wait in the console buffer for the show (S for its screenshot) while the whole
// song decodes.
TEST_F(MusicLoad, KeysWaitingOnTheConsoleNeitherCutTheSongNorGetLost) {
    const std::string path = fixture_write("key.mp3", fixture_mp3(2, 44100, 128, 2.0));
    const ReferenceDecode ref = fixture_reference_decode(path);
    headless_push_console_key('S');
    headless_push_console_key('x');
    Music music{};
    music_load(path.c_str(), &music);
    ASSERT_EQ(size_t(music.pcm_length), ref.pcm.size());
    EXPECT_EQ(std::memcmp(music.pcm, ref.pcm.data(), ref.pcm.size()), 0);
    EXPECT_EQ(plat_getch(), 'S');
    EXPECT_EQ(plat_getch(), 'x');
    EXPECT_FALSE(plat_kbhit());
}

// The show asks for 44100 Hz and gets whatever it asks for with a song made at that rate; a
// song made at another rate plays at its own.
TEST_F(MusicLoad, PlaysAtTheRateAskedUnlessTheSongIsMadeAtAnother) {
    struct Case {
        int32_t song_rate, asked, played;
    } cases[] = {{44100, 44100, 44100}, {44100, 48000, 48000}, {44100, 22050, 22050},
                 {22050, 44100, 22050}, {48000, 44100, 48000}, {0, 32000, 32000}};
    sound_start(1);
    uint8_t pcm[64] = {};
    for (const Case& c : cases) {
        Music music{};
        music.pcm = pcm;
        music.pcm_length = sizeof pcm;
        music.rate = c.song_rate;
        music.sample = sound_create_sample(pcm, sizeof pcm, SOUND_SAMPLE_16BIT_STEREO, 1);
        music_play(&music, c.asked);
        EXPECT_EQ(headless_sound.rate, c.played) << c.song_rate << " " << c.asked;
        music_stop(&music);
    }
    sound_stop();
}

// The first block follows the file's size, but a size field claiming 4 GiB must not reserve
// gigabytes before anything decoded: the block grows with the song instead.
TEST_F(MusicLoad, TheFirstBlockIsThirteenTimesTheFileUpToACeiling) {
    struct Case {
        int64_t file_size, block;
    } cases[] = {{0, 0}, {1000, 13000}, {2820702, 36669126}, {0xFFFFFFFF, MUSIC_FIRST_BLOCK_MAX}};
    for (const Case& c : cases) EXPECT_EQ(music_first_block(c.file_size), c.block) << c.file_size;
    EXPECT_LE(MUSIC_FIRST_BLOCK_MAX, int64_t(256) << 20);
}

TEST_F(MusicLoad, SongsInThePackDecodeRawAndCompressed) {
    const std::vector<uint8_t> mp3 = fixture_mp3(2, 44100, 128, 1.0);
    const ReferenceDecode ref = fixture_reference_decode(fixture_write("ref.mp3", mp3));
    std::vector<uint8_t> pack;
    pack_entry(pack, "other.bin", "NCMP", 3, {1, 2, 3});
    pack_entry(pack, "music.mp3", "NCMP", uint32_t(mp3.size()), mp3);
    pack_entry(pack, "data\\music.mp3", "ZLIB", uint32_t(mp3.size()), gzip(mp3));
    pack_entry(pack, "after.bin", "NCMP", 3, {4, 5, 6});
    pack_open(fixture_write("virr.dat", pack).c_str());
    for (const char* name : {"MUSIC.mp3", "data\\music.mp3"}) {
        Music music{};
        music_load(name, &music);
        ASSERT_EQ(static_cast<size_t>(music.pcm_length), ref.pcm.size()) << name;
        EXPECT_EQ(std::memcmp(music.pcm, ref.pcm.data(), ref.pcm.size()), 0) << name;
    }
    std::fclose(pack_stream);
    pack_stream = nullptr;
}

}  // namespace
