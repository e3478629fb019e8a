/*
 * Checks the drop target in two ways: the uri-list decoder on its own, for the paths it keeps,
 * refuses and bounds, and a full XDND exchange between an XdndSource on the private display's
 * connection and an XdndTarget on a second connection. Both sides run on one thread: after each
 * message, the source's callback feeds the target connection's events to handle_event, and receive
 * keeps doing so until a client message comes back. The drop handler records the paths and the
 * target-relative position it is given.
 */
#include "platform/x11/xdnd.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/x11/private_display.h"
#include "platform/x11/xdnd_source.h"

namespace jsfx::x11 {
namespace {

using Paths = std::vector<std::string>;

TEST(XdndUriList, DecodesLocalFilePaths) {
    struct Case {
        const char* name;
        std::string list;
        Paths paths;
    };
    // A decoded NUL or newline, a raw control byte or a malformed escape drops only its own line,
    // as the encoded NUL case shows by still keeping the /ok that follows it.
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
    // The list is ten lines longer than the limit, so only the first max_dropped_paths lines are
    // kept, in list order, and the last one kept ends in max_dropped_paths - 1.
    for (size_t i = 0; i < max_dropped_paths + 10; ++i) many += "file:///f" + std::to_string(i) + "\r\n";
    const Paths kept = file_paths_from_uri_list(many, "");
    ASSERT_EQ(kept.size(), max_dropped_paths);
    EXPECT_EQ(kept.back(), "/f" + std::to_string(max_dropped_paths - 1));

    // With its leading slash, this path is exactly max_path_bytes long and is kept; one more byte
    // drops it.
    const std::string longest(max_path_bytes - 1, 'x');
    EXPECT_EQ(file_paths_from_uri_list("file:///" + longest, "").size(), 1u);
    EXPECT_TRUE(file_paths_from_uri_list("file:///" + longest + "y", "").empty());
    // Escapes count as the byte they decode to.
    std::string escaped = "file:///";
    // Each %41 decodes to one byte, so this path has the longest kept length even though its URI
    // is about three times as long.
    for (size_t i = 0; i + 1 < max_path_bytes; ++i) escaped += "%41";
    EXPECT_EQ(file_paths_from_uri_list(escaped, "").size(), 1u);

    // Nothing past the size limit is read, not even a complete line.
    std::string huge(max_uri_list_bytes, '#');
    // The comment line alone fills max_uri_list_bytes, so the file line after it lies past the
    // limit.
    huge += "\nfile:///late\n";
    EXPECT_TRUE(file_paths_from_uri_list(huge, "").empty());
}

// A drag source talking XDND to a target window on another connection of
// the same private display.
class XdndProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display.ok()) GTEST_SKIP() << display.error();
        std::string error;
        target_client = Connection::open(error);
        ASSERT_TRUE(target_client) << error;
        target_connection = target_client->get();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(target_connection)).data;
        target_window = xcb_generate_id(target_connection);
        xcb_create_window(target_connection, XCB_COPY_FROM_PARENT, target_window, screen->root, 30, 40, 200, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(target_connection, target_window);
        // The handler stores what it gets and returns true, so a drop_x still at -1 later shows
        // that it never ran.
        target = std::make_unique<XdndTarget>(*target_client, target_window,
                                              [this](Paths paths, int32_t x, int32_t y) {
                                                  dropped = std::move(paths);
                                                  drop_x = x;
                                                  drop_y = y;
                                                  return true;
                                              });
        xcb_flush(target_connection);
        // The callback waits up to 100 ms for each event, so it returns once the target connection
        // has been quiet for that long.
        source = std::make_unique<XdndSource>(display, target_window, [this] {
            while (EventPtr e = PrivateDisplay::wait_event_on(target_connection, 100)) target->handle_event(*e);
        });
    }

    void TearDown() override {
        // The target holds a reference to target_client, so the connection is released last.
        source.reset();
        target.reset();
        target_client.reset();
    }

    // Root (130, 150) is (100, 110) in the target.
    static constexpr uint16_t root_x = 130, root_y = 150;

    PrivateDisplay display;
    std::unique_ptr<Connection> target_client;
    xcb_connection_t* target_connection = nullptr;
    xcb_window_t target_window = XCB_NONE;
    std::unique_ptr<XdndTarget> target;
    std::unique_ptr<XdndSource> source;
    Paths dropped;
    int32_t drop_x = -1;
    int32_t drop_y = -1;
};

TEST_F(XdndProtocol, FileDropReachesTheHandlerAtItsPosition) {
    source->enter_at({"text/plain", "text/uri-list"}, root_x, root_y);
    const xcb_client_message_event_t status = source->receive();
    EXPECT_EQ(status.type, source->atom("XdndStatus"));
    // Bit 0 of the status's second word is the accept flag, and the fifth word names the action.
    EXPECT_EQ(status.data.data32[1] & 1, 1u) << "a file drag is accepted";
    EXPECT_EQ(status.data.data32[4], source->atom("XdndActionCopy"));

    source->send("XdndDrop", 0, XCB_CURRENT_TIME, 0, 0);
    const xcb_client_message_event_t finished =
        source->receive("file:///tmp/one%20kick.wav\r\nhttp://x/y\r\nfile:///tmp/two.wav\r\n");
    EXPECT_EQ(finished.type, source->atom("XdndFinished"));
    EXPECT_EQ(finished.data.data32[1] & 1, 1u);
    EXPECT_EQ(dropped, (Paths{"/tmp/one kick.wav", "/tmp/two.wav"}));
    EXPECT_EQ(drop_x, 100);
    EXPECT_EQ(drop_y, 110);
}

TEST_F(XdndProtocol, DragWithoutFilesIsRefused) {
    source->enter_at({"text/plain", "UTF8_STRING"}, root_x, root_y);
    EXPECT_EQ(source->receive().data.data32[1] & 1, 0u);
    source->send("XdndDrop", 0, XCB_CURRENT_TIME, 0, 0);
    const xcb_client_message_event_t finished = source->receive();
    EXPECT_EQ(finished.type, source->atom("XdndFinished"));
    EXPECT_EQ(finished.data.data32[1] & 1, 0u);
    EXPECT_TRUE(dropped.empty());
}

TEST_F(XdndProtocol, ListWithoutLocalFilesFinishesUnaccepted) {
    source->enter_at({"text/uri-list"}, root_x, root_y);
    source->receive();
    source->send("XdndDrop", 0, XCB_CURRENT_TIME, 0, 0);
    // The list is fetched but holds only another host's file, so the handler never runs and the
    // finish reports the drop as not accepted.
    const xcb_client_message_event_t finished = source->receive("file://elsewhere/etc/passwd\r\n");
    EXPECT_EQ(finished.data.data32[1] & 1, 0u);
    EXPECT_EQ(drop_x, -1) << "the handler must not run";
}

}  // namespace
}  // namespace jsfx::x11
