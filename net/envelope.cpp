// Envelopes and the stream parser. The parser keeps its state between reads, so an envelope may
// arrive in any number of pieces, split inside a tag or inside the length. It never stalls: a "<"
// that starts neither start tag, or a wrong end tag, is passed over as one byte, and an envelope
// too large for the block is passed over whole.
#include "net/envelope.h"

#include <cstring>
#include <string_view>

namespace tarn::net {
namespace {

constexpr std::string_view kLiveOpen = "<LiveMsg>";
constexpr std::string_view kLiveClose = "</LiveMsg>";
constexpr std::string_view kVsdOpen = "<VSDMsg>";
constexpr std::string_view kVsdClose = "</VSDMsg>";

// How `available` bytes at `p` compare with `tag`: Match when the whole tag is there, Partial
// when what is there is a prefix of the tag, Mismatch otherwise.
enum class TagMatch { Match, Partial, Mismatch };

TagMatch CompareTag(const uint8_t* p, size_t available, std::string_view tag) {
    const size_t n = available < tag.size() ? available : tag.size();
    if (std::memcmp(p, tag.data(), n) != 0)
        return TagMatch::Mismatch;
    return n == tag.size() ? TagMatch::Match : TagMatch::Partial;
}

uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

void BuildEnvelope(EnvelopeKind kind, const uint8_t* payload, int32_t n,
                   std::vector<uint8_t>& out) {
    if (n <= 0) {
        out.clear();
        return;
    }
    const std::string_view open = kind == EnvelopeKind::Live ? kLiveOpen : kVsdOpen;
    const std::string_view close = kind == EnvelopeKind::Live ? kLiveClose : kVsdClose;
    const auto len = static_cast<uint32_t>(n);
    out.resize(open.size() + 4 + len + close.size());
    uint8_t* p = out.data();
    std::memcpy(p, open.data(), open.size());
    p += open.size();
    for (int i = 0; i < 4; ++i)
        *p++ = static_cast<uint8_t>(len >> (8 * i));
    std::memcpy(p, payload, len);
    p += len;
    std::memcpy(p, close.data(), close.size());
}

OutgoingFrame WrapLiveMsg(const uint8_t* payload, int32_t n) {
    OutgoingFrame frame;
    BuildEnvelope(EnvelopeKind::Live, payload, n, frame.Bytes);
    frame.Size = static_cast<int32_t>(frame.Bytes.size());
    return frame;
}

OutgoingFrame WrapVsdMsg(const uint8_t* payload, int32_t n) {
    OutgoingFrame frame;
    BuildEnvelope(EnvelopeKind::Vsd, payload, n, frame.Bytes);
    frame.Size = static_cast<int32_t>(frame.Bytes.size());
    return frame;
}

ReceiveBuffer::ReceiveBuffer(int32_t capacity)
    : Capacity(capacity), block_(new uint8_t[static_cast<size_t>(capacity)]) {
    Base = block_.get();
    Limit = Base + capacity;
    Reset();
}

void ReceiveBuffer::Reset() {
    WriteEnd = MessageStart = ParsePos = Base;
    Payload = nullptr;
    PayloadLength = 0;
    State = SeekStart;
    Kind = 1;
    skipLeft_ = 0;
}

void ReceiveBuffer::Commit(int32_t n) {
    if (n > 0 && n <= FreeSpace())
        WriteEnd += n;
}

void ReceiveBuffer::Compact() {
    if (MessageStart != WriteEnd) {
        const ptrdiff_t shift = MessageStart - Base;
        if (shift > 0) {
            std::memmove(Base, MessageStart, static_cast<size_t>(WriteEnd - MessageStart));
            ParsePos -= shift;
            WriteEnd -= shift;
            if (Payload != nullptr)
                Payload -= shift;
        }
    } else {
        WriteEnd = ParsePos = Base;
        // A payload pointer into discarded bytes would dangle; it is only read after a true
        // NextMessage, and by then it is set afresh.
        if (State != ReadPayload && State != SeekEnd)
            Payload = nullptr;
    }
    MessageStart = Base;
}

bool ReceiveBuffer::NextMessage() {
    while (ParsePos < WriteEnd) {
        const auto available = static_cast<size_t>(WriteEnd - ParsePos);
        switch (State) {
            case SeekStart: {
                if (*ParsePos != '<') {
                    MessageStart = ++ParsePos;
                    break;
                }
                const TagMatch live = CompareTag(ParsePos, available, kLiveOpen);
                const TagMatch vsd = CompareTag(ParsePos, available, kVsdOpen);
                if (live == TagMatch::Match) {
                    Kind = 1;
                    MessageStart = ParsePos;
                    ParsePos += kLiveOpen.size();
                    State = ReadLength;
                } else if (vsd == TagMatch::Match) {
                    Kind = 0;
                    MessageStart = ParsePos;
                    ParsePos += kVsdOpen.size();
                    State = ReadLength;
                } else if (live == TagMatch::Partial || vsd == TagMatch::Partial) {
                    MessageStart = ParsePos;
                    return false;  // wait for the rest of the tag
                } else {
                    MessageStart = ++ParsePos;  // a "<" that starts no envelope
                }
                break;
            }
            case ReadLength: {
                if (available < 4)
                    return false;
                const uint32_t length = ReadLe32(ParsePos);
                const size_t tagSize = Kind == 1 ? kLiveOpen.size() : kVsdOpen.size();
                const size_t closeSize = Kind == 1 ? kLiveClose.size() : kVsdClose.size();
                if (length >= static_cast<uint32_t>(Capacity)) {
                    // Refused: drop the start tag, scan on over the length bytes.
                    State = SeekStart;
                    MessageStart = ParsePos;
                } else if (tagSize + 4 + length + closeSize > static_cast<size_t>(Capacity)) {
                    // Accepted, but it could never be whole in the block: pass it over.
                    ParsePos += 4;
                    MessageStart = ParsePos;
                    skipLeft_ = length;
                    State = SkipPayload;
                } else {
                    PayloadLength = static_cast<int32_t>(length);
                    Payload = ParsePos + 4;
                    ParsePos = Payload;
                    State = ReadPayload;
                }
                break;
            }
            case ReadPayload: {
                const auto have = static_cast<size_t>(WriteEnd - Payload);
                if (have < static_cast<size_t>(PayloadLength)) {
                    ParsePos = WriteEnd;
                    return false;
                }
                ParsePos = Payload + PayloadLength;
                State = SeekEnd;
                break;
            }
            case SeekEnd: {
                if (*ParsePos == '<') {
                    const TagMatch end =
                        CompareTag(ParsePos, available, Kind == 1 ? kLiveClose : kVsdClose);
                    if (end == TagMatch::Match) {
                        ParsePos += Kind == 1 ? kLiveClose.size() : kVsdClose.size();
                        MessageStart = ParsePos;
                        State = SeekStart;
                        return true;
                    }
                    if (end == TagMatch::Partial)
                        return false;
                }
                // Bytes between the payload and the end tag are passed over.
                ++ParsePos;
                if (ParsePos == Limit && MessageStart == Base) {
                    // The whole block holds one unfinished envelope: start afresh.
                    Reset();
                    return false;
                }
                break;
            }
            case SkipPayload: {
                const size_t n = available < skipLeft_ ? available : skipLeft_;
                ParsePos += n;
                MessageStart = ParsePos;
                skipLeft_ -= static_cast<uint32_t>(n);
                if (skipLeft_ == 0)
                    State = SeekStart;
                break;
            }
        }
    }
    return false;
}

}  // namespace tarn::net
