// Runs a call that may end the process and keeps what it printed: the error paths report
// on standard output before they end.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/exit_trap.h"

// Its exit status (-1 if it returned) and what it printed; err only when asked for.
struct Ending {
    int status;
    std::string out, err;
};

template <class Call>
Ending run_to_end(Call&& call, bool capture_err = false) {
    ExitTrap trap;
    testing::internal::CaptureStdout();
    if (capture_err) testing::internal::CaptureStderr();
    Ending end{-1, {}, {}};
    try {
        std::forward<Call>(call)();
    } catch (const ProcessEnd& e) {
        end.status = e.status;
    }
    end.out = testing::internal::GetCapturedStdout();
    if (capture_err) end.err = testing::internal::GetCapturedStderr();
    return end;
}
