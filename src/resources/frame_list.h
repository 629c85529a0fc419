// A frame recorded as a list of plain commands, then drawn strip by strip.
//
// Each drawing call over rows of pixels (a clear, a copy, a blit, a fade, the scene's fill,
// the conversion for the display) becomes one FrameCommand: its kind, its parameters, and
// the rows of every buffer it reads and writes. While the frame-buffer driver keeps a frame
// open, commands are appended and drawn when the frame ends (or when something outside the
// list needs the pixels): the rows are cut into strips a few rows high and each strip goes
// through every command before the next strip, so the layers of a 4K frame meet in the
// cache instead of each making its own trip through main memory. Without an open frame a
// command is drawn at once.
//
// A command draws row y of its target from row y of what it reads (at a fixed row offset),
// so drawing it strip by strip gives the same pixels as drawing it whole. Whether a new
// command may share the strips of what is recorded is decided by frame_decide from the
// declared reads and writes alone.
#pragma once
#include <cstdint>
#include <string>

#include "resources/thread_pool.h"

// Rows of one buffer as a command touches them: at frame row y, the bytes from
// origin + y * stride + column on, within that row. `origin` is where the buffer's row for
// frame row 0 would start (a source read rows above or below the target's includes that
// offset), so it may lie outside the buffer. [low, high) holds every byte touched.
struct FrameAccess {
    uintptr_t origin;
    uintptr_t stride;
    uintptr_t column;
    uintptr_t low, high;
    bool writes;  // a write may also read what it writes
};

// The first three are runs of words: a strip of them is one run.
enum FrameKind : uint8_t {
    FRAME_FILL,      // d = value
    FRAME_COPY,      // d = s
    FRAME_INVERT,    // d = the negative of s
    FRAME_KEYED,     // d = s where s != 0
    FRAME_FADE,      // value: the level
    FRAME_FADE_MAP,  // bias; reads the map as its second source
    FRAME_ADD,       // value: the three levels
    FRAME_CONVERT,   // into the display's format with `convert`
    FRAME_ROWS,      // work(context, first, end): the scene's fill from its draw list
};

using FrameConvert = void (*)(uint8_t* dst, const uint32_t* src, int32_t count);

struct FrameCommand {
    FrameKind kind;
    int32_t first_row, end_row;  // the frame rows it draws
    uint32_t row_words;          // pixels of each row
    uint32_t last_row_words;     // pixels of its last row (a run of words may end mid-row)
    uint32_t value;
    int32_t bias;
    // [0] the buffer it writes, then the ones it reads.
    FrameAccess access[3];
    int32_t access_count;
    FrameConvert convert;
    StripWork work;
    void* context;
};

// What a new command does with the recorded ones.
enum class FrameStep {
    JOIN,       // appended: drawn in the same strips
    RUN_FIRST,  // what is recorded is drawn first, then it starts the next list
    ALONE,      // what is recorded is drawn first, then it is drawn whole on this thread
};

// The one rule. Two accesses of which one writes clash when their bytes overlap and they
// reach them at different frame rows (another row origin or another stride; columns do not
// matter, a row's bytes never reach the next row): a strip would
// see rows that another strip has or has not drawn yet. A command that clashes with
// itself (a blit onto itself, rows shifted) runs alone; one that clashes with what the
// recorded commands touch (`recorded`, `count` accesses) runs after them.
FrameStep frame_decide(const FrameAccess* recorded, int32_t count, const FrameCommand& command);

// Opens a frame whose rows are `row_words` pixels (words runs are cut into rows of that
// width); commands are recorded until frame_end. The driver's, from its init.
void frame_list_open(uint32_t row_words);
// Draws what is recorded and stops recording: commands are drawn at once again.
void frame_list_close();
// Draws what is recorded and ends the frame (the driver's present).
void frame_end();
// Draws what is recorded. Anything that reads, writes or frees pixels outside the list
// calls this first. Does nothing inside a strip.
void frame_run();

// Records `command` (or draws it at once without an open frame), as frame_decide says.
void frame_submit(const FrameCommand& command);

// Rows [first_row, end_row) of a buffer whose row for frame row 0 starts at `origin`,
// `stride` bytes apart, from `column` bytes into each row; the last row ends
// `last_row_bytes` after that (the others are whole).
FrameAccess frame_access(uintptr_t origin, uintptr_t stride, uintptr_t column, int32_t first_row, int32_t end_row,
                         uint32_t last_row_bytes, bool writes);
// Rows of the width the open frame cuts word runs into (a constant without one).
uint32_t frame_row_words();

// A command as the frame log (VIRR_FRAME_LOG) shows it: what it draws, and the rows it
// reads and writes.
std::string frame_command_text(const FrameCommand& command);
