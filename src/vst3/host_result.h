#pragma once
// Turning an exception caught at the host boundary into a VST 3 result code.
#include <exception>
#include <new>

#include "pluginterfaces/base/funknown.h"

namespace jsfx::vst3 {

// kOutOfMemory for allocation failures, kInternalError for anything else.
inline Steinberg::tresult failure_of(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return Steinberg::kOutOfMemory;
    } catch (...) {
        return Steinberg::kInternalError;
    }
}

}  // namespace jsfx::vst3
