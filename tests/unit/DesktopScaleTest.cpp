// The desktop's scale from its resource database: whole multiples of 96 dpi from 192 on.
#include <gtest/gtest.h>

#include "platform/sdl_x11/DesktopScale.h"

namespace {

TEST(DesktopScale, WholeMultiplesOf96DpiFrom192On) {
    const struct {
        const char* database;
        int scale;
    } cases[] = {
        {nullptr, 1},
        {"", 1},
        {"Xft.dpi:\t96\n", 1},
        {"Xft.dpi:\t191\n", 1},
        {"Xft.dpi:\t192\n", 2},
        {"Xft.dpi:\t192.0\n", 2},
        {"Xft.dpi:\t287\n", 2},
        {"Xft.dpi:\t288\n", 3},
        {"Xft.dpi:\t384\n", 4},
        {"Xft.dpi:\t1000\n", 4},
        {"Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},
        {"Xft.dpi:\t192", 2},  // the last line without its newline
        {"Xft.dpi:\t\n", 1},
        {"Xft.dpi:\tlarge\n", 1},
        {"Xft.dpi:\tnan\n", 1},
        {"Xft.dpi:\tinf\n", 1},
        {"Xft.dpi:\t-192\n", 1},
        {"myXft.dpi:\t192\n", 1},  // another resource's name that ends alike
        {"*dpi:\t192\n", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::DesktopScale(c.database), c.scale) << (c.database ? c.database : "(none)");
    }
}

}  // namespace
