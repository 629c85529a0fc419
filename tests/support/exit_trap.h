// The process ends of file_error and friends turned into an exception that carries the exit
// status, so a test or fuzzer can provoke one and carry on.
#pragma once
#include "resources/memory.h"

struct ProcessEnd {
    int status;
};
inline void throw_process_end(int status) { throw ProcessEnd{status}; }

// Ends throw ProcessEnd while this lives; the hook that was set before comes back after.
struct ExitTrap {
    void (*saved)(int) = resources_exit_hook;
    ExitTrap() { resources_exit_hook = throw_process_end; }
    ~ExitTrap() { resources_exit_hook = saved; }
    ExitTrap(const ExitTrap&) = delete;
    ExitTrap& operator=(const ExitTrap&) = delete;
};
