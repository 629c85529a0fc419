// The browser's own decoders: gzip through DecompressionStream, JPEG through
// createImageBitmap (no colour conversion, so the bytes are the decoder's own), MP3 through
// decodeAudioData, and the screenshot through canvas.toBlob. Each waits for its promise.
#include <emscripten.h>

#include <vector>

#include "platform/web/web.h"
#include "platform/web/web_layer.h"

namespace {

EM_ASYNC_JS(double, web_gunzip_js, (const uint8_t* data, uint32_t size, uint8_t* out, uint32_t capacity), {
    const bytes = await virrPage.gunzip(HEAPU8.slice(data, data + size), capacity);
    if (!bytes) return -1;
    HEAPU8.set(bytes, out);
    return bytes.length;
});

// Picture size into size_out[0..1]; the RGBA bytes into dst when they fit.
EM_ASYNC_JS(int32_t, web_jpeg_js, (const uint8_t* data, uint32_t size, uint8_t* dst, uint32_t capacity, uint32_t* size_out), {
    const picture = await virrPage.decodeJpeg(HEAPU8.slice(data, data + size));
    if (!picture) return 1;
    HEAPU32[size_out >> 2] = picture.width;
    HEAPU32[(size_out >> 2) + 1] = picture.height;
    if (picture.width * picture.height > capacity) return 2;
    HEAPU8.set(picture.data, dst);
    return 0;
});

EM_ASYNC_JS(double, web_mp3_js, (const uint8_t* data, uint32_t size), {
    return await virrPage.decodeMp3(HEAPU8.slice(data, data + size));
});

EM_JS(void, web_mp3_take_js, (int16_t* out, double frames), {
    virrPage.takeMp3(HEAP16.subarray(out >> 1, (out >> 1) + frames * 2));
});

EM_JS(void, web_jpeg_save_js, (const char* name, const uint8_t* rgba, int32_t width, int32_t height, int32_t quality), {
    virrPage.saveJpeg(UTF8ToString(name), HEAPU8.slice(rgba, rgba + width * height * 4), width, height, quality);
});

}  // namespace

int64_t web_gunzip(const uint8_t* data, uint32_t size, uint8_t* out, uint32_t capacity) {
    return int64_t(web_gunzip_js(data, size, out, capacity));
}

int32_t web_jpeg_decode(const uint8_t* data, uint32_t size, uint32_t* dst, uint32_t capacity,
                        uint32_t* width, uint32_t* height) {
    uint32_t picture_size[2] = {0, 0};
    const int32_t result = web_jpeg_js(data, size, reinterpret_cast<uint8_t*>(dst), capacity, picture_size);
    *width = picture_size[0];
    *height = picture_size[1];
    if (result != 0) return result;
    // Bytes R, G, B, A to 0x00RRGGBB words.
    const size_t count = size_t(picture_size[0]) * picture_size[1];
    for (size_t i = 0; i < count; i++) dst[i] = web_swap_red_blue(dst[i]) & 0x00FFFFFFu;
    return 0;
}

int64_t web_mp3_decode(const uint8_t* data, uint32_t size) { return int64_t(web_mp3_js(data, size)); }

void web_mp3_take(int16_t* out, int64_t frames) { web_mp3_take_js(out, double(frames)); }

void web_jpeg_download(const char* name, int32_t width, int32_t height, const uint32_t* pixels,
                       int32_t quality) {
    // 0x00RRGGBB words to bytes R, G, B, A.
    std::vector<uint32_t> rgba(size_t(width) * size_t(height));
    for (size_t i = 0; i < rgba.size(); i++) rgba[i] = 0xFF000000u | web_swap_red_blue(pixels[i]);
    web_jpeg_save_js(name, reinterpret_cast<const uint8_t*>(rgba.data()), width, height, quality);
}
