// tarn-make-icons: writes the program's icon (platform::Bitmaps::Icon) as PNG files of the
// hicolor icon theme, OUTDIR/NxN/apps/tarnview.png for each size given. Run by the build.
#include "platform/bitmaps.h"

#include <QDir>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tarn-make-icons OUTDIR SIZE...\n");
        return 2;
    }
    // The icon is painted into a QImage and needs no application object, no platform and no
    // fonts: nothing but the drawing runs, also in the sanitizer builds.
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "tarn-make-icons: size %s is not from 16 to 1024\n", argv[i]);
            return 2;
        }
        const QString folder =
            QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        const QString file = folder + QStringLiteral("/tarnview.png");
        if (!QDir().mkpath(folder) || !tarn::platform::Bitmaps::Icon(size).save(file, "PNG")) {
            std::fprintf(stderr, "tarn-make-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
