// Trace output: formatted into a fixed 256-byte buffer (255 characters and the end), so a long
// argument is cut, never overflows.
#include "platform/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarn::platform {

bool TraceEnabled() {
    static const bool enabled = [] {
        const char* v = std::getenv("TARNVIEW_TRACE");
        return v != nullptr && std::strcmp(v, "1") == 0;
    }();
    return enabled;
}

void Trace(const char* format, ...) {
    if (!TraceEnabled())
        return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // One line a call: a text that ends its own line (as several of the program's do) gets no
    // second line end.
    const size_t n = std::strlen(line);
    std::fprintf(stderr, (n > 0 && line[n - 1] == '\n') ? "%s" : "%s\n", line);
}

}  // namespace tarn::platform
