#pragma once
// A small deterministic mutation loop for parser robustness tests: each
// round takes a seed input, applies a few random edits (flip, insert, delete,
// duplicate a slice, splice with another seed) or makes random bytes, and
// hands the result to the parser. The same seed gives the same inputs.
#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace testing_support {

inline std::string mutate(const std::vector<std::string>& seeds, std::mt19937& rng) {
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
    std::string data;
    if (seeds.empty() || rng() % 8 == 0) {
        data.resize(pick(512));
        for (char& c : data) c = static_cast<char>(rng());
        return data;
    }
    data = seeds[pick(seeds.size())];
    static const char kTokens[] = "<>/=\"'&;#x{}@\t\r\n \\:0";
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
        std::size_t at = pick(data.size() + 1);
        switch (rng() % 6) {
        case 0:
            if (!data.empty() && at < data.size()) data[at] = static_cast<char>(data[at] ^ (1 << (rng() % 8)));
            break;
        case 1: data.insert(at, 1, kTokens[pick(sizeof(kTokens) - 1)]); break;
        case 2: data.erase(at, pick(16)); break;
        case 3: {
            std::size_t from = pick(data.size() + 1);
            data.insert(at, data.substr(from, pick(64)));
            break;
        }
        case 4: {
            const std::string& other = seeds[pick(seeds.size())];
            data = data.substr(0, at) + other.substr(pick(other.size() + 1));
            break;
        }
        default: data.insert(at, 1, static_cast<char>(rng())); break;
        }
    }
    return data;
}

// Runs `parse` on mutated inputs until `rounds` are done or `budgetMs` has
// passed, whichever comes first. Returns the number of rounds run.
inline int fuzz(const std::vector<std::string>& seeds, std::uint32_t seed, int rounds, DWORD budgetMs,
                const std::function<void(const std::string&)>& parse) {
    std::mt19937 rng(seed);
    DWORD start = GetTickCount();
    int done = 0;
    for (; done < rounds && GetTickCount() - start < budgetMs; ++done) parse(mutate(seeds, rng));
    return done;
}

// Bytes in use on every heap of the process plus its private memory (DIB
// sections live there): a parser that leaks per input shows up as growth
// over thousands of inputs.
struct MemoryUse {
    std::size_t heapBytes = 0;
    std::size_t privateBytes = 0;

    static MemoryUse now() {
        MemoryUse use;
        HANDLE heaps[64];
        DWORD count = GetProcessHeaps(64, heaps);
        for (DWORD i = 0; i < count && i < 64; ++i) {
            if (!HeapLock(heaps[i])) continue;
            PROCESS_HEAP_ENTRY entry = {};
            while (HeapWalk(heaps[i], &entry)) {
                if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) use.heapBytes += entry.cbData;
            }
            HeapUnlock(heaps[i]);
        }
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof(counters);
        if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) use.privateBytes = counters.PagefileUsage;
        return use;
    }
};

// Runs `fuzz` once to warm caches up, then again with another seed, and
// fails when memory grew by more than the slack over the second run.
inline void expectNoLeak(const std::function<void(std::uint32_t seed)>& run, std::size_t slackBytes = 1 << 20) {
    run(1);
    MemoryUse before = MemoryUse::now();
    run(2);
    MemoryUse after = MemoryUse::now();
    auto grew = [](std::size_t a, std::size_t b) { return b > a ? b - a : 0; };
    if (grew(before.heapBytes, after.heapBytes) > slackBytes || grew(before.privateBytes, after.privateBytes) > 4 * slackBytes) {
        ADD_FAILURE() << "memory grew: heap " << before.heapBytes << " -> " << after.heapBytes << ", private "
                      << before.privateBytes << " -> " << after.privateBytes;
    }
}

}  // namespace testing_support
