#include "resources/frame_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "resources/blit_rows.h"

namespace {

// About this much of each buffer per strip: with the half dozen buffers a layer reads and
// writes, a strip stays within a core's own cache.
constexpr uint32_t STRIP_BYTES = 128 * 1024;
// Word runs without an open frame are cut into rows of this many words.
constexpr uint32_t LOOSE_ROW_WORDS = 1024;
// Below this many pixels a command drawn at once is not worth waking the workers for.
constexpr uint64_t MIN_POOL_PIXELS = 16384;

struct FrameList {
    bool open = false;
    bool running = false;
    uint32_t row_words = 0;
    std::vector<FrameCommand> commands;  // keeps its room from frame to frame
    // What the recorded commands touch, one entry per buffer mapping (origin, stride,
    // read or write): a frame of a hundred sprites on one target still holds a few.
    std::vector<FrameAccess> touched;
    // VIRR_FRAME_LOG=N: the N-th frame that draws a scene is written on standard error.
    int32_t log_wanted = 0;
    int32_t scene_frames = 0;
    bool frame_has_scene = false;
    std::string log;
};
FrameList list;

bool clash(const FrameAccess& a, const FrameAccess& b) {
    if (!a.writes && !b.writes) return false;
    if (a.high <= b.low || b.high <= a.low) return false;
    return a.origin != b.origin || a.stride != b.stride;
}

template <class T>
T* row_of(const FrameAccess& a, int32_t y) {
    return reinterpret_cast<T*>(a.origin + uintptr_t(y) * a.stride + a.column);
}

void fill_row(uint32_t* d, uint32_t value, uint32_t n) {
    if (value == 0) std::memset(d, 0, size_t(n) * 4);
    else blit_row_fill(d, n, value);
}

// A fill, copy or invert of n words from row y on (a run may go on into the rows below).
void word_run(const FrameCommand& c, int32_t y, uint32_t n) {
    const FrameAccess &d = c.access[0], &s = c.access[1];
    switch (c.kind) {
    case FRAME_FILL: fill_row(row_of<uint32_t>(d, y), c.value, n); break;
    case FRAME_COPY: std::memcpy(row_of<uint32_t>(d, y), row_of<const uint32_t>(s, y), size_t(n) * 4); break;
    default: blit_row_invert(row_of<const uint32_t>(s, y), row_of<uint32_t>(d, y), n); break;
    }
}

// Draws the command's part of rows [top, bottom).
void command_rows(const FrameCommand& c, int32_t top, int32_t bottom) {
    const int32_t first = std::max(top, c.first_row), end = std::min(bottom, c.end_row);
    if (first >= end) return;
    if (c.kind == FRAME_ROWS) return c.work(c.context, first, end);
    const FrameAccess &d = c.access[0], &s = c.access[1], &m = c.access[2];
    if (c.kind <= FRAME_INVERT && d.stride == uintptr_t(c.row_words) * 4) {
        // Runs of words lie row after row: the strip's rows in one call, so that a large
        // clear or copy goes the way the C library finds fastest.
        const uint32_t last = end == c.end_row ? c.last_row_words : c.row_words;
        return word_run(c, first, uint32_t(end - first - 1) * c.row_words + last);
    }
    for (int32_t y = first; y < end; ++y) {
        const uint32_t n = y + 1 == c.end_row ? c.last_row_words : c.row_words;
        switch (c.kind) {
        case FRAME_FILL:
        case FRAME_COPY:
        case FRAME_INVERT: word_run(c, y, n); break;
        case FRAME_KEYED: blit_row_keyed(row_of<const uint32_t>(s, y), row_of<uint32_t>(d, y), n); break;
        case FRAME_FADE: blit_row_fade(row_of<const uint32_t>(s, y), row_of<uint32_t>(d, y), n, c.value); break;
        case FRAME_FADE_MAP:
            blit_row_fade_map(row_of<const uint32_t>(s, y), row_of<const uint32_t>(m, y), row_of<uint32_t>(d, y), n,
                              c.bias);
            break;
        case FRAME_ADD: blit_row_add(row_of<const uint32_t>(s, y), row_of<uint32_t>(d, y), n, c.value); break;
        case FRAME_CONVERT: c.convert(row_of<uint8_t>(d, y), row_of<const uint32_t>(s, y), int32_t(n)); break;
        case FRAME_ROWS: break;
        }
    }
}

struct Run {
    const FrameCommand* commands;
    size_t count;
};

void run_strip(void* context, int32_t first, int32_t end) {
    const Run& run = *static_cast<const Run*>(context);
    for (size_t i = 0; i < run.count; ++i) command_rows(run.commands[i], first, end);
}

const char* kind_name(FrameKind kind) {
    switch (kind) {
    case FRAME_FILL: return "fill";
    case FRAME_COPY: return "copy";
    case FRAME_INVERT: return "invert";
    case FRAME_KEYED: return "keyed";
    case FRAME_FADE: return "fade";
    case FRAME_FADE_MAP: return "fade map";
    case FRAME_ADD: return "add";
    case FRAME_CONVERT: return "convert";
    case FRAME_ROWS: return "scene fill";
    }
    return "?";
}

void log_append(const char* text) {
    if (list.log_wanted) list.log += text;
}

// Draws commands in strips over rows [0, rows).
void draw(const FrameCommand* commands, size_t count, bool whole_on_this_thread) {
    if (!count) return;
    int32_t rows = 0;
    uint64_t pixels = 0;
    bool scene = false;
    for (size_t i = 0; i < count; ++i) {
        rows = std::max(rows, commands[i].end_row);
        pixels += uint64_t(commands[i].end_row - commands[i].first_row) * commands[i].row_words;
        scene = scene || commands[i].kind == FRAME_ROWS;
    }
    int32_t strips;
    if (whole_on_this_thread || pool_inside_strip()) {
        strips = 1;
    } else if (scene || !list.open) {
        // The scene's fill sets up every triangle again in each strip: a few strips per
        // thread. A command drawn at once has no other layer to share the cache with.
        strips = !scene && pixels < MIN_POOL_PIXELS ? 1 : pool_strips();
    } else {
        const uint32_t strip_rows = std::max<uint32_t>(1, STRIP_BYTES / (list.row_words * 4));
        strips = int32_t((uint32_t(rows) + strip_rows - 1) / strip_rows);
    }
    if (list.log_wanted) {
        char line[160];
        std::snprintf(line, sizeof line, "  draws %zu command%s over %d rows in %d strip%s on %d thread%s\n", count,
                      count == 1 ? "" : "s", rows, strips, strips == 1 ? "" : "s",
                      strips == 1 ? 1 : pool_threads, strips == 1 || pool_threads == 1 ? "" : "s");
        log_append(line);
    }
    Run run{commands, count};
    if (strips == 1) {
        // Whole, in order, on this thread.
        for (size_t i = 0; i < count; ++i) command_rows(commands[i], 0, rows);
        return;
    }
    pool_run(rows, strips, run_strip, &run);
}

}  // namespace

