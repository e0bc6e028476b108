#include "platform/memory.h"

#include "platform/workers.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

// Large blocks (the x and y arrays of the traces of a long file) come from
// chunks of fresh address space: their pages are zero until first written, so
// nothing clears them twice, and they are faulted in by whichever thread
// stores into them first. On one or two processors the chunks ask for huge
// pages, which turn thousands of faults into a few. On more, only from the
// first block of 512 KiB on (the arrays of a file of a week or more): the
// small blocks of many threads at once would all wait on the same few huge
// pages being cleared (and on virtual machines that hand free memory back to
// their host, a fresh huge page can take milliseconds), while small pages
// are faulted in parallel; but a long file's arrays in small pages cost a
// fault for every 4 KiB, more per byte than the reading itself (a 30-day
// load on 15 threads 43 -> 33 ms, on 4 threads 97 -> 69 ms with them). A chunk is returned to the
// system when its last block is released; a block of 256 KiB or more released before that gives its
// pages back at once. The chunk keeps where each of its blocks begins, so that handing out a block
// writes nothing into it: its first page is faulted in by the pass that fills it, not by the thread
// that sizes the traces one after another. Address sanitizer builds leave everything to calloc, so
// that its checks see every block.
#if !defined(__SANITIZE_ADDRESS__)
#define SVPLOT_BLOCK_CHUNKS 1
#endif
#if defined(MADV_HUGEPAGE)
#define SVPLOT_HUGE_PAGES 1
#endif

