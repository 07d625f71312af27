#pragma once
// windows.h as the platform layer includes it: without the rarely used
// parts and without the min/max macros that break the standard library.
// Private to src/platform/win.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
