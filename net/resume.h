#pragma once
// Continuing a file download that broke, and telling a stall from a slow
// line: the rules both HTTP clients and their callers follow, free of any
// network call so they are tested directly.
//
// A download keeps what arrived. The next request asks for the rest with a
// Range and an If-Range naming the first answer's ETag (or Last-Modified);
// the bytes are appended only after a 206 whose Content-Range starts at the
// byte asked for and whose total is the first answer's. A 200 is the whole
// file again (the server changed it or ignores ranges): the file starts over.
#include <cstdint>
#include <string>
#include <vector>

namespace net {

// A file download across its attempts, kept by the caller between them.
struct Resume {
    // Bytes of the file on disk, the whole file's length (0: unknown) and
    // the validator of the answer those bytes came from (empty: none).
    std::uint64_t offset = 0;
    std::uint64_t total = 0;
    std::string validator;
    // Set by each attempt: it ended by the network (a drop, a reset, a short
    // body, a stall, a refused continuation), so another may go on; and the
    // bytes it added to the file.
    bool broken = false;
    std::uint64_t gained = 0;

    // Only a known length and a validator let a later answer be checked.
    bool canContinue() const { return offset > 0 && total > 0 && offset < total && !validator.empty(); }
    void startOver() { offset = total = 0, validator.clear(); }
};

// "Range: bytes=N-" and "If-Range: <validator>" for continuing `resume`.
std::vector<std::string> continuationHeaders(const Resume& resume);

// The validator a later If-Range may name: a strong ETag, else the
// Last-Modified date, else none (a weak ETag never matches an If-Range).
std::string validatorOf(const std::string& etag, const std::string& lastModified);

struct ContentRange {
    std::uint64_t first = 0, last = 0, total = 0;
};
// "bytes first-last/total" with a known total and first <= last < total.
bool parseContentRange(const std::string& value, ContentRange& range);

enum class ContinuationAnswer {
    Append,     // the rest of the same file: append it
    FromStart,  // the whole file again: empty the file and take it
    Refused,    // anything else: take nothing, start over with a new request
};
// Judges the answer to a continuation of `asked`: its status, its
// Content-Range and the validator it carries (empty when it names none).
ContinuationAnswer judgeContinuation(const Resume& asked, long status, const std::string& contentRange,
                                     const std::string& validator);

// A transfer slower than this, averaged over the stall window (the stall
// limit, net/stall_limit.h: 30 s), is stalled like one that sends nothing.
// 4 KiB/s is below any line a person still uses (a weak mobile signal gives
// tens of KiB/s) and far above a trickle that would take days for the
// installer; at it the window still holds 120 KiB, several read blocks, so
// a burst pattern of a slow but real link is not mistaken for a stall.
constexpr std::uint32_t kFloorBytesPerSecond = 4096;

// The floor over a sliding window: fed the transfer's byte count now and
// then, it says once a whole window has passed with fewer bytes than the
// floor asks for. Tick counts are GetTickCount() values (wrap-safe).
class ThroughputFloor {
public:
    ThroughputFloor(std::uint32_t windowMs, std::uint32_t bytesPerSecond, std::uint32_t startTick);
    bool stalled(std::uint32_t now, std::uint64_t received);

private:
    // A mark per tenth of the window, and room for the one a window back.
    static constexpr int kSlices = 10;
    static constexpr int kMarks = kSlices + 2;
    struct Mark {
        std::uint32_t tick;
        std::uint64_t bytes;
    };
    Mark marks_[kMarks];
    int count_ = 1;  // marks held, oldest at first_
    int first_ = 0;
    std::uint32_t windowMs_, sliceMs_, bytesPerSecond_;
};

// After an attempt on one client broke: how long to wait before the next
// attempt on it, or -1 when that client is done and the caller goes on to
// its next one. An attempt that took the file a useful amount further than
// it ever was continues at once (a drop that followed progress costs
// nothing); one that did not waits 1, 2, then 4 s, and a fourth such
// attempt in a row ends the client. Counting only bytes past the furthest
// point keeps a server that sends the file from its start and drops again
// from being asked without end.
class ResumeSchedule {
public:
    // `from`: where the file stands as the client starts; tests shorten the pauses.
    explicit ResumeSchedule(std::uint64_t from = 0, int firstPauseMs = kFirstPauseMs)
        : firstPauseMs_(firstPauseMs), furthest_(from) {}

    // Less than this is no progress: a server that drops after every few
    // bytes must not be asked again without end.
    static constexpr std::uint64_t kProgressBytes = 65536;
    static constexpr int kFruitlessResumes = 3;
    static constexpr int kFirstPauseMs = 1000;

    // `reached`: where the file stands after the attempt.
    int afterBreak(std::uint64_t reached);

private:
    int firstPauseMs_;
    std::uint64_t furthest_;
    int fruitless_ = 0;
};

}  // namespace net
