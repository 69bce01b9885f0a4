// Unpacks a 7z skin archive in memory with the toolkit's reader, `rounds`
// times, and prints the archive size, the unpacked size and the time per run.
//   skin_unpack_bench.exe <archive.7z> [rounds]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "toolkit/draw/SkinStore.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: skin_unpack_bench <archive.7z> [rounds]\n");
        return 2;
    }
    int rounds = argc > 2 ? _wtoi(argv[2]) : 20;
    // A missing or non-numeric count (_wtoi gives 0) is raised to one round, so the per-round
    // division below never divides by zero.
    if (rounds < 1) rounds = 1;
    FILE* file = _wfopen(argv[1], L"rb");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot open archive\n");
        return 1;
    }
    std::vector<BYTE> archive;
    BYTE buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) archive.insert(archive.end(), buffer, buffer + n);
    std::fclose(file);

    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    std::size_t unpacked = 0, files = 0;
    int status = 0;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < rounds; ++i) {
        // Reset each round, so the printed totals are those of the last unpack, not the sum of all
        // rounds.
        unpacked = files = 0;
        status = SkinUI::UnpackSkinArchive(archive.data(), archive.size(),
                                           [&](const std::wstring&, const BYTE*, std::size_t size) {
                                               unpacked += size;
                                               ++files;
                                           });
    }
    QueryPerformanceCounter(&end);
    // Ticks over ticks per second, times 1000, over rounds: 2,000,000 ticks at 10 MHz across 20
    // rounds is 10 ms per unpack.
    double ms = (end.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart / rounds;
    std::printf("toolkit reader: status %d, %zu files, archive %zu bytes, unpacked %zu bytes, %.3f ms per unpack "
                "(%d rounds, in process)\n",
                status, files, archive.size(), unpacked, ms, rounds);
    // The exit code follows only the last round's status.
    return status == 0 ? 0 : 1;
}
