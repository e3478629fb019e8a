#pragma once
// Copies between bitmaps: straight, scaled and rotated blits. Source and
// destination may be the same bitmap; rows are then read and written from the
// top down, so overlapping areas follow that order (gfx_blit copies an
// overlapping source rectangle aside first).
//
// Mode words are those of blend.h: the blend mode, 0x100 for bilinear
// filtering (scaled and rotated blits only) and 0x10000 to blend by the
// source pixels' alpha. A source pixel of alpha 0 leaves its destination
// alone under 0x10000. Destination pixels whose sample falls outside the
// source (or its rectangle's rounded-up right and bottom edge) stay as they
// were. Script-supplied sizes and positions of any magnitude are safe:
// a source rectangle whose coordinates are not finite or exceed +-2^30
// pixels draws nothing.
#include <cstdint>

#include "jsfx/gfx/image/bitmap.h"

namespace jsfx {

// Copies the sw by sh pixels from (sx, sy) of src to (dx, dy) of dest,
// clipped to both bitmaps. Copy mode without source alpha at an opacity of
// exactly 1 copies the words, at exactly 0.5 it takes the half shortcut.
void blit(Bitmap& dest, const Bitmap& src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
          float opacity, int mode);

// Stretches the source rectangle (sx, sy, sw, sh) over the destination
// rectangle (dx, dy, dw, dh). Destination pixel i of a row samples the source
// at sx + i * sw / dw (16.16 fixed point): nearest, bilinear, or, when
// filtering shrinks both sides by 1.7 or more, a 3 or 5 pixel box average.
// A negative width or height mirrors that axis: the result is the exact
// mirror image of the unmirrored blit.
void scaled_blit(Bitmap& dest, const Bitmap& src, int32_t dx, int32_t dy, int32_t dw, int32_t dh, float sx, float sy,
                 float sw, float sh, float opacity, int mode);

// Like scaled_blit, turned clockwise by `angle` radians about the
// destination rectangle's centre, which shows the source rectangle's centre
// moved by (rot_x, rot_y) source pixels. Each destination pixel samples the
// source at the image of its own centre, so quarter and half turns move
// whole pixels. With clip_to_source only the source rectangle is read,
// else the whole source bitmap.
void rotated_blit(Bitmap& dest, const Bitmap& src, int32_t dx, int32_t dy, int32_t dw, int32_t dh, float sx, float sy,
                  float sw, float sh, float angle, bool clip_to_source, float opacity, int mode, float rot_x,
                  float rot_y);

}  // namespace jsfx
