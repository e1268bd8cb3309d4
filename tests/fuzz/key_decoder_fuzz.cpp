// The key decoder against any terminal input, fed in pieces at chosen times.
// Every key it gives is an ordinary key or 0 and a scan code, and once the
// sequence time is up nothing is held back.
//
// The first byte chooses the function key layout and UTF-8; then each piece
// is a length byte, a time step byte (in milliseconds) and the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "platform/terminal/key_decoder.h"

namespace {

using tome::platform::KeyDecoder;

void TakeKeys(KeyDecoder& decoder) {
    while (decoder.HasKey()) {
        if (decoder.TakeKey() != 0) continue;
        if (!decoder.HasKey()) tome::fuzz::Fail("an extended key without its scan code");
        decoder.TakeKey();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tome::platform;
    if (size == 0) return 0;
    KeyDecoder decoder((data[0] & 1) ? FunctionKeyLayout::kRxvt : FunctionKeyLayout::kLinux,
                       (data[0] & 2) != 0);
    std::uint64_t now = 1000;
    std::size_t at = 1;
    while (at + 2 <= size) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 2);
        now += data[at + 1];
        const std::string_view piece(reinterpret_cast<const char*>(data + at + 2), length);
        at += 2 + length;
        decoder.Expire(now);
        decoder.Feed(piece, now);
        const int wait = decoder.MillisecondsToExpiry(now);
        if (wait > KeyDecoder::kSequenceTimeoutMs) tome::fuzz::Fail("a wait beyond the timeout");
        TakeKeys(decoder);
    }
    decoder.Expire(now + KeyDecoder::kSequenceTimeoutMs);
    TakeKeys(decoder);
    if (decoder.MillisecondsToExpiry(now + KeyDecoder::kSequenceTimeoutMs) != -1)
        tome::fuzz::Fail("bytes held back after their time");
    return 0;
}