FrameStep frame_decide(const FrameAccess* recorded, int32_t count, const FrameCommand& command) {
    for (int32_t r = 1; r < command.access_count; ++r)
        if (clash(command.access[0], command.access[r])) return FrameStep::ALONE;
    for (int32_t i = 0; i < count; ++i)
        for (int32_t b = 0; b < command.access_count; ++b)
            if (clash(recorded[i], command.access[b])) return FrameStep::RUN_FIRST;
    return FrameStep::JOIN;
}

namespace {

// Adds what a command touches to the recorded accesses. Accesses of one mapping merge into
// the bytes that span them all: that can only find more clashes, never fewer.
void touch(const FrameCommand& command) {
    for (int32_t b = 0; b < command.access_count; ++b) {
        const FrameAccess& a = command.access[b];
        bool merged = false;
        for (FrameAccess& t : list.touched)
            if (t.origin == a.origin && t.stride == a.stride && t.writes == a.writes) {
                t.low = std::min(t.low, a.low);
                t.high = std::max(t.high, a.high);
                merged = true;
                break;
            }
        if (!merged) list.touched.push_back(a);
    }
}

}  // namespace

void frame_run() {
    if (list.commands.empty() || list.running || pool_inside_strip()) return;
    list.running = true;
    draw(list.commands.data(), list.commands.size(), false);
    list.commands.clear();
    list.touched.clear();
    list.running = false;
}

