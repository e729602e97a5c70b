#include "term/sender.h"

namespace velmo {

void sendData(TermConnection& c, const uint8_t* data, size_t size) {
    c.idleCounter = 0;
    if (c.transport && size) c.transport->send(data, size);
}

} // namespace velmo
