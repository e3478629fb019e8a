// The edge step: an edge's walk down the rows it crosses, adding the area
// it covers in each of them. The edges of a small shape are walked row by
// row together. Each cell still receives its edges' additions in the
// shape's order (a row's edges are visited in that order, and one edge adds
// to a cell at most once per row), so the sums are the same floats as
// walking one edge after the other. Two edges at a time are worked out in
// the two lanes of SSE2 registers with the operations step_row does one at
// a time, so their results are the same doubles.
#include <algorithm>
#include <climits>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "jsfx/gfx/hq/accumulator.h"
#include "jsfx/gfx/hq/edge_math.h"
#include "jsfx/gfx/hq/touched_bits.h"

namespace jsfx {

namespace {

using hq_bits::set_bits;
using hq_bits::set_few_bits;
using hq_bits::set_short_run;
using hq_math::ceil_of;
using hq_math::clamp_to;
using hq_math::floor_of;

// Two edges walked together mark the cells between them as touched when
// they lie this close; farther apart, each marks its own.
constexpr int32_t max_cells_marked_between = hq_bits::max_short_run;
// Shapes at most this many rows high have their rows fetched ahead.
constexpr double max_rows_fetched_ahead = 64;

#if defined(__SSE2__)

inline double lane_of(__m128d v, int lane) { return _mm_cvtsd_f64(lane == 0 ? v : _mm_unpackhi_pd(v, v)); }
inline float float_lane(__m128 v, int lane) { return _mm_cvtss_f32(lane == 0 ? v : _mm_shuffle_ps(v, v, 1)); }

// Two edges' additions to one row.
struct PairStep {
    __m128d xn;            // where each edge enters the next row
    __m128 left, right;    // the additions to cells ia and ia + 1
    int32_t ia[2];
    int wide;              // bit i: edge i crosses more than one column here
    float left_of(int lane) const { return float_lane(left, lane); }
    float right_of(int lane) const { return float_lane(right, lane); }
};

// step_row's arithmetic for an edge that stays within one column: x moves
// by slope * dy, min and max as std::min(x, xn) and std::max(x, xn), each
// clamped to 0..width, the area split at ((xa + xz) / 2 - ia) * d with
// ia = floor(xa) and d = dy * weight.
inline PairStep pair_step(__m128d x, __m128d slope, __m128d weight, __m128d dy, __m128d width) {
    const __m128d zero = _mm_setzero_pd();
    PairStep p;
    p.xn = _mm_add_pd(x, _mm_mul_pd(slope, dy));
    const __m128d d = _mm_mul_pd(dy, weight);
    const __m128d xa = _mm_min_pd(_mm_max_pd(_mm_min_pd(p.xn, x), zero), width);
    const __m128d xz = _mm_min_pd(_mm_max_pd(_mm_max_pd(p.xn, x), zero), width);
    const __m128i ia = _mm_cvttpd_epi32(xa);
    const __m128d column = _mm_cvtepi32_pd(ia);
    // ceil(xz) <= ia + 1 exactly when xz <= ia + 1.
    p.wide = _mm_movemask_pd(_mm_cmplt_pd(_mm_add_pd(column, _mm_set1_pd(1.0)), xz));
    const __m128d m = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(_mm_add_pd(xa, xz), _mm_set1_pd(0.5)), column), d);
    p.left = _mm_cvtpd_ps(_mm_sub_pd(d, m));
    p.right = _mm_cvtpd_ps(m);
    p.ia[0] = _mm_cvtsi128_si32(ia);
    p.ia[1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(ia, 1));
    return p;
}

#endif

}  // namespace

bool HqAccumulator::start_walk(double x0, double y0, double x1, double y1, float weight, EdgeWalk& walk) const {
    if (!(std::fabs(y0 - y1) > 1e-12)) return false;  // horizontal, or NaN
    double w = weight;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        w = -w;
    }
    const double xt = clamp_to(x0, width), yt = y0, xb = clamp_to(x1, width), yb = y1;
    if (yb <= 0 || yt >= height) return false;
    // 0 <= ys < height and yb > 0 here, so the int conversions are floor and ceil.
    const double ys = std::max(yt, 0.0);
    const int32_t r0 = floor_of(ys);
    const int32_t r1 = yb < height ? ceil_of(yb) : height;
    if (r0 >= r1) return false;
    const double s = (xb - xt) / (yb - yt);
    if (!std::isfinite(s)) return false;
    walk.x = yt < 0 ? xt - yt * s : xt;
    walk.slope = s;
    walk.weight = w;
    // Rows strictly between the first and the last are crossed whole: their
    // height, (r + 1) - r, is exactly 1.
    walk.dy_first = std::min(yb, r0 + 1.0) - ys;
    walk.dy_last = r1 - 1 > r0 ? (yb < r1 ? yb - (r1 - 1) : 1.0) : walk.dy_first;
    walk.r0 = r0;
    walk.r1 = r1;
    return true;
}