void frame_submit(const FrameCommand& command) {
    if (command.first_row >= command.end_row || command.row_words == 0) return;
    if (pool_inside_strip()) return command_rows(command, command.first_row, command.end_row);
    const FrameStep step = frame_decide(list.touched.data(), int32_t(list.touched.size()), command);
    if (list.log_wanted) {
        list.frame_has_scene = list.frame_has_scene || command.kind == FRAME_ROWS;
        list.log += "command " + std::to_string(list.commands.size()) + ": " + frame_command_text(command);
        list.log += step == FrameStep::JOIN        ? "  joins the strips\n"
                    : step == FrameStep::RUN_FIRST ? "  clashes with what is recorded, which is drawn first\n"
                                                   : "  reads rows it writes, shifted: drawn whole on this thread\n";
    }
    if (step != FrameStep::JOIN) frame_run();
    if (step == FrameStep::ALONE) return draw(&command, 1, true);
    list.commands.push_back(command);
    touch(command);
    if (!list.open) frame_run();
}

void frame_list_open(uint32_t row_words) {
    frame_list_close();
    if (row_words == 0) return;
    list.open = true;
    list.row_words = row_words;
    list.scene_frames = 0;
    list.frame_has_scene = false;
    list.log.clear();
    const char* wanted = std::getenv("VIRR_FRAME_LOG");
    list.log_wanted = wanted ? std::max(0, std::atoi(wanted)) : 0;
}

void frame_list_close() {
    frame_run();
    list.open = false;
    list.log_wanted = 0;
    list.log.clear();
}

void frame_end() {
    frame_run();
    if (!list.log_wanted) return;
    if (list.frame_has_scene && ++list.scene_frames == list.log_wanted) {
        std::fprintf(stderr, "frame %d that draws a scene (VIRR_FRAME_LOG):\n%s", list.scene_frames, list.log.c_str());
        list.log_wanted = 0;
    }
    list.log.clear();
    list.frame_has_scene = false;
}

uint32_t frame_row_words() { return list.open ? list.row_words : LOOSE_ROW_WORDS; }

FrameAccess frame_access(uintptr_t origin, uintptr_t stride, uintptr_t column, int32_t first_row, int32_t end_row,
                         uint32_t last_row_bytes, bool writes) {
    return {origin, stride, column, origin + uintptr_t(first_row) * stride + column,
            origin + uintptr_t(end_row - 1) * stride + column + last_row_bytes, writes};
}

std::string frame_command_text(const FrameCommand& c) {
    char line[200];
    int n = std::snprintf(line, sizeof line, "%s, rows %d to %d, %u pixels a row", kind_name(c.kind), c.first_row,
                          c.end_row - 1, c.row_words);
    std::string text(line, size_t(std::max(n, 0)));
    if (c.last_row_words != c.row_words) text += " (" + std::to_string(c.last_row_words) + " in the last)";
    switch (c.kind) {
    case FRAME_FILL: std::snprintf(line, sizeof line, ", value %06x", c.value); break;
    case FRAME_FADE: std::snprintf(line, sizeof line, ", level %u", c.value); break;
    case FRAME_FADE_MAP: std::snprintf(line, sizeof line, ", bias %d", c.bias); break;
    case FRAME_ADD: std::snprintf(line, sizeof line, ", levels %06x", c.value); break;
    default: line[0] = 0; break;
    }
    text += line;
    text += '\n';
    for (int32_t i = 0; i < c.access_count; ++i) {
        const FrameAccess& a = c.access[i];
        // Where its first row starts: a source read at a row offset shows it here.
        std::snprintf(line, sizeof line, "    %s %#llx..%#llx, row %d at %#llx + %llu, rows %llu bytes apart\n",
                      a.writes ? "writes" : "reads ", (unsigned long long)a.low, (unsigned long long)a.high,
                      c.first_row, (unsigned long long)(a.origin + uintptr_t(c.first_row) * a.stride),
                      (unsigned long long)a.column, (unsigned long long)a.stride);
        text += line;
    }
    return text;
}
