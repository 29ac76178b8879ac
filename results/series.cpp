// SPDX-License-Identifier: MIT
#include "results/series.h"

#include "module/engine_layout.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

// The fill below writes the engine's buckets and hash chains itself (module/engine_layout.h).
#if RRD_ENGINE_LAYOUT
// The most threads a large result is filled with; 1 fills every result on the calling thread.
#ifndef RRD_SERIES_MAX_THREADS
#define RRD_SERIES_MAX_THREADS 4
#endif
// The result size, in bytes, from which the fill is shared among threads.
#ifndef RRD_SERIES_PARALLEL_FROM
#define RRD_SERIES_PARALLEL_FROM (size_t{4} << 20)
#endif
// 1: a small fill makes 32-byte stores where the processor has them; 0: 16-byte ones only.
#ifndef RRD_SERIES_WIDE_STORES
#define RRD_SERIES_WIDE_STORES 1
#endif

#ifdef __SSE2__
#include <emmintrin.h>
#if RRD_SERIES_WIDE_STORES && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
// Code for the processors that have them, run where they are (checked at run time).
#define RRD_SERIES_WIDE 1
#endif
#endif

namespace {

// Large arrays are written once, straight after they are allocated: on a system with
// transparent huge pages that first touch costs far less in 2 MiB pages than in 4 KiB ones.
void advise_huge_pages(void *data, size_t size)
{
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t huge = uintptr_t{2} << 20;
    if (size < 2 * huge) {
        return;
    }
    uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(huge - 1);
    if (end > begin) {
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)size;
#endif
}

} // namespace
#endif

series_frame series_frame_of(time_t start, time_t end, unsigned long step)
{
    series_frame frame{0, step, 0};
    // Unsigned arithmetic: defined on every input; the first key wraps only when there
    // are no rows to key.
    frame.first = static_cast<zend_long>(static_cast<uint64_t>(start) + step);
    if (step == 0 || end <= start) {
        return frame;
    }
    uint64_t span = static_cast<uint64_t>(end) - static_cast<uint64_t>(start);
    uint64_t rows = span / step;
    // More rows than an array can hold: the engine's own limit, reported as it reports it.
    frame.rows = rows > HT_MAX_SIZE ? HT_MAX_SIZE : static_cast<uint32_t>(rows);
    return frame;
}

#if RRD_ENGINE_LAYOUT
HashTable *series_array_new(const series_frame &frame)
{
    HashTable *ht = zend_new_array(frame.rows);
    if (frame.rows == 0) {
        return ht;
    }
    // The mixed layout of the engine's own initialisation (zend_hash_real_init_mixed), with
    // the memory advised before its first touch.
    const uint32_t mask = HT_SIZE_TO_MASK(ht->nTableSize);
    const size_t bytes = HT_SIZE_EX(ht->nTableSize, mask);
    void *data = emalloc(bytes);
    advise_huge_pages(data, bytes);
    ht->nTableMask = mask;
    HT_SET_DATA_ADDR(ht, data);
    HT_FLAGS(ht) = HASH_FLAG_STATIC_KEYS;
    return ht;
}

namespace {

// The hash part and links that inserting the keys first, first + step, ... one by one
// would leave. The slot of a key is its remainder modulo the slot count (a power of two),
// so the slots repeat with a period: row r is chained to row r - period, and each slot
// that the keys reach holds the last row that reached it.
struct series_links {
    uint32_t slots;        // the slot count
    uint32_t first_slot;   // the slot of the first key
    uint32_t shift;        // log2 of g, the largest power of two dividing step within the slots
    uint32_t period;       // slots / g: rows between two keys of one slot
    uint32_t period_shift; // log2 of the period
    uint32_t inverse;      // (step / g)^-1 modulo the period
    uint32_t rows;

