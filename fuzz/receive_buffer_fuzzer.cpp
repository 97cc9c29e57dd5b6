// Fuzzes the stream parser: arbitrary bytes in arbitrary read sizes, in a block of the real size
// or a tiny one, with the receive loop's compaction. Checks the parser's pointer invariants and
// that every payload lies inside the received bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    using tarn::net::ReceiveBuffer;
    const int32_t capacity = data[0] & 1 ? tarn::net::kReceiveCapacity : 32 + (data[0] >> 1);
    const size_t chunk = 1 + data[1];
    data += 2;
    size -= 2;

    ReceiveBuffer rx(capacity);
    auto check = [&] {
        if (!(rx.Base <= rx.MessageStart && rx.MessageStart <= rx.ParsePos &&
              rx.ParsePos <= rx.WriteEnd && rx.WriteEnd <= rx.Limit)) {
            std::abort();
        }
    };
    size_t pos = 0;
    while (pos < size) {
        if (rx.FreeSpace() < tarn::net::kCompactBelow)
            rx.Compact();
        if (rx.FreeSpace() == 0)
            rx.Reset();
        size_t n = chunk < size - pos ? chunk : size - pos;
        if (n > static_cast<size_t>(rx.FreeSpace()))
            n = static_cast<size_t>(rx.FreeSpace());
        std::memcpy(rx.WritePtr(), data + pos, n);
        rx.Commit(static_cast<int32_t>(n));
        pos += n;
        check();
        while (rx.NextMessage()) {
            check();
            if (rx.Payload < rx.Base || rx.PayloadLength < 0 ||
                rx.Payload + rx.PayloadLength > rx.WriteEnd) {
                std::abort();
            }
            uint8_t acc = 0;  // touch every payload byte, so ASan sees any read outside the block
            for (int32_t i = 0; i < rx.PayloadLength; ++i)
                acc ^= rx.Payload[i];
            volatile uint8_t sink = acc;
            (void)sink;
        }
        check();
    }
    return 0;
}
