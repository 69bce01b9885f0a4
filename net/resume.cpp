/*
 * Implements the continuation and stall rules with no network calls; callers feed in statuses,
 * header values, tick counts and byte counts. judgeContinuation relies on parseContentRange, which
 * relies on readNumber. ThroughputFloor keeps a ring of (tick, bytes) marks, about one per tenth
 * of the window, and judges the bytes received since the newest mark that is at least a window
 * old. ResumeSchedule remembers the furthest point the file has reached, so only new bytes count
 * as progress.
 */
#include "net/resume.h"

#include <cctype>

namespace net {

namespace {

// Digits only, at least one, no overflow; `at` moves past them.
bool readNumber(const std::string& text, std::size_t& at, std::uint64_t& value) {
    const std::size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        const std::uint64_t digit = static_cast<std::uint64_t>(text[at] - '0');
        // value * 10 + digit fits in 64 bits exactly when value <= (UINT64_MAX - digit) / 10, so
        // this check never overflows.
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
        ++at;
    }
    return at > start;
}

bool isWeakEtag(const std::string& etag) { return etag.size() >= 2 && etag[0] == 'W' && etag[1] == '/'; }

}  // namespace

std::vector<std::string> continuationHeaders(const Resume& resume) {
    return {"Range: bytes=" + std::to_string(resume.offset) + "-", "If-Range: " + resume.validator};
}

std::string validatorOf(const std::string& etag, const std::string& lastModified) {
    if (!etag.empty() && !isWeakEtag(etag)) return etag;
    return lastModified;
}

bool parseContentRange(const std::string& value, ContentRange& range) {
    std::size_t at = 0;
    while (at < value.size() && value[at] == ' ') ++at;
    if (value.compare(at, 6, "bytes ") != 0) return false;
    at += 6;
    ContentRange got;
    if (!readNumber(value, at, got.first) || at >= value.size() || value[at++] != '-' ||
        !readNumber(value, at, got.last) || at >= value.size() || value[at++] != '/' ||
        !readNumber(value, at, got.total))
        return false;
    while (at < value.size() && value[at] == ' ') ++at;
    // Trailing spaces are accepted. A "*" total fails readNumber, so an unknown length is refused.
    // "bytes 5-4/10" and "bytes 0-10/10" both fail.
    if (at != value.size() || got.first > got.last || got.last >= got.total) return false;
    range = got;
    return true;
}

ContinuationAnswer judgeContinuation(const Resume& asked, long status, const std::string& contentRange,
                                     const std::string& validator) {
    if (status == 200) return ContinuationAnswer::FromStart;
    if (status != 206) return ContinuationAnswer::Refused;
    ContentRange range;
    // The answer must run from the asked offset to the file's last byte. For offset 1000 and total
    // 5000, only "bytes 1000-4999/5000" passes.
    if (!parseContentRange(contentRange, range) || range.first != asked.offset || range.total != asked.total ||
        range.last + 1 != range.total)
        return ContinuationAnswer::Refused;
    // A server that ignored If-Range shows itself by naming another file.
    if (!validator.empty() && validator != asked.validator) return ContinuationAnswer::Refused;
    return ContinuationAnswer::Append;
}

ThroughputFloor::ThroughputFloor(std::uint32_t windowMs, std::uint32_t bytesPerSecond, std::uint32_t startTick)
    : windowMs_(windowMs), sliceMs_(windowMs / kSlices ? windowMs / kSlices : 1),
      bytesPerSecond_(bytesPerSecond) {
    marks_[0] = {startTick, 0};
}

bool ThroughputFloor::stalled(std::uint32_t now, std::uint64_t received) {
    const Mark& newest = marks_[(first_ + count_ - 1) % kMarks];
    // Unsigned subtraction keeps the elapsed time right across a tick-count wrap.
    if (static_cast<std::uint32_t>(now - newest.tick) >= sliceMs_) {
        if (count_ == kMarks) {
            first_ = (first_ + 1) % kMarks;
            --count_;
        }
        marks_[(first_ + count_) % kMarks] = {now, received};
        ++count_;
    }
    // The judged span starts at the newest mark that is a window old.
    while (count_ >= 2 && static_cast<std::uint32_t>(now - marks_[(first_ + 1) % kMarks].tick) >= windowMs_) {
        first_ = (first_ + 1) % kMarks;
        --count_;
    }
    const Mark& oldest = marks_[first_];
    const std::uint32_t span = now - oldest.tick;
    if (span < windowMs_) return false;
    // A byte count below the mark counts as nothing arrived, never as a huge unsigned difference.
    const std::uint64_t arrived = received >= oldest.bytes ? received - oldest.bytes : 0;
    // Compares arrived / (span / 1000) with the floor without division. At 4096 B/s over 30000 ms,
    // 100000 bytes gives 100,000,000 < 122,880,000, so the transfer is stalled.
    return arrived * 1000 < static_cast<std::uint64_t>(bytesPerSecond_) * span;
}

int ResumeSchedule::afterBreak(std::uint64_t reached) {
    const std::uint64_t gained = reached > furthest_ ? reached - furthest_ : 0;
    if (reached > furthest_) furthest_ = reached;
    if (gained >= kProgressBytes) {
        fruitless_ = 0;
        return 0;
    }
    if (fruitless_ >= kFruitlessResumes) return -1;
    // With the default first pause, fruitless attempts wait 1000, 2000 and then 4000 ms. A fourth
    // one in a row returns -1.
    return firstPauseMs_ << fruitless_++;
}

}  // namespace net
