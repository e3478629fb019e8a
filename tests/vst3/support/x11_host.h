#pragma once
// The host's side of the X display in a test: a connection of its own and
// a top-level window that editors are embedded into, with the questions a
// test asks the server (children, geometry, pixels).
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace jsfx::test {

class X11Host {
public:
    // Whether $DISPLAY names a server we can reach.
    static bool display_available();

    X11Host(int32_t width = 1200, int32_t height = 1000);
    ~X11Host();
    X11Host(const X11Host&) = delete;
    X11Host& operator=(const X11Host&) = delete;

    // The parent window to hand to IPlugView::attached.
    void* parent_handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(parent_)); }
    uint32_t parent() const { return parent_; }
    std::vector<uint32_t> children() const;
    struct Geometry {
        int32_t width = 0, height = 0;
    };
    Geometry geometry(uint32_t window) const;
    // The window's pixels as 0xRRGGBB (a 24- or 32-bit TrueColor screen).
    std::vector<uint32_t> pixels(uint32_t window, int32_t width, int32_t height) const;
    // One pixel of the window, or nothing when it cannot be read.
    std::optional<uint32_t> pixel(uint32_t window, int32_t x, int32_t y) const;
    void destroy_parent();
    void unmap_map(uint32_t window);

private:
    xcb_connection_t* connection_;
    xcb_window_t parent_ = 0;
};

}  // namespace jsfx::test
