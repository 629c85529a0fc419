#include "resources/frame_pass.h"

#include <algorithm>
#include <vector>

namespace {

// About this much of each buffer per strip: with the half dozen buffers a layer reads and
// writes, a strip stays within a core's own cache.
constexpr uint32_t STRIP_BYTES = 128 * 1024;

struct FramePass {
    bool open = false;
    int32_t rows = 0;
    uint32_t row_words = 0;
    std::vector<FrameOperation> kept;  // keeps its room from frame to frame
};
FramePass pass;

void run_kept(void* context, int32_t first, int32_t end) {
    const std::vector<FrameOperation>& kept = *static_cast<const std::vector<FrameOperation>*>(context);
    for (const FrameOperation& operation : kept) operation(first, end);
}

}  // namespace

void frame_pass_begin(int32_t rows, uint32_t row_words) {
    frame_pass_end();
    if (rows <= 0 || row_words == 0) return;
    pass.open = true;
    pass.rows = rows;
    pass.row_words = row_words;
}

void frame_pass_flush() {
    if (pass.kept.empty() || bands_inside()) return;
    // Moved out first: an operation that runs bands of its own must not find them again.
    std::vector<FrameOperation> kept;
    kept.swap(pass.kept);
    const int32_t strip_rows = int32_t(std::max<uint32_t>(1, STRIP_BYTES / (pass.row_words * 4)));
    const int32_t strips = (pass.rows + strip_rows - 1) / strip_rows;
    bands_run_strips(pass.rows, strips, run_kept, &kept);
    kept.clear();
    kept.swap(pass.kept);
}

namespace {

struct KeptThenWork {
    const std::vector<FrameOperation>* kept;
    BandWork work;
    void* context;
};

void run_kept_then_work(void* context, int32_t first, int32_t end) {
    const KeptThenWork& both = *static_cast<const KeptThenWork*>(context);
    for (const FrameOperation& operation : *both.kept) operation(first, end);
    both.work(both.context, first, end);
}

}  // namespace

void frame_pass_run_with(int32_t rows, uint32_t row_words, BandWork work, void* context) {
    if (pass.kept.empty() || !frame_pass_takes_rows(rows) || row_words != pass.row_words)
        return bands_run(rows, work, context);
    std::vector<FrameOperation> kept;
    kept.swap(pass.kept);
    KeptThenWork both{&kept, work, context};
    bands_run_strips(rows, band_count == 1 ? 1 : band_count * BANDS_STRIPS_PER_THREAD, run_kept_then_work, &both);
    kept.clear();
    kept.swap(pass.kept);
}

void frame_pass_end() {
    frame_pass_flush();
    pass.open = false;
}

bool frame_pass_takes_rows(int32_t rows) { return pass.open && rows == pass.rows && !bands_inside(); }

bool frame_pass_takes_words(uint32_t words) {
    return pass.open && uint64_t(words) == uint64_t(pass.rows) * pass.row_words && !bands_inside();
}

void frame_pass_keep(FrameOperation operation) { pass.kept.push_back(std::move(operation)); }

uint32_t frame_pass_row_words() { return pass.row_words; }
