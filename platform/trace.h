// Diagnostic trace lines: printf-style text of at most 255 characters, written to standard error
// when TARNVIEW_TRACE=1 is set and dropped otherwise. They have no other effect.
#pragma once

namespace tarn::platform {

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether trace lines are written (read once from the environment).
bool TraceEnabled();

}  // namespace tarn::platform
