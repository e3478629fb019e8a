#pragma once
// The desktop's scale as desktop toolkits read it: Xft.dpi from the
// resource database that the session keeps on the first screen's root
// window (its RESOURCE_MANAGER property), over the 96 dots per inch of an
// unscaled desktop.
#include <optional>
#include <string_view>

namespace jsfx::x11 {

inline constexpr double unscaled_dpi = 96;

// The value of Xft.dpi in a resource database's text (lines of
// "name: value"); nothing when it is missing or not a positive number.
std::optional<double> xft_dpi(std::string_view resources);
// Xft.dpi / 96 on the server that $DISPLAY names; nothing without a
// server or without Xft.dpi.
std::optional<double> desktop_scale();

}  // namespace jsfx::x11
