#include "platform/sdl/alsa_quiet.h"

#include <dlfcn.h>

namespace {

// snd_lib_error_handler_t, declared here: SDL loads ALSA at run time, so do we.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* format, ...);

void alsa_say_nothing(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void alsa_quiet() {
    static bool done = false;
    if (done) return;
    done = true;
    // The same library SDL opens later, so the handler is the one its calls meet. It stays
    // loaded: the handler is installed inside it.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(alsa_say_nothing);
}
