#pragma once
// What the draw-call cache keeps for one cache id between frames.

namespace jsfx {

struct CacheEntry {};

}  // namespace jsfx
