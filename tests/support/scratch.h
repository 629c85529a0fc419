// A fresh folder for one test (or one fuzzer run), removed with its content when the Scratch
// goes. ctest runs test programs side by side, so the name holds the process id and a count.
// The name is lower case: with a pack open, vfile_open lower-cases the names it is given.
#pragma once
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Every folder this process made, swept when it ends through exit(): a death test's child
// ends inside the test, before the Scratch that made the folder goes. Only the maker's own
// folders: a forked child must not sweep away the folders its parent is still using.
inline std::vector<std::filesystem::path>& scratch_made() {
    static const pid_t maker = ::getpid();
    static std::vector<std::filesystem::path>* made = [] {
        std::atexit([] {
            if (::getpid() != maker) return;
            std::error_code ec;
            for (const std::filesystem::path& dir : *made) std::filesystem::remove_all(dir, ec);
        });
        // Never freed, so it is still there for the sweep whatever order statics go in.
        return new std::vector<std::filesystem::path>;
    }();
    return *made;
}

struct Scratch {
    std::filesystem::path dir;
    std::filesystem::path left;  // the current folder before enter(), empty if not entered

    explicit Scratch(std::string leaf, const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        for (char& c : leaf) c = char(std::tolower(static_cast<unsigned char>(c)));
        static int count = 0;
        for (;;) {
            dir = base / (leaf + "_" + std::to_string(::getpid()) + "_" + std::to_string(count++));
            std::error_code ec;
            if (std::filesystem::create_directories(dir, ec)) break;
            if (ec) std::abort();  // no scratch space: nothing that follows could work
        }
        scratch_made().push_back(dir);
    }
    ~Scratch() {
        std::error_code ec;
        if (!left.empty()) std::filesystem::current_path(left, ec);
        std::filesystem::remove_all(dir, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // Makes the folder the current one until the Scratch goes.
    void enter() {
        if (left.empty()) left = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
};
