// virrastel's command line: what it reads, the mode it picks, and the answers it gives
// before any show starts.
#include <vector>

#include "entry/command_line.h"
#include "entry/entry.h"
#include "shell_fixture.h"

namespace {

// Puts the program name first and runs entry_main with these arguments, returning its exit status.
// The vector owns the pointer array for the whole call.
int run_entry(std::vector<const char*> args) {
    args.insert(args.begin(), "virrastel");
    return entry_main(int(args.size()), const_cast<char**>(args.data()));
}

// Each case gives the arguments after the program name, and the part of the message it must
// produce.
TEST(EntryOptions, ReadsEveryOptionAndNamesWhatItCannotRead) {
    struct Case {
        std::vector<const char*> args;
        const char* error;  // part of the message; nullptr: accepted
    };
    const Case cases[] = {
        {{"--mode", "640x480x16", "--window", "--always-on-top", "--sound-device", "USB"}, nullptr},
        {{"--mode=800x600", "--no-sound"}, nullptr},
        {{"--mode", "320x240x8bpp"}, nullptr},  // as the dialog's list writes it
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"--window=yes"}, "unknown option --window=yes"},
        {{"extra"}, "unexpected argument extra"},
        {{"--mode"}, "--mode needs a value"},
        {{"--mode", "640"}, "--mode wants WxH or WxHxBPP"},
        {{"--mode", "640x"}, "--mode wants"},
        {{"--mode", "0x480"}, "--mode wants"},
        {{"--mode", "640x480x"}, "--mode wants"},
        {{"--mode", "640x480x32x1"}, "--mode wants"},
        {{"--mode", "-640x480"}, "--mode wants"},
        {{"--sound-device", ""}, "--sound-device needs a device name"},
        {{"--no-sound", "--sound-device", "USB"}, "exclude each other"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"virrastel"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EntryOptions o;
        std::string error;
        // Parses into a fresh EntryOptions each time, so no case sees fields left by an earlier
        // one.
        const bool ok = entry_options_parse(int(argv.size()), const_cast<char**>(argv.data()), &o, &error);
        std::string line;
        for (const char* a : c.args) line += std::string(a) + " ";
        // On a mismatch, the failure message shows the arguments and the error text returned.
        EXPECT_EQ(ok, c.error == nullptr) << line << error;
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << line << error;
        }
    }

    // Parses the first accepted line again to check that each field took the value given.
    EntryOptions o;
    std::string error;
    std::vector<const char*> argv{"virrastel", "--mode", "640x480x16", "--window", "--always-on-top",
                                  "--sound-device", "USB"};
    ASSERT_TRUE(entry_options_parse(int(argv.size()), const_cast<char**>(argv.data()), &o, &error));
    EXPECT_TRUE(o.mode_given && o.window && o.always_on_top && !o.no_sound);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 480);
    EXPECT_EQ(o.bpp, 16);
    EXPECT_EQ(o.sound_device, "USB");
}

TEST_F(ShellTest, ModeWithoutDepthIsTheOneTheDialogWouldPick) {
    headless_set_modes({{640, 480, 16}, {640, 480, 32}, {640, 480, 8}, {640, 480, 0}, {800, 600, 24}});
    display_create();
    // Indexes 0 to 2 are 640x480 at 16, 32 and 8 bits, and index 3 has depth 0. Without a depth,
    // the last positive one wins: index 2.
    EXPECT_EQ(entry_find_mode(640, 480, 0), 2);   // the last listed with a positive depth
    EXPECT_EQ(entry_find_mode(640, 480, 32), 1);
    EXPECT_EQ(entry_find_mode(800, 600, 0), 4);
    // 800x600 is listed at 24 bits only, so a request for 16 finds nothing.
    EXPECT_EQ(entry_find_mode(800, 600, 16), -1);
    EXPECT_EQ(entry_find_mode(320, 240, 0), -1);
}

// Answers given before any window opens: help and version on standard output with status 0,
// the listed modes, and status 2 with one line on standard error for what cannot be done.
TEST_F(ShellTest, EntryAnswersWithoutADialog) {
    headless_set_modes({{320, 240, 8}, {320, 240, 32}, {640, 480, 16}});
    struct Case {
        std::vector<const char*> args;
        int status;
        const char* out;  // part of standard output
        const char* err;  // part of standard error
    };
    const Case cases[] = {
        {{"--help"}, 0, "--mode WxH[xBPP]", ""},
        {{"--version"}, 0, "virrastel " VIRR_VERSION "\n", ""},
        {{"--list-modes"}, 0, "320x240x8\n320x240x32\n640x480x16\n", ""},
        {{"--mode", "1024x768x32"}, 2, "", "no such display mode: 1024x768x32 (see --list-modes)\n"},
        {{"--mode", "640x480x32", "--window"}, 2, "", "no such display mode: 640x480x32 (see --list-modes)\n"},
        {{"--mode", "123x45"}, 2, "", "no such display mode: 123x45 (see --list-modes)\n"},
        {{"--bogus"}, 2, "", "unknown option --bogus\nusage: virrastel"},
    };
    for (const Case& c : cases) {
        // Each case starts from a reset platform with the same three modes.
        headless_reset();
        headless_set_modes({{320, 240, 8}, {320, 240, 32}, {640, 480, 16}});
        // Both streams are captured around the run, so the expected part can be searched in each.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = run_entry(c.args);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << c.args[0];
        EXPECT_NE(out.find(c.out), std::string::npos) << c.args[0] << ": " << out;
        EXPECT_NE(err.find(c.err), std::string::npos) << c.args[0] << ": " << err;
        // None of these answers may show the setup dialog or open a window.
        EXPECT_FALSE(headless_dialog_record().shown) << c.args[0];
        EXPECT_FALSE(headless_window().open) << c.args[0];
    }
}

}  // namespace
