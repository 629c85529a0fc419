// The demo's data, made in code: pictures, textures, scenes and the soundtrack.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "content/gen/draw.h"

// Each writer puts its files under `root` ("root/data/..." for the files the demo names
// "data\...", "root/music.mp3" for the soundtrack). They end the program on failure.
void write_pictures(const std::string& root);
void write_textures(const std::string& root);
void write_scenes(const std::string& root);
void write_music(const std::string& root);

// File output shared by the writers.
void save_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
void save_pcx24(const std::string& path, const Canvas& c, bool keyed);
void save_pcx8(const std::string& path, int width, int height, const Indexed& picture);
// Median-cut 8-bit PCX of a canvas (keyed: transparent pixels become index 0).
void save_pcx8_quantized(const std::string& path, const Canvas& c, bool keyed);
void save_jpeg(const std::string& path, const Canvas& c, int quality);
