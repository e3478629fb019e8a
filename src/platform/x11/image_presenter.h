#pragma once
// Puts the view's picture into the window. The picture is converted into an
// X image of the window's visual once per change and kept, so an Expose
// only sends it again; told which rows changed, it converts and sends only
// those. With MIT-SHM (a local server that accepts the attach) the image
// lives in a shared segment and one request per band of rows shows it;
// otherwise plain put-image requests carry the rows in chunks below the
// server's request limit.
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/view_platform.h"
#include "platform/x11/window.h"

namespace jsfx::x11 {

// Rows `first` to `first + count` of an image, sent in one request.
struct RowChunk {
    int32_t first = 0;
    int32_t count = 0;
};
// How plain put-image requests split an image of `height` rows of `stride`
// bytes so that each stays within `max_request_bytes` (at least one row
// per request).
std::vector<RowChunk> row_chunks(size_t stride, int32_t height, uint32_t max_request_bytes);

class ImagePresenter {
public:
    enum class Transport { shared_memory, plain };

    // `transport` plain never tries MIT-SHM.
    explicit ImagePresenter(Window& window, Transport transport = Transport::shared_memory);
    ~ImagePresenter();
    ImagePresenter(const ImagePresenter&) = delete;
    ImagePresenter& operator=(const ImagePresenter&) = delete;

    // Shows `pixels` (width by height, rows row_span apart); converts them
    // first when `changed` or when the kept image has another size.
    void show(const uint32_t* pixels, int32_t width, int32_t height, int32_t row_span, bool changed);
    // Shows `pixels` of which only the rows in `changed` (top to bottom,
    // not overlapping) differ from the last call: only those are converted
    // and sent. All rows are when the kept image has another size or none;
    // nothing is converted, and the kept image is sent again, when
    // `changed` is empty.
    void show_rows(const uint32_t* pixels, int32_t width, int32_t height, int32_t row_span,
                   std::span<const platform::RowBand> changed);
    // Sends the kept image again (after an Expose); black when there is none.
    void repaint();
    // Forgets the kept image and paints the window black.
    void show_black();
    bool uses_shared_memory() const { return shm_usable_; }

private:
    bool prepare(int32_t width, int32_t height);
    bool attach_segment(size_t bytes);
    void detach_segment();
    // Waits until the server has read the shared segment's last puts (the
    // reply to the request sent after them has mostly arrived by then).
    void wait_for_put();
    // After the puts of one show: the request whose reply tells they were
    // read, when they came from the segment, and the flush.
    void finish_puts();
    void convert(const uint32_t* pixels, int32_t row_span, platform::RowBand band);
    // Sends the kept image's rows in `band`.
    void put(platform::RowBand band);
    // Sends the whole kept image and blackens the window around it.
    void put_all();
    void fill_outside(int32_t width, int32_t height);

    Window& window_;
    xcb_gcontext_t gc_ = XCB_NONE;
    bool shm_usable_ = false;
    // The kept image.
    int32_t width_ = 0;
    int32_t height_ = 0;
    size_t stride_ = 0;
    uint8_t* data_ = nullptr;
    std::vector<uint8_t> plain_;
    // The shared segment, when in use.
    int shm_id_ = -1;
    uint8_t* shm_address_ = nullptr;
    size_t shm_bytes_ = 0;
    xcb_shm_seg_t shm_seg_ = 0;
    // The server may still read the segment until the reply to this comes.
    xcb_get_input_focus_cookie_t put_fence_{};
    bool put_pending_ = false;
};

}  // namespace jsfx::x11
