/*
 * Spawns helpers with posix_spawnp and later collects them. start_helper builds the argument
 * array, the optional stdout pipe, and the child's descriptors, signals and session. finish_helper
 * drains that pipe and waits for the exit. reap_helper polls a child that nobody waits for. A
 * started helper is either finished, which blocks until it exits, or polled with reap_helper.
 */
#include "vst3/helper_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace jsfx::vst3 {

namespace {

// RAII over the spawn attribute objects.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

void close_pipe(int (&fds)[2]) {
    if (fds[0] >= 0) ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
}

}  // namespace

std::optional<StartedHelper> start_helper(const std::vector<std::string>& argv, HelperOutput output) {
    if (argv.empty() || argv[0].empty()) return std::nullopt;
    std::vector<char*> args;
    // The pointers point into the strings of `argv`, so `argv` has to outlive the spawn; the null
    // entry ends the list as exec expects.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    int fds[2] = {-1, -1};
    // Both ends are close-on-exec; the dup2 in the child gives stdout a copy without that flag, so
    // only stdout carries the pipe into the helper.
    if (output == HelperOutput::capture && ::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output == HelperOutput::capture)
        posix_spawn_file_actions_adddup2(&setup.actions, fds[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Nothing of the host's (sockets, audio devices, files) leaks into the helper.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);

    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    // SETSID gives the child a session of its own; the mask and the defaults take effect only
    // because their flags are set here.
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int failure = posix_spawnp(&pid, args[0], &setup.actions, &setup.attributes, args.data(), environ);
    if (failure != 0) {
        close_pipe(fds);
        return std::nullopt;
    }
    // The parent keeps only the read end, so reads reach end of file once the helper closes its
    // stdout.
    if (fds[1] >= 0) ::close(fds[1]);
    return StartedHelper{pid, fds[0]};
}

FinishedHelper finish_helper(const StartedHelper& helper, size_t max_output) {
    FinishedHelper finished;
    if (helper.output_fd >= 0) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(helper.output_fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            // Past the limit the rest is still read and dropped, so the helper never blocks on a
            // full pipe: with max_output 10 and 8 bytes kept, a 4096-byte read adds 2.
            const size_t room = max_output - std::min(max_output, finished.output.size());
            finished.output.append(buffer, std::min(room, static_cast<size_t>(n)));
        }
        ::close(helper.output_fd);
    }
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(helper.pid, &status, 0);
    } while (result < 0 && errno == EINTR);
    // exit_code stays -1 unless the child exited normally.
    if (result == helper.pid && WIFEXITED(status)) finished.exit_code = WEXITSTATUS(status);
    return finished;
}

bool reap_helper(pid_t pid) {
    int status = 0;
    // With WNOHANG a running child gives 0 and false, so it stays listed; EINTR also keeps it.
    const pid_t result = ::waitpid(pid, &status, WNOHANG);
    // ECHILD: the host reaps its children itself (SIGCHLD ignored or handled).
    return result == pid || (result < 0 && errno != EINTR);
}

}  // namespace jsfx::vst3
