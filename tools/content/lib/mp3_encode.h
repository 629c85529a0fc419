// MP3 encoding with LAME, for the soundtrack, the tests and the fuzz seeds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Encodes interleaved 16-bit samples (channels 1 or 2) as constant-bit-rate MPEG audio at
// `kbps`. The same input always gives the same bytes (no tag with dates or encoder noise).
std::vector<uint8_t> mp3_encode(const int16_t* interleaved, size_t frames, int channels,
                                int sample_rate, int kbps);
