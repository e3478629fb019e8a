#include "platform/x11/xdnd.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/x11/private_display.h"

namespace jsfx::x11 {
namespace {

using Paths = std::vector<std::string>;

TEST(XdndUriList, DecodesLocalFilePaths) {
    struct Case {
        const char* name;
        std::string list;
        Paths paths;
    };
    const Case cases[] = {
        {"one file", "file:///tmp/kick.wav\r\n", {"/tmp/kick.wav"}},
        {"two files in order, LF endings", "file:///b.wav\nfile:///a.wav", {"/b.wav", "/a.wav"}},
        {"percent escapes and UTF-8", "file:///home/u/%D0%91%D0%B0%D1%81%20drum%25.wav\r\n",
         {"/home/u/\xD0\x91\xD0\xB0\xD1\x81 drum%.wav"}},
        {"localhost, this host and no authority", "file://localhost/a\r\nfile://studio/b\r\nfile:/c\r\n",
         {"/a", "/b", "/c"}},
        {"scheme and host case", "FILE://LocalHost/x\r\n", {"/x"}},
        {"comments and blank lines", "# from a file manager\r\n\r\nfile:///x\r\n", {"/x"}},
        {"fragment and query are not the path", "file:///x%23y#frag\r\nfile:///q?a=1\r\n", {"/x#y", "/q"}},
        // What must never become a path.
        {"other host", "file://elsewhere/etc/passwd\r\n", {}},
        {"other schemes", "http://host/x\r\nsmb://host/share/x\r\nfile\r\n", {}},
        {"relative path", "file:relative/x\r\nfile://\r\n", {}},
        {"encoded NUL", "file:///tmp/a%00.wav\r\nfile:///ok\r\n", {"/ok"}},
        {"encoded newline", "file:///tmp/a%0Ab\r\n", {}},
        {"raw control character", std::string("file:///tmp/a\x01") + "b\r\n", {}},
        {"truncated escapes", "file:///a%2\r\nfile:///a%\r\nfile:///a%zz\r\n", {}},
        {"escape cut by the end of the list", "file:///a%4", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file_paths_from_uri_list(c.list, "studio"), c.paths) << c.name;
    }
}

TEST(XdndUriList, BoundsPathCountAndLength) {
    std::string many;
    for (size_t i = 0; i < max_dropped_paths + 10; ++i) many += "file:///f" + std::to_string(i) + "\r\n";
    const Paths kept = file_paths_from_uri_list(many, "");
    ASSERT_EQ(kept.size(), max_dropped_paths);
    EXPECT_EQ(kept.back(), "/f" + std::to_string(max_dropped_paths - 1));

    const std::string longest(max_path_bytes - 1, 'x');
    EXPECT_EQ(file_paths_from_uri_list("file:///" + longest, "").size(), 1u);
    EXPECT_TRUE(file_paths_from_uri_list("file:///" + longest + "y", "").empty());
    // Escapes count as the byte they decode to.
    std::string escaped = "file:///";
    for (size_t i = 0; i + 1 < max_path_bytes; ++i) escaped += "%41";
    EXPECT_EQ(file_paths_from_uri_list(escaped, "").size(), 1u);

    // Nothing past the size limit is read, not even a complete line.
    std::string huge(max_uri_list_bytes, '#');
    huge += "\nfile:///late\n";
    EXPECT_TRUE(file_paths_from_uri_list(huge, "").empty());
}

// A drag source on its own connection, talking XDND to a target window on
// another connection of the same private display.
class XdndProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display.ok()) GTEST_SKIP() << display.error();
        target_connection = xcb_connect(display.name().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(target_connection));
        target_window = make_window(target_connection, 30, 40, true);
        source_window = make_window(display.connection(), 0, 0, false);
        target = std::make_unique<XdndTarget>(target_connection, target_window,
                                              [this](Paths paths, int32_t x, int32_t y) {
                                                  dropped = std::move(paths);
                                                  drop_x = x;
                                                  drop_y = y;
                                                  return true;
                                              });
        xcb_flush(target_connection);
        xcb_set_selection_owner(display.connection(), source_window, atom("XdndSelection"), XCB_CURRENT_TIME);
        display.sync();
    }

    void TearDown() override {
        target.reset();
        if (target_connection) xcb_disconnect(target_connection);
    }

    xcb_window_t make_window(xcb_connection_t* c, int16_t x, int16_t y, bool map) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, x, y, 200, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        if (map) xcb_map_window(c, w);
        xcb_flush(c);
        return w;
    }

    xcb_atom_t atom(const char* name) {
        Reply reply(xcb_intern_atom_reply(display.connection(),
                                          xcb_intern_atom(display.connection(), 0, std::strlen(name), name), nullptr));
        return reply ? reinterpret_cast<xcb_intern_atom_reply_t*>(reply.get())->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    void send(const char* type, uint32_t d1, uint32_t d2, uint32_t d3, uint32_t d4) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = target_window;
        m.type = atom(type);
        m.data.data32[0] = source_window;
        m.data.data32[1] = d1;
        m.data.data32[2] = d2;
        m.data.data32[3] = d3;
        m.data.data32[4] = d4;
        xcb_send_event(display.connection(), 0, target_window, 0, reinterpret_cast<const char*>(&m));
        display.sync();
        pump_target();
    }

    void pump_target() {
        while (EventPtr e = PrivateDisplay::wait_event_on(target_connection, 100)) target->handle_event(*e);
    }

    // The next client message the source receives (answering selection
    // requests with `list` on the way).
    xcb_client_message_event_t source_receives(const std::string& list = {}) {
        for (int round = 0; round < 20; ++round) {
            while (EventPtr e = PrivateDisplay::wait_event_on(display.connection(), 100)) {
                const uint8_t type = e->response_type & 0x7f;
                if (type == XCB_CLIENT_MESSAGE) return reinterpret_cast<xcb_client_message_event_t&>(*e);
                if (type == XCB_SELECTION_REQUEST) answer(reinterpret_cast<xcb_selection_request_event_t&>(*e), list);
            }
            pump_target();
        }
        ADD_FAILURE() << "the source got no answer";
        return {};
    }

    void answer(const xcb_selection_request_event_t& request, const std::string& list) {
        xcb_change_property(display.connection(), XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                            request.target, 8, list.size(), list.data());
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = request.property;
        notify.time = request.time;
        xcb_send_event(display.connection(), 0, request.requestor, 0, reinterpret_cast<const char*>(&notify));
        display.sync();
    }

    using Reply = std::unique_ptr<void, FreeDeleter>;

    static constexpr uint32_t version_5 = 5u << 24;
    static constexpr uint32_t drop_position = (130u << 16) | 150u;  // root 130, 150 is 100, 110 in the target

    PrivateDisplay display;
    xcb_connection_t* target_connection = nullptr;
    xcb_window_t target_window = XCB_NONE;
    xcb_window_t source_window = XCB_NONE;
    std::unique_ptr<XdndTarget> target;
    Paths dropped;
    int32_t drop_x = -1;
    int32_t drop_y = -1;
};

