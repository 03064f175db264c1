// The label cache against the labels drawn directly: the same pixels over a pattern, for every
// turn, texts short and long, two fonts and two colours, anchors at the image's edges and a
// moved viewport, from cells just filled and from cells drawn before; and a cache that stays
// bounded when it holds more labels than cells.
#include <doctest.h>

#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <string>
#include <vector>

#include "view/LabelCache.h"
#include "view/Ruler.h"

namespace {

// A 32-bit image with diagonal stripes, in a DC of its own.
struct Canvas {
    explicit Canvas(int side = 240) : size(side)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = size;
        info.bmiHeader.biHeight = -size;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        image = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        REQUIRE(dc);
        REQUIRE(image);
        bits = static_cast<DWORD*>(p);
        previous = SelectObject(dc, image);
    }
    ~Canvas()
    {
        SelectObject(dc, previous);
        DeleteObject(image);
        DeleteDC(dc);
    }
    void Stripes()
    {
        GdiFlush();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                bits[y * size + x] = ((x + y) / 3) % 2 ? 0x00D0E0F0 : 0x00203040;
    }
    std::vector<DWORD> Pixels() const
    {
        GdiFlush();
        return std::vector<DWORD>(bits, bits + size * size);
    }
    HDC dc;
    HBITMAP image;
    HGDIOBJ previous;
    DWORD* bits;
    const int size;  // pixels on each side
};

HFONT NumberFont(int height)
{
    LOGFONTW logFont = {};
    logFont.lfHeight = height;
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    const wchar_t face[] = L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF";
    std::memcpy(logFont.lfFaceName, face, sizeof face);
    return CreateFontIndirectW(&logFont);
}

}  // namespace

TEST_CASE("labels from the cache are the labels drawn directly, pixel for pixel")
{
    Canvas direct;
    Canvas cached;
    const int kSize = direct.size;
    CLabelCache cache;
    HFONT fonts[] = {NumberFont(-14), NumberFont(-22)};
    REQUIRE(fonts[0]);
    REQUIRE(fonts[1]);
    const wchar_t* const texts[] = {L"0", L"7", L"100", L"4100", L"-25", L"123456",
                                    L"12345678901"};
    const COLORREF colors[] = {RGB(0, 0, 0), RGB(200, 30, 90)};
    // Where each label is drawn: in the middle, where the cell is filled; elsewhere and with the
    // viewport moved, from the cell; and where the surface's edge cuts it, one edge each time.
    struct Place {
        POINT at;
        POINT viewport;
    };
    const Place middle[] = {{{120, 120}, {0, 0}}, {{80, 150}, {30, -20}}};
    const Place edges[] = {{{3, 100}, {0, 0}}, {{kSize - 2, 40}, {0, 0}},
                           {{90, kSize + 4}, {0, 0}}, {{-6, -6}, {30, 40}}};
    long long compared = 0;
    for (HFONT font : fonts) {
        for (int angle = -3; angle <= 360; angle += 7) {
            const NumberPose pose = PoseForAngle(angle);
            for (const wchar_t* text : texts) {
                const int length = static_cast<int>(std::wcslen(text));
                const Place places[] = {middle[0], middle[1], edges[(angle / 7 + length) % 4]};
                for (int round = 0; round < 3; ++round) {
                    const COLORREF color = colors[(angle + round) % 2 != 0];
                    const Place& p = places[round];
                    direct.Stripes();
                    cached.Stripes();
                    SetViewportOrgEx(direct.dc, p.viewport.x, p.viewport.y, nullptr);
                    SetViewportOrgEx(cached.dc, p.viewport.x, p.viewport.y, nullptr);
                    DrawLabel(direct.dc, font, pose.escapement, pose.alignment, p.at.x, p.at.y,
                              text, length, color);
                    if (!cache.Draw(cached.dc, font, pose.escapement, pose.alignment, p.at.x,
                                    p.at.y, text, length, color))
                        DrawLabel(cached.dc, font, pose.escapement, pose.alignment, p.at.x,
                                  p.at.y, text, length, color);
                    SetViewportOrgEx(direct.dc, 0, 0, nullptr);
                    SetViewportOrgEx(cached.dc, 0, 0, nullptr);
                    CAPTURE(angle);
                    CAPTURE(round);
                    CAPTURE(std::string(text, text + length));
                    const std::vector<DWORD> want = direct.Pixels();
                    REQUIRE(want != std::vector<DWORD>(want.size(), want[0]));
                    CHECK((cached.Pixels() == want));
                    ++compared;
                }
            }
        }
    }
    // Under Wine the numbers are drawn without smoothing, so the cache gives most of them: the
    // comparisons above are of its pixels, not only of the direct path's.
    CHECK(compared > 1000);
    CHECK(cache.hits > compared / 4);
    CHECK(cache.misses > compared / 4);
    for (HFONT font : fonts)
        DeleteObject(font);
}

