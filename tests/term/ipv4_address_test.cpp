/*
 * Runs parseDottedIpv4 over a table of texts and compares each result with the expected address,
 * where nullopt means the text is not a dotted quad.
 */
#include "term/ipv4_address.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(Ipv4Address, DottedQuadsParseOtherTextIsAName) {
    struct Case {
        const char* text;
        std::optional<uint32_t> address;
    };
    // The first part lands in the top byte: 140, 112, 172, 1 are 0x8C, 0x70, 0xAC, 0x01. An
    // address of 0 is still a value, distinct from nullopt.
    const Case cases[] = {
        {"127.0.0.1", 0x7F000001},
        {"140.112.172.1", 0x8C70AC01},
        {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFF},
        {"010.1.1.1", 0x0A010101}, // decimal, not octal
        {"", std::nullopt},
        {"ptt.cc", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1.2.3.4.", std::nullopt},
        {".1.2.3", std::nullopt},
        {"1..2.3", std::nullopt},
        {"256.1.1.1", std::nullopt},
        {"1.2.3.0004", std::nullopt},
        {"1.2.3.-4", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
        {" 1.2.3.4", std::nullopt},
        {"1.2.3.4:23", std::nullopt},
        {"99999999999.1.1.1", std::nullopt},
        {"1.2.3.4x", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseDottedIpv4(c.text), c.address) << '"' << c.text << '"';
}

} // namespace
} // namespace velmo
