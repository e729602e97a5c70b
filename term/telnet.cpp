// Telnet commands in received data: collected in the connection's telnet command buffer, answered with
// a fixed policy; everything else is handed to the interpreter.
#include "term/telnet.h"

#include "term/interpreter.h"
#include "term/sender.h"

#include <string>

namespace velmo {
namespace {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
constexpr uint8_t kOptionEcho = 1, kOptionSuppressGoAhead = 3, kOptionTerminalType = 24, kOptionNaws = 31;
constexpr uint8_t kSubIs = 0, kSubSend = 1;

void reply(TermConnection& c, uint8_t command, uint8_t option) {
    const uint8_t bytes[3] = {kIac, command, option};
    sendData(c, bytes, sizeof bytes);
}

void sendTerminalType(TermConnection& c) {
    std::string out = {char(kIac), char(kSb), char(kOptionTerminalType), char(kSubIs)};
    out += usableTerminalType(c.settings);
    out += char(kIac);
    out += char(kSe);
    sendData(c, out);
}

// No option state is kept: every WILL and DO is answered each time it arrives.
void answer(TermConnection& c, const uint8_t* command, int length) {
    if (length < 3) return; // IAC SE alone
    const uint8_t verb = command[1], option = command[2];
    switch (verb) {
    case kWill:
        if (option == kOptionEcho || option == kOptionSuppressGoAhead)
            reply(c, kDo, option);
        else
            reply(c, kDont, option);
        break;
    case kDo:
        if (option == kOptionTerminalType) {
            reply(c, kWill, option);
        } else if (option == kOptionNaws) {
            reply(c, kWill, option);
            sendWindowSize(c);
        } else {
            reply(c, kWont, option);
        }
        break;
    case kSb:
        if (length >= 4 && option == kOptionTerminalType && command[3] == kSubSend) sendTerminalType(c);
        break;
    default: // WONT, DONT, and the two-byte commands that took one more byte with them
        break;
    }
}

} // namespace

void processReceivedChunk(TermConnection& c, const uint8_t* data, size_t size) {
    TelnetCommandCollector& t = c.telnetCommand;
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    while (p < end) {
        const uint8_t b = *p;
        if (t.length > 0) {
            if (t.length < kTelnetCommandBufferSize) t.bytes[t.length++] = b;
            // Every command but SB is three bytes; a subnegotiation runs until SE, stored or not.
            if ((t.length == 3 && t.bytes[1] != kSb) || b == kSe) {
                answer(c, t.bytes, t.length);
                t.length = 0;
            }
            ++p;
        } else if (b == kIac) {
            if (!sequenceTakesIac(c)) t.bytes[t.length++] = kIac; // else a parameter byte of the sequence
            ++p;
        } else {
            p = interpret(c, p, end, RunSource::Received);
        }
    }
}

void sendWindowSize(TermConnection& c) {
    const int columns = c.screen.columns, rows = c.screen.rows;
    const uint8_t bytes[9] = {kIac,
                              kSb,
                              kOptionNaws,
                              static_cast<uint8_t>(columns >> 8),
                              static_cast<uint8_t>(columns),
                              static_cast<uint8_t>(rows >> 8),
                              static_cast<uint8_t>(rows),
                              kIac,
                              kSe};
    sendData(c, bytes, sizeof bytes);
}

} // namespace velmo