    series_links(const series_frame &frame, uint32_t mask) : rows(frame.rows)
    {
        slots = static_cast<uint32_t>(HT_HASH_SIZE(mask) / sizeof(uint32_t));
        first_slot = static_cast<uint32_t>(frame.first) & (slots - 1);
        const uint32_t step = static_cast<uint32_t>(frame.step) & (slots - 1);
        if (step == 0) {
            shift = static_cast<uint32_t>(__builtin_ctz(slots));
            period = 1;
            period_shift = 0;
            inverse = 0;
            return;
        }
        shift = static_cast<uint32_t>(__builtin_ctz(step));
        period = slots >> shift;
        period_shift = static_cast<uint32_t>(__builtin_ctz(period));
        // Newton's iteration for an odd number's inverse modulo 2^32: each round doubles
        // the bits that are right.
        const uint32_t odd = step >> shift;
        uint32_t x = odd;
        for (int i = 0; i < 5; ++i) {
            x *= 2 - odd * x;
        }
        inverse = x & (period - 1);
    }

    uint32_t next(uint32_t row) const
    {
        return row >= period ? HT_IDX_TO_HASH(row - period) : HT_INVALID_IDX;
    }

    // The last row whose key lands in slot, or none.
    uint32_t head(uint32_t slot) const
    {
        const uint32_t offset = (slot - first_slot) & (slots - 1);
        if ((offset & ((uint32_t{1} << shift) - 1)) != 0) {
            return HT_INVALID_IDX;
        }
        const uint32_t row = static_cast<uint32_t>((uint64_t{offset >> shift} * inverse) & (period - 1));
        if (row >= rows) {
            return HT_INVALID_IDX;
        }
        return HT_IDX_TO_HASH(row + ((rows - 1 - row) >> period_shift << period_shift));
    }
};

// The stores of a fill: straight into the caches, or (for results larger than them)
// around them, since the script does not read the arrays back before they are complete
// and streaming stores skip reading the lines first.
struct cached_stores {
    // One bucket: the value as a double with its hash link, the integer key, no string key.
    static void bucket(Bucket *p, double value, uint32_t next, zend_ulong key)
    {
        ZVAL_DOUBLE(&p->val, value);
        Z_NEXT(p->val) = next;
        p->h = key;
        p->key = nullptr;
    }
    static void slots(uint32_t *slot, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        slot[0] = a;
        slot[1] = b;
        slot[2] = c;
        slot[3] = d;
    }
    static void slot(uint32_t *slot, uint32_t value) { *slot = value; }
    static void finish() {}
};

#ifdef __SSE2__
static_assert(sizeof(Bucket) == 32 && offsetof(Bucket, h) == 16 && offsetof(Bucket, key) == 24 &&
                  offsetof(zval, u1) == 8 && offsetof(zval, u2) == 12,
              "the engine's bucket layout");

struct streaming_stores {
    static void bucket(Bucket *p, double value, uint32_t next, zend_ulong key)
    {
        long long bits;
        memcpy(&bits, &value, sizeof bits);
        const __m128i head = _mm_set_epi64x(static_cast<long long>((uint64_t{next} << 32) | IS_DOUBLE), bits);
        const __m128i tail = _mm_set_epi64x(0, static_cast<long long>(key));
        _mm_stream_si128(reinterpret_cast<__m128i *>(p), head);
        _mm_stream_si128(reinterpret_cast<__m128i *>(p) + 1, tail);
    }
    // Four slots from a multiple of four: 16-byte aligned, as the hash part is.
    static void slots(uint32_t *slot, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        _mm_stream_si128(reinterpret_cast<__m128i *>(slot),
                         _mm_set_epi32(static_cast<int>(d), static_cast<int>(c), static_cast<int>(b),
                                       static_cast<int>(a)));
    }
    static void slot(uint32_t *slot, uint32_t value)
    {
        _mm_stream_si32(reinterpret_cast<int *>(slot), static_cast<int>(value));
    }
    static void finish() { _mm_sfence(); }
};
#endif

// At most this many columns are filled together (series_arrays_build's group).
constexpr size_t fill_columns = 8;

// One share of a fill: rows [row_begin, row_end) of every array and slots
// [slot_begin, slot_end) of every hash part. Shares touch disjoint memory.
struct fill_share {
    const series_frame *frame;
    const series_links *links;
    const rrd_value_t *block; // the first column's value in row 0
    size_t count;
    HashTable **arrays;
    size_t columns;
    bool stream;
    uint32_t row_begin, row_end;
    uint32_t slot_begin, slot_end;
};

template <typename Stores> void write_share_with(const fill_share &share)
{
    // Locals, so that the stores are not taken to change them.
    const series_links links = *share.links;
    const size_t columns = share.columns;
    uint32_t *hashes[fill_columns];
    Bucket *buckets[fill_columns];
    for (size_t c = 0; c < columns; ++c) {
        hashes[c] = &HT_HASH(share.arrays[c], share.arrays[c]->nTableMask);
        buckets[c] = share.arrays[c]->arData;
    }
    // Every array has the same slots: each is worked out once.
    uint32_t s = share.slot_begin;
    const uint32_t slot_end = share.slot_end;
    for (; slot_end - s >= 4 && s % 4 == 0; s += 4) {
        const uint32_t a = links.head(s), b = links.head(s + 1), c = links.head(s + 2), d = links.head(s + 3);
        for (size_t k = 0; k < columns; ++k) {
            Stores::slots(hashes[k] + s, a, b, c, d);
        }
    }
    for (; s < slot_end; ++s) {
        const uint32_t head = links.head(s);
        for (size_t k = 0; k < columns; ++k) {
            Stores::slot(hashes[k] + s, head);
        }
    }
    const size_t count = share.count;
    const zend_ulong step = share.frame->step;
    const rrd_value_t *row = share.block + size_t{share.row_begin} * count;
    zend_ulong key = static_cast<zend_ulong>(share.frame->first) + share.row_begin * step;
    const uint32_t row_end = share.row_end;
    for (uint32_t r = share.row_begin; r < row_end; ++r, key += step, row += count) {
        const uint32_t next = links.next(r);
        for (size_t c = 0; c < columns; ++c) {
            Stores::bucket(buckets[c] + r, row[c], next, key);
        }
    }
    Stores::finish();
}

// A fill on the calling thread that the caches hold (a dashboard's few hundred rows): the
// hash part is the same in every array, so it is built once, in the first, and copied. Its
// slots start empty and each of the last period rows takes its own (rows a period apart
// share a slot, and the later one heads it). The buckets are written a row at a time, the
// column count known to the compiler, every pointer and both halves of a bucket but its
// value kept in registers: the stores are what such a fill costs.

// Rows of every column that either all link nowhere or all link to the row a period before:
// buckets from byte offset begin to end of each array. Passed by value, so that the stores
// are not taken to change the pointers.
template <size_t Columns> struct row_span {
    char *buckets[Columns];   // each array's first bucket
    const rrd_value_t *block; // the first row's first value
    size_t count;             // values a row
    size_t begin, end;
    zend_ulong key; // the first row's
    zend_ulong step;
    uint32_t next; // the first row's link; when Linked, each next row links one row further on
};

template <size_t Columns, bool Linked> void span_store(const row_span<Columns> span)
{
    char *const *const buckets = span.buckets;
    const rrd_value_t *block = span.block;
    const size_t count = span.count;
    const size_t end = span.end;
#ifdef __SSE2__
    // Two stores a bucket: the value under head's upper half (its type and link), then tail
    // (the key, no string).
    __m128i head = _mm_set_epi64x(static_cast<long long>((uint64_t{span.next} << 32) | IS_DOUBLE), 0);
    __m128i tail = _mm_set_epi64x(0, static_cast<long long>(span.key));
    const __m128i step = _mm_set_epi64x(0, static_cast<long long>(span.step));
    const __m128i next_row = _mm_set_epi64x(static_cast<long long>(uint64_t{HT_IDX_TO_HASH(1)} << 32), 0);
    for (size_t offset = span.begin; offset != end; offset += sizeof(Bucket), block += count) {
#pragma GCC unroll 8
        for (size_t c = 0; c < Columns; ++c) {
            const __m128i value = _mm_castpd_si128(_mm_loadl_pd(_mm_castsi128_pd(head), block + c));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(buckets[c] + offset), value);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(buckets[c] + offset) + 1, tail);
        }
        tail = _mm_add_epi64(tail, step);
        if (Linked) {
            head = _mm_add_epi64(head, next_row);
        }
    }
