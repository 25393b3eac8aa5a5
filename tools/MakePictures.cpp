// Draws the game's pictures and its desktop icons and writes them as files:
//   MakePictures OUT_RES_DIR OUT_ICON_DIR
// writes bg.bmp, emblem.bmp and Victory.bmp into OUT_RES_DIR and
// hicolor/<N>x<N>/apps/tumblix.png for N = 48, 64, 128 and 256 into OUT_ICON_DIR.
// The output depends on nothing but this program, so the same build writes the same bytes.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tools/PictureFiles.h"
#include "tools/Pictures.h"
#include "tools/png/Png.h"

namespace {

void WriteBmp(const std::filesystem::path& path, const pictures::RgbPicture& picture) {
    pictures::WriteFileWhole(path, pictures::EncodeBmp(picture.width, picture.height, picture.rgb));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || argv[1][0] == '\0' || argv[2][0] == '\0') {
        std::fprintf(stderr, "usage: %s OUT_RES_DIR OUT_ICON_DIR\n", argc > 0 ? argv[0] : "MakePictures");
        return 2;
    }
    const std::filesystem::path resDir = argv[1];
    const std::filesystem::path iconDir = argv[2];
    try {
        WriteBmp(resDir / "bg.bmp", pictures::BackgroundTile());
        WriteBmp(resDir / "emblem.bmp", pictures::EmblemPicture());
        WriteBmp(resDir / "Victory.bmp", pictures::VictoryPicture());
        for (int size : {48, 64, 128, 256}) {
            const pictures::RgbaPicture icon = pictures::IconPicture(size);
            const std::string folder = std::to_string(size) + "x" + std::to_string(size);
            pictures::WriteFileWhole(iconDir / "hicolor" / folder / "apps" / "tumblix.png",
                                     pictures::EncodePng(icon.width, icon.height, icon.rgba));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "MakePictures: %s\n", error.what());
        return 1;
    }
    return 0;
}
