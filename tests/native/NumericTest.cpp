// Rounding rule and growable-array states.
#include "geometry/Array.h"
#include "geometry/Numeric.h"
#include "geometry/Point.h"

#include <doctest.h>

TEST_CASE("Round sends halves away from zero and a hair below a positive half up")
{
    struct Case {
        double v;
        int expected;
    };
    // The lift near a half is tiny: 6e-16 short of 0.5 still goes up, 1e-15 short doesn't.
    // 2.4999999999999996 is the double just below 2.5. The last two rows expect clamping to the
    // int range; -2147483647 - 1 spells the least int, because 2147483648 itself doesn't fit in
    // one.
    const Case cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {-0.5, -1},
        {-1.5, -2},
        {0.49999999999999994, 1},
        {0.4999999999999994, 1},
        {0.499999999999999, 0},
        {2.4999999999999996, 3},
        {99.49999999999999, 100},
        {0.0, 0},
        {1e300, 2147483647},
        {-1e300, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        CAPTURE(c.v);
        CHECK(Round(c.v) == c.expected);
    }
}

TEST_CASE("Truncate drops the fraction towards zero")
{
    CHECK(Truncate(2.9999) == 2);
    CHECK(Truncate(-2.9999) == -2);
    CHECK(Truncate(50.0) == 50);
}

TEST_CASE("SetSize keeps the block while n <= size <= 2n")
{
    // doctest runs the case from the top for each SUBCASE, so each starts with this fresh array:
    // null data and size -1, distinct from the zero-length state of size 0.
    CArray<int> a;
    REQUIRE(a.data == nullptr);
    REQUIRE(a.size == -1);

    SUBCASE("empty to zero-length: a real block of no elements")
    {
        CHECK(a.SetSize(0) != nullptr);
        CHECK(a.data != nullptr);
        CHECK(a.size == 0);
    }
    SUBCASE("negative count on an empty array does nothing")
    {
        CHECK(a.SetSize(-1) == nullptr);
        CHECK(a.data == nullptr);
        CHECK(a.size == -1);
    }
    SUBCASE("shrinking and growing around a block of ten")
    {
        int* ten = a.SetSize(10);
        REQUIRE(a.size == 10);
        for (int i = 0; i < 10; ++i)
            ten[i] = i;

        // 5 <= 10 <= 2 * 5 just holds, so the block stays and size still reads 10, not the 5 asked
        // for.
        CHECK(a.SetSize(5) == ten);
        CHECK(a.size == 10);
        CHECK(a.data[9] == 9);  // kept, contents and all
        CHECK(a.SetSize(10) == ten);

        // 10 > 2 * 4, so this request replaces the block.
        a.SetSize(4);
        CHECK(a.size == 4);

        a.SetSize(10);
        // 11 exceeds the 10 there, so growing by one element already needs a new block.
        a.SetSize(11);
        CHECK(a.size == 11);

        CHECK(a.SetSize(-1) == nullptr);
        CHECK(a.data == nullptr);
        CHECK(a.size == -1);
    }
    SUBCASE("zero-length is replaced by any positive size")
    {
        a.SetSize(0);
        a.SetSize(1);
        CHECK(a.size == 1);
        CHECK(a.SetSize(0) != nullptr);
        CHECK(a.size == 0);  // 2 * 0 < 1: a fresh zero-length block
    }
}

TEST_CASE("CopyFrom gives the destination its own block")
{
    CArray<POINT> source;
    CArray<POINT> copy;

    SUBCASE("of a zero-length array")
    {
        source.SetSize(0);
        // The copy starts with a block it has to give up, not from the empty state.
        copy.SetSize(3);
        CHECK(&copy.CopyFrom(source) == &copy);
        CHECK(copy.size == 0);
        CHECK(copy.data != nullptr);
        CHECK(copy.data != source.data);
    }
    SUBCASE("of a filled array")
    {
        POINT* p = source.SetSize(3);
        for (int i = 0; i < 3; ++i)
            p[i] = POINT{i, -i};
        copy.CopyFrom(source);
        REQUIRE(copy.size == 3);
        CHECK(copy.data != source.data);
        for (int i = 0; i < 3; ++i) {
            CHECK(copy.data[i].x == i);
            CHECK(copy.data[i].y == -i);
        }
    }
}
