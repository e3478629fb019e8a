/*
 * Shows a pop-up menu built from its text description and blocks until the user picks an item or
 * dismisses the menu, returning the item's number or 0. MenuSession opens the top panel at the
 * requested point, grabs the pointer and keyboard, and then reads the parent's connection itself.
 * Exposures repaint panels, pointer motion and arrow keys move the highlight and open or close
 * submenus, and a release or Return on a choosable item ends the session. Open panels form a stack
 * in panels_, deepest last, each with its own popup window. Events the menu has no use for, and
 * input queued before the grab, go to the request's other_event.
 */
#include "platform/x11/popup_menu.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/text/cached_font.h"
#include "jsfx/gfx/text/font_face.h"
#include "jsfx/gfx/text/font_library.h"
#include "jsfx/gfx/image/pixel_ops.h"
#include "jsfx/gfx/text/text_render.h"
#include "platform/x11/connection.h"
#include "platform/x11/image_presenter.h"
#include "platform/x11/popup_menu_items.h"
#include "platform/x11/reply.h"
#include "platform/x11/window.h"

namespace jsfx::x11 {

namespace {

// Pixel size asked of the sans-serif face.
constexpr int32_t font_pixels = 14;
// Added to the line height for each item row.
constexpr int32_t item_extra_height = 6;
constexpr int32_t check_column = 20;    // left of the titles: room for the check mark
constexpr int32_t arrow_column = 20;    // right of the titles: room for the submenu arrow
constexpr int32_t min_panel_width = 80;
constexpr int32_t max_panel_width = 600;
// Pixels by which a submenu overlaps its parent's right edge.
constexpr int32_t submenu_overlap = 2;
// A grab another client holds may be a button still held there; retry briefly.
constexpr int grab_attempts = 20;
// With 20 tries and 10 ms pauses, the grab is given up after about 200 ms.
constexpr auto grab_retry_pause = std::chrono::milliseconds(10);
// Drawing mode passed to every fill and text call below.
constexpr uint32_t copy_mode = 0;
// Panels receive exposures for painting and pointer events; keys arrive through the keyboard grab.
constexpr uint32_t panel_event_mask =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;

// Colours are opaque 0xAARRGGBB values.
constexpr uint32_t colour_background = 0xFFF2F2F2;
constexpr uint32_t colour_border = 0xFF7A7A7A;
constexpr uint32_t colour_text = 0xFF141414;
constexpr uint32_t colour_disabled = 0xFF9A9A9A;
constexpr uint32_t colour_highlight = 0xFF3A6FD0;
constexpr uint32_t colour_highlight_text = 0xFFFFFFFF;
constexpr uint32_t colour_separator = 0xFFC8C8C8;


// The font the menu draws with: the system's sans-serif face, or the
// built-in 8 by 8 font when none is installed (font stays null).
struct MenuFont {
    std::unique_ptr<FontLibrary> library;
    std::unique_ptr<CachedFont> font;
    // The built-in font's height, kept when no face is found.
    int32_t line_height = 8;

    MenuFont() {
        library = std::make_unique<FontLibrary>();
        if (auto face = FontFace::create(*library, "sans-serif", font_pixels, false, false, false)) {
            line_height = face->line_height();
            font = std::make_unique<CachedFont>();
            font->set_face(std::move(face), 0);
        }
    }
};

// Only the item height follows the font; separator height and padding keep MenuMetrics' defaults.
MenuMetrics metrics_for(const MenuFont& font) {
    MenuMetrics metrics;
    metrics.item_height = font.line_height + item_extra_height;
    return metrics;
}

int32_t entry_height(const MenuEntry& entry, const MenuMetrics& metrics) {
    return entry.kind == MenuEntry::Kind::separator ? metrics.separator_height : metrics.item_height;
}

// One open level of the menu: its entries, where it is on the screen (root
// coordinates), its window and what shows its picture there.
struct Panel {
    const std::vector<MenuEntry>* entries = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    std::unique_ptr<Window> window;
    std::unique_ptr<ImagePresenter> presenter;  // destroyed before the window
    int highlighted = -1;

