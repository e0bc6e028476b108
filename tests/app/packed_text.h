// Compressed texts for the input tests: a gzip member and a zstd frame with
// a check sum, made in memory as gzip and zstd write them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <zlib.h>
#include <zstd.h>

inline std::string gzip_of(const std::string &text)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, text.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A zstd frame with its content size in the header or without (as a stream
// compressed through a pipe is).
inline std::string zstd_of(const std::string &text, bool size_told)
{
    ZSTD_CCtx *z = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(z, ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setParameter(z, ZSTD_c_contentSizeFlag, size_told ? 1 : 0);
    std::string out(ZSTD_compressBound(text.size()), '\0');
    size_t n = 0;
    if (size_told) {
        n = ZSTD_compress2(z, out.data(), out.size(), text.data(), text.size());
    } else {
        ZSTD_inBuffer from{text.data(), text.size(), 0};
        ZSTD_outBuffer to{out.data(), out.size(), 0};
        n = ZSTD_compressStream2(z, &to, &from, ZSTD_e_end);
        EXPECT_EQ(n, 0u);
        n = to.pos;
    }
    EXPECT_FALSE(ZSTD_isError(n));
    ZSTD_freeCCtx(z);
    out.resize(n);
    return out;
}

inline std::string zstd_of(const std::string &text)
{
    return zstd_of(text, true);
}
