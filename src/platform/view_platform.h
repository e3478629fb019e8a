#pragma once
// What the editor's view asks of the window it lives in, without naming the
// window system: showing the picture, the held modifier keys and modal
// pop-up menus. The X11 window (platform/x11) implements it; tests use
// a headless stand-in.
#include <cstdint>
#include <span>

namespace jsfx::platform {

// mouse_cap bits of the modifier keys.
inline constexpr int32_t modifier_control = 4;
inline constexpr int32_t modifier_shift = 8;
inline constexpr int32_t modifier_alt = 16;
inline constexpr int32_t modifier_super = 32;

// Rows `first` to `first + count - 1` of a picture.
struct RowBand {
    int32_t first = 0;
    int32_t count = 0;
};

class ViewPlatform {
public:
    virtual ~ViewPlatform() = default;

    // Shows `pixels` (width by height, rows `row_span` pixels apart, each
    // pixel A << 24 | R << 16 | G << 8 | B, alpha ignored). `changed` says
    // the pixels differ from the last call; without it the window may show
    // what it kept from before.
    virtual void present(const uint32_t* pixels, int32_t width, int32_t height, int32_t row_span,
                         bool changed) = 0;
    // The same, told which rows differ from the last call: `changed` lists
    // them in bands, top to bottom, without overlap; rows outside it are as
    // they were (when the size is the same). Empty: nothing changed. A
    // window may then send only those rows; by default it takes any band as
    // a change of the whole picture.
    virtual void present_rows(const uint32_t* pixels, int32_t width, int32_t height, int32_t row_span,
                              std::span<const RowBand> changed) {
        present(pixels, width, height, row_span, !changed.empty());
    }
    // Paints the whole window opaque black (no picture yet).
    virtual void present_black() = 0;
    // mouse_cap bits of the modifier keys held now (0 when unknown).
    virtual int32_t modifier_bits() const { return 0; }
    // Display pixels per window unit (1 on X11).
    virtual double backing_scale() const { return 1.0; }
    // Pops up a menu at a position in window units and waits for the
    // choice; the chosen item's number, 0 when dismissed.
    virtual int32_t show_menu(const char* text, double x, double y) { return 0; }
    // Handles the window events that a round trip of the view's last tick
    // read off the connection (its socket does not report them again).
    virtual void handle_queued_events() {}
};

}  // namespace jsfx::platform
