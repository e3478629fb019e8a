/*
 * Keeps a converted copy of the view's picture in the window's pixel format and sends it with
 * PutImage requests, either from a System V shared segment attached through MIT-SHM or from a heap
 * buffer split into chunks below the server's request limit. show_rows() decides what gets
 * converted: every row when the size changes or no image is kept, only the changed bands
 * otherwise, and nothing when no band changed. The segment may only be written again after the
 * server has read the last puts from it; finish_puts() marks that point with a GetInputFocus
 * fence, and wait_for_put() waits on it. A failed attach switches to the heap buffer for the rest
 * of the presenter's life.
 */
#include "platform/x11/image_presenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace jsfx::x11 {

namespace {

// Bytes of a PutImage request before its data.
constexpr uint32_t put_image_header_bytes = 24;
// Changed bands this few rows apart go to the server as one: a request
// less is worth more than converting a few unchanged rows again.
constexpr int32_t band_join_gap = 4;

bool server_has_shm(xcb_connection_t* c) {
    xcb_shm_query_version_reply_t* reply = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    // A null reply means the server lacks the extension or the query failed; either way shared
    // memory stays off.
    const bool ok = reply != nullptr;
    std::free(reply);
    return ok;
}

int32_t rows_per_request(size_t stride, uint32_t max_request_bytes) {
    const size_t room = max_request_bytes > put_image_header_bytes ? max_request_bytes - put_image_header_bytes : 0;
    // Example: a 262144-byte limit and a 4000-byte stride give (262144 - 24) / 4000 = 65 rows. A
    // zero stride, or room for less than one row, still gives at least 1.
    const size_t rows = stride ? room / stride : 1;
    return static_cast<int32_t>(std::clamp<size_t>(rows, 1, INT32_MAX));
}

}  // namespace

std::vector<RowChunk> row_chunks(size_t stride, int32_t height, uint32_t max_request_bytes) {
    const int32_t per_request = rows_per_request(stride, max_request_bytes);
    std::vector<RowChunk> chunks;
    // The last chunk takes whatever rows remain: 150 rows at 65 per request give {0,65}, {65,65},
    // {130,20}. A height of 0 or less gives no chunks.
    for (int32_t y = 0; y < height; y += per_request) chunks.push_back({y, std::min(per_request, height - y)});
    return chunks;
}

ImagePresenter::ImagePresenter(Window& window, Transport transport) : window_(window) {
    xcb_connection_t* c = window_.connection().get();
    gc_ = xcb_generate_id(c);
    // The values follow the bit order of the mask: the foreground is black, which fill_outside
    // paints with, and graphics exposures are off.
    const uint32_t values[] = {window_.screen().black_pixel, 0};
    xcb_create_gc(c, gc_, window_.id(), XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
    // Transport::plain skips the server query entirely.
    shm_usable_ = transport == Transport::shared_memory && server_has_shm(c);
}

ImagePresenter::~ImagePresenter() {
    detach_segment();
    // On a broken connection, no more requests are sent.
    if (!window_.connection().broken()) {
        xcb_free_gc(window_.connection().get(), gc_);
        window_.connection().flush();
    }
}

bool ImagePresenter::attach_segment(size_t bytes) {
    xcb_connection_t* c = window_.connection().get();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    // A checked request and a round trip, so a refused attach is known before any put uses the
    // segment.
    xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, seg, static_cast<uint32_t>(id), 0));
    // Marked for removal now: it goes away once both sides have detached,
    // even if this process dies.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        // The segment is already marked for removal, so detaching it here also frees it.
        shmdt(address);
        return false;
    }
    shm_id_ = id;
    shm_address_ = static_cast<uint8_t*>(address);
    shm_bytes_ = bytes;
    shm_seg_ = seg;
    return true;
}

void ImagePresenter::detach_segment() {
    if (!shm_address_) return;
    // The server may still be reading the segment for the last puts.
    wait_for_put();
    Connection& connection = window_.connection();
    if (!connection.broken()) {
        xcb_shm_detach(connection.get(), shm_seg_);
        connection.sync();  // the server lets go of the segment before we do
    }
    shmdt(shm_address_);
    shm_address_ = nullptr;
    shm_id_ = -1;
    shm_bytes_ = 0;
}

void ImagePresenter::wait_for_put() {
    if (!put_pending_) return;
    put_pending_ = false;
    // Blocks until the fence reply arrives, then frees it unread.
    std::free(xcb_get_input_focus_reply(window_.connection().get(), put_fence_, nullptr));
}

void ImagePresenter::finish_puts() {
    // Only puts from the segment need a fence; the flush happens in both cases.
    if (shm_usable_ && data_ == shm_address_) {
        xcb_connection_t* c = window_.connection().get();
        // Only one fence is kept: the newer one comes after every earlier put, so the older reply
        // is dropped unread.
        if (put_pending_) xcb_discard_reply(c, put_fence_.sequence);  // the new reply comes later
        put_fence_ = xcb_get_input_focus(c);
        put_pending_ = true;
    }
    window_.connection().flush();
}

bool ImagePresenter::prepare(int32_t width, int32_t height) {
    const PixelFormat& format = window_.format();
    stride_ = row_bytes(format, width);
    const size_t bytes = stride_ * static_cast<size_t>(height);
    width_ = width;
    height_ = height;
    if (shm_usable_) {
        // Rows of the segment are about to be rewritten, so the server must be done reading them
        // first.
        wait_for_put();
        // The segment only grows; a smaller image reuses the current one.
        if (bytes > shm_bytes_) {
            detach_segment();
            // Room to grow a little without a new segment at every resize step.
            if (!attach_segment(bytes + bytes / 4)) shm_usable_ = false;  // plain from now on
        }
        if (shm_usable_) {
            data_ = shm_address_;
            return true;
        }
    }
    plain_.resize(bytes);
    data_ = plain_.data();
    // Every path of prepare returns true, so the failure branch in show_rows is never taken.
    return true;
}

