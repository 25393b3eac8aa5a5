// The platform's blits, fill and text against SDL2's blitter, pixman and a memcpy of the
// same rows, on the same ARGB8888 data. The target is an image of the window's size, so
// that each call is carried out at once.
#include <SDL.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "bench/Rounds.h"
#include "platform/core/Blit.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/core/Platform.h"

namespace bench {

namespace {

using namespace platform;

constexpr int PageWidth = 240;
constexpr int PageHeight = 290;
constexpr int TileSize = 64;
constexpr int TileX = 100;
constexpr int TileY = 90;

// Two tiles: an opaque one, as the game's background tile is, and one with every alpha
// value in it, so that no kernel is judged on an easy source alone.
enum Tile { Opaque, Mixed };

struct Fixture {
    HeadlessBackend backend;
    ImageBuffer* tile = nullptr;
    ImageBuffer* page = nullptr;
    SDL_Surface* sdlTile = nullptr;
    SDL_Surface* sdlPage = nullptr;
    pixman_image_t* pixmanTile = nullptr;
    pixman_image_t* pixmanPage = nullptr;

    explicit Fixture(Tile kind) {
        OpenScreen(PageWidth, PageHeight);
        SetWorkPage(1);
        tile = CreateImage(TileSize, TileSize);
        std::mt19937 random(7);
        for (int y = 0; y < TileSize; ++y) {
            for (int x = 0; x < TileSize; ++x) PixelRow(tile, y)[x] = random() | (kind == Opaque ? 0xFF000000u : 0);
        }
        page = CreateImage(PageWidth, PageHeight);
        std::mt19937 pageRandom(3);
        for (int y = 0; y < PageHeight; ++y)
            for (int x = 0; x < PageWidth; ++x) PixelRow(page, y)[x] = pageRandom();
        sdlTile = SDL_CreateRGBSurfaceWithFormatFrom(PixelRow(tile, 0), TileSize, TileSize, 32, tile->pitch,
                                                     SDL_PIXELFORMAT_ARGB8888);
        sdlPage = SDL_CreateRGBSurfaceWithFormatFrom(Pixels(), PageWidth, PageHeight, 32, page->pitch,
                                                     SDL_PIXELFORMAT_ARGB8888);
        // pixman's a8r8g8b8 is premultiplied; the data is only there to be moved and mixed.
        pixmanTile = pixman_image_create_bits(PIXMAN_a8r8g8b8, TileSize, TileSize, PixelRow(tile, 0), tile->pitch);
        pixmanPage = pixman_image_create_bits(PIXMAN_a8r8g8b8, PageWidth, PageHeight, Pixels(), page->pitch);
    }
    ~Fixture() {
        pixman_image_unref(pixmanTile);
        pixman_image_unref(pixmanPage);
        SDL_FreeSurface(sdlTile);
        SDL_FreeSurface(sdlPage);
        DestroyImage(tile);
        DestroyImage(page);
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    std::uint32_t* Pixels() { return PixelRow(page, 0); }
    std::uint32_t* At(int x, int y) { return PixelRow(page, y) + x; }

    // The tile's rows through a block kernel, as the blit runs it, without the call's clipping.
    void Block(void (*rows)(const PixelRows&)) {
        rows({At(TileX, TileY), page->pitch, PixelRow(tile, 0), tile->pitch, TileSize, TileSize});
        Touch(Pixels());
    }

    // The same through a one-row kernel called for each row.
    template <typename Row>
    void Rows(Row row) {
        for (int y = 0; y < TileSize; ++y) row(At(TileX, TileY + y), PixelRow(tile, y), TileSize);
        Touch(Pixels());
    }

    void MemcpyRows() {
        for (int y = 0; y < TileSize; ++y) std::memcpy(At(TileX, TileY + y), PixelRow(tile, y), TileSize * 4);
        Touch(Pixels());
    }

    void SdlBlit() {
        SDL_Rect place{TileX, TileY, TileSize, TileSize};
        SDL_BlitSurface(sdlTile, nullptr, sdlPage, &place);
        Touch(Pixels());
    }

    void PixmanOver() {
        pixman_image_composite32(PIXMAN_OP_OVER, pixmanTile, nullptr, pixmanPage, 0, 0, 0, 0, TileX, TileY,
                                 TileSize, TileSize);
        Touch(Pixels());
    }
};

void AlphaGroup(Tile kind, const Options& options, std::vector<GroupResult>& results) {
    const std::string name = kind == Opaque ? "AlphaBlitOpaque" : "AlphaBlitMixed";
    if (!options.Wants(name)) return;
    Fixture f(kind);
    SDL_SetSurfaceBlendMode(f.sdlTile, SDL_BLENDMODE_BLEND);
    Group group{name,
                std::string("alpha blit of a 64 x 64 ") + (kind == Opaque ? "opaque" : "mixed-alpha") +
                    " tile onto a 240 x 290 image",
                {}};
    group.variants.push_back({"Own", Role::Own, "AlphaBlit, the platform call", [&f] {
                                  AlphaBlit(f.page, TileX, TileY, f.tile);
                                  Touch(f.Pixels());
                              }});
    group.variants.push_back({"OwnRows", Role::Own, "the chosen block kernel alone on the 64 rows",
                              [&f] { f.Block(ChosenRowKernels().alphaBlendRows); }});
#if defined(__x86_64__)
    group.variants.push_back(
        {"OwnRowsSse2", Role::Own, "the SSE2 row kernel, called per row", [&f] { f.Rows(AlphaBlendRowSse2); }});
#endif
    group.variants.push_back({"MemcpyFloor", Role::Floor, "memcpy of the tile's rows", [&f] { f.MemcpyRows(); }});
    group.variants.push_back(
        {"SdlBlitSurface", Role::Peer, "SDL_BlitSurface, blend mode BLEND", [&f] { f.SdlBlit(); }});
    group.variants.push_back(
        {"PixmanOver", Role::Peer, "pixman_image_composite32 OVER, a8r8g8b8", [&f] { f.PixmanOver(); }});
    results.push_back(RunInRounds(group, options));
}

void BlendGroup(const Options& options, std::vector<GroupResult>& results) {
    if (!options.Wants("BlendBlit")) return;
    Fixture f(Mixed);
    // SDL's nearest job: one alpha for the whole surface and a colour key for the mask colour.
    SDL_SetSurfaceBlendMode(f.sdlTile, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceAlphaMod(f.sdlTile, 33);
    SDL_SetColorKey(f.sdlTile, SDL_TRUE, MaskRgb);
    Group group{"BlendBlit", "blend blit of a 64 x 64 tile at level 33 onto a 240 x 290 image", {}};
    group.variants.push_back({"Own", Role::Own, "BlendBlit, the platform call", [&f] {
                                  BlendBlit(f.page, TileX, TileY, f.tile, 33);
                                  Touch(f.Pixels());
                              }});
    group.variants.push_back({"MemcpyFloor", Role::Floor, "memcpy of the tile's rows", [&f] { f.MemcpyRows(); }});
    group.variants.push_back(
        {"SdlBlitSurface", Role::Peer, "SDL_BlitSurface, alpha mod 33 and colour key", [&f] { f.SdlBlit(); }});
    results.push_back(RunInRounds(group, options));
}

void FillAndTextGroups(const Options& options, std::vector<GroupResult>& results) {
    if (options.Wants("FillBox")) {
        Fixture f(Mixed);
        Group group{"FillBox", "a 64 x 64 filled box on a 240 x 290 image", {}};
        group.variants.push_back({"Own", Role::Own, "FillBox, the platform call", [&f] {
                                      FillBox(f.page, TileX, TileY, TileX + TileSize - 1, TileY + TileSize - 1,
                                              0x00BF005F);
                                      Touch(f.Pixels());
                                  }});
        group.variants.push_back({"FillFloor", Role::Floor, "std::fill_n of the 64 rows", [&f] {
                                      for (int y = 0; y < TileSize; ++y)
                                          std::fill_n(f.At(TileX, TileY + y), TileSize, 0x00BF005Fu);
                                      Touch(f.Pixels());
                                  }});
        results.push_back(RunInRounds(group, options));
    }
    if (options.Wants("Text")) {
        Fixture f(Mixed);
        Group group{"Text", "\"Tumblix 16\" in the 8 x 8 font on a 240 x 290 image", {}};
        group.variants.push_back({"Own", Role::Own, "DrawText, the platform call", [&f] {
                                      DrawText(f.page, 42, 65, "Tumblix 16", 0xFFFFFFFF);
                                      Touch(f.Pixels());
                                  }});
        results.push_back(RunInRounds(group, options));
    }
}

}  // namespace

void RunBlitBenches(const Options& options, std::vector<GroupResult>& results) {
    AlphaGroup(Opaque, options, results);
    AlphaGroup(Mixed, options, results);
    BlendGroup(options, results);
    FillAndTextGroups(options, results);
}

}  // namespace bench
