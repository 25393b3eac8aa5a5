// The platform's blits, fill and text against SDL2's blitter, pixman and a memcpy of the
// same rows, on the same ARGB8888 data (pixman's premultiplied from it). The target is an image of the
// window's size, so that each call is carried out at once.
#include <SDL.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/Rounds.h"
#include "platform/core/Blit.h"
#include "platform/core/Core.h"
#include "platform/core/Platform.h"
#include "platform/core/RunTable.h"
#include "platform/headless/HeadlessBackend.h"

namespace bench {

namespace {

using namespace platform;

constexpr int PageWidth = 240;
constexpr int PageHeight = 290;
constexpr int TileSize = 64;
constexpr int TileX = 100;
constexpr int TileY = 90;
// The alpha groups blit at TileX + k for k = 0..15 in every job: each destination
// alignment within a 64-byte line, so that no side is judged at its best alignment alone.
constexpr int Alignments = 16;

// The tiles: an opaque one, as the game's background tile is; one with every alpha value
// in it, so that no kernel is judged on an easy source alone; and a sprite, an opaque disc
// with a soft edge and transparent corners, where pixman skips the zero pixels.
enum Tile { Opaque, Mixed, Sprite };

std::uint32_t SpriteAlpha(int x, int y) {
    const double dx = x - (TileSize - 1) / 2.0, dy = y - (TileSize - 1) / 2.0;
    const double edge = 31.0 - std::sqrt(dx * dx + dy * dy);                            // > 0 inside the disc
    return static_cast<std::uint32_t>(std::clamp(edge / 3.0, 0.0, 1.0) * 255.0 + 0.5);  // 3-pixel soft edge
}

// pixman's a8r8g8b8 is premultiplied: its copy of a tile has each colour times alpha / 255.
std::uint32_t Premultiplied(std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    std::uint32_t out = a << 24;
    for (int shift = 0; shift < 24; shift += 8) out |= ((p >> shift & 0xFF) * a + 127) / 255 << shift;
    return out;
}

struct Fixture {
    HeadlessBackend backend;
    ImageBuffer* tile = nullptr;
    ImageBuffer* page = nullptr;
    std::vector<std::uint32_t> premultipliedTile;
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
            for (int x = 0; x < TileSize; ++x) {
                std::uint32_t p = random();
                if (kind == Opaque) p |= 0xFF000000u;
                if (kind == Sprite) p = (p & 0x00FFFFFFu) | SpriteAlpha(x, y) << 24;
                PixelRow(tile, y)[x] = p;
            }
        }
        NoteImageChanged(tile);  // written directly
        page = CreateImage(PageWidth, PageHeight);
        std::mt19937 pageRandom(3);
        for (int y = 0; y < PageHeight; ++y)
            for (int x = 0; x < PageWidth; ++x) PixelRow(page, y)[x] = pageRandom();
        sdlTile = SDL_CreateRGBSurfaceWithFormatFrom(PixelRow(tile, 0), TileSize, TileSize, 32, tile->pitch,
                                                     SDL_PIXELFORMAT_ARGB8888);
        sdlPage = SDL_CreateRGBSurfaceWithFormatFrom(Pixels(), PageWidth, PageHeight, 32, page->pitch,
                                                     SDL_PIXELFORMAT_ARGB8888);
        // pixman gets its premultiplied form, made once here, outside the timing.
        premultipliedTile.resize(TileSize * TileSize);
        for (int y = 0; y < TileSize; ++y)
            for (int x = 0; x < TileSize; ++x)
                premultipliedTile[y * TileSize + x] = Premultiplied(PixelRow(tile, y)[x]);
        pixmanTile = pixman_image_create_bits(PIXMAN_a8r8g8b8, TileSize, TileSize, premultipliedTile.data(),
                                              TileSize * 4);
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
    void Block(void (*rows)(const PixelRows&), int x) {
        rows({At(x, TileY), page->pitch, PixelRow(tile, 0), tile->pitch, TileSize, TileSize});
        Touch(Pixels());
    }

    // The same through a one-row kernel called for each row.
    template <typename Row>
    void Rows(Row row, int x) {
        for (int y = 0; y < TileSize; ++y) row(At(x, TileY + y), PixelRow(tile, y), TileSize);
        Touch(Pixels());
    }

    void MemcpyRows(int x) {
        for (int y = 0; y < TileSize; ++y) std::memcpy(At(x, TileY + y), PixelRow(tile, y), TileSize * 4);
        Touch(Pixels());
    }

    void SdlBlit(int x) {
        SDL_Rect place{x, TileY, TileSize, TileSize};
        SDL_BlitSurface(sdlTile, nullptr, sdlPage, &place);
        Touch(Pixels());
    }

