#include "content/gen/content.h"
void write_scenes(const std::string&) {}
