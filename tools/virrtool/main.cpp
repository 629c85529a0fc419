#include "virrtool/command.h"

#include <cstring>

static VirrCommand* commands = nullptr;

VirrCommand::VirrCommand(const char* n, const char* s, const char* u, int (*r)(int, char**))
    : name(n), summary(s), usage(u), run(r), next(nullptr) {
    // Keep the list sorted by name so the overview reads in a stable order.
    VirrCommand** at = &commands;
    while (*at && std::strcmp((*at)->name, n) < 0) at = &(*at)->next;
    next = *at;
    *at = this;
}

int virr_usage_error(const VirrCommand& cmd, const char* message) {
    std::fprintf(stderr, "virrtool %s: %s\nusage: %s\n", cmd.name, message, cmd.usage);
    return 2;
}

bool virr_wants_help(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) return true;
    return false;
}

static void print_overview(FILE* out) {
    std::fprintf(out, "usage: virrtool COMMAND [ARGS...]\n\ncommands:\n");
    for (VirrCommand* c = commands; c; c = c->next) std::fprintf(out, "  %-10s %s\n", c->name, c->summary);
    std::fprintf(out, "\n'virrtool COMMAND --help' describes one command.\n");
}

int main(int argc, char** argv) {
    if (argc < 2) {
        print_overview(stderr);
        return 2;
    }
    if (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "help")) {
        print_overview(stdout);
        return 0;
    }
    for (VirrCommand* c = commands; c; c = c->next) {
        if (std::strcmp(c->name, argv[1])) continue;
        if (virr_wants_help(argc - 1, argv + 1)) {
            std::printf("usage: %s\n", c->usage);
            return 0;
        }
        return c->run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "virrtool: unknown command '%s'\n", argv[1]);
    print_overview(stderr);
    return 2;
}
