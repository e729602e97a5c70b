/*
 * Routes each received chunk by transport kind, through telnet processing or straight to the
 * interpreter.
 */
#include "term/protocol_stage.h"

#include "term/interpreter.h"
#include "term/telnet.h"

namespace velmo {

void receiveFromHost(TermConnection& c, const uint8_t* data, size_t size) {
    if (c.kind == TransportKind::Telnet)
        processReceivedChunk(c, data, size);
    else
        receivePlainBytes(c, data, size);
}

void receivePlainBytes(TermConnection& c, const uint8_t* data, size_t size) {
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    while (p < end) {
        p = interpret(c, p, end, RunSource::Received); // stops only at a 0xFF
        // Steps over the 0xFF; without this the loop would stay on it forever.
        if (p < end) ++p;
    }
}

} // namespace velmo
