#pragma once
// A private Xvfb server for one test: its own display number (so tests that
// change the keyboard layout or grab the pointer never meet another test's
// windows), a connection to it, a focused top-level window, and helpers to
// wait for events and to run X tools (setxkbmap) against it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace jsfx::x11 {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using EventPtr = std::unique_ptr<xcb_generic_event_t, FreeDeleter>;

class PrivateDisplay {
public:
    static constexpr int wait_ms = 3000;

    PrivateDisplay() {
        int fds[2];
        if (pipe(fds) != 0) {
            error_ = "no pipe";
            return;
        }
        const std::string fd_text = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd_text, "-screen", "0", "800x600x24",
                                         "-nolisten", "tcp", "-noreset"};
        server_ = spawn(args, nullptr);
        close(fds[1]);
        if (server_ <= 0) {
            close(fds[0]);
            error_ = "Xvfb cannot be started";
            return;
        }
        std::string number;
        pollfd pfd{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&pfd, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            error_ = "Xvfb reported no display";
            return;
        }
        name_ = ":" + number;
        connection_ = xcb_connect(name_.c_str(), nullptr);
        if (xcb_connection_has_error(connection_)) error_ = "cannot connect to " + name_;
    }

    ~PrivateDisplay() {
        if (connection_) xcb_disconnect(connection_);
        if (server_ > 0) {
            kill(server_, SIGTERM);
            int status = 0;
            waitpid(server_, &status, 0);
        }
    }

    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& name() const { return name_; }
    xcb_connection_t* connection() const { return connection_; }
    xcb_screen_t* screen() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data; }

    // A mapped 400 by 300 top-level window at the screen's origin that has
    // the input focus and reports keys, buttons and motion.
    xcb_window_t focused_window() {
        const xcb_window_t window = xcb_generate_id(connection_);
        const uint32_t values[] = {screen()->white_pixel,
                                   XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                       XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                       XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen()->root, 0, 0, 400, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen()->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_map_window(connection_, window);
        sync();
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        sync();
        return window;
    }

    void sync() { free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    // The next event, or null after wait_ms without one.
    EventPtr wait_event(int timeout_ms = wait_ms) { return wait_event_on(connection_, timeout_ms); }

    static EventPtr wait_event_on(xcb_connection_t* connection, int timeout_ms = wait_ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        xcb_flush(connection);
        for (;;) {
            if (xcb_generic_event_t* event = xcb_poll_for_event(connection)) return EventPtr(event);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(connection)) return nullptr;
            pollfd pfd{xcb_get_file_descriptor(connection), POLLIN, 0};
            poll(&pfd, 1, static_cast<int>(left.count()));
        }
    }

    // Runs an X tool against this display; true when it exits with 0.
    bool run_tool(std::vector<std::string> args) {
        const std::string display = "DISPLAY=" + name_;
        const pid_t pid = spawn(args, display.c_str());
        if (pid <= 0) return false;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    static pid_t spawn(const std::vector<std::string>& args, const char* display) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> env;
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.push_back(*e);
        }
        if (display) env.push_back(const_cast<char*>(display));
        env.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0) return 0;
        return pid;
    }

    std::string error_;
    std::string name_;
    pid_t server_ = 0;
    xcb_connection_t* connection_ = nullptr;
};

}  // namespace jsfx::x11
