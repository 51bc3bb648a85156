// Wide loads of the compressors: the terminated forms have no known length, so their 16-byte
// loads may look past the caller's string inside the same page, never past it (the units beyond
// are not used). The address checker is told so; elsewhere the helpers inline as usual.
#pragma once

#include "frame/frame.h"

#if defined(__SANITIZE_ADDRESS__)
#define ORV_NO_ASAN __attribute__((no_sanitize("address")))
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)  // clang's way of saying it
#define ORV_NO_ASAN __attribute__((no_sanitize("address")))
#endif
#endif
#ifndef ORV_NO_ASAN
#define ORV_NO_ASAN inline
#define ORV_NO_ASAN_OUTLINE
#else
#define ORV_NO_ASAN_OUTLINE ORV_NO_ASAN
#endif

namespace orv {

// A 16-byte load at p stays inside p's page. p itself must be a unit known to be in the string,
// or the page may be the one after it.
inline bool PageSafe(const void* p) { return WideLoadSafe(p, 16); }

}  // namespace orv
