/*
 * Dispatches virrtool's subcommands. Each command's static VirrCommand adds itself to a list
 * sorted by name during static initialisation, and main picks the entry named by argv[1]. Main
 * answers that command's --help itself; otherwise it tags output and runs the command. While a
 * command runs, stdout and stderr point at one cookie stream that puts "virrtool NAME: " before
 * each line and writes to descriptor 2, and descriptor 1 is moved onto standard error as well.
 * virr_data_output puts the real standard output back once the command has results to print.
 */
#include "virrtool/command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef VIRR_VERSION
#define VIRR_VERSION "unknown"
#endif

// Head of the registration list. It is constant-initialised to null, so constructors of static
// VirrCommand objects in other files can run in any order and still find a valid list.
static VirrCommand* commands = nullptr;
static int data_fd = -1;  // the real standard output while it points at standard error
static FILE* data_stream = nullptr;  // stdout's own stream, put back by virr_data_output
FILE* virr_terminal = stderr;

// While a command runs, every line written to stdout or stderr, the libraries' own lines
// included ("FILE ERROR: ...", libjpeg's and the message box's), goes to standard error
// behind "virrtool COMMAND: ", so that a script sees which command said it.
static std::string line_prefix;
// True when the next byte begins a line and so needs the prefix. A write that ends mid-line leaves
// it false, so the rest of that line is not prefixed a second time.
static bool at_line_start = true;

// Writes straight to descriptor 2, underneath any stdio buffering. It retries after EINTR,
// continues after partial writes, and gives up silently on any other error or a zero-byte write.
static void write_all(const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = write(2, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        size -= size_t(n);
    }
}

// Splits the buffer at each newline and prefixes each line that starts fresh. Example: "a\nb"
// becomes prefix, "a\n", prefix, "b", and leaves at_line_start false. It always reports the whole
// size as written.
static ssize_t tagged_write(void*, const char* bytes, size_t size) {
    for (size_t i = 0; i < size;) {
        if (at_line_start) write_all(line_prefix.data(), line_prefix.size());
        const char* end = static_cast<const char*>(std::memchr(bytes + i, '\n', size - i));
        const size_t line = end ? size_t(end - (bytes + i)) + 1 : size - i;
        write_all(bytes + i, line);
        at_line_start = end != nullptr;
        i += line;
    }
    return ssize_t(size);
}

static void messages_tagged(const char* command) {
    // Flushes first so that text already buffered in the old streams goes out untagged, before
    // those streams are swapped out.
    std::fflush(stdout);
    std::fflush(stderr);
    line_prefix = std::string("virrtool ") + command + ": ";
    cookie_io_functions_t io{};
    io.write = tagged_write;
    FILE* tagged = fopencookie(nullptr, "w", io);
    if (!tagged) return;
    // Line-buffered, so each finished line reaches tagged_write and descriptor 2 at once.
    setvbuf(tagged, nullptr, _IOLBF, 0);
    // Copies the real standard output to a descriptor of 3 or above that is closed on exec. If
    // this fails, descriptor 1 is left alone and virr_data_output does nothing.
    data_fd = fcntl(1, F_DUPFD_CLOEXEC, 3);  // not inherited by ffmpeg
    if (data_fd >= 0) dup2(2, 1);  // what children write goes with the errors too
    data_stream = stdout;
    virr_terminal = stderr;
    // From here on, printf and fprintf to either standard stream go through the tagged stream.
    stdout = tagged;
    stderr = tagged;
}

VirrCommand::VirrCommand(const char* n, const char* s, const char* u, int (*r)(int, char**))
    : name(n), summary(s), usage(u), run(r), next(nullptr) {
    // Keep the list sorted by name so the overview reads in a stable order.
    VirrCommand** at = &commands;
    while (*at && std::strcmp((*at)->name, n) < 0) at = &(*at)->next;
    next = *at;
    *at = this;
}

