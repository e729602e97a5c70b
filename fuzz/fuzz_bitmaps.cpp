// Icons.bmp and Toolbar.bmp: the bytes as a file, read by the program's own loaders (Qt's image reader,
// then the slicing into icons), on the offscreen platform.
#include "app/state_icons.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string bitmapPath() {
    static const std::string path = "/tmp/velmo-fuzz-" + std::to_string(getpid()) + ".bmp";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(bitmapPath().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    for (const QPixmap& p : velmo::loadStateIcons(bitmapPath()))
        if (p.width() != velmo::kStateIconSize) __builtin_trap();
    (void)velmo::loadToolbarImages(bitmapPath());
    return 0;
}