#if SVPLOT_BLOCK_CHUNKS
namespace
{

constexpr size_t CHUNK_ALIGN = size_t{2} << 20; // one page table's reach
constexpr size_t CHUNK_SIZE = size_t{64} << 20; // address space per chunk
// Blocks from 32 KiB on come from chunks, so that a trace of a few
// thousand points does too (from the C heap, its pages were cleared and
// faulted in one trace after another by the thread that sizes the traces).
// Smaller blocks, among them the counting pieces' 16 KiB read blocks, come
// from calloc: a piece reading into a fresh chunk measured twice as slow.
constexpr size_t CHUNK_MIN_BLOCK = size_t{32} << 10;
constexpr size_t CHUNK_MAX_BLOCK = size_t{1} << 40;
constexpr size_t BLOCK_ALIGN = 64;
constexpr size_t GIVE_BACK_MIN = size_t{256} << 10;  // pages released early
constexpr size_t HUGE_MIN_BLOCK = size_t{512} << 10; // huge pages at any thread count
constexpr int MAX_CHUNKS = 64;
constexpr int MAX_BLOCKS = int(CHUNK_SIZE / CHUNK_MIN_BLOCK); // a chunk full of the smallest

struct chunk {
    char *base;
    size_t size;
    size_t used;
    long live;    // blocks not yet released
    bool huge;    // asks for huge pages from a large block on
    int n_blocks; // blocks handed out, each to the next block's start (the last to used)
    size_t starts[MAX_BLOCKS];
};

chunk chunks[MAX_CHUNKS];
int n_chunks = 0;
std::mutex chunk_lock;

size_t round_up(size_t n, size_t to)
{
    return (n + to - 1) / to * to;
}

// The faulting in ahead of need (memory_prefault_ahead): one at a time, on a
// thread of its own, over a part of a chunk.
struct prefault_run {
    std::mutex lock;
    std::condition_variable ended;
    bool running = false;
    char *from = nullptr;
    size_t bytes = 0;
    std::atomic<bool> stop{false};
};

prefault_run &the_prefault()
{
    static prefault_run *p = new prefault_run; // never destroyed: its thread may still run at exit
    return *p;
}

// A quarter of a MiB a step: a stop is seen within a fraction of a
// millisecond.
constexpr size_t PREFAULT_STEP = size_t{256} << 10;

void *prefault_main(void *)
{
    prefault_run &p = the_prefault();
    for (size_t at = 0; at < p.bytes && !p.stop.load(std::memory_order_relaxed);
         at += PREFAULT_STEP) {
        const size_t n = std::min(PREFAULT_STEP, p.bytes - at);
        // Faults the pages in as a write would, leaving what they hold; a
        // system without the advice says so at once, and the stores fault
        // the pages in themselves.
        if (madvise(p.from + at, n, MADV_POPULATE_WRITE) != 0)
            break;
    }
    std::lock_guard<std::mutex> hold(p.lock);
    p.running = false;
    p.ended.notify_all();
    return nullptr;
}

// Waits until no faulting in runs over the chunk's address space, so that
// it can be unmapped.
void prefault_leave(const char *base, size_t size)
{
    prefault_run &p = the_prefault();
    std::unique_lock<std::mutex> hold(p.lock);
    if (!p.running || p.from + p.bytes <= base || p.from >= base + size)
        return;
    p.stop.store(true);
    p.ended.wait(hold, [&] { return !p.running; });
}

// Whether chunks ask for huge pages: only where one or two processors share
// the work (see above).
bool chunks_huge()
{
#if SVPLOT_HUGE_PAGES
    static const bool huge = workers_count() <= 2;
    return huge;
#else
    return false;
#endif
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
    if (chunks_huge())
        madvise(base, size, MADV_HUGEPAGE); // only a hint; small pages do as well
#endif
    chunk *c = &chunks[n_chunks++];
    c->base = base;
    c->size = size;
    c->used = 0;
    c->live = 0;
    c->huge = false;
    c->n_blocks = 0;
    return c;
}

// A zero-filled block from the newest chunk, or from a new one; null when
// none can be had (the caller then asks calloc).
void *chunk_alloc(size_t bytes)
{
    if (bytes < CHUNK_MIN_BLOCK || bytes > CHUNK_MAX_BLOCK)
        return nullptr;
    const size_t need = round_up(bytes, BLOCK_ALIGN);
    chunk *c = n_chunks > 0 ? &chunks[n_chunks - 1] : nullptr;
    if (c == nullptr || c->size - c->used < need || c->n_blocks == MAX_BLOCKS)
        c = new_chunk(need);
    if (c == nullptr)
        return nullptr;
    char *block = c->base + c->used;
    c->starts[c->n_blocks++] = c->used;
    c->used += need;
    ++c->live;
#if SVPLOT_HUGE_PAGES
    // The arrays of a long file's traces ask for huge pages at any thread
    // count, from the first large block to the chunk's end (the arrays after
    // it): a fault for each 4 KiB of them cost 40% of a 180-day load in the
    // kernel, more per byte the longer the file. Small blocks on many
    // threads keep small pages (see above).
    if (!chunks_huge() && !c->huge && need >= HUGE_MIN_BLOCK) {
        char *from =
            reinterpret_cast<char *>(round_up(reinterpret_cast<uintptr_t>(block), CHUNK_ALIGN));
        if (from < c->base + c->size)
            madvise(from, static_cast<size_t>(c->base + c->size - from), MADV_HUGEPAGE);
        c->huge = true;
    }
#endif
    return block;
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
            prefault_leave(c->base, c->size);
            munmap(c->base, c->size);
            chunks[i] = chunks[--n_chunks];
            return true;
        }
        // Its pages go back now, when there are enough of them to be worth
        // the flush of every processor's address translations that this
        // costs (on a virtual machine, tens of microseconds with threads
        // running); its address space stays unused until the chunk goes. It
        // ends where the block after it begins.
        const size_t at = static_cast<size_t>(p - c->base);
        const size_t *after = std::upper_bound(c->starts, c->starts + c->n_blocks, at);
        const size_t end = after < c->starts + c->n_blocks ? *after : c->used;
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        char *from = reinterpret_cast<char *>(round_up(reinterpret_cast<uintptr_t>(p), page));
        char *to =
            reinterpret_cast<char *>(reinterpret_cast<uintptr_t>(c->base + end) / page * page);
        if (to - from >= static_cast<ptrdiff_t>(GIVE_BACK_MIN))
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

void *memory_screen_block(size_t bytes)
{
#if SVPLOT_BLOCK_CHUNKS
    if (chunks_huge())
        return memory_block(bytes, 1);
#endif
    return std::calloc(bytes, 1);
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

#if SVPLOT_BLOCK_CHUNKS && defined(MADV_POPULATE_WRITE)
void memory_prefault_ahead(size_t bytes)
{
    if (bytes == 0)
        return;
    std::lock_guard<std::mutex> hold_chunks(chunk_lock);
    prefault_run &p = the_prefault();
    std::lock_guard<std::mutex> hold(p.lock);
    if (p.running)
        return;
    const size_t need = round_up(bytes, BLOCK_ALIGN);
    chunk *c = n_chunks > 0 ? &chunks[n_chunks - 1] : nullptr;
    if (c == nullptr || c->size - c->used < need || c->n_blocks == MAX_BLOCKS)
        c = new_chunk(need);
    if (c == nullptr)
        return;
    p.from = c->base + c->used;
    p.bytes = need;
    p.stop.store(false);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return;
    pthread_attr_setstacksize(&attr, size_t{64} << 10);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // The thread takes no signals, as the workers.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_t id;
    p.running = pthread_create(&id, &attr, prefault_main, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    pthread_attr_destroy(&attr);
}

void memory_prefault_stop()
{
    the_prefault().stop.store(true);
}
#else
// Without chunks (address sanitizer builds) or the advice, the stores fault
// their pages in themselves.
void memory_prefault_ahead(size_t) {}
void memory_prefault_stop() {}
#endif

void memory_keep_freed()
{
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
#endif
}
