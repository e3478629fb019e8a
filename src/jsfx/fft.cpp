#include "jsfx/fft.h"

#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

namespace jsfx {
namespace {

// Offset of size n's twiddles (n / 4 pairs, n >= 4) when sizes 4, 8, ... are stored back to back.
size_t twiddle_offset(int n) { return static_cast<size_t>(n / 4 - 1) * 2; }

// Offset of size n's permutation when sizes 1, 2, 4, ... are stored back to back.
size_t permute_offset(int n) { return static_cast<size_t>(n - 1); }

}  // namespace

const Fft& Fft::instance() {
    static const Fft fft;  // magic static: built once, safe against concurrent first use
    return fft;
}

Fft::Fft() : twiddles_(twiddle_offset(max_size * 2)), permutes_(permute_offset(max_size * 2)) {
    for (int n = 4; n <= max_size; n *= 2) {
        double* w = twiddles_.data() + twiddle_offset(n);
        for (int j = 0; j < n / 4; ++j) {
            const double angle = 2.0 * std::numbers::pi * j / n;
            w[2 * j] = std::cos(angle);
            w[2 * j + 1] = -std::sin(angle);
        }
    }
    // Size n: even bins in the n/2 order, then bins 4m-1 and 4m+1 in the n/4 order.
    permutes_[permute_offset(1)] = 0;
    for (int n = 2; n <= max_size; n *= 2) {
        int32_t* p = permutes_.data() + permute_offset(n);
        const int32_t* half = permutes_.data() + permute_offset(n / 2);
        for (int m = 0; m < n / 2; ++m) p[2 * m] = half[m];
        if (n == 2) {
            p[1] = 1;
            continue;
        }
        const int32_t* quarter = permutes_.data() + permute_offset(n / 4);
        for (int m = 0; m < n / 4; ++m) {
            p[(4 * m + n - 1) % n] = n / 2 + quarter[m];
            p[4 * m + 1] = 3 * n / 4 + quarter[m];
        }
    }
    for (int n = 1; n <= max_size; n *= 2) {
        cycle_begin_.push_back(cycle_leaders_.size());
        const int32_t* p = permute_table(n);
        std::vector<bool> seen(n, false);
        for (int i = 0; i < n; ++i) {
            if (seen[i]) continue;
            cycle_leaders_.push_back(i);
            for (int j = i; !seen[j]; j = p[j]) seen[j] = true;
        }
    }
    cycle_begin_.push_back(cycle_leaders_.size());
}

const double* Fft::twiddles(int n) const { return twiddles_.data() + twiddle_offset(n); }

const int32_t* Fft::permute_table(int n) const { return permutes_.data() + permute_offset(n); }

// Sizes 1, 2 and 4 written out: the leaves of the recursion, where the calls
// would cost more than the arithmetic. The n = 4 order is bins 0, 2, 3, 1.
void Fft::small_pass(double* x, int n, bool inverse) {
    if (n == 2) {
        const double r = x[0] - x[2], i = x[1] - x[3];
        x[0] += x[2];
        x[1] += x[3];
        x[2] = r;
        x[3] = i;
    } else if (n == 4 && !inverse) {
        const double er = x[0] + x[4], ei = x[1] + x[5], fr = x[2] + x[6], fi = x[3] + x[7];
        const double ar = x[0] - x[4], ai = x[1] - x[5], br = x[2] - x[6], bi = x[3] - x[7];
        x[0] = er + fr;
        x[1] = ei + fi;
        x[2] = er - fr;
        x[3] = ei - fi;
        x[4] = ar - bi;  // a + ib
        x[5] = ai + br;
        x[6] = ar + bi;  // a - ib
        x[7] = ai - br;
    } else if (n == 4) {
        const double er = x[0] + x[2], ei = x[1] + x[3], fr = x[0] - x[2], fi = x[1] - x[3];
        const double sr = x[4] + x[6], si = x[5] + x[7], dr = x[4] - x[6], di = x[5] - x[7];
        x[0] = er + sr;
        x[1] = ei + si;
        x[4] = er - sr;
        x[5] = ei - si;
        x[2] = fr + di;  // f - id
        x[3] = fi - dr;
        x[6] = fr - di;  // f + id
        x[7] = fi + dr;
    }
}

// Decimation in frequency, one split-radix step: the sums feed the n/2-point
// transform of the even bins; (a + ib) w* and (a - ib) w feed the n/4-point
// transforms of bins 4m-1 and 4m+1.
void Fft::forward_pass(double* x, int n) const {
    if (n <= 4) {
        small_pass(x, n, false);
        return;
    }
    const int q = n / 4;
    const double* w = twiddles(n);
    double* __restrict a0 = x;
    double* __restrict a1 = x + 2 * q;
    double* __restrict a2 = x + 4 * q;
    double* __restrict a3 = x + 6 * q;
    for (int j = 0; j < 2 * q; j += 2) {
        const double ar = a0[j] - a2[j], ai = a0[j + 1] - a2[j + 1];
        const double br = a1[j] - a3[j], bi = a1[j + 1] - a3[j + 1];
        a0[j] += a2[j];
        a0[j + 1] += a2[j + 1];
        a1[j] += a3[j];
        a1[j + 1] += a3[j + 1];
        const double wr = w[j], wi = w[j + 1];
        const double pr = ar - bi, pi = ai + br;  // a + ib
        const double qr = ar + bi, qi = ai - br;  // a - ib
        a2[j] = pr * wr + pi * wi;
        a2[j + 1] = pi * wr - pr * wi;
        a3[j] = qr * wr - qi * wi;
        a3[j + 1] = qi * wr + qr * wi;
    }
    forward_pass(x, n / 2);
    forward_pass(a2, q);
    forward_pass(a3, q);
}

// The adjoint of forward_pass, step by step in reverse, which makes it the
// unscaled inverse transform.
void Fft::inverse_pass(double* x, int n) const {
    if (n <= 4) {
        small_pass(x, n, true);
        return;
    }
    const int q = n / 4;
    double* __restrict a0 = x;
    double* __restrict a1 = x + 2 * q;
    double* __restrict a2 = x + 4 * q;
    double* __restrict a3 = x + 6 * q;
    inverse_pass(x, n / 2);
    inverse_pass(a2, q);
    inverse_pass(a3, q);
    const double* w = twiddles(n);
    for (int j = 0; j < 2 * q; j += 2) {
        const double wr = w[j], wi = w[j + 1];
        const double ur = a2[j] * wr - a2[j + 1] * wi, ui = a2[j + 1] * wr + a2[j] * wi;  // w y2
        const double vr = a3[j] * wr + a3[j + 1] * wi, vi = a3[j + 1] * wr - a3[j] * wi;  // w* y3
        const double sr = ur + vr, si = ui + vi;
        const double dr = ur - vr, di = ui - vi;
        a2[j] = a0[j] - sr;
        a2[j + 1] = a0[j + 1] - si;
        a0[j] += sr;
        a0[j + 1] += si;
        a3[j] = a1[j] - di;
        a3[j + 1] = a1[j + 1] + dr;
        a1[j] += di;
        a1[j + 1] -= dr;
    }
}

void Fft::complex(double* data, int n, bool inverse) const {
    if (inverse)
        inverse_pass(data, n);
    else
        forward_pass(data, n);
}

// The n reals are taken as n/2 complex values z = even + i odd. With
// A = Z[k] + conj(Z[m-k]) and B = Z[k] - conj(Z[m-k]), the forward result is
// 2X[k] = A - i w^k B and 2X[m-k] = conj(A + i w^k B); the inverse undoes that
// (scaled by 4) before the inverse complex transform.
void Fft::real(double* data, int n, bool inverse) const {
    const int m = n / 2;
    const int32_t* p = permute_table(m);
    const double* w = twiddles(n);
    if (!inverse) complex(data, m, false);

    const double r0 = data[0], i0 = data[1];
    data[0] = inverse ? r0 + i0 : 2.0 * (r0 + i0);
    data[1] = inverse ? r0 - i0 : 2.0 * (r0 - i0);
    // Bin m/2 maps to twice its conjugate both ways.
    double* mid = data + 2 * p[m / 2];
    mid[0] *= 2.0;
    mid[1] *= -2.0;

    // conj(w) on the way back: the inverse uses A + i w* B and conj(A - i w* B).
    const double sign = inverse ? -1.0 : 1.0;
    for (int k = 1; k < m / 2; ++k) {
        double* zk = data + 2 * p[k];
        double* zm = data + 2 * p[m - k];
        const double ar = zk[0] + zm[0], ai = zk[1] - zm[1];
        const double br = zk[0] - zm[0], bi = zk[1] + zm[1];
        const double wr = w[2 * k], wi = sign * w[2 * k + 1];
        const double cr = br * wr - bi * wi, ci = bi * wr + br * wi;  // C = w B
        // Forward: zk = A - iC, zm = conj(A + iC). Inverse: zk = A + iC, zm = conj(A - iC).
        zk[0] = ar + sign * ci;
        zk[1] = ai - sign * cr;
        zm[0] = ar - sign * ci;
        zm[1] = -(ai + sign * cr);
    }
    if (inverse) complex(data, m, true);
}

void Fft::permute(double* data, int n, bool inverse) const {
    const int32_t* p = permute_table(n);
    const int bits = std::countr_zero(static_cast<unsigned>(n));
    for (size_t c = cycle_begin_[bits]; c < cycle_begin_[bits + 1]; ++c) {
        const int leader = cycle_leaders_[c];
        double* first = data + 2 * leader;
        const double carry_r = first[0], carry_i = first[1];
        if (inverse) {
            // new[p[j]] = old[j]: push the carried pair along the cycle.
            double r = carry_r, i = carry_i;
            for (int j = p[leader]; j != leader; j = p[j]) {
                std::swap(r, data[2 * j]);
                std::swap(i, data[2 * j + 1]);
            }
            first[0] = r;
            first[1] = i;
        } else {
            // new[j] = old[p[j]]: pull each pair from its source.
            int j = leader;
            for (; p[j] != leader; j = p[j]) {
                data[2 * j] = data[2 * p[j]];
                data[2 * j + 1] = data[2 * p[j] + 1];
            }
            data[2 * j] = carry_r;
            data[2 * j + 1] = carry_i;
        }
    }
}

void Fft::complex_multiply(double* dest, const double* src, int64_t count) {
    for (int64_t i = 0; i < 2 * count; i += 2) {
        const double ar = dest[i], ai = dest[i + 1];
        const double br = src[i], bi = src[i + 1];
        dest[i] = ar * br - ai * bi;
        dest[i + 1] = ar * bi + ai * br;
    }
}

}  // namespace jsfx
