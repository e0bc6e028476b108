#include "platform/decompress.h"

#include "platform/write_all.h"

#include <cerrno>
#include <unistd.h>
#include <vector>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

namespace
{

constexpr size_t CHUNK = 256 * 1024;

// One read of up to n bytes, retried when a signal cuts it; -1 on an error.
ssize_t read_some(int fd, unsigned char *into, size_t n)
{
    for (;;) {
        const ssize_t got = ::read(fd, into, n);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

unpack_status unpack_gzip(int in, int out)
{
    std::vector<unsigned char> input(CHUNK), output(CHUNK);
    z_stream z{};
    // 16 + MAX_WBITS: gzip header and trailer, whose CRC and length are checked.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return unpack_status::no_memory;
    unpack_status result = unpack_status::corrupt;
    bool member_open = false; // inside a member that has not ended yet
    bool output_full = false; // the last call may have more to give
    for (;;) {
        if (z.avail_in == 0 && !output_full) {
            const ssize_t got = read_some(in, input.data(), input.size());
            if (got < 0)
                break;
            if (got == 0) {
                // The end of the file: sound only between members.
                if (!member_open)
                    result = unpack_status::ok;
                break;
            }
            z.next_in = input.data();
            z.avail_in = static_cast<uInt>(got);
        }
        member_open = true;
        z.next_out = output.data();
        z.avail_out = static_cast<uInt>(output.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_MEM_ERROR) {
            result = unpack_status::no_memory;
            break;
        }
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            break; // Z_DATA_ERROR: bad data or a wrong check sum
        output_full = z.avail_out == 0;
        const size_t made = output.size() - z.avail_out;
        if (made > 0 && !write_all(out, output.data(), made)) {
            result = unpack_status::no_memory;
            break;
        }
        if (rc == Z_STREAM_END) {
            member_open = false;
            // Another member may follow; it must begin as a gzip member does.
            if (inflateReset(&z) != Z_OK)
                break;
        }
    }
    inflateEnd(&z);
    return result;
}

unpack_status unpack_zstd(int in, int out)
{
    ZSTD_DCtx *z = ZSTD_createDCtx();
    if (z == nullptr)
        return unpack_status::no_memory;
    std::vector<unsigned char> input(ZSTD_DStreamInSize()), output(ZSTD_DStreamOutSize());
    unpack_status result = unpack_status::corrupt;
    size_t last = 0; // 0 once a frame has ended and nothing of the next is read
    for (;;) {
        const ssize_t got = read_some(in, input.data(), input.size());
        if (got < 0)
            break;
        if (got == 0) {
            if (last == 0)
                result = unpack_status::ok;
            break;
        }
        ZSTD_inBuffer from{input.data(), static_cast<size_t>(got), 0};
        bool failed = false;
        bool output_full = false; // a full output buffer may leave more to flush
        do {
            ZSTD_outBuffer to{output.data(), output.size(), 0};
            last = ZSTD_decompressStream(z, &to, &from);
            if (ZSTD_isError(last)) {
                if (ZSTD_getErrorCode(last) == ZSTD_error_memory_allocation)
                    result = unpack_status::no_memory;
                failed = true;
            } else if (to.pos > 0 && !write_all(out, output.data(), to.pos)) {
                result = unpack_status::no_memory;
                failed = true;
            }
            output_full = to.pos == to.size;
        } while (!failed && (from.pos < from.size || output_full));
        if (failed)
            break;
    }
    ZSTD_freeDCtx(z);
    return result;
}

} // namespace

packing packing_of(const unsigned char *head, size_t n)
{
    if (n >= 2 && head[0] == 0x1f && head[1] == 0x8b)
        return packing::gzip;
    if (n >= 4 && head[0] == 0x28 && head[1] == 0xb5 && head[2] == 0x2f && head[3] == 0xfd)
        return packing::zstd;
    return packing::none;
}

const char *packing_name(packing kind)
{
    return kind == packing::zstd ? "zstd" : "gzip";
}

unpack_status unpack_file(packing kind, int in, int out)
{
    return kind == packing::zstd ? unpack_zstd(in, out) : unpack_gzip(in, out);
}
