#include "RecipientRows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <unordered_map>

// Under the address checker every block comes from malloc, which it guards on both sides.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOKA_ROWS_FROM_MALLOC
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VOKA_ROWS_FROM_MALLOC
#endif
#if defined(Q_OS_LINUX) && !defined(VOKA_ROWS_FROM_MALLOC)
#define VOKA_ROWS_MAPPED
#include <sys/mman.h>
#endif

namespace import {

namespace rowmemory {

#if defined(VOKA_ROWS_MAPPED)
namespace {

constexpr size_t mappedFrom = size_t(1) << 20;
constexpr size_t hugePage = size_t(2) << 20;
// Mapped blocks given back are kept for the next rows up to this many bytes in all: their pages
// are in place already, so filling them again costs no page faults and no zeroing. Only the
// pages rows were written to take memory.
constexpr size_t keptAtMost = size_t(96) << 20;

size_t roundUp(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

struct Blocks {
    std::mutex mutex;
    std::unordered_map<void *, size_t> lent;    // blocks in use, by their mapped length
    std::deque<std::pair<void *, size_t>> kept; // given back, oldest first
    size_t keptBytes = 0;
};

Blocks &blocks() {
    static Blocks *const all = new Blocks; // outlives every store, never unmapped at exit
    return *all;
}

void *map(size_t length) {
    // Mapped with a huge page to spare, then cut to the 2 MB boundaries inside.
    void *const mapped = mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    char *const start = static_cast<char *>(mapped);
    char *const aligned =
        reinterpret_cast<char *>(roundUp(reinterpret_cast<std::uintptr_t>(start), hugePage));
    if (aligned > start)
        munmap(start, size_t(aligned - start));
    if (start + hugePage > aligned)
        munmap(aligned + length, size_t(start + hugePage - aligned));
    // Not marked for huge pages: on a machine whose memory is fragmented the first touch of a
    // marked block waits for the system to compact it, far longer than small pages take.
    return aligned;
}

} // namespace
#endif

void *allocate(size_t bytes) {
#if defined(VOKA_ROWS_MAPPED)
    if (bytes >= mappedFrom) {
        const size_t length = roundUp(bytes, hugePage);
        Blocks &all = blocks();
        const std::lock_guard lock(all.mutex);
        // The smallest kept block that is large enough.
        auto best = all.kept.end();
        for (auto it = all.kept.begin(); it != all.kept.end(); ++it) {
            if (it->second >= length && (best == all.kept.end() || it->second < best->second))
                best = it;
        }
        std::pair<void *, size_t> block;
        if (best != all.kept.end()) {
            block = *best;
            all.keptBytes -= best->second;
            all.kept.erase(best);
        } else {
            block = {map(length), length};
        }
        all.lent.emplace(block.first, block.second);
        return block.first;
    }
#endif
    void *const p = std::malloc(std::max<size_t>(bytes, 1));
    if (!p)
        throw std::bad_alloc();
    return p;
}

void release(void *p, size_t bytes) {
    if (!p)
        return;
#if defined(VOKA_ROWS_MAPPED)
    if (bytes >= mappedFrom) {
        Blocks &all = blocks();
        const std::lock_guard lock(all.mutex);
        const auto lent = all.lent.find(p);
        if (lent == all.lent.end()) { // not one of these blocks: cannot be
            Q_ASSERT(false);
            return;
        }
        all.kept.emplace_back(p, lent->second);
        all.keptBytes += lent->second;
        all.lent.erase(lent);
        while (all.keptBytes > keptAtMost) {
            const auto [oldest, length] = all.kept.front();
            munmap(oldest, length);
            all.keptBytes -= length;
            all.kept.pop_front();
        }
        return;
    }
#else
    (void)bytes;
#endif
    std::free(p);
}

} // namespace rowmemory

bool RecipientRows::append(QStringView number, QStringView name) {
    if (number.size() > maxPart || name.size() > maxPart)
        return false;
    char16_t *out = room(number.size() + name.size());
    // An empty part may have no data at all.
    if (!number.isEmpty())
        std::memcpy(out, number.utf16(), size_t(number.size()) * sizeof(char16_t));
    if (!name.isEmpty())
        std::memcpy(out + number.size(), name.utf16(), size_t(name.size()) * sizeof(char16_t));
    commit(number.size(), name.size());
    return true;
}

void RecipientRows::append(RecipientRows &&other) {
    if (other.isEmpty())
        return;
    const auto take = [this](Part &&part) {
        if (part.rows.empty())
            return;
        part.first = size();
        if (m_part.rows.empty()) {
            m_part = std::move(part);
            return;
        }
        m_first += qsizetype(m_part.rows.size());
        m_earlier.push_back(std::move(m_part));
        m_part = std::move(part);
    };
    for (Part &part : other.m_earlier)
        take(std::move(part));
    take(std::move(other.m_part));
    other.clear();
}

std::pair<const RecipientRows::Part *, quint64> RecipientRows::findEarlier(qsizetype i) const {
    const auto after = std::upper_bound(m_earlier.begin(), m_earlier.end(), i,
                                        [](qsizetype i, const Part &p) { return i < p.first; });
    const Part &part = *(after - 1);
    return {&part, part.rows[size_t(i - part.first)]};
}

void RecipientRows::grow(qsizetype units) {
    // By half again at least, so appending row by row stays linear; the new room is not written
    // until rows fill it.
    const qsizetype have = m_part.capacity;
    resize(std::max(m_part.used + units, have + have / 2 + 64));
}

void RecipientRows::resize(qsizetype capacity) {
    const size_t bytes = size_t(capacity) * sizeof(char16_t);
    std::unique_ptr<char16_t[], Free> grown(static_cast<char16_t *>(rowmemory::allocate(bytes)),
                                            Free{bytes});
    if (m_part.used > 0)
        std::memcpy(grown.get(), m_part.text.get(), size_t(m_part.used) * sizeof(char16_t));
    m_part.text = std::move(grown);
    m_part.capacity = capacity;
}

void RecipientRows::reserve(qsizetype rows, qsizetype units) {
    m_part.rows.reserve(m_part.rows.size() + size_t(rows));
    if (m_part.capacity - m_part.used < units)
        resize(m_part.used + units);
}

void RecipientRows::clear() {
    m_earlier = std::vector<Part>();
    m_first = 0;
    m_part = Part();
}

QList<Recipient> RecipientRows::recipients(qsizetype from, qsizetype count) const {
    const qsizetype end = from + std::min(count, size() - from);
    QList<Recipient> out;
    out.reserve(std::max<qsizetype>(0, end - from));
    for (qsizetype i = from; i < end; ++i)
        out.append(at(i));
    return out;
}

bool operator==(const RecipientRows &a, const RecipientRows &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.number(i) != b.number(i) || a.name(i) != b.name(i))
            return false;
    }
    return true;
}

} // namespace import
