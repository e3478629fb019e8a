#pragma once
// Starting desktop helper programs from inside a host process: found on
// PATH and run without a shell, standard input and error on /dev/null,
// standard output on /dev/null or a pipe back to us, no other descriptor of
// the host inherited, default signal handling, and a session of their own
// so the host's terminal signals never reach them.
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace jsfx::vst3 {

enum class HelperOutput { discard, capture };

struct StartedHelper {
    pid_t pid = -1;
    int output_fd = -1;  // the read end of the pipe with HelperOutput::capture
};

// Starts argv[0] with `argv`; nothing when it cannot be started (not found,
// not executable, no resources).
std::optional<StartedHelper> start_helper(const std::vector<std::string>& argv, HelperOutput output);

struct FinishedHelper {
    int exit_code = -1;  // -1: killed by a signal or not waitable
    std::string output;
};

// Reads the helper's output to its end (keeping at most `max_output` bytes)
// and waits for it to exit.
FinishedHelper finish_helper(const StartedHelper& helper, size_t max_output);

// Reaps `pid` if it has exited; true when it is gone.
bool reap_helper(pid_t pid);

}  // namespace jsfx::vst3
