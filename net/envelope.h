// Message envelopes and the stream parser. An envelope is an ASCII start tag, a 4-byte
// little-endian payload length, the payload and an ASCII end tag:
//   LiveMsg: "<LiveMsg>" n payload "</LiveMsg>"  (n + 23 bytes)
//   VSDMsg:  "<VSDMsg>"  n payload "</VSDMsg>"   (n + 21 bytes)
// ReceiveBuffer cuts complete payloads out of a byte stream however it is split into reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarn::net {

inline constexpr int32_t kReceiveCapacity = 143360;  // receive block of every connection
inline constexpr int32_t kCompactBelow = 8192;       // compact when less than this is free

enum class EnvelopeKind { Vsd = 0, Live = 1 };

// A wrapped payload ready to send. An empty payload wraps to Size 0 and no bytes.
struct OutgoingFrame {
    int32_t Size = 0;
    std::vector<uint8_t> Bytes;
};

OutgoingFrame WrapLiveMsg(const uint8_t* payload, int32_t n);
OutgoingFrame WrapVsdMsg(const uint8_t* payload, int32_t n);

// Writes the envelope of `kind` around the payload into `out` (resized to fit; its capacity is
// kept, so a reused buffer allocates only when it grows). Nothing for an empty payload.
void BuildEnvelope(EnvelopeKind kind, const uint8_t* payload, int32_t n, std::vector<uint8_t>& out);

class ReceiveBuffer {
  public:
    enum ParseState : uint32_t {
        SeekStart = 0,
        ReadLength = 1,
        ReadPayload = 2,
        SeekEnd = 3,
        // An envelope whose length is accepted but which can never fit
        // the block: its payload bytes are passed over as they arrive.
        SkipPayload = 4
    };

    explicit ReceiveBuffer(int32_t capacity = kReceiveCapacity);
    virtual ~ReceiveBuffer() = default;
    ReceiveBuffer(const ReceiveBuffer&) = delete;
    ReceiveBuffer& operator=(const ReceiveBuffer&) = delete;

    int32_t FreeSpace() const { return static_cast<int32_t>(Limit - WriteEnd); }
    // Where the next read puts its bytes; Commit(n) records that n bytes arrived there.
    uint8_t* WritePtr() { return WriteEnd; }
    void Commit(int32_t n);

    // Moves the bytes still needed (from MessageStart) to the front of the block.
    void Compact();
    // Parses on from ParsePos; true when an envelope is complete (Payload, PayloadLength hold its
    // payload, valid until the next NextMessage or Compact), false when more bytes are needed.
    bool NextMessage();
    // Forgets every byte and the parser state.
    void Reset();

    uint32_t Kind = 1;
    uint8_t* Base = nullptr;
    int32_t Capacity = 0;
    uint8_t* WriteEnd = nullptr;
    uint8_t* MessageStart = nullptr;
    uint8_t* ParsePos = nullptr;
    uint8_t* Limit = nullptr;
    uint8_t* Payload = nullptr;
    int32_t PayloadLength = 0;
    ParseState State = SeekStart;

  private:
    std::unique_ptr<uint8_t[]> block_;
    uint32_t skipLeft_ = 0;  // payload bytes still to pass over in SkipPayload
};

}  // namespace tarn::net
