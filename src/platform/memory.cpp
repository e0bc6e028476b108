#include "platform/memory.h"

#include "platform/workers.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

// Large blocks (the x and y arrays of the traces of a long file) come from
// chunks of fresh address space: their pages are zero until first written,
// so nothing clears them twice, and they are faulted in by whichever thread
// stores into them first. On one or two processors the chunks ask for huge
// pages, which turn thousands of faults into a few. On more they do not:
// there the storing pass runs on many threads at once, which would all wait
// on the same few huge pages being cleared (and on virtual machines that
// hand free memory back to their host, a fresh huge page can take
// milliseconds), while small pages are faulted in parallel. A chunk is
// returned to the system when its last block is released; a block released
// before that gives its pages back at once. Address sanitizer builds leave
// everything to calloc, so that its checks see every block.
#if !defined(__SANITIZE_ADDRESS__)
#define SVPLOT_BLOCK_CHUNKS 1
#endif
#if defined(MADV_HUGEPAGE)
#define SVPLOT_HUGE_PAGES 1
#endif

#if SVPLOT_BLOCK_CHUNKS
namespace
{

constexpr size_t CHUNK_ALIGN = size_t{2} << 20;      // one page table's reach
constexpr size_t CHUNK_SIZE = size_t{64} << 20;      // address space per chunk
constexpr size_t CHUNK_MIN_BLOCK = size_t{64} << 10; // smaller blocks: calloc
constexpr size_t CHUNK_MAX_BLOCK = size_t{1} << 40;
constexpr size_t BLOCK_HEADER = 64; // holds the block's size; keeps blocks 64-byte aligned
constexpr int MAX_CHUNKS = 64;

struct chunk {
    char *base;
    size_t size;
    size_t used;
    long live; // blocks not yet released
};

chunk chunks[MAX_CHUNKS];
int n_chunks = 0;
std::mutex chunk_lock;

size_t round_up(size_t n, size_t to)
{
    return (n + to - 1) / to * to;
}

// A new chunk of at least bytes, aligned to CHUNK_ALIGN; null when the
// system gives no such space.
chunk *new_chunk(size_t bytes)
{
    if (n_chunks == MAX_CHUNKS)
        return nullptr;
    const size_t size = bytes > CHUNK_SIZE ? round_up(bytes, CHUNK_ALIGN) : CHUNK_SIZE;
    void *mapped = mmap(nullptr, size + CHUNK_ALIGN, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    char *start = static_cast<char *>(mapped);
    char *base =
        reinterpret_cast<char *>(round_up(reinterpret_cast<uintptr_t>(start), CHUNK_ALIGN));
    if (base > start)
        munmap(start, static_cast<size_t>(base - start));
    const size_t tail = static_cast<size_t>(start + size + CHUNK_ALIGN - (base + size));
    if (tail > 0)
        munmap(base + size, tail);
#if SVPLOT_HUGE_PAGES
    static const bool huge = workers_count() <= 2;
    if (huge)
        madvise(base, size, MADV_HUGEPAGE); // only a hint; small pages do as well
#endif
    chunks[n_chunks] = chunk{base, size, 0, 0};
    return &chunks[n_chunks++];
}

// A zero-filled block from the newest chunk, or from a new one; null when
// none can be had (the caller then asks calloc).
void *chunk_alloc(size_t bytes)
{
    if (bytes < CHUNK_MIN_BLOCK || bytes > CHUNK_MAX_BLOCK)
        return nullptr;
    const size_t need = BLOCK_HEADER + round_up(bytes, BLOCK_HEADER);
    chunk *c = n_chunks > 0 ? &chunks[n_chunks - 1] : nullptr;
    if (c == nullptr || c->size - c->used < need)
        c = new_chunk(need);
    if (c == nullptr)
        return nullptr;
    char *header = c->base + c->used;
    c->used += need;
    ++c->live;
    *reinterpret_cast<size_t *>(header) = need;
    return header + BLOCK_HEADER;
}

// Releases a block that lies in a chunk; false for any other block.
bool chunk_free(void *block)
{
    char *p = static_cast<char *>(block);
    for (int i = 0; i < n_chunks; ++i) {
        chunk *c = &chunks[i];
        if (p < c->base || p >= c->base + c->size)
            continue;
        if (--c->live == 0) {
            munmap(c->base, c->size);
            chunks[i] = chunks[--n_chunks];
            return true;
        }
        // Its pages go back now; its address space stays unused until the
        // chunk goes.
        char *header = p - BLOCK_HEADER;
        const size_t need = *reinterpret_cast<size_t *>(header);
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        char *from = reinterpret_cast<char *>(round_up(reinterpret_cast<uintptr_t>(header), page));
        char *to =
            reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(header) + need) / page * page);
        if (to > from)
            madvise(from, static_cast<size_t>(to - from), MADV_DONTNEED);
        return true;
    }
    return false;
}

} // namespace
#endif

void *memory_block(size_t count, size_t size)
{
    void *block = nullptr;
#if SVPLOT_BLOCK_CHUNKS
    if (size == 0 || count <= SIZE_MAX / size) {
        std::lock_guard<std::mutex> hold(chunk_lock); // files may load on several threads
        block = chunk_alloc(count * size);
    }
#endif
    return block != nullptr ? block : std::calloc(count, size);
}

void memory_release(void *block)
{
#if SVPLOT_BLOCK_CHUNKS
    if (block != nullptr) {
        std::lock_guard<std::mutex> hold(chunk_lock);
        if (chunk_free(block))
            return;
    }
#endif
    std::free(block);
}
