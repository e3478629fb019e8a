#pragma once
// Turning an exception caught at the host boundary into a VST 3 result code:
// no exception ever unwinds into a host.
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

// Runs one host call; an exception becomes its failure code.
template <typename Call>
Steinberg::tresult guarded(Call&& call) noexcept {
    try {
        return call();
    } catch (...) {
        return failure_of(std::current_exception());
    }
}

// Runs one host call that returns a value; an exception gives `fallback`.
template <typename Value, typename Call>
Value guarded_value(Value fallback, Call&& call) noexcept {
    try {
        return call();
    } catch (...) {
        return fallback;
    }
}

}  // namespace jsfx::vst3