    // Right and bottom edges are exclusive.
    bool contains(int32_t rx, int32_t ry) const {
        return rx >= x && rx < x + width && ry >= y && ry < y + height;
    }
    // The offset within the panel is the padding plus the heights of the earlier entries; padding
    // 4 and two 20-pixel items put entry 2 at 44.
    int32_t entry_top(int index, const MenuMetrics& metrics) const {
        int32_t top = metrics.padding;
        for (int i = 0; i < index; ++i) top += entry_height((*entries)[i], metrics);
        return top;
    }
    // The entry at a point in root coordinates, -1 for none.
    int entry_at(int32_t rx, int32_t ry, const MenuMetrics& metrics) const {
        // Points in the top or bottom padding fall through the loop and give -1.
        if (!contains(rx, ry)) return -1;
        int32_t top = y + metrics.padding;
        for (size_t i = 0; i < entries->size(); ++i) {
            const int32_t h = entry_height((*entries)[i], metrics);
            if (ry >= top && ry < top + h) return static_cast<int>(i);
            top += h;
        }
        return -1;
    }
};

class MenuSession {
public:
    // font_ is declared before metrics_, so metrics_for sees a loaded font.
    MenuSession(const Window& parent, const PopupMenuRequest& request, std::vector<MenuEntry> entries)
        : parent_(parent),
          request_(request),
          connection_(parent.connection()),
          c_(connection_.get()),
          screen_(parent.screen()),
          entries_(std::move(entries)),
          metrics_(metrics_for(font_)) {}

    // The grabs are released first, then panels close deepest first, and the flush sends it all
    // before the caller resumes.
    ~MenuSession() {
        xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
        while (!panels_.empty()) close_last_panel();
        connection_.flush();
    }

