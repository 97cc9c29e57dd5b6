// Fuzzes the XML-like reader on any text: it must end, and never read outside the text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/xml_doc.h"
#include "platform/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tarn::net::XmlDoc doc(
        tarn::platform::WidenAnsi(std::string_view(reinterpret_cast<const char*>(data), size)));
    doc.BeginRead();
    std::u16string name, value;
    bool end = false, attr = false;
    size_t items = 0;
    while (doc.ReadNext(name, value, end, attr)) {
        if (++items > 2 * size + 2)
            std::abort();  // every item consumes input
    }
    return 0;
}
