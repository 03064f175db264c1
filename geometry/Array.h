// Growable array: a bare block of plain elements that is reused across layouts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

// Three states: empty (data null, size -1), zero-length (data set, size 0) and allocated.
// size counts the elements allocated; owners keep their own count of valid elements.
template <class T> class CArray {
public:
    T* data;
    int size;

    CArray() : data(nullptr), size(-1) { }
    ~CArray()
    {
        SetSize(-1);
    }
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;

    // Makes room for at least n elements without keeping the contents. The block is kept
    // while n <= size <= 2n, so a drag whose counts change a little does not reallocate.
    // A negative n empties the array.
    T* SetSize(int n)
    {
        if (n < 0) {
            Release();
            return nullptr;
        }
        if (n > size || 2 * static_cast<long long>(n) < size) {
            Release();
            data = Allocate(n);
            size = n;
        }
        return data;
    }

    // Copy assignment: the destination gets its own block of the source's size.
    CArray& CopyFrom(const CArray& source)
    {
        Release();
        const int n = source.size < 0 ? 0 : source.size;
        data = Allocate(n);
        for (int i = 0; i < n; ++i)
            data[i] = source.data[i];
        size = n;
        return *this;
    }

private:
    void Release()
    {
        if (data)
            ::operator delete[](data);
        data = nullptr;
        size = -1;
    }

    // A byte count that does not fit in 32 bits asks for all ones, so that the request
    // fails instead of wrapping to a small block.
    static T* Allocate(int n)
    {
        const unsigned long long bytes = static_cast<unsigned long long>(n) * sizeof(T);
        const std::size_t request =
            bytes > 0xFFFFFFFFull ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(bytes);
        return static_cast<T*>(::operator new[](request));
    }
};