void HqAccumulator::hq_edge_coverage(double x0, double y0, double x1, double y1, float weight) {
    EdgeWalk walk;
    if (!start_walk(x0, y0, x1, y1, weight, walk)) return;
    const size_t cells_per_row = static_cast<size_t>(stride), words = static_cast<size_t>(words_per_row);
    float* row = cells.data() + static_cast<size_t>(walk.r0) * cells_per_row;
    uint64_t* row_bits = touched.data() + static_cast<size_t>(walk.r0) * words;
    for (int32_t r = walk.r0; r < walk.r1; ++r, row += cells_per_row, row_bits += words) {
        step_row(walk, r, row, row_bits);
    }
    mark_dirty(walk.r0, walk.r1);
}

[[gnu::always_inline]] inline void HqAccumulator::step_row(EdgeWalk& walk, int32_t r, float* row, uint64_t* row_bits) {
    const double dy = walk.height_in(r);
    const double x = walk.x, xn = x + walk.slope * dy;
    const double d = dy * walk.weight;
    const double hi = width;
    const double xa = clamp_to(std::min(x, xn), hi), xz = clamp_to(std::max(x, xn), hi);
    const int32_t ia = floor_of(xa), iz = ceil_of(xz);
    int32_t last = ia + 1;
    if (iz <= ia + 1) {
        const double m = ((xa + xz) / 2 - ia) * d;
        row[ia] += static_cast<float>(d - m);
        row[ia + 1] += static_cast<float>(m);
    } else {
        last = iz;
        const double q = 1 / (xz - xa);
        const double f0 = xa - ia, a0 = q * (1 - f0) * (1 - f0) / 2;
        const double f1 = xz - iz + 1, am = q * f1 * f1 / 2;
        row[ia] += static_cast<float>(d * a0);
        if (iz == ia + 2) {
            row[ia + 1] += static_cast<float>(d * (1 - a0 - am));
        } else {
            const double a1 = q * (1.5 - f0);
            row[ia + 1] += static_cast<float>(d * (a1 - a0));
            const float step = static_cast<float>(d * q);
            for (int32_t i = ia + 2; i <= iz - 2; ++i) row[i] += step;
            const double a2 = a1 + (iz - ia - 3) * q;
            row[iz - 1] += static_cast<float>(d * (1 - a2 - am));
        }
        row[iz] += static_cast<float>(d * am);
    }
    if (last - ia < hq_bits::bits_per_word) {
        set_few_bits(row_bits, static_cast<uint32_t>(ia), static_cast<uint32_t>(last - ia));
    } else {
        set_bits(row_bits, static_cast<uint32_t>(ia), static_cast<uint32_t>(last));
    }
    widen_span(r, ia, last);
    walk.x = xn;
}

