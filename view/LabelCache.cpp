// Number labels drawn with a turned font, and the cache of their one-bit masks.
#include "view/LabelCache.h"

#include <cmath>
#include <cstring>
#include <cwchar>

namespace {

// The raster operation that takes the brush where the source is white and keeps the
// destination where it is black: D ^ (S & (P ^ D)).
const DWORD kBrushWhereSource = 0x00E20746;

LOGFONTW FontOf(HFONT font)
{
    LOGFONTW logFont = {};
    if (font)
        GetObjectW(font, sizeof logFont, &logFont);
    return logFont;
}

bool SameFont(const LOGFONTW& a, const LOGFONTW& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

unsigned Hash(int escapement, UINT alignment, const wchar_t* text, int length)
{
    unsigned h = 2166136261u;
    auto mix = [&h](unsigned v) {
        h ^= v;
        h *= 16777619u;
    };
    mix(static_cast<unsigned>(escapement));
    mix(alignment);
    for (int i = 0; i < length; ++i)
        mix(static_cast<unsigned>(text[i]));
    return h;
}

}  // namespace

void DrawLabel(HDC dc, HFONT font, int escapement, UINT alignment, int x, int y,
               const wchar_t* text, int length, COLORREF color)
{
    LOGFONTW logFont = FontOf(font);
    logFont.lfEscapement = escapement;
    logFont.lfOrientation = escapement;
    HFONT rotated = CreateFontIndirectW(&logFont);
    if (!rotated)
        return;
    HGDIOBJ previousFont = SelectObject(dc, rotated);
    const UINT previousAlign = SetTextAlign(dc, alignment);
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF previousColor = SetTextColor(dc, color);
    if (length > 0)
        TextOutW(dc, x, y, text, length);
    SetTextColor(dc, previousColor);
    SetBkMode(dc, previousMode);
    SetTextAlign(dc, previousAlign);
    SelectObject(dc, previousFont);
    DeleteObject(rotated);
}

CLabelCache::CLabelCache()
    : hits(0), misses(0), declined(0), base(), ready(false), radius(0), side(0), margin(0), glyphMargin(0), atlasDC(nullptr),
      atlas(nullptr), atlasPrevious(nullptr), atlasBits(nullptr), atlasStride(0),
      scratchDC(nullptr), scratch(nullptr), scratchPrevious(nullptr), scratchBits(nullptr),
      clock(0), entries()
{
}

CLabelCache::~CLabelCache()
{
    Clear();
}

void CLabelCache::Clear()
{
    if (atlasDC) {
        if (atlasPrevious)
            SelectObject(atlasDC, atlasPrevious);
        DeleteDC(atlasDC);
    }
    if (atlas)
        DeleteObject(atlas);
    if (scratchDC) {
        if (scratchPrevious)
            SelectObject(scratchDC, scratchPrevious);
        DeleteDC(scratchDC);
    }
    if (scratch)
        DeleteObject(scratch);
    atlasDC = nullptr;
    atlas = nullptr;
    atlasPrevious = nullptr;
    atlasBits = nullptr;
    scratchDC = nullptr;
    scratch = nullptr;
    scratchPrevious = nullptr;
    scratchBits = nullptr;
    ready = false;
    for (Entry& e : entries)
        e.used = false;
}

// Makes the mask image and the scratch cell for the font, sized from its height and the width
// of six digits; every cell drawn with another font goes.
bool CLabelCache::Prepare(HFONT font)
{
    const LOGFONTW now = FontOf(font);
    if (ready && SameFont(now, base))
        return true;
    Clear();
    base = now;

    scratchDC = CreateCompatibleDC(nullptr);
    atlasDC = CreateCompatibleDC(nullptr);
    if (!scratchDC || !atlasDC)
        return false;
    HFONT measured = CreateFontIndirectW(&base);
    if (!measured)
        return false;
    HGDIOBJ previousFont = SelectObject(scratchDC, measured);
    TEXTMETRICW metrics = {};
    SIZE digits = {};
    const bool known = GetTextMetricsW(scratchDC, &metrics) &&
        GetTextExtentPoint32W(scratchDC, L"000000", 6, &digits);
    SelectObject(scratchDC, previousFont);
    DeleteObject(measured);
    if (!known || metrics.tmHeight <= 0 || metrics.tmHeight > 200 ||
        metrics.tmMaxCharWidth <= 0 || metrics.tmMaxCharWidth > 400)
        return false;
    // A label of width w hanging from its anchor reaches at most hypot(w / 2, height) from it,
    // turned any way; a quarter more width for wider digits, and a margin.
    const double width = 1.25 * digits.cx + metrics.tmOverhang;
    radius = static_cast<int>(std::ceil(std::hypot(width / 2.0, metrics.tmHeight))) + 3;
    side = 2 * radius + 1;
    margin = metrics.tmMaxCharWidth + metrics.tmHeight;
    // How far a glyph's box may reach beyond its pixels: 3 at a height of 15 was the least that
    // kept every label cut by an edge as it is drawn directly; twice that, and more as it grows.
    glyphMargin = 3 + metrics.tmHeight / 4;

    BITMAPINFO cell = {};
    cell.bmiHeader.biSize = sizeof cell.bmiHeader;
    cell.bmiHeader.biWidth = side + 2 * margin;
    cell.bmiHeader.biHeight = -(side + 2 * margin);
    cell.bmiHeader.biPlanes = 1;
    cell.bmiHeader.biBitCount = 32;
    cell.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    scratch = CreateDIBSection(scratchDC, &cell, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!scratch || !bits)
        return false;
    scratchBits = static_cast<DWORD*>(bits);
    scratchPrevious = SelectObject(scratchDC, scratch);

    // One bit a pixel, 0 black and 1 white, top row first.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } mask = {};
    mask.header.biSize = sizeof mask.header;
    mask.header.biWidth = kAtlasColumns * side;
    mask.header.biHeight = -(kCells / kAtlasColumns) * side;
    mask.header.biPlanes = 1;
    mask.header.biBitCount = 1;
    mask.header.biCompression = BI_RGB;
    mask.colors[1] = RGBQUAD{255, 255, 255, 0};
    bits = nullptr;
    atlas = CreateDIBSection(atlasDC, reinterpret_cast<BITMAPINFO*>(&mask), DIB_RGB_COLORS, &bits,
                             nullptr, 0);
    if (!atlas || !bits)
        return false;
    atlasBits = static_cast<unsigned char*>(bits);
    atlasStride = (kAtlasColumns * side + 31) / 32 * 4;
    atlasPrevious = SelectObject(atlasDC, atlas);
    ready = scratchPrevious && atlasPrevious;
    return ready;
}

// Draws the entry's label black on white in the middle of the scratch image and keeps its
// pixels in the mask of `cell`. A label with a pixel of another colour (smoothed edges) or one
// beyond the cell is left to the caller: the scratch reaches a margin beyond the cell on every
// side, wider than a glyph, since a glyph that a surface's edge cuts may be drawn otherwise.
void CLabelCache::Fill(Entry& entry, int cell, HFONT font)
{
    const int whole = side + 2 * margin;
    std::memset(scratchBits, 0xFF, sizeof(DWORD) * static_cast<size_t>(whole) * whole);
    GdiFlush();
    DrawLabel(scratchDC, font, entry.escapement, entry.alignment, margin + radius,
              margin + radius, entry.text, entry.length, RGB(0, 0, 0));
    GdiFlush();

    entry.direct = false;
    entry.ink = RECT{side, side, 0, 0};
    const int cellX = (cell % kAtlasColumns) * side;
    const int cellY = (cell / kAtlasColumns) * side;
    for (int sy = 0; sy < whole; ++sy) {
        const DWORD* pixels = scratchBits + static_cast<size_t>(sy) * whole;
        const int y = sy - margin;
        const bool rowInCell = y >= 0 && y < side;
        unsigned char* row =
            rowInCell ? atlasBits + static_cast<size_t>(cellY + y) * atlasStride : nullptr;
        for (int sx = 0; sx < whole; ++sx) {
            const DWORD p = pixels[sx] & 0xFFFFFF;
            const int x = sx - margin;
            const bool inCell = rowInCell && x >= 0 && x < side;
            if (!inCell) {
                if (p != 0xFFFFFF)
                    entry.direct = true;
                continue;
            }
            const int bit = cellX + x;
            const unsigned char m = static_cast<unsigned char>(0x80 >> (bit & 7));
            if (p == 0xFFFFFF) {
                row[bit >> 3] = static_cast<unsigned char>(row[bit >> 3] & ~m);
                continue;
            }
            if (p != 0)
                entry.direct = true;
            row[bit >> 3] = static_cast<unsigned char>(row[bit >> 3] | m);
            if (x < entry.ink.left)
                entry.ink.left = x;
            if (y < entry.ink.top)
                entry.ink.top = y;
            if (x + 1 > entry.ink.right)
                entry.ink.right = x + 1;
            if (y + 1 > entry.ink.bottom)
                entry.ink.bottom = y + 1;
        }
    }
}

bool CLabelCache::Draw(HDC dc, HFONT font, int escapement, UINT alignment, int x, int y,
                       const wchar_t* text, int length, COLORREF color)
{
    const bool drawn = DrawCached(dc, font, escapement, alignment, x, y, text, length, color);
    declined += !drawn;
    return drawn;
}

bool CLabelCache::DrawCached(HDC dc, HFONT font, int escapement, UINT alignment, int x, int y,
                             const wchar_t* text, int length, COLORREF color)
{
    if (length <= 0 || length > kMaxText || !Prepare(font))
        return false;
    RECT clip;
    if (GetClipBox(dc, &clip) != SIMPLEREGION)
        return false;

    const int set = static_cast<int>(Hash(escapement, alignment, text, length) % kSets);
    Entry* ways = &entries[set * kWays];
    Entry* found = nullptr;
    Entry* oldest = &ways[0];
    for (int w = 0; w < kWays && !found; ++w) {
        Entry& e = ways[w];
        if (e.used && e.escapement == escapement && e.alignment == alignment &&
            e.length == length && std::wmemcmp(e.text, text, static_cast<size_t>(length)) == 0)
            found = &e;
        else if (!e.used || (oldest->used && e.stamp < oldest->stamp))
            oldest = &e;
    }
    if (found) {
        ++hits;
    } else {
        ++misses;
        found = oldest;
        found->used = true;
        found->escapement = escapement;
        found->alignment = alignment;
        found->length = length;
        std::wmemcpy(found->text, text, static_cast<size_t>(length));
        Fill(*found, static_cast<int>(found - entries), font);
    }
    found->stamp = ++clock;
    if (found->direct)
        return false;
    const RECT& ink = found->ink;
    if (ink.right <= ink.left)
        return true;  // a label without a pixel
    // Only where nothing cuts the label, with a margin for the boxes of its glyphs: a glyph
    // that the surface's edge or a clip cuts may be drawn otherwise than whole.
    const int left = x - radius + ink.left - glyphMargin;
    const int top = y - radius + ink.top - glyphMargin;
    const int right = x - radius + ink.right + glyphMargin;
    const int bottom = y - radius + ink.bottom + glyphMargin;
    if (left < clip.left || top < clip.top || right > clip.right || bottom > clip.bottom)
        return false;

    // The mask's white pixels become the colour through the brush; its black ones leave the
    // destination as it was.
    const int cell = static_cast<int>(found - entries);
    const int cellX = (cell % kAtlasColumns) * side;
    const int cellY = (cell / kAtlasColumns) * side;
    HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(DC_BRUSH));
    const COLORREF previousBrushColor = SetDCBrushColor(dc, color);
    const COLORREF previousText = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF previousBack = SetBkColor(dc, RGB(255, 255, 255));
    const BOOL drawn = BitBlt(dc, x - radius + ink.left, y - radius + ink.top,
                              ink.right - ink.left, ink.bottom - ink.top, atlasDC,
                              cellX + ink.left, cellY + ink.top, kBrushWhereSource);
    SetBkColor(dc, previousBack);
    SetTextColor(dc, previousText);
    SetDCBrushColor(dc, previousBrushColor);
    SelectObject(dc, previousBrush);
    return drawn != 0;
}
