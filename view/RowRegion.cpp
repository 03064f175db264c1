// The band's region from its rows, without the platform's polygon scan.
#include "view/RowRegion.h"

#include <cstddef>

namespace {

// Rectangles per block of region data. Wine builds a region from region data one rectangle
// at a time, each a union that copies the whole region so far, so one block of a thousand
// rectangles costs a quadratic 6 ms; blocks of 16 joined pairwise cost about 0.2 ms.
constexpr int kBlock = 16;

// Region data: the header, then the rectangles.
struct Block {
    RGNDATAHEADER header;
    RECT rects[kBlock];
};
static_assert(offsetof(RGNDATA, Buffer) == sizeof(RGNDATAHEADER), "rectangles follow the header");
static_assert(sizeof(RowRect) == sizeof(RECT), "a row rectangle is laid out as a RECT");

// The region of rects[0..count-1], each moved by (dx, dy).
HRGN BlockRegion(const RowRect* rects, int count, int dx, int dy)
{
    Block block;
    RECT bound = {rects[0].left + dx, rects[0].top + dy, rects[0].right + dx, rects[0].bottom + dy};
    for (int i = 0; i < count; ++i) {
        const RECT r = {rects[i].left + dx, rects[i].top + dy, rects[i].right + dx,
                        rects[i].bottom + dy};
        block.rects[i] = r;
        bound.left = r.left < bound.left ? r.left : bound.left;
        bound.right = r.right > bound.right ? r.right : bound.right;
        bound.bottom = r.bottom > bound.bottom ? r.bottom : bound.bottom;
    }
    block.header.dwSize = sizeof(RGNDATAHEADER);
    block.header.iType = RDH_RECTANGLES;
    block.header.nCount = static_cast<DWORD>(count);
    block.header.nRgnSize = static_cast<DWORD>(count) * sizeof(RECT);
    block.header.rcBound = bound;
    const DWORD bytes = static_cast<DWORD>(sizeof(RGNDATAHEADER) + count * sizeof(RECT));
    return ExtCreateRegion(nullptr, bytes, reinterpret_cast<const RGNDATA*>(&block));
}

}  // namespace

// The blocks are joined like a binary counter: a new block goes on a stack, and while the two
// regions on top hold the same number of blocks they become one. Every union then joins two
// regions of about the same size, so each rectangle is copied once per level, and the stack
// never holds more than one region per bit of the block count.
HRGN RegionOfRows(const CBandRows& rows, int dx, int dy)
{
    if (rows.rectCount == 0)
        return CreateRectRgn(0, 0, 0, 0);
    HRGN stack[40];
    int sizes[40];
    int depth = 0;
    bool failed = false;
    for (int first = 0; first < rows.rectCount && !failed; first += kBlock) {
        const int count = rows.rectCount - first < kBlock ? rows.rectCount - first : kBlock;
        HRGN part = BlockRegion(rows.rects.data + first, count, dx, dy);
        if (!part) {
            failed = true;
            break;
        }
        stack[depth] = part;
        sizes[depth++] = 1;
        while (depth >= 2 &&
               (sizes[depth - 1] == sizes[depth - 2] || first + kBlock >= rows.rectCount)) {
            failed =
                CombineRgn(stack[depth - 2], stack[depth - 2], stack[depth - 1], RGN_OR) == ERROR;
            DeleteObject(stack[depth - 1]);
            sizes[depth - 2] += sizes[depth - 1];
            --depth;
            if (failed)
                break;
        }
    }
    if (failed) {
        for (int i = 0; i < depth; ++i)
            DeleteObject(stack[i]);
        return nullptr;
    }
    return stack[0];
}