TEST_F(XdndProtocol, FileDropReachesTheHandlerAtItsPosition) {
    send("XdndEnter", version_5, atom("text/plain"), atom("text/uri-list"), 0);
    send("XdndPosition", 0, drop_position, XCB_CURRENT_TIME, atom("XdndActionCopy"));
    const xcb_client_message_event_t status = source_receives();
    EXPECT_EQ(status.type, atom("XdndStatus"));
    EXPECT_EQ(status.data.data32[1] & 1, 1u) << "a file drag is accepted";
    EXPECT_EQ(status.data.data32[4], atom("XdndActionCopy"));

    send("XdndDrop", 0, XCB_CURRENT_TIME, 0, 0);
    const xcb_client_message_event_t finished =
        source_receives("file:///tmp/one%20kick.wav\r\nhttp://x/y\r\nfile:///tmp/two.wav\r\n");
    EXPECT_EQ(finished.type, atom("XdndFinished"));
    EXPECT_EQ(finished.data.data32[1] & 1, 1u);
    EXPECT_EQ(dropped, (Paths{"/tmp/one kick.wav", "/tmp/two.wav"}));
    EXPECT_EQ(drop_x, 100);
    EXPECT_EQ(drop_y, 110);
}

TEST_F(XdndProtocol, DragWithoutFilesIsRefused) {
    send("XdndEnter", version_5, atom("text/plain"), atom("UTF8_STRING"), 0);
    send("XdndPosition", 0, drop_position, XCB_CURRENT_TIME, atom("XdndActionCopy"));
    EXPECT_EQ(source_receives().data.data32[1] & 1, 0u);
    send("XdndDrop", 0, XCB_CURRENT_TIME, 0, 0);
    const xcb_client_message_event_t finished = source_receives();
    EXPECT_EQ(finished.type, atom("XdndFinished"));
    EXPECT_EQ(finished.data.data32[1] & 1, 0u);
    EXPECT_TRUE(dropped.empty());
}

TEST_F(XdndProtocol, ListWithoutLocalFilesFinishesUnaccepted) {
    send("XdndEnter", version_5, atom("text/uri-list"), 0, 0);
    send("XdndPosition", 0, drop_position, XCB_CURRENT_TIME, atom("XdndActionCopy"));
    source_receives();
    send("XdndDrop", 0, XCB_CURRENT_TIME, 0, 0);
    const xcb_client_message_event_t finished = source_receives("file://elsewhere/etc/passwd\r\n");
    EXPECT_EQ(finished.data.data32[1] & 1, 0u);
    EXPECT_EQ(drop_x, -1) << "the handler must not run";
}

}  // namespace
}  // namespace jsfx::x11