    int32_t run() {
        // An empty menu opens no window and returns 0 at once.
        if (entries_.empty()) return 0;
        // The request's point is relative to the parent window, while panels are placed in root
        // coordinates.
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            c_, xcb_translate_coordinates(c_, parent_.id(), screen_.root, x_coordinate(request_.x),
                                          x_coordinate(request_.y)),
            nullptr));
        if (!origin) return 0;
        open_panel(&entries_, origin->dst_x, origin->dst_y);
        // The panel must exist first because both grabs are taken on its window. If grabbing
        // fails, the destructor closes the panel.
        if (!grab()) return 0;
        // Input queued just after the grab may already decide the menu, for example a click
        // outside it.
        if (auto result = pass_on_earlier_input()) return *result;
        return loop();
    }

private:
    bool grab() {
        for (int attempt = 0; attempt < grab_attempts; ++attempt) {
            // Owner events are on, so pointer events over the panels go to their own windows and
            // the rest report to the first panel.
            Reply<xcb_grab_pointer_reply_t> pointer(xcb_grab_pointer_reply(
                c_,
                xcb_grab_pointer(c_, 1, panels_.front().window->id(),
                                 XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                     XCB_EVENT_MASK_POINTER_MOTION,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                nullptr));
            if (pointer && pointer->status == XCB_GRAB_STATUS_SUCCESS) {
                const xcb_grab_keyboard_cookie_t cookie = xcb_grab_keyboard(
                    c_, 1, panels_.front().window->id(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
                Reply<xcb_grab_keyboard_reply_t> keyboard(xcb_grab_keyboard_reply(c_, cookie, nullptr));
                // The session needs both grabs or neither, so a keyboard failure gives the pointer
                // back before retrying.
                if (keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS) {
                    // This sequence number separates events meant for the editor from the menu's
                    // own.
                    grab_sequence_ = cookie.sequence;
                    return true;
                }
                xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
            }
            // A dead connection will never grant the grab, so retrying stops.
            if (connection_.broken()) return false;
            std::this_thread::sleep_for(grab_retry_pause);
        }
        return false;
    }

    // Events the server made before it took the grab were meant for the
    // editor (a key typed just before, the release of the opening click):
    // they go back to it instead of steering the menu. Input that came after
    // the grab, read in the same batch, is the menu's.
    std::optional<int32_t> pass_on_earlier_input() {
        // Only events already read from the socket are examined; nothing new is read here.
        while (Reply<xcb_generic_event_t> event{xcb_poll_for_queued_event(c_)}) {
            const uint8_t type = event->response_type & 0x7f;
            // The signed difference of 32-bit sequence numbers stays right across wraparound:
            // full_sequence 0xfffffffe against a grab at 1 gives -3, which counts as before the
            // grab.
            const bool before_grab = static_cast<int32_t>(event->full_sequence - grab_sequence_) < 0;
            // Exposures always go to the menu, whenever they were made, since panels need
            // painting.
            if (type == XCB_EXPOSE || !before_grab) {
                if (auto result = handle(*event)) return result;
            } else if (request_.other_event) {
                request_.other_event(*event);
            }
        }
        return std::nullopt;
    }

    int32_t loop() {
        for (;;) {
            // Drawing and other requests made for the last event reach the server before the wait
            // blocks.
            connection_.flush();
            Reply<xcb_generic_event_t> event(xcb_wait_for_event(c_));
            if (!event) return 0;  // the connection is gone
            if (auto result = handle(*event)) return *result;
        }
    }

    // The menu's answer once the event decides it.
    std::optional<int32_t> handle(const xcb_generic_event_t& event) {
        switch (event.response_type & 0x7f) {
            case XCB_EXPOSE: {
                const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
                for (Panel& panel : panels_) {
                    if (panel.window->id() == expose.window) {
                        panel.presenter->repaint();
                        return std::nullopt;
                    }
                }
                // An exposure for a window that is not a panel goes on to other_event.
                break;
            }
            case XCB_MOTION_NOTIFY: {
                const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
                hover(motion.root_x, motion.root_y);
                return std::nullopt;
            }
            case XCB_BUTTON_PRESS: {
                const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
                if (!panel_at(press.root_x, press.root_y)) return 0;  // a click outside dismisses
                pressed_inside_ = true;
                hover(press.root_x, press.root_y);
                return std::nullopt;
            }
            case XCB_BUTTON_RELEASE: {
                const auto& release = reinterpret_cast<const xcb_button_release_event_t&>(event);
                // The release of the click that opened the menu chooses nothing
                // until the pointer has moved onto an item.
                if (!pressed_inside_ && !moved_) return std::nullopt;
                Panel* panel = panel_at(release.root_x, release.root_y);
                // A release outside every panel does nothing; only a press outside dismisses the
                // menu.
                if (!panel) return std::nullopt;
                const int index = panel->entry_at(release.root_x, release.root_y, metrics_);
                // A release over padding, or over an entry that is not choosable, keeps the menu
                // open.
                if (index >= 0 && (*panel->entries)[index].choosable()) return (*panel->entries)[index].number;
                return std::nullopt;
            }
            case XCB_KEY_PRESS: {
                if (!request_.translate_key) return std::nullopt;
                const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
                // Only the virtual key matters; typed characters do not pick items.
                return on_key(request_.translate_key(key.detail, key.state).key);
            }
            case XCB_KEY_RELEASE:
            case XCB_ENTER_NOTIFY:
            case XCB_LEAVE_NOTIFY:
                // Key releases and crossings are swallowed rather than passed to the editor.
                return std::nullopt;
            default:
                break;
        }
        // Anything else, such as events for the editor's own windows, goes back to the caller.
        if (request_.other_event) request_.other_event(event);
        return std::nullopt;
    }

    std::optional<int32_t> on_key(platform::VirtualKey key) {
        // Keys act on the deepest open panel.
        Panel& panel = panels_.back();
        switch (key) {
            // Escape dismisses the whole menu, not just a submenu.
            case platform::VirtualKey::escape: return 0;
            case platform::VirtualKey::down: move_highlight(panel, 1); break;
            case platform::VirtualKey::up: move_highlight(panel, -1); break;
            case platform::VirtualKey::left:
                // The top panel never closes by key.
                if (panels_.size() > 1) close_last_panel();
                break;
            case platform::VirtualKey::right:
            case platform::VirtualKey::return_key:
            case platform::VirtualKey::enter: {
                // Nothing happens until an entry is highlighted, for example by a first Down.
                if (panel.highlighted < 0) break;
                const MenuEntry& entry = (*panel.entries)[panel.highlighted];
                // Right, Return and Enter all open a submenu and highlight its first selectable
                // entry; Right never chooses a plain item.
                if (entry.kind == MenuEntry::Kind::submenu && entry.selectable()) {
                    open_submenu(panels_.size() - 1, panel.highlighted);
                    move_highlight(panels_.back(), 1);
                } else if (key != platform::VirtualKey::right && entry.choosable()) {
                    return entry.number;
                }
                break;
            }
            default: break;
        }
        return std::nullopt;
    }

    void move_highlight(Panel& panel, int step) {
        const int count = static_cast<int>(panel.entries->size());
        int index = panel.highlighted;
        // The loop makes at most one pass over the entries, so a panel with nothing selectable
        // keeps its highlight and is not redrawn.
        for (int tries = 0; tries < count; ++tries) {
            // From no highlight, Down starts at the first entry and Up at the last. Otherwise the
            // index wraps, so 4 + 1 in a five-entry panel gives 0.
            index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
            if ((*panel.entries)[index].selectable()) {
                panel.highlighted = index;
                draw(panel);
                return;
            }
        }
    }

    Panel* panel_at(int32_t rx, int32_t ry) {
        // The search runs deepest first because a submenu overlaps its parent and the topmost
        // panel must win.
        for (auto it = panels_.rbegin(); it != panels_.rend(); ++it) {
            if (it->contains(rx, ry)) return &*it;
        }
        return nullptr;
    }

    void hover(int32_t rx, int32_t ry) {
        Panel* panel = panel_at(rx, ry);
        // Outside every panel, the highlights and open submenus stay as they are.
        if (!panel) return;
        // The panel's level is its index in panels_.
        const size_t level = static_cast<size_t>(panel - panels_.data());
        const int index = panel->entry_at(rx, ry, metrics_);
        const bool selectable = index >= 0 && (*panel->entries)[index].selectable();
        // Padding, and entries that are not selectable, clear the highlight.
        const int highlighted = selectable ? index : -1;
        // moved_ records that the pointer has rested on a selectable entry, which lets a later
        // release choose.
        if (highlighted >= 0) moved_ = true;
        // An unchanged highlight keeps deeper panels open, so moving along a submenu's title does
        // not reopen the submenu.
        if (panel->highlighted == highlighted) return;
        while (panels_.size() > level + 1) close_last_panel();
        Panel& current = panels_[level];
        current.highlighted = highlighted;
        draw(current);
        if (highlighted >= 0 && (*current.entries)[highlighted].kind == MenuEntry::Kind::submenu) {
            open_submenu(level, highlighted);
        }
    }

    void open_submenu(size_t level, int index) {
        while (panels_.size() > level + 1) close_last_panel();
        const Panel& parent = panels_[level];
        const MenuEntry& entry = (*parent.entries)[index];
        // A submenu with no entries opens no panel.
        if (entry.entries.empty()) return;
        // The new panel overlaps the parent's right edge and is raised by the padding, so its
        // first entry lines up with the title. A parent at y 100 with the title's top at 30 and
        // padding 4 gives y 126.
        open_panel(&entry.entries, parent.x + parent.width - submenu_overlap,
                   parent.y + parent.entry_top(index, metrics_) - metrics_.padding);
    }

    void open_panel(const std::vector<MenuEntry>* entries, int32_t x, int32_t y) {
        Panel panel;
        panel.entries = entries;
        int32_t widest = 0;
        panel.height = 2 * metrics_.padding;
        for (const MenuEntry& entry : *entries) {
            panel.height += entry_height(entry, metrics_);
            if (entry.kind != MenuEntry::Kind::separator) {
                widest = std::max<int32_t>(widest, static_cast<int32_t>(measure_text(font_.font.get(), entry.title).width));
            }
        }
        // A widest title of 150 gives 150 + 20 + 20 = 190; any result is kept between 80 and 600.
        panel.width = std::clamp(widest + check_column + arrow_column, min_panel_width, max_panel_width);
        // X window sizes are 16-bit, so a very long menu is cut off.
        panel.height = std::min<int32_t>(panel.height, INT16_MAX);
        // Keep the panel on the screen.
        panel.x = std::clamp<int32_t>(x, 0, std::max<int32_t>(0, screen_.width_in_pixels - panel.width));
        panel.y = std::clamp<int32_t>(y, 0, std::max<int32_t>(0, screen_.height_in_pixels - panel.height));

        // The window is made at the clamped position, so the stored x and y match what is on
        // screen.
        panel.window = Window::create_popup(parent_, panel.x, panel.y, panel.width, panel.height, panel_event_mask);
        panel.presenter = std::make_unique<ImagePresenter>(*panel.window, ImagePresenter::Transport::plain);
        panels_.push_back(std::move(panel));
        draw(panels_.back());
    }

    void close_last_panel() {
        // Popping destroys the panel's presenter and then its window.
        panels_.pop_back();
        if (!panels_.empty()) {
            // The parent's highlighted submenu title stays lit while open only.
            draw(panels_.back());
        }
    }

    void draw(const Panel& panel) {
        // Each draw repaints the whole panel into a fresh bitmap.
        MemBitmap bitmap(panel.width, panel.height);
        fill_rect(bitmap, 0, 0, panel.width, panel.height, colour_background, 1, copy_mode);
        draw_rect(bitmap, 0, 0, panel.width - 1, panel.height - 1, colour_border, 1, copy_mode);
        int32_t top = metrics_.padding;
        for (size_t i = 0; i < panel.entries->size(); ++i) {
            const MenuEntry& entry = (*panel.entries)[i];
            const int32_t h = entry_height(entry, metrics_);
            if (entry.kind == MenuEntry::Kind::separator) {
                // A separator is a one-pixel line across the middle of its row, 4 pixels in from
                // each side.
                fill_rect(bitmap, 4, top + h / 2, panel.width - 8, 1, colour_separator, 1, copy_mode);
            } else {
                const bool lit = static_cast<int>(i) == panel.highlighted;
                // The highlight fills the row inside the one-pixel border.
                if (lit) fill_rect(bitmap, 1, top, panel.width - 2, h, colour_highlight, 1, copy_mode);
                // Disabled text keeps its grey even when highlighted.
                const uint32_t ink = entry.disabled ? colour_disabled : lit ? colour_highlight_text : colour_text;
                // Titles sit between the check column and the arrow column, vertically centred in
                // the row.
                TextBox box{check_column, top, panel.width - arrow_column, top + h};
                render_text(bitmap, box, font_.font.get(), entry.title, ink, 1, copy_mode,
                            text_flags::vcenter, nullptr);
                if (entry.checked) draw_check(bitmap, 6, top + h / 2, ink);
                if (entry.kind == MenuEntry::Kind::submenu) draw_arrow(bitmap, panel.width - 12, top + h / 2, ink);
            }
            top += h;
        }
        // The finished bitmap is handed to the presenter to show on the panel's window.
        panel.presenter->show(bitmap.row(0), bitmap.width(), bitmap.height(), bitmap.row_span(), true);
    }

    static void draw_check(Bitmap& bitmap, int32_t x, int32_t y, uint32_t ink) {
        // Two strokes of 2x2 squares: three steps down and to the right, then five steps up and to
        // the right.
        for (int i = 0; i < 3; ++i) fill_rect(bitmap, x + i, y + i - 1, 2, 2, ink, 1, copy_mode);
        for (int i = 0; i < 5; ++i) fill_rect(bitmap, x + 3 + i, y + 1 - i, 2, 2, ink, 1, copy_mode);
    }

    static void draw_arrow(Bitmap& bitmap, int32_t x, int32_t y, uint32_t ink) {
        // Four columns, 7, 5, 3 and 1 pixels tall and centred on y, form a triangle pointing
        // right.
        for (int i = 0; i < 4; ++i) fill_rect(bitmap, x + i, y - 3 + i, 1, 7 - 2 * i, ink, 1, copy_mode);
    }

    const Window& parent_;
    const PopupMenuRequest& request_;
    Connection& connection_;
    xcb_connection_t* c_;
    uint32_t grab_sequence_ = 0;  // the keyboard grab's request
    const xcb_screen_t& screen_;
    std::vector<MenuEntry> entries_;
    MenuFont font_;
    MenuMetrics metrics_;
    std::vector<Panel> panels_;
    // Set by a press inside a panel; like moved_, it lets a release choose.
    bool pressed_inside_ = false;
    bool moved_ = false;
};

}  // namespace

int32_t run_popup_menu(const Window& parent, const PopupMenuRequest& request, std::string_view text) {
    // A parent window that is gone shows nothing and returns 0.
    if (parent.gone()) return 0;
    MenuSession session(parent, request, parse_menu(text));
    return session.run();
}

// Loads the menu font only to measure it, so these metrics match those of a shown menu.
MenuMetrics popup_menu_metrics() { return metrics_for(MenuFont()); }

}  // namespace jsfx::x11