void ImagePresenter::show(const uint32_t* pixels, int32_t width, int32_t height, int32_t row_span, bool changed) {
    const platform::RowBand all{0, height};
    // changed false passes an empty span, which resends the kept image without converting it,
    // unless the size differs.
    show_rows(pixels, width, height, row_span, changed ? std::span(&all, 1) : std::span<const platform::RowBand>());
}

void ImagePresenter::show_rows(const uint32_t* pixels, int32_t width, int32_t height, int32_t row_span,
                               std::span<const platform::RowBand> changed) {
    if (window_.gone()) return;
    // A null or empty picture blackens the window and drops the kept image, so the next picture
    // gets fully converted.
    if (!pixels || width < 1 || height < 1) {
        show_black();
        return;
    }
    // A new size, or no kept image, means a full convert and send whatever `changed` says.
    if (width != width_ || height != height_ || !data_) {
        if (!prepare(width, height)) return;
        convert(pixels, row_span, {0, height});
        put_all();
        return;
    }
    if (changed.empty()) {
        put_all();
        return;
    }
    if (shm_usable_) wait_for_put();
    for (size_t i = 0; i < changed.size();) {
        // Bands a few rows apart join; the rows between are unchanged, so
        // converting them again writes what the image holds already.
        platform::RowBand band = changed[i++];
        // Example: bands {10,5} and {18,3} are 18 - 15 = 3 rows apart, which is within 4, so they
        // become {10,11}. Bands that overlap give a negative gap and join as well.
        while (i < changed.size() && changed[i].first - (band.first + band.count) <= band_join_gap) {
            band.count = changed[i].first + changed[i].count - band.first;
            ++i;
        }
        band.first = std::clamp(band.first, 0, height);
        // Bands are clipped to the image; a band wholly below the bottom ends up with count 0 and
        // is skipped.
        band.count = std::clamp(band.count, 0, height - band.first);
        if (band.count == 0) continue;
        convert(pixels, row_span, band);
        put(band);
    }
    finish_puts();
}

void ImagePresenter::convert(const uint32_t* pixels, int32_t row_span, platform::RowBand band) {
    const PixelFormat& format = window_.format();
    for (int32_t y = band.first; y < band.first + band.count; ++y)
        convert_row(format, pixels + static_cast<size_t>(y) * row_span, width_, data_ + stride_ * y);
}

void ImagePresenter::repaint() {
    if (window_.gone()) return;
    if (!data_) {
        show_black();
        return;
    }
    put_all();
}

void ImagePresenter::show_black() {
    if (window_.gone()) return;
    // data_ set to null makes the next show_rows prepare and convert everything again; the shared
    // segment stays attached.
    width_ = height_ = 0;
    data_ = nullptr;
    // With a picture size of 0, the first rectangle covers the whole window and the second is
    // skipped.
    fill_outside(0, 0);
    window_.connection().flush();
}

void ImagePresenter::put(platform::RowBand band) {
    xcb_connection_t* c = window_.connection().get();
    const PixelFormat& format = window_.format();
    if (shm_usable_ && data_ == shm_address_) {
        // The source's total width is the row's full pixel width, padding included: for example, a
        // 4096-byte stride at 32 bits per pixel is 1024. Source and destination use the same rows.
        xcb_shm_put_image(c, window_.id(), gc_, static_cast<uint16_t>(stride_ * 8 / format.bits_per_pixel),
                          static_cast<uint16_t>(height_), 0, static_cast<uint16_t>(band.first),
                          static_cast<uint16_t>(width_), static_cast<uint16_t>(band.count), 0,
                          static_cast<int16_t>(band.first), format.depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shm_seg_, 0);
        return;
    }
    const int32_t per_request = rows_per_request(stride_, window_.connection().max_request_bytes());
    // The plain path puts a copy of the rows into each request, in chunks that stay under the
    // limit from rows_per_request.
    for (int32_t first = band.first, end = band.first + band.count; first < end; first += per_request) {
        const int32_t count = std::min(per_request, end - first);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_.id(), gc_, static_cast<uint16_t>(width_),
                      static_cast<uint16_t>(count), 0, static_cast<int16_t>(first), 0, format.depth,
                      static_cast<uint32_t>(stride_ * count), data_ + stride_ * first);
    }
}

void ImagePresenter::put_all() {
    put({0, height_});
    // The black fill is only sent with a full put; puts of changed bands leave the area around the
    // picture as it was.
    fill_outside(width_, height_);
    finish_puts();
}

// The part of the window the picture does not cover is painted black.
void ImagePresenter::fill_outside(int32_t width, int32_t height) {
    // Example: an 800x600 window around a 640x480 picture gets a right strip at x 640 (160 by 600)
    // and a bottom strip at y 480 (640 by 120), which do not overlap. A picture at least as large
    // as the window gets no rectangles.
    const int32_t w = window_.width(), h = window_.height();
    xcb_rectangle_t rects[2];
    uint32_t count = 0;
    if (width < w) rects[count++] = {static_cast<int16_t>(width), 0, static_cast<uint16_t>(w - width), static_cast<uint16_t>(h)};
    if (height < h && width > 0)
        rects[count++] = {0, static_cast<int16_t>(height), static_cast<uint16_t>(std::min(width, w)),
                          static_cast<uint16_t>(h - height)};
    if (count) xcb_poly_fill_rectangle(window_.connection().get(), window_.id(), gc_, count, rects);
}

}  // namespace jsfx::x11
