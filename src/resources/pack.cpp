#include "resources/pack.h"

#include "resources/memory.h"

char pack_path[PACK_PATH_MAX];
FILE* pack_stream = nullptr;

void file_error(const char* message, const char* name) {
    std::printf("FILE ERROR: %s (%s)\n", message, name);
    resources_exit(1);
}

void pack_open(const char* path) {}

VFile* vfile_open(char* name) {
    VFile* file = static_cast<VFile*>(mm_alloc(sizeof(VFile)));
    return file;
}
uint32_t vfile_read(VFile* file, void* buffer, uint32_t count) { return 0; }
void vfile_close(VFile* file) { mm_free(file); }