void HqAccumulator::fetch_rows_ahead(std::span<const HqContour> shape) const {
    double left = INFINITY, top = INFINITY, bottom = -INFINITY;
    for (const HqContour& contour : shape) {
        for (const HqPoint& p : contour) {
            left = std::min(left, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
    }
    if (!(bottom - top <= max_rows_fetched_ahead)) return;
    const double rows = height, columns = width;
    const int32_t r0 = static_cast<int32_t>(std::clamp(top, 0.0, rows));
    const int32_t r1 = static_cast<int32_t>(std::clamp(bottom + 1, 0.0, rows));
    if (r0 >= r1) return;
    const float* cell = cells.data() + static_cast<size_t>(r0) * static_cast<size_t>(stride) +
                        static_cast<size_t>(std::clamp(left, 0.0, columns));
    for (int32_t r = r0; r < r1; ++r, cell += stride) __builtin_prefetch(cell, 1);
}

void HqAccumulator::walk_together() {
    if (walks.empty()) return;
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    size_t a = 0, b = walks.size();
    for (size_t i = 0; i < walks.size(); ++i) {
        const EdgeWalk& walk = walks[i];
        top = std::min(top, walk.r0), bottom = std::max(bottom, walk.r1);
        const int32_t rows = walk.r1 - walk.r0;
        if (rows > walks[a].r1 - walks[a].r0) {
            b = a, a = i;
        } else if (i != a && (b == walks.size() || rows > walks[b].r1 - walks[b].r0)) {
            b = i;
        }
    }
    if (b == walks.size()) {
        walk_rows(top, bottom);
        mark_dirty(top, bottom);
        return;
    }
    if (b < a) std::swap(a, b);
    // Rows both cross whole and no other edge adds to go to step_pair.
    int32_t pair_first = std::max(walks[a].r0, walks[b].r0) + 1;
    int32_t pair_end = std::min(walks[a].r1, walks[b].r1) - 1;
    for (size_t i = 0; i < walks.size() && pair_first < pair_end; ++i) {
        if (i == a || i == b || walks[i].r1 <= pair_first || walks[i].r0 >= pair_end) continue;
        // Another edge within the pair's rows keeps the part farther from it.
        if (walks[i].r0 - pair_first < pair_end - walks[i].r1) {
            pair_first = walks[i].r1;
        } else {
            pair_end = walks[i].r0;
        }
    }
    if (pair_first < pair_end) {
        walk_rows(top, pair_first);
        step_pair(walks[a], walks[b], pair_first, pair_end);
        walk_rows(pair_end, bottom);
    } else {
        walk_rows(top, bottom);
    }
    mark_dirty(top, bottom);
}

void HqAccumulator::walk_rows(int32_t r, int32_t end) {
    const size_t cells_per_row = static_cast<size_t>(stride), words = static_cast<size_t>(words_per_row);
    float* row = cells.data() + static_cast<size_t>(r) * cells_per_row;
    uint64_t* row_bits = touched.data() + static_cast<size_t>(r) * words;
    for (; r < end; ++r, row += cells_per_row, row_bits += words) {
        // The row's edges two at a time, in the shape's order.
        EdgeWalk* waiting = nullptr;
        for (EdgeWalk& walk : walks) {
            if (r < walk.r0 || r >= walk.r1) continue;
            if (!waiting) {
                waiting = &walk;
                continue;
            }
            step_two(*waiting, walk, r, row, row_bits);
            waiting = nullptr;
        }
        if (waiting) step_row(*waiting, r, row, row_bits);
    }
}

void HqAccumulator::step_two(EdgeWalk& a, EdgeWalk& b, int32_t r, float* row, uint64_t* row_bits) {
#if defined(__SSE2__)
    // step_row's arithmetic in two lanes, for edges that cross one or two
    // columns here: both cases are worked out, and each lane adds the one
    // that is its own.
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0), half = _mm_set1_pd(0.5);
    const __m128d dy = _mm_set_pd(b.height_in(r), a.height_in(r));
    const __m128d x = _mm_set_pd(b.x, a.x);
    const __m128d xn = _mm_add_pd(x, _mm_mul_pd(_mm_set_pd(b.slope, a.slope), dy));
    const __m128d d = _mm_mul_pd(dy, _mm_set_pd(b.weight, a.weight));
    const __m128d hi = _mm_set1_pd(width);
    const __m128d xa = _mm_min_pd(_mm_max_pd(_mm_min_pd(xn, x), zero), hi);
    const __m128d xz = _mm_min_pd(_mm_max_pd(_mm_max_pd(xn, x), zero), hi);
    const __m128i ia = _mm_cvttpd_epi32(xa);
    const __m128i iz_floor = _mm_cvttpd_epi32(xz);
    const __m128d ceiled = _mm_cmplt_pd(_mm_cvtepi32_pd(iz_floor), xz);
    const __m128i iz = _mm_sub_epi32(iz_floor, _mm_shuffle_epi32(_mm_castpd_si128(ceiled), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i columns = _mm_sub_epi32(iz, ia);
    if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(columns, _mm_set1_epi32(2)))) & 3) {
        // Three columns or more: one edge at a time.
        step_row(a, r, row, row_bits);
        step_row(b, r, row, row_bits);
        return;
    }
    const __m128d column = _mm_cvtepi32_pd(ia), last_column = _mm_cvtepi32_pd(iz);
    // Within one column: the split at ((xa + xz) / 2 - ia) * d.
    const __m128d m = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(_mm_add_pd(xa, xz), half), column), d);
    const __m128 one_left = _mm_cvtpd_ps(_mm_sub_pd(d, m)), one_right = _mm_cvtpd_ps(m);
    // Across two: q = 1 / (xz - xa), a0 = q (1 - f0)^2 / 2, am = q f1^2 / 2;
    // worked out only when an edge needs it, as the division is slow.
    __m128 two_left = one_left, two_middle = one_left, two_right = one_left;
    if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(columns, _mm_set1_epi32(1)))) & 3) {
        const __m128d q = _mm_div_pd(one, _mm_sub_pd(xz, xa));
        const __m128d g0 = _mm_sub_pd(one, _mm_sub_pd(xa, column));
        const __m128d a0 = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(q, g0), g0), half);
        const __m128d f1 = _mm_add_pd(_mm_sub_pd(xz, last_column), one);
        const __m128d am = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(q, f1), f1), half);
        two_left = _mm_cvtpd_ps(_mm_mul_pd(d, a0));
        two_middle = _mm_cvtpd_ps(_mm_mul_pd(d, _mm_sub_pd(_mm_sub_pd(one, a0), am)));
        two_right = _mm_cvtpd_ps(_mm_mul_pd(d, am));
    }
    const int32_t first[2] = {_mm_cvtsi128_si32(ia), _mm_cvtsi128_si32(_mm_shuffle_epi32(ia, 1))};
    const int32_t spread[2] = {_mm_cvtsi128_si32(columns), _mm_cvtsi128_si32(_mm_shuffle_epi32(columns, 1))};
    EdgeWalk* lanes[2] = {&a, &b};
    for (int lane = 0; lane < 2; ++lane) {
        const int32_t i = first[lane];
        int32_t last = i + 1;
        if (spread[lane] <= 1) {
            row[i] += float_lane(one_left, lane);
            row[i + 1] += float_lane(one_right, lane);
        } else {
            last = i + 2;
            row[i] += float_lane(two_left, lane);
            row[i + 1] += float_lane(two_middle, lane);
            row[i + 2] += float_lane(two_right, lane);
        }
        set_few_bits(row_bits, static_cast<uint32_t>(i), static_cast<uint32_t>(last - i));
        widen_span(r, i, last);
        lanes[lane]->x = lane_of(xn, lane);
    }