    void PixmanOver(int x) {
        pixman_image_composite32(PIXMAN_OP_OVER, pixmanTile, nullptr, pixmanPage, 0, 0, 0, 0, x, TileY,
                                 TileSize, TileSize);
        Touch(Pixels());
    }
};

// One job: the same blit at each of the 16 destination alignments.
template <typename Blit>
std::function<void()> AtEveryAlignment(Blit blit) {
    return [blit] {
        for (int k = 0; k < Alignments; ++k) blit(TileX + k);
    };
}

void AlphaGroup(Tile kind, const Options& options, std::vector<GroupResult>& results) {
    const char* names[] = {"AlphaBlitOpaque", "AlphaBlitMixed", "AlphaBlitSprite"};
    const char* tiles[] = {"opaque", "mixed-alpha", "sprite (opaque disc, soft edge, transparent corners)"};
    const std::string name = names[kind];
    if (!options.Wants(name)) return;
    Fixture f(kind);
    SDL_SetSurfaceBlendMode(f.sdlTile, SDL_BLENDMODE_BLEND);
    Group group{name,
                std::string("alpha blit of a 64 x 64 ") + tiles[kind] +
                    " tile onto a 240 x 290 image, at each of the 16 destination alignments",
                {}};
    group.variants.push_back({"Own", Role::Own, "AlphaBlit, the platform call", AtEveryAlignment([&f](int x) {
                                  AlphaBlit(f.page, x, TileY, f.tile);
                                  Touch(f.Pixels());
                              })});
    group.variants.push_back(
        {"OwnWithoutTables", Role::Own, "AlphaBlit with the run tables off", AtEveryAlignment([&f](int x) {
             SetRunTablesEnabled(false);
             AlphaBlit(f.page, x, TileY, f.tile);
             SetRunTablesEnabled(true);
             Touch(f.Pixels());
         })});
    group.variants.push_back(
        {"OwnRows", Role::Own, "the chosen block kernel alone on the 64 rows",
         AtEveryAlignment([&f](int x) { f.Block(ChosenRowKernels().alphaBlendRows, x); })});
    group.variants.push_back({"MemcpyFloor", Role::Floor, "memcpy of the tile's rows",
                              AtEveryAlignment([&f](int x) { f.MemcpyRows(x); })});
    group.variants.push_back({"SdlBlitSurface", Role::Peer, "SDL_BlitSurface, blend mode BLEND",
                              AtEveryAlignment([&f](int x) { f.SdlBlit(x); })});
    group.variants.push_back({"PixmanOver", Role::Peer,
                              "pixman_image_composite32 OVER, premultiplied a8r8g8b8",
                              AtEveryAlignment([&f](int x) { f.PixmanOver(x); })});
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
    group.variants.push_back(
        {"MemcpyFloor", Role::Floor, "memcpy of the tile's rows", [&f] { f.MemcpyRows(TileX); }});
    group.variants.push_back({"SdlBlitSurface", Role::Peer, "SDL_BlitSurface, alpha mod 33 and colour key",
                              [&f] { f.SdlBlit(TileX); }});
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

// The name of `chosen` among `forms`, or "another".
template <typename Kernel>
std::string NameOf(Kernel chosen, std::initializer_list<std::pair<Kernel, const char*>> forms) {
    for (const auto& [form, name] : forms)
        if (form == chosen) return name;
    return "another";
}

}  // namespace

std::string ChosenKernelNames() {
    const RowKernels& k = ChosenRowKernels();
    using Block = void (*)(const PixelRows&);
    using Fill = void (*)(std::uint32_t*, std::ptrdiff_t, int, int, std::uint32_t);
    using Copy = bool (*)(std::uint32_t*, const std::uint32_t*, int);
    using Blend = void (*)(std::uint32_t*, const std::uint32_t*, int, int);
    std::string out = "alpha blit ";
#if defined(__x86_64__)
    out += NameOf<Block>(k.alphaBlendRows, {{AlphaBlendRowsAvx2, "AlphaBlendRowsAvx2"}});
    out += ", block fill " +
           NameOf<Fill>(k.fillRows, {{FillRowsAvx512, "FillRowsAvx512"}, {FillRowsAvx2, "FillRowsAvx2"}});
    out +=
        ", page copy " + NameOf<Copy>(k.copyChanged, {{CopyChangedRowAvx2, "CopyChangedRowAvx2"},
                                                      {CopyChangedRowReference, "CopyChangedRowReference"}});
    out += ", blend row " + NameOf<Blend>(k.blend, {{BlendRowAvx2, "BlendRowAvx2"},
                                                    {BlendRowSse2, "BlendRowSse2"},
                                                    {BlendRowReference, "BlendRowReference"}});
#else
    out += "plain";
#endif
    return out;
}

void RunBlitBenches(const Options& options, std::vector<GroupResult>& results) {
    AlphaGroup(Opaque, options, results);
    AlphaGroup(Mixed, options, results);
    AlphaGroup(Sprite, options, results);
    BlendGroup(options, results);
    FillAndTextGroups(options, results);
}

}  // namespace bench
