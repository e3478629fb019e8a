#pragma once
// The running record of the draw-call cache: the drawing calls made between a
// cache begin and its end.

namespace jsfx {

struct CacheRecord {
    // Calls draw as they come; otherwise they are recorded and most are
    // skipped, and drawing goes to the context's one-pixel sink.
    bool live = false;
};

}  // namespace jsfx
