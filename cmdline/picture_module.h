// The interface of the picture module (tarn-picture-qt.so), which encodes .png and .bmp files with
// Qt Gui. Programs without Qt of their own (tarnview-cli) load it the first time they write such a
// file, so that their other commands start without loading Qt at all.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Receives the encoded file's bytes.
using TarnPictureSink = void (*)(void* context, const char* bytes, size_t length);

// Encodes `height` rows of `width` pixels (3 bytes each in blue, green, red order, rows `stride`
// bytes apart) as `format` ("png" or "bmp") and hands the bytes to `sink`. 1 on success, 0 when
// Qt could not encode the picture.
using TarnPictureEncode = int (*)(const uint8_t* bgr, int width, int height, int stride,
                                  const char* format, TarnPictureSink sink, void* context);
}

// The entry point's name in the module.
inline constexpr const char* kTarnPictureEncodeSymbol = "tarn_picture_encode";
