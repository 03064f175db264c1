// The ruler's number labels: drawn with a font turned to their angle, and a bounded cache of the
// labels drawn before as one-bit masks, so that a layout draws an unchanged label with one blit
// instead of making the turned font and its glyphs again.
#pragma once
#include <windows.h>

// Draws `text` in `font` turned by `escapement` (tenths of a degree) with `alignment`, at
// (x, y) in `color` over what is there: the label as the cache draws it.
void DrawLabel(HDC dc, HFONT font, int escapement, UINT alignment, int x, int y,
               const wchar_t* text, int length, COLORREF color);

class CLabelCache {
public:
    CLabelCache();
    ~CLabelCache();

    // Draws the label as DrawLabel would, from the cache when it holds it or can take it. False,
    // with nothing drawn, for a label that the cache cannot give pixel for pixel (text drawn
    // with smoothed edges, larger than a cell or longer than a key, a label that the edge of
    // the surface or a clip would cut, or no room to draw it in): the caller draws it with
    // DrawLabel.
    bool Draw(HDC dc, HFONT font, int escapement, UINT alignment, int x, int y,
              const wchar_t* text, int length, COLORREF color);
    // Frees the masks and the drawing surfaces; the next Draw makes them again.
    void Clear();

    static constexpr int kMaxText = 12;
    static constexpr int kSets = 128;
    static constexpr int kWays = 4;
    static constexpr int kCells = kSets * kWays;
    static constexpr int kAtlasColumns = 32;

    // What the cache did, for tests and benchmarks: labels found, labels drawn into a cell, and
    // labels left to the caller.
    long long hits;
    long long misses;
    long long declined;

    CLabelCache(const CLabelCache&) = delete;
    CLabelCache& operator=(const CLabelCache&) = delete;

private:
    struct Entry {
        bool used;
        bool direct;  // drawn by the caller: the cache cannot reproduce it
        int escapement;
        UINT alignment;
        int length;
        wchar_t text[kMaxText];
        RECT ink;  // the label's pixels within its cell, the anchor at (radius, radius)
        unsigned long long stamp;
    };

    bool DrawCached(HDC dc, HFONT font, int escapement, UINT alignment, int x, int y,
                    const wchar_t* text, int length, COLORREF color);
    bool Prepare(HFONT font);
    void Fill(Entry& entry, int cell, HFONT font);

    LOGFONTW base;    // the font the cells were drawn with
    bool ready;       // surfaces made for `base`
    int radius;       // a cell reaches this far from the anchor on every side
    int side;         // 2 radius + 1
    int margin;       // the scratch image reaches this far beyond a cell
    int glyphMargin;  // a label is drawn from its cell only this far inside the clip
    HDC atlasDC;      // holds the one-bit masks of every cell
    HBITMAP atlas;
    HGDIOBJ atlasPrevious;
    unsigned char* atlasBits;
    int atlasStride;  // bytes per row of the mask image
    HDC scratchDC;    // a label drawn in black on white, to read its cell
    HBITMAP scratch;
    HGDIOBJ scratchPrevious;
    DWORD* scratchBits;
    unsigned long long clock;
    Entry entries[kCells];
};