#else
    zend_ulong key = span.key;
    uint32_t next = span.next;
    for (size_t offset = span.begin; offset != end;
         offset += sizeof(Bucket), block += count, key += span.step) {
        for (size_t c = 0; c < Columns; ++c) {
            cached_stores::bucket(reinterpret_cast<Bucket *>(buckets[c] + offset), block[c], next, key);
        }
        if (Linked) {
            next += HT_IDX_TO_HASH(1);
        }
    }
#endif
}

#ifdef RRD_SERIES_WIDE
// One 32-byte store a bucket, on processors that have them: the value broadcast and blended
// into the bucket's other three words, which step a row at a time.
template <size_t Columns, bool Linked>
__attribute__((target("avx2"))) void span_store_wide(const row_span<Columns> span)
{
    char *const *const buckets = span.buckets;
    const rrd_value_t *block = span.block;
    const size_t count = span.count;
    const size_t end = span.end;
    __m256i bucket = _mm256_set_epi64x(0, static_cast<long long>(span.key),
                                       static_cast<long long>((uint64_t{span.next} << 32) | IS_DOUBLE), 0);
    const __m256i step =
        _mm256_set_epi64x(0, static_cast<long long>(span.step),
                          Linked ? static_cast<long long>(uint64_t{HT_IDX_TO_HASH(1)} << 32) : 0, 0);
    for (size_t offset = span.begin; offset != end; offset += sizeof(Bucket), block += count) {
#pragma GCC unroll 8
        for (size_t c = 0; c < Columns; ++c) {
            const __m256i value = _mm256_castpd_si256(_mm256_broadcast_sd(block + c));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(buckets[c] + offset),
                                _mm256_blend_epi32(bucket, value, 0x03));
        }
        bucket = _mm256_add_epi64(bucket, step);
    }
}
#endif

