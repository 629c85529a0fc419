// load_material and the texture loading behind it: every texture picture is staged in one
// buffer and fitted to 256 x 256.
#include <cstdio>
#include <cstring>

#include "engine3d/raster.h"
#include "engine3d/scene.h"
#include "resources/image.h"
#include "resources/memory.h"
#include "resources/pack.h"

namespace {

uint32_t texture_staging[TEXTURE_STAGING_PIXELS];

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Texture names come from scene files and are appended to the data directory. A name
// that climbs out of it ("..") or is absolute (which leaves an empty component after the
// directory, or a drive colon) must not be opened.
bool texture_path_escapes(const char* path) {
    if (std::strchr(path, ':')) return true;
    const char* component = path;
    for (const char* s = path;; ++s) {
        if (*s == '\0' || is_separator(*s)) {
            const size_t length = size_t(s - component);
            if (length == 2 && component[0] == '.' && component[1] == '.') return true;
            // An empty component anywhere but the very start (an absolute directory).
            if (length == 0 && s != path && *s != '\0') return true;
            if (*s == '\0') return false;
            component = s + 1;
        }
    }
}

}  // namespace

void file_extension_lower(char* file_name) {
    const size_t length = std::strlen(file_name);
    for (size_t i = length < 3 ? 0 : length - 3; i < length; ++i)
        if (file_name[i] >= 'A' && file_name[i] <= 'Z') file_name[i] = char(file_name[i] + 32);
}

void texture_load(const char* file_name, uint32_t* pixels) {
    char name[1024];
    std::snprintf(name, sizeof name, "%s", file_name);
    image_load_pixels(name, texture_staging, TEXTURE_STAGING_PIXELS);
    if (last_image_width == TEXTURE_SIZE && last_image_height == TEXTURE_SIZE)
        std::memcpy(pixels, texture_staging, TEXTURE_PIXELS * sizeof(uint32_t));
    else
        texture_resample_256(last_image_width, last_image_height, texture_staging, pixels);
}

void raster_load_material(Material* material, const char* file_name) {
    char name[1024];
    if (std::strlen(file_name) >= sizeof name) file_error("texture name too long", file_name);
    std::memcpy(name, file_name, std::strlen(file_name) + 1);
    if (texture_path_escapes(name)) file_error("texture name leaves the data directory", name);
    material->texture_block = static_cast<uint32_t*>(mm_alloc(TEXTURE_PIXELS * sizeof(uint32_t)));
    file_extension_lower(name);
    texture_load(name, material->texture_block);
    material->texture = material->texture_block;
}
