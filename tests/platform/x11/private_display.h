#pragma once
// A private Xvfb server for one test: its own display number (so tests that
// change the keyboard layout or grab the pointer never meet another test's
// windows), a connection to it, a focused top-level window, and helpers to
// wait for events and to run X tools (setxkbmap) against it. DISPLAY names
// the server while it runs.
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/x11/connection.h"
#include "platform/x11/reply.h"
#include "support/private_xvfb.h"

extern char** environ;

namespace jsfx::x11 {

using EventPtr = Reply<xcb_generic_event_t>;

class PrivateDisplay {
public:
    static constexpr int wait_ms = 3000;

    explicit PrivateDisplay(int depth = 24) : server_(depth, "800x600") {
        if (server_.display().empty()) {
            error_ = "Xvfb cannot be started";
            return;
        }
        connection_ = Connection::open(error_);
    }

    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& name() const { return server_.display(); }
    // The connection as the code under test takes it, and as xcb calls take it.
    Connection& client() const { return *connection_; }
    xcb_connection_t* connection() const { return connection_->get(); }
    xcb_screen_t* screen() const { return xcb_setup_roots_iterator(xcb_get_setup(connection())).data; }

    // A mapped 400 by 300 top-level window at the screen's origin that has
    // the input focus and reports keys, buttons and motion.
    xcb_window_t focused_window() {
        const xcb_window_t window = xcb_generate_id(connection());
        const uint32_t values[] = {screen()->white_pixel,
                                   XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                       XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                       XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(connection(), XCB_COPY_FROM_PARENT, window, screen()->root, 0, 0, 400, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen()->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_map_window(connection(), window);
        sync();
        xcb_set_input_focus(connection(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        sync();
        return window;
    }

    void sync() { connection_->sync(); }

    // The next event, or null after wait_ms without one.
    EventPtr wait_event(int timeout_ms = wait_ms) { return wait_event_on(connection(), timeout_ms); }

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
        const std::string display = "DISPLAY=" + name();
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

    test::PrivateXvfb server_;  // first: the connection goes before the server
    std::string error_;
    std::unique_ptr<Connection> connection_;
};

}  // namespace jsfx::x11
