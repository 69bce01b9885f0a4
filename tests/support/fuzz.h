#pragma once
// A small deterministic mutation loop for parser robustness tests: each
// round takes a seed input, applies a few random edits (flip, insert, delete,
// duplicate a slice, splice with another seed) or makes random bytes, and
// hands the result to the parser. The same seed gives the same inputs.
#include <windows.h>

#include <cstdint>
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

}  // namespace testing_support
