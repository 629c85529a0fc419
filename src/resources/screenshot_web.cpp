// The screenshot in the page: the browser encodes the JPEG and offers it as a download.
#include "resources/screenshot.h"

#include "platform/web/web.h"
#include "resources/frame_list.h"

void jpeg_save(const char* name, int32_t width, int32_t height, const uint32_t* pixels, int32_t quality) {
    frame_run();  // the picture as drawn so far
    web_jpeg_download(name, width, height, pixels, quality);
}