// The surface's edge may cut a glyph otherwise than a blit cuts its mask: labels swept across
// each edge a pixel at a time, from wholly outside to wholly inside, with a viewport moved, in
// the numbers' font at 96 and at 192 DPI.
TEST_CASE("labels at the surface's edges are the labels drawn directly")
{
    Canvas direct(200);
    Canvas cached(200);
    const int kSize = direct.size;
    const int mid = kSize / 2;
    CLabelCache cache;
    const wchar_t* const texts[] = {L"7", L"4100", L"123456"};
    const int angles[] = {0, 37, 90, 181, 271, 316};
    for (int height : {-14, -28}) {
        HFONT font = NumberFont(height);
        REQUIRE(font);
        for (int angle : angles) {
            const NumberPose pose = PoseForAngle(angle);
            for (const wchar_t* text : texts) {
                const int length = static_cast<int>(std::wcslen(text));
                for (int edge = 0; edge < 4; ++edge) {
                    for (int d = -70; d <= 70; ++d) {
                        // On the edge's normal, d pixels inside the left, top, right or bottom.
                        const POINT at = edge == 0 ? POINT{d, mid}
                            : edge == 1            ? POINT{mid - 5, d}
                            : edge == 2            ? POINT{kSize - 1 - d, mid + 5}
                                                   : POINT{mid, kSize - 1 - d};
                        direct.Stripes();
                        cached.Stripes();
                        SetViewportOrgEx(direct.dc, 7, -5, nullptr);
                        SetViewportOrgEx(cached.dc, 7, -5, nullptr);
                        const POINT logical = {at.x - 7, at.y + 5};
                        DrawLabel(direct.dc, font, pose.escapement, pose.alignment, logical.x,
                                  logical.y, text, length, RGB(0, 0, 0));
                        if (!cache.Draw(cached.dc, font, pose.escapement, pose.alignment,
                                        logical.x, logical.y, text, length, RGB(0, 0, 0)))
                            DrawLabel(cached.dc, font, pose.escapement, pose.alignment, logical.x,
                                      logical.y, text, length, RGB(0, 0, 0));
                        SetViewportOrgEx(direct.dc, 0, 0, nullptr);
                        SetViewportOrgEx(cached.dc, 0, 0, nullptr);
                        CAPTURE(height);
                        CAPTURE(angle);
                        CAPTURE(edge);
                        CAPTURE(d);
                        CAPTURE(std::string(text, text + length));
                        CHECK((cached.Pixels() == direct.Pixels()));
                    }
                }
            }
        }
        DeleteObject(font);
    }
    // Most of the sweep lies inside: the cache gave those.
    CHECK(cache.hits > cache.declined);
}

TEST_CASE("the cache keeps to its cells when it meets more labels than it holds")
{
    Canvas canvas;
    CLabelCache cache;
    HFONT font = NumberFont(-14);
    REQUIRE(font);
    // Every value once, then the last ones again: the first are gone, the last are still there.
    const int n = 3 * CLabelCache::kCells;
    wchar_t text[16];
    for (int pass = 0; pass < 2; ++pass) {
        const long long hitsBefore = cache.hits;
        for (int v = pass ? n - 64 : 0; v < n; ++v) {
            const int length = std::swprintf(text, 16, L"%d", v);
            cache.Draw(canvas.dc, font, 0, TA_CENTER | TA_TOP, 80, 80, text, length, 0);
        }
        if (pass == 0)
            CHECK(cache.misses == n);
        else
            CHECK(cache.hits - hitsBefore == 64);
    }
    cache.Clear();
    const long long misses = cache.misses;
    cache.Draw(canvas.dc, font, 0, TA_CENTER | TA_TOP, 80, 80, L"1", 1, 0);
    CHECK(cache.misses == misses + 1);
    DeleteObject(font);
}
