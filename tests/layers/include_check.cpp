// Compiled against the resources library alone: a higher layer's header must not be found.
#include "engine3d/render.h"
