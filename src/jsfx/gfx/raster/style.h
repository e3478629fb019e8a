#pragma once
// The style a drawing call takes from the script's variables (colour,
// opacity, blend mode), kept together with the variable values it was
// computed from. A script sets its colour once and then draws many shapes
// with it, so the conversion runs only when a variable changed.
#include <array>
#include <bit>
#include <cstdint>

namespace jsfx {

struct DrawStyle {
    uint32_t colour = 0;
    float opacity = 0;
    int32_t mode = 0;
};

// The variables a style is computed from: gfx_r, gfx_g, gfx_b, gfx_a2,
// gfx_a and gfx_mode.
using DrawStyleInputs = std::array<double, 6>;

class DrawStyleCache {
public:
    // The inputs are those of the stored style, bit for bit (so a NaN
    // matches the same NaN, and 0 does not match -0).
    bool matches(const DrawStyleInputs& inputs) const {
        if (!valid_) return false;
        uint64_t diff = 0;
        for (size_t i = 0; i < inputs.size(); ++i) diff |= std::bit_cast<uint64_t>(inputs[i]) ^ bits_[i];
        return diff == 0;
    }
    void store(const DrawStyleInputs& inputs, DrawStyle style) {
        for (size_t i = 0; i < inputs.size(); ++i) bits_[i] = std::bit_cast<uint64_t>(inputs[i]);
        style_ = style;
        valid_ = true;
    }
    const DrawStyle& style() const { return style_; }

private:
    std::array<uint64_t, std::tuple_size_v<DrawStyleInputs>> bits_{};
    DrawStyle style_;
    bool valid_ = false;
};

}  // namespace jsfx