template <size_t Columns, bool Linked> void span_fill(const row_span<Columns> &span, bool wide)
{
#ifdef RRD_SERIES_WIDE
    if (wide) {
        span_store_wide<Columns, Linked>(span);
        return;
    }
#endif
    (void)wide;
    span_store<Columns, Linked>(span);
}

template <size_t Columns>
void rows_fill(const series_frame &frame, const series_links &links, const rrd_value_t *block, size_t count,
               HashTable **arrays, bool wide)
{
    row_span<Columns> span;
    for (size_t c = 0; c < Columns; ++c) {
        span.buckets[c] = reinterpret_cast<char *>(arrays[c]->arData);
    }
    // The rows of the first period are the first in their slots and link nowhere; each row
    // after them links to the row a period before it, from row 0 on.
    const uint32_t rows = frame.rows;
    const uint32_t unlinked = rows < links.period ? rows : links.period;
    span.block = block;
    span.count = count;
    span.begin = 0;
    span.end = size_t{unlinked} * sizeof(Bucket);
    span.key = static_cast<zend_ulong>(frame.first);
    span.step = frame.step;
    span.next = HT_INVALID_IDX;
    span_fill<Columns, false>(span, wide);
    if (unlinked < rows) {
        span.block = block + size_t{unlinked} * count;
        span.begin = span.end;
        span.end = size_t{rows} * sizeof(Bucket);
        // In 64 bits, as the keys step.
        span.key = static_cast<zend_ulong>(frame.first) + zend_ulong{unlinked} * frame.step;
        span.next = HT_IDX_TO_HASH(0);
        span_fill<Columns, true>(span, wide);
    }
}

void cached_fill(const series_frame &frame, const series_links &links, const rrd_value_t *block, size_t count,
                 HashTable **arrays, size_t columns)
{
    static_assert(HT_INVALID_IDX == UINT32_MAX, "an empty slot is all ones");
    const uint32_t slots = links.slots;
    uint32_t *const hash = &HT_HASH(arrays[0], arrays[0]->nTableMask);
    memset(hash, 0xff, size_t{slots} * sizeof(uint32_t));
    const uint32_t rows = frame.rows;
    const uint32_t from = rows > links.period ? rows - links.period : 0;
    const uint32_t step = static_cast<uint32_t>(frame.step);
    uint32_t slot = static_cast<uint32_t>(frame.first) + from * step;
    for (uint32_t r = from; r < rows; ++r, slot += step) {
        hash[slot & (slots - 1)] = HT_IDX_TO_HASH(r);
    }
    for (size_t c = 1; c < columns; ++c) {
        memcpy(&HT_HASH(arrays[c], arrays[c]->nTableMask), hash, size_t{slots} * sizeof(uint32_t));
    }
    bool wide = false;
#ifdef RRD_SERIES_WIDE
    // Buckets that a 32-byte store fills without crossing a cache line: the allocator's
    // blocks of this size are aligned to 64 bytes at least, and so is their hash part.
    wide = __builtin_cpu_supports("avx2");
    for (size_t c = 0; c < columns; ++c) {
        wide = wide && reinterpret_cast<uintptr_t>(arrays[c]->arData) % 32 == 0;
    }
#endif
    switch (columns) {
    case 1: rows_fill<1>(frame, links, block, count, arrays, wide); break;
    case 2: rows_fill<2>(frame, links, block, count, arrays, wide); break;
    case 3: rows_fill<3>(frame, links, block, count, arrays, wide); break;
    case 4: rows_fill<4>(frame, links, block, count, arrays, wide); break;
    case 5: rows_fill<5>(frame, links, block, count, arrays, wide); break;
    case 6: rows_fill<6>(frame, links, block, count, arrays, wide); break;
    case 7: rows_fill<7>(frame, links, block, count, arrays, wide); break;
    default: rows_fill<8>(frame, links, block, count, arrays, wide); break;
    }
}

