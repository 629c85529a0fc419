// virr_content: writes the demo's data folder.
//   virr_content OUT_DIR [--fonts DIR] [--preview DIR] [--only pictures|textures|scenes|music]
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "content/gen/content.h"

extern std::string preview_dir;

int main(int argc, char** argv) {
    std::string root, only;
    // Each option takes the next argument as its value; an option with no value after it falls
    // through to the usage message.
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--fonts" && i + 1 < argc) font_dir = argv[++i];
        else if (a == "--preview" && i + 1 < argc) preview_dir = argv[++i];
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (a[0] != '-' && root.empty()) root = a;
        else {
            std::fprintf(stderr, "usage: virr_content OUT_DIR [--fonts DIR] [--preview DIR] [--only PART]\n");
            return 2;
        }
    }
    if (root.empty()) {
        std::fprintf(stderr, "usage: virr_content OUT_DIR [--fonts DIR] [--preview DIR] [--only PART]\n");
        return 2;
    }
    // The mkdir results are not checked, so folders that already exist are fine.
    mkdir(root.c_str(), 0755);
    mkdir((root + "/data").c_str(), 0755);
    if (!preview_dir.empty()) mkdir(preview_dir.c_str(), 0755);
    // With --only, just the named part is written. A value that matches no part writes nothing and
    // still returns 0.
    if (only.empty() || only == "pictures") write_pictures(root);
    if (only.empty() || only == "textures") write_textures(root);
    if (only.empty() || only == "scenes") write_scenes(root);
    if (only.empty() || only == "music") write_music(root);
    return 0;
}
