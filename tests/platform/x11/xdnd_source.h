#pragma once
// The source side of an XDND drag for tests: a window of its own on the
// private display's connection that owns XdndSelection, sends the drag's
// messages to a target window and answers the target's request for the
// data with a given text/uri-list.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/x11/private_display.h"

namespace jsfx::x11 {

class XdndSource {
public:
    static constexpr uint32_t version_5 = 5u << 24;

    // `serve_target` reads the target's events (it runs while the source waits).
    XdndSource(PrivateDisplay& display, xcb_window_t target, std::function<void()> serve_target)
        : display_(display), c_(display.connection()), target_(target), serve_target_(std::move(serve_target)) {
        const xcb_screen_t* screen = display.screen();
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_set_selection_owner(c_, window_, atom("XdndSelection"), XCB_CURRENT_TIME);
        display.sync();
    }

    xcb_atom_t atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // One drag message to the target (data32[0] is always the source window).
    void send(const char* type, uint32_t d1, uint32_t d2, uint32_t d3, uint32_t d4) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = target_;
        m.type = atom(type);
        m.data.data32[0] = window_;
        m.data.data32[1] = d1;
        m.data.data32[2] = d2;
        m.data.data32[3] = d3;
        m.data.data32[4] = d4;
        xcb_send_event(c_, 0, target_, 0, reinterpret_cast<const char*>(&m));
        display_.sync();
        serve_target_();
    }

    // Enter offering `types`, then a position at root (x, y).
    void enter_at(std::initializer_list<const char*> types, uint16_t x, uint16_t y) {
        uint32_t offered[3] = {};
        size_t i = 0;
        for (const char* t : types) offered[i++] = atom(t);
        send("XdndEnter", version_5, offered[0], offered[1], offered[2]);
        send("XdndPosition", 0, uint32_t(x) << 16 | y, XCB_CURRENT_TIME, atom("XdndActionCopy"));
    }

    // The next client message the source receives, answering the target's
    // selection requests with `list` on the way.
    xcb_client_message_event_t receive(const std::string& list = {}) {
        for (int round = 0; round < 20; ++round) {
            while (EventPtr e = PrivateDisplay::wait_event_on(c_, 100)) {
                const uint8_t type = e->response_type & 0x7f;
                if (type == XCB_CLIENT_MESSAGE) return reinterpret_cast<xcb_client_message_event_t&>(*e);
                if (type == XCB_SELECTION_REQUEST) answer(reinterpret_cast<xcb_selection_request_event_t&>(*e), list);
            }
            serve_target_();
        }
        ADD_FAILURE() << "the source got no answer";
        return {};
    }

private:
    void answer(const xcb_selection_request_event_t& request, const std::string& list) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, request.property, request.target, 8,
                            static_cast<uint32_t>(list.size()), list.data());
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = request.property;
        notify.time = request.time;
        xcb_send_event(c_, 0, request.requestor, 0, reinterpret_cast<const char*>(&notify));
        display_.sync();
    }

    PrivateDisplay& display_;
    xcb_connection_t* c_;
    xcb_window_t target_;
    std::function<void()> serve_target_;
    xcb_window_t window_ = XCB_NONE;
};

}  // namespace jsfx::x11
