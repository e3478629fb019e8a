#pragma once
// An Xvfb server of one test's own, on a display number the server picks
// (-displayfd), so a test that reads pixels back never meets another test's
// windows on a shared display. DISPLAY is pointed at it for the test's
// lifetime and restored afterwards.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace jsfx::test {

class PrivateXvfb {
public:
    explicit PrivateXvfb(int depth = 24, const char* size = "1280x1024") {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]), screen = std::string(size) + "x" + std::to_string(depth);
        // -noreset: the server must not reset (and refuse the next client) when its last client leaves.
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                              "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int failed = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (failed) {
            pid_ = -1;
            close(fds[0]);
            return;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        display_ = ":" + number;
        if (const char* old = std::getenv("DISPLAY")) old_display_ = old, had_display_ = true;
        setenv("DISPLAY", display_.c_str(), 1);
    }
    ~PrivateXvfb() {
        if (!display_.empty()) {
            if (had_display_) setenv("DISPLAY", old_display_.c_str(), 1);
            else unsetenv("DISPLAY");
        }
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    // Empty when the server could not be started.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string old_display_;
    bool had_display_ = false;
};

}  // namespace jsfx::test