#else
    step_row(a, r, row, row_bits);
    step_row(b, r, row, row_bits);
#endif
}

void HqAccumulator::step_pair(EdgeWalk& a, EdgeWalk& b, int32_t r, int32_t end) {
    const size_t cells_per_row = static_cast<size_t>(stride), words = static_cast<size_t>(words_per_row);
    float* row = cells.data() + static_cast<size_t>(r) * cells_per_row;
    uint64_t* row_bits = touched.data() + static_cast<size_t>(r) * words;
#if defined(__SSE2__)
    // Locals: the stores into the rows could otherwise alias the members.
    int32_t* const starts = span_start.data();
    int32_t* const ends = span_end.data();
    const __m128d width_limit = _mm_set1_pd(width), one = _mm_set1_pd(1.0);
    const __m128d slope = _mm_set_pd(b.slope, a.slope), weight = _mm_set_pd(b.weight, a.weight);
    __m128d x = _mm_set_pd(b.x, a.x);
    for (; r < end; ++r, row += cells_per_row, row_bits += words) {
        const PairStep p = pair_step(x, slope, weight, one, width_limit);
        if (p.wide != 0) {
            // An edge crosses more than one column here: this row one edge at a time.
            a.x = lane_of(x, 0), b.x = lane_of(x, 1);
            step_two(a, b, r, row, row_bits);
            x = _mm_set_pd(b.x, a.x);
            continue;
        }
        const int32_t ia0 = p.ia[0], ia1 = p.ia[1];
        // The sides of a line lie in neighbouring columns: the cell they
        // share takes both additions, first edge first, in one visit.
        if (ia1 == ia0 + 1) {
            row[ia0] += p.left_of(0);
            row[ia1] = row[ia1] + p.right_of(0) + p.left_of(1);
            row[ia1 + 1] += p.right_of(1);
        } else if (ia0 == ia1 + 1) {
            row[ia0] = row[ia0] + p.left_of(0) + p.right_of(1);
            row[ia0 + 1] += p.right_of(0);
            row[ia1] += p.left_of(1);
        } else {
            row[ia0] += p.left_of(0);
            row[ia0 + 1] += p.right_of(0);
            row[ia1] += p.left_of(1);
            row[ia1 + 1] += p.right_of(1);
        }
        const int32_t first = std::min(ia0, ia1), last = std::max(ia0, ia1) + 1;
        if (last - first <= max_cells_marked_between) {
            set_short_run(row_bits, static_cast<uint32_t>(first), static_cast<uint32_t>(last - first));
        } else {
            set_short_run(row_bits, static_cast<uint32_t>(ia0), 1);
            set_short_run(row_bits, static_cast<uint32_t>(ia1), 1);
        }
        widen_span(starts, ends, r, first, last);
        x = p.xn;
    }
    a.x = lane_of(x, 0), b.x = lane_of(x, 1);
#else
    for (; r < end; ++r, row += cells_per_row, row_bits += words) {
        step_row(a, r, row, row_bits);
        step_row(b, r, row, row_bits);
    }
#endif
}

}  // namespace jsfx
