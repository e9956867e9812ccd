#pragma once
#include <QByteArray>

#include <cstddef>

// A literal's bytes, NULs inside included: Bytes("\0R-TanvoHub") is 11 bytes.
template <std::size_t N> QByteArray Bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}
