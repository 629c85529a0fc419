// Control of the web platform layer, for the page's entry and for the stand-ins that put the
// browser's own decoders where the native build calls zlib, libjpeg and libmpg123.
// The page (index.html, page.js) holds the browser side; these calls reach it.
#pragma once
#include <cstdint>

// ---- the page's address ----

// The value of `name` in the page's query string (index.html?name=value), cut to fit
// `capacity` bytes with its terminating zero; false when the page has no such parameter.
bool web_page_param(const char* name, char* out, int32_t capacity);

// ---- threads ----

// Threads the page draws on: 1 where the browser gives it no shared memory (it is not
// cross-origin isolated: page.js then loads the build without threads) or the address says
// threads=1; else threads=N, or one per core, at most 16.
int32_t web_threads();
// False when the page is not cross-origin isolated.
bool web_isolated();

// ---- start-up without the form ----

// The setup form is not shown: the dialog answers Start! at once with width x height at 32
// bits (the size joins the mode list when it is not in it), in the page, with or without
// sound. Browsers hold sound back until the viewer first clicks or types into the page.
void web_autostart(int32_t width, int32_t height, bool sound);

// ---- clock ----

// Real time by default (performance.now()). Once set, the clock reads start +
// floor(k * numerator_ms / denominator) after k presents, as the offline capture's does.
void web_clock_step_per_present(uint32_t numerator_ms, uint32_t denominator);
// Milliseconds of real time with fractions, whatever the show's clock does.
double web_real_ms();

// ---- presented frames ----

struct WebFrame {
    int32_t width, height, pitch;  // pitch in bytes
    const uint8_t* pixels;         // 32-bit 0x00RRGGBB words, as the shell converted them
};
using WebPresentHook = void (*)(const WebFrame& frame, void* user);
// Called at every present with the surface just converted, before it reaches the canvas.
void web_set_present_hook(WebPresentHook hook, void* user);
// Real milliseconds (web_real_ms) of the last present: when it began (after the present
// hook), when the frame was on the canvas, and when it came back from the browser, its wait
// for the next animation frame over; all 0 before the first.
struct WebPresentTimes {
    double began_ms, canvas_ms, returned_ms;
};
WebPresentTimes web_present_times();
// Runs work(context, first, end) over `rows` rows in parts, each row in one part; the
// present converts the frame for the canvas through it. The entry points it at the strip
// pool; until then all rows run at once.
using WebRowsWork = void (*)(void* context, int32_t first, int32_t end);
using WebRowsRunner = void (*)(int32_t rows, WebRowsWork work, void* context);
void web_set_rows_runner(WebRowsRunner runner);
// Counts as a character typed into the page (Escape = 27).
void web_push_window_char(uint16_t ch);

// ---- the report (<pre id="virr-report">) ----

// Shows the report on the page.
void web_report_open();
// The first line, rewritten as the show goes.
void web_report_live(const char* line);
// A line added below the others.
void web_report_append(const char* line);
// The report is complete: the page posts it to "report" beside itself (for test harnesses;
// a plain file server refuses that, harmlessly).
void web_report_done();

// ---- the browser's decoders (each waits for the browser; the caller keeps its shape) ----

// A whole gzip stream into out (at most capacity bytes); returns the bytes produced, or -1
// when the browser found the stream damaged or cut short.
int64_t web_gunzip(const uint8_t* data, uint32_t size, uint8_t* out, uint32_t capacity);
// A whole JPEG: sets width and height; when the picture fits `capacity` pixels, writes it
// into dst as 0x00RRGGBB words, rows of its width. 0 done, 1 undecodable, 2 too large.
int32_t web_jpeg_decode(const uint8_t* data, uint32_t size, uint32_t* dst, uint32_t capacity,
                        uint32_t* width, uint32_t* height);
// A whole MP3 decoded to stereo at WEB_AUDIO_RATE and kept by the page; returns the sample
// frames it has, or -1 when it could not be decoded.
int64_t web_mp3_decode(const uint8_t* data, uint32_t size);
// Moves up to `frames` of the decoded song into out (16-bit stereo, interleaved) and lets
// the page forget it.
void web_mp3_take(int16_t* out, int64_t frames);
// Saves 0x00RRGGBB pixels as a JPEG download named `name`.
void web_jpeg_download(const char* name, int32_t width, int32_t height, const uint32_t* pixels,
                       int32_t quality);

// The page's audio rate: the sound kit's context and the MP3 decoder's output.
constexpr int32_t WEB_AUDIO_RATE = 44100;
