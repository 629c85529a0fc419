#include "content/gen/content.h"
void write_music(const std::string&) {}