void write_share(const fill_share &share)
{
#ifdef __SSE2__
    if (share.stream) {
        write_share_with<streaming_stores>(share);
        return;
    }
#endif
    write_share_with<cached_stores>(share);
}

void *write_share_on_thread(void *share)
{
    write_share(*static_cast<const fill_share *>(share));
    return nullptr;
}

// The tasks the whole system runs or could run at this moment, this one included: the
// fourth field of /proc/loadavg ("running/total"). 0 when it cannot be read.
int tasks_running()
{
    const int fd = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char text[128];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) {
        return 0;
    }
    text[got] = '\0';
    const char *field = text;
    for (int skipped = 0; skipped < 3 && field != nullptr; ++skipped) {
        field = strchr(field, ' ');
        field = field != nullptr ? field + 1 : nullptr;
    }
    if (field == nullptr) {
        return 0;
    }
    char *end = nullptr;
    const long running = strtol(field, &end, 10);
    return end != field && *end == '/' && running > 0 && running < INT_MAX ? static_cast<int>(running) : 0;
}

// The threads a fill of bytes may use: one below the size where starting threads pays,
// else as many as the cores this process may run on, no more than the other running tasks
// leave idle, and at most RRD_SERIES_MAX_THREADS. Under many processes at once (a server's
// busy workers) the cores are taken, and threads would only compete with the others.
unsigned fill_threads(size_t bytes)
{
    if (RRD_SERIES_MAX_THREADS <= 1 || bytes < RRD_SERIES_PARALLEL_FROM) {
        return 1;
    }
    cpu_set_t usable;
    if (sched_getaffinity(0, sizeof usable, &usable) != 0) {
        return 1;
    }
    int cores = CPU_COUNT(&usable);
    // The running tasks are counted over the whole system, as are its cores.
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    const int others = tasks_running() - 1;
    if (others > 0 && online > 0 && online - others < cores) {
        cores = online - others < 1 ? 1 : static_cast<int>(online - others);
    }
    return cores <= 1                       ? 1
           : cores < RRD_SERIES_MAX_THREADS ? static_cast<unsigned>(cores)
                                            : RRD_SERIES_MAX_THREADS;
}