int virr_usage_error(const VirrCommand& cmd, const char* message) {
    std::fprintf(stderr, "%s; see 'virrtool %s --help'\n", message, cmd.name);
    return VIRR_EXIT_USAGE;
}

// The command argument goes unused here, because the tagged stream already adds the command's
// name.
int virr_fail(const VirrCommand&, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    return VIRR_EXIT_FAILED;
}

bool virr_wants_help(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) return true;
    return false;
}

void virr_data_output() {
    // Only the first call restores the real output; later calls return at once. Standard error
    // stays tagged.
    if (data_fd < 0) return;
    std::fflush(stdout);
    dup2(data_fd, 1);
    close(data_fd);
    data_fd = -1;
    stdout = data_stream;
}

const char* const VIRR_SIZE_ERROR =
    "--size wants WxH, each side from 1 to 16384 and at most 67108864 pixels in all (8192x8192)";

bool virr_parse_size(const char* text, int32_t* width, int32_t* height) {
    char* end = nullptr;
    // A leading digit is required on each side, so "-5x3", "+5x3" and " 5x3" are refused, even
    // though strtol would accept them.
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    const long w = std::strtol(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X')) return false;
    const char* second = end + 1;
    if (*second < '0' || *second > '9') return false;
    const long h = std::strtol(second, &end, 10);
    // errno was cleared before the first strtol, so an overflow on either side is caught here.
    // "640x480" passes; "640x480px" fails.
    if (*end != '\0' || errno) return false;
    // 8192x8192 is exactly 2^26 pixels and is accepted; 16384x4097 has sides in range but too many
    // pixels.
    if (w < 1 || h < 1 || w > VIRR_MAX_SIDE || h > VIRR_MAX_SIDE || int64_t(w) * h > VIRR_MAX_PIXELS) return false;
    *width = int32_t(w);
    *height = int32_t(h);
    return true;
}

static void print_overview(FILE* out) {
    std::fprintf(out, "usage: virrtool COMMAND [ARGS...]\n       virrtool --version\n\nCommands:\n");
    for (VirrCommand* c = commands; c; c = c->next) std::fprintf(out, "  %-10s %s\n", c->name, c->summary);
    std::fprintf(out,
                 "\n'virrtool COMMAND --help' describes one command.\n"
                 "\n"
                 "virr.dat, the show that capture and bench run, is looked for in the current\n"
                 "folder, then beside virrtool, then in ../share/virrastel from virrtool's folder\n"
                 "(/usr/share/virrastel/virr.dat when installed from the package).\n"
                 "\n"
                 "Exit status: 0 done; 1 bad input (a file that is not what the command reads,\n"
                 "a value outside what the input holds) or a failure on the way; 2 a usage error.\n"
                 "Errors go to standard error; standard output carries only results.\n");
}

int main(int argc, char** argv) {
    if (argc < 2) {
        print_overview(stderr);
        return VIRR_EXIT_USAGE;
    }
    // Asked-for help goes to stdout and exits 0. With no arguments at all, the overview goes to
    // stderr with exit status 2.
    if (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "help")) {
        print_overview(stdout);
        return 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("virrtool %s\n", VIRR_VERSION);
        return 0;
    }
    for (VirrCommand* c = commands; c; c = c->next) {
        if (std::strcmp(c->name, argv[1])) continue;
        // Help anywhere among the command's arguments wins over running it. It is printed before
        // tagging, so the usage goes to the real standard output.
        if (virr_wants_help(argc - 1, argv + 1)) {
            std::printf("usage: %s\n", c->usage);
            return 0;
        }
        messages_tagged(c->name);
        // Shifts the arguments so the command sees its own name as argv[0].
        return c->run(argc - 1, argv + 1);
    }
    if (argv[1][0] == '-')
        std::fprintf(stderr, "virrtool: unknown option %s; see 'virrtool --help'\n", argv[1]);
    else
        std::fprintf(stderr, "virrtool: unknown command '%s'; see 'virrtool --help'\n", argv[1]);
    return VIRR_EXIT_USAGE;
}
