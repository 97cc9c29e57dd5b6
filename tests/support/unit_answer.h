// The unit-information answer (type 1526) as a unit writes it, for tests of the handshake.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::test {

// Builds the answer byte by byte: a 108-byte head, then one `slot`-wide name field per camera,
// each number written low byte first. With three cameras and the default slot of 32 it is 108 + 96
// = 204 bytes, with the system name from offset 76 and camera i at 108 + i * 32.
inline std::string UnitInfoAnswer(uint32_t version, uint16_t announced, const std::string& system,
                                  const std::vector<std::string>& cameras, uint16_t slot = 32,
                                  uint32_t type = 1526) {
    std::string a(108 + cameras.size() * slot, '\0');
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            a[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(0, type, 4);
    put(52, version, 4);
    put(56, announced, 2);
    put(64, static_cast<uint32_t>(system.size()), 2);
    put(66, slot, 2);
    a.replace(76, system.size(), system);
    for (size_t i = 0; i < cameras.size(); ++i)
        a.replace(108 + i * slot, cameras[i].size(), cameras[i]);
    return a;
}

}  // namespace tarn::test