// Runs the shares: all but the first on threads of their own, which only write the
// memory of their share; a share whose thread does not start runs here. The threads
// block every signal, so none of the engine's handlers runs on them.
void write_shares_in_threads(fill_share *shares, unsigned count)
{
    pthread_t threads[RRD_SERIES_MAX_THREADS];
    bool started[RRD_SERIES_MAX_THREADS] = {};
    if (count > 1) {
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        pthread_attr_t attributes;
        const bool attributed = pthread_attr_init(&attributes) == 0;
        if (attributed) {
            pthread_attr_setstacksize(&attributes, size_t{256} << 10);
        }
        for (unsigned t = 1; t < count; ++t) {
            started[t] = pthread_create(&threads[t], attributed ? &attributes : nullptr,
                                        write_share_on_thread, &shares[t]) == 0;
        }
        if (attributed) {
            pthread_attr_destroy(&attributes);
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    write_share(shares[0]);
    for (unsigned t = 1; t < count; ++t) {
        if (started[t]) {
            pthread_join(threads[t], nullptr);
        } else {
            write_share(shares[t]);
        }
    }
}

// The fill split among threads shares, rows and slots at whole cache lines (2 buckets and
// 16 slots a line).
void split_and_write_shares(const fill_share &whole, unsigned threads)
{
    const uint32_t rows = whole.frame->rows;
    const uint32_t slots = whole.links->slots;
    fill_share shares[RRD_SERIES_MAX_THREADS];
    for (unsigned t = 0; t < threads; ++t) {
        shares[t] = whole;
        shares[t].row_begin =
            t == 0 ? 0 : static_cast<uint32_t>(uint64_t{rows} * t / threads) & ~uint32_t{15};
        shares[t].row_end = t + 1 == threads
                                ? rows
                                : static_cast<uint32_t>(uint64_t{rows} * (t + 1) / threads) & ~uint32_t{15};
        shares[t].slot_begin = static_cast<uint32_t>(uint64_t{slots} * t / threads) & ~uint32_t{15};
        shares[t].slot_end = t + 1 == threads
                                 ? slots
                                 : static_cast<uint32_t>(uint64_t{slots} * (t + 1) / threads) & ~uint32_t{15};
    }
    write_shares_in_threads(shares, threads);
}

} // namespace

void series_arrays_fill(const series_frame &frame, const rrd_value_t *block, size_t count,
                        size_t first_column, HashTable **arrays, size_t columns)
{
    if (frame.rows == 0 || columns == 0) {
        return;
    }
    if (columns > fill_columns) {
        for (size_t done = 0; done < columns; done += fill_columns) {
            series_arrays_fill(frame, block, count, first_column + done, arrays + done,
                               columns - done < fill_columns ? columns - done : fill_columns);
        }
        return;
    }
    const uint32_t mask = arrays[0]->nTableMask;
    const series_links links(frame, mask);
    const size_t bytes = (size_t{frame.rows} * sizeof(Bucket) + HT_HASH_SIZE(mask)) * columns;

    fill_share whole{&frame, &links, block + first_column, count, arrays,     columns,
                     false,  0,      frame.rows,           0,     links.slots};
#ifdef __SSE2__
    // Streaming stores need 16-byte buckets; the engine's allocator aligns to 8 at least.
    constexpr size_t cache_sized = size_t{8} << 20;
    bool aligned = true;
    for (size_t c = 0; c < columns; ++c) {
        aligned = aligned && reinterpret_cast<uintptr_t>(HT_GET_DATA_ADDR(arrays[c])) % 16 == 0;
    }
    whole.stream = aligned && bytes > cache_sized;
#endif

    const unsigned threads = fill_threads(bytes);
    if (threads == 1 && !whole.stream) {
        cached_fill(frame, links, whole.block, count, arrays, columns);
    } else {
        split_and_write_shares(whole, threads);
    }

    // Keys ascend: the next free key follows the last one.
    const zend_long last = frame.first + static_cast<zend_long>(frame.step * (frame.rows - 1));
    for (size_t c = 0; c < columns; ++c) {
        HashTable *ht = arrays[c];
        ht->nNumUsed = frame.rows;
        ht->nNumOfElements = frame.rows;
        ht->nNextFreeElement = last < ZEND_LONG_MAX ? last + 1 : ZEND_LONG_MAX;
    }
}
#else
// The engine's own arrays, filled through its API: a hashed array (the keys are timestamps)
// sized for every key, so that no insertion grows it. On the calling thread, key by key.
HashTable *series_array_new(const series_frame &frame)
{
    HashTable *ht = zend_new_array(frame.rows);
    if (frame.rows != 0) {
        zend_hash_real_init_mixed(ht);
    }
    return ht;
}

void series_arrays_fill(const series_frame &frame, const rrd_value_t *block, size_t count,
                        size_t first_column, HashTable **arrays, size_t columns)
{
    const rrd_value_t *row = block + first_column;
    zend_ulong key = static_cast<zend_ulong>(frame.first);
    for (uint32_t r = 0; r < frame.rows; ++r, key += frame.step, row += count) {
        for (size_t c = 0; c < columns; ++c) {
            zval value;
            ZVAL_DOUBLE(&value, row[c]);
            zend_hash_index_add_new(arrays[c], key, &value);
        }
    }
}
#endif
