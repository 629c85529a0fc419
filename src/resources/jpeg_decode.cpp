// JPEG decoding through libjpeg.
#include "resources/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "resources/image.h"

// libjpeg reports a fatal error through error_exit: print its message, then jump back to
// the loader, which cleans up and reports the file.
struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf recovery;
};

static void jpeg_error_exit(j_common_ptr cinfo) {
    JpegError* error = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->output_message)(cinfo);
    longjmp(error->recovery, 1);
}

// libjpeg reports data cut short or corrupt ("Premature end of JPEG file", "Corrupt JPEG
// data: ...") as warnings (level -1) and goes on with grey or garbage; such a file is
// refused like a failed decode. Other warnings (an unknown JFIF revision, an odd Adobe
// colour code) leave the picture whole, so they are shown as libjpeg shows them and the
// file is read.
static bool jpeg_data_damaged(int code) {
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HUFF_BAD_CODE:
#if JPEG_LIB_VERSION >= 70 || defined(D_ARITH_CODING_SUPPORTED)
    case JWRN_ARITH_BAD_CODE:
#endif
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

static void jpeg_emit_message(j_common_ptr cinfo, int msg_level) {
    jpeg_error_mgr* err = cinfo->err;
    if (msg_level < 0) {
        if (jpeg_data_damaged(err->msg_code)) jpeg_error_exit(cinfo);
        if (err->num_warnings == 0 || err->trace_level >= 3) (*err->output_message)(cinfo);
        err->num_warnings++;
        return;
    }
    if (err->trace_level >= msg_level) (*err->output_message)(cinfo);
}

// Nothing with a destructor lives in this frame, so the jump back is safe.
int jpeg_decode(const uint8_t* bytes, uint32_t size, uint32_t* dst, uint32_t dst_capacity) {
    jpeg_decompress_struct cinfo;
    JpegError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_error_exit;
    error.manager.emit_message = jpeg_emit_message;
    if (setjmp(error.recovery)) {
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes, size);
    jpeg_read_header(&cinfo, TRUE);
    if (uint64_t(cinfo.image_width) * cinfo.image_height > dst_capacity) {
        jpeg_destroy_decompress(&cinfo);
        return 2;
    }
    jpeg_start_decompress(&cinfo);
    const int components = cinfo.output_components;
    if (components != 3 && components != 1) {
        jpeg_destroy_decompress(&cinfo);
        return 3;
    }
    const uint32_t width = cinfo.output_width;
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                width * JDIMENSION(components), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        uint32_t* out = dst + size_t(cinfo.output_scanline) * width;
        jpeg_read_scanlines(&cinfo, row, 1);
        const JSAMPLE* s = row[0];
        if (components == 3) {
            for (uint32_t x = 0; x < width; x++, s += 3) out[x] = uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
        } else {
            // Greyscale: the grey level in all three colour bytes.
            for (uint32_t x = 0; x < width; x++) out[x] = uint32_t(s[x]) * 0x010101u;
        }
    }
    jpeg_finish_decompress(&cinfo);
    last_image_width = cinfo.output_width;
    last_image_height = cinfo.output_height;
    jpeg_destroy_decompress(&cinfo);
    return 0;
}
