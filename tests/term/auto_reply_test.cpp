/*
 * Holds auto replies to their stored bytes, their password rules, the trigger scan and paused
 * sending. A list goes through writeAutoReplies and readAutoReplies, which encrypt replies marked
 * "*" under a password passed by reference and asked for when it is empty. Scanning matches one
 * received chunk against a list, changes that list as replies are used up, and sends the reply up
 * to its first pause. The rest waits in the connection's pendingSends until tickPendingSends has
 * counted it down. The scan and send tests read the result from a recording transport.
 */
#include "term/auto_reply.h"
#include "term/connection_list.h"
#include "term/term_connection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace velmo {
namespace {

// Reads hex numbers separated by white space into bytes. A token that does not begin as a hex
// number makes std::stoi throw, which fails the test.
std::string hex(std::string_view h) {
    std::string out;
    std::istringstream in{std::string(h)};
    std::string tok;
    while (in >> tok) out.push_back(static_cast<char>(std::stoi(tok, nullptr, 16)));
    return out;
}

// The fixture is annotated hex: "#" starts a comment.
std::string readHexFixture(const std::string& name) {
    std::ifstream f(std::string(VELMO_TEST_DATA_DIR) + "/term/fixtures/" + name);
    EXPECT_TRUE(f.good()) << name;
    // A line without "#" is kept whole, because find then returns npos. The space added after each
    // line keeps its last byte apart from the first byte of the next.
    std::string line, all;
    while (std::getline(f, line)) all += line.substr(0, line.find('#')) + " ";
    return hex(all);
}

// Keeps each send call as an entry of its own, so a test can check how a text was cut into pieces
// as well as what it says. It reports the full size as sent, so the sender meets no partial send.
struct RecordingTransport : Transport {
    std::vector<std::string> sends;
    size_t send(const uint8_t* data, size_t size) override {
        sends.emplace_back(reinterpret_cast<const char*>(data), size);
        return size;
    }
    std::string joined() const {
        std::string s;
        for (const auto& p : sends) s += p;
        return s;
    }
};

struct Fixture {
    // Declared before the connection that points to it: members are destroyed in reverse order, so
    // the transport outlives c.
    RecordingTransport transport;
    TermConnection c;
    Fixture() {
        enterState(c, ConnectionState::Connected);
        c.transport = &transport;
    }
    // What one tick sends, joined.
    std::string tick() {
        // Cleared first, so that the result holds what this tick sent and nothing from earlier.
        transport.sends.clear();
        tickPendingSends(c);
        return transport.joined();
    }
};

// A prompt that answers with a fixed password and counts how often it is asked.
struct Prompt {
    std::string answer;
    bool accept = true;
    int calls = 0;
    bool lastConfirm = false;
    // The callback captures this, so the Prompt has to outlive the read or write it is passed to.
    // When it refuses, it leaves the password as it was.
    PasswordPrompt fn() {
        return [this](std::string& pw, bool confirm) {
            ++calls;
            lastConfirm = confirm;
            if (!accept) return false;
            pw = answer;
            return true;
        };
    }
};

// The fields are trigger, reply, startAfter and stopAfter. The first character of a reply is a
// mark and is not sent: "*" has the reply stored encrypted, a space has it stored as plain text.
// The "^M" stays in notation in the list and becomes CR when the reply is sent.
const AutoReplyList kFixtureList = {
    {"login:", " guest^M", 1, 1},
    {"Password:", "*pw1234", 2, 0},
};

// --- the cipher and the stored form ---

TEST(AutoReplyCipher, MatchesFips197Vector) {
    std::string key = hex("00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f");
    std::string plain = hex("00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff");
    std::string cipher = hex("69 c4 e0 d8 6a 7b 04 30 d8 cd b7 80 70 b4 c5 5a");
    EXPECT_EQ(aesEncryptEcb(key, plain), cipher);
    EXPECT_EQ(aesDecryptEcb(key, cipher), plain);
    // ECB: each block on its own.
    EXPECT_EQ(aesEncryptEcb(key, plain + plain), cipher + cipher);
}

TEST(AutoReplyStoredForm, ReadsHandWrittenFixture) {
    std::string bytes = readHexFixture("auto_replies.hex");
    ByteReader in(bytes);
    AutoReplyList list;
    std::string password = "velmo";
    Prompt prompt;
    ASSERT_TRUE(readAutoReplies(in, list, password, prompt.fn()));
    EXPECT_EQ(list, kFixtureList);
    EXPECT_EQ(prompt.calls, 0);
    EXPECT_EQ(password, "velmo");
    // The reader has to stop exactly at the end of the list, neither leaving bytes of it behind
    // nor running on.
    EXPECT_TRUE(in.atEnd());
}

TEST(AutoReplyStoredForm, WritesFixtureByteForByte) {
    std::string expected = readHexFixture("auto_replies.hex");
    ByteWriter out;
    std::string password = "velmo";
    Prompt prompt;
    ASSERT_TRUE(writeAutoReplies(out, kFixtureList, password, prompt.fn()));
    EXPECT_EQ(out.bytes, expected);
    EXPECT_EQ(prompt.calls, 0);
}

TEST(AutoReplyStoredForm, ProtectedRecordLength) {
    // A protected record is the mark "*" and then whole 16-byte blocks that hold the text, a 0,
    // the password and another 0. Text 30 and password 16 make 48 bytes, three blocks, and the
    // mark brings the length to 49.
    struct Case {
        size_t textBytes, passwordBytes;
        uint32_t storedLength;
    } cases[] = {
        {6, 5, 17},  // 6 + 5 + 2 = 13 -> one block
        {9, 5, 17},  // exactly 16
        {10, 5, 33}, // 17 -> two blocks
        {0, 1, 17},  {30, 16, 49},
    };
    for (const Case& k : cases) {
        AutoReplyList list = {{"t", "*" + std::string(k.textBytes, 'x'), 1, 0}};
        std::string password(k.passwordBytes, 'p');
        ByteWriter out;
        ASSERT_TRUE(writeAutoReplies(out, list, password, {}));
        ByteReader in(out.bytes);
        uint32_t count = 0, triggerLength = 0, length = 0;
        in.readU32(count);
        in.readU32(triggerLength);
        // The walk goes by the stored lengths: the count, the trigger's length, the trigger itself
        // and then the length of the record.
        in.pos += triggerLength;
        in.readU32(length);
        EXPECT_EQ(length, k.storedLength) << k.textBytes << "+" << k.passwordBytes;
        // in.pos is now at the start of the record body. The 4 bytes after the body are the two
        // 16-bit counters.
        EXPECT_EQ(out.bytes.size(), in.pos + length + 4);

        AutoReplyList back;
        ByteReader again(out.bytes);
        ASSERT_TRUE(readAutoReplies(again, back, password, {}));
        EXPECT_EQ(back, list);
    }
}

TEST(AutoReplyStoredForm, TriggerIsConvertedFromNotationWhenRead) {
    // The trigger is handed over in notation, where "^[" is ESC and "\x41" is the letter A. After
    // reading, the list holds the bytes themselves, since these are what a received chunk is
    // compared with.
    AutoReplyList list = {{"^[[1m\\x41", " x", 1, 0}};
    ByteWriter out;
    std::string password;
    ASSERT_TRUE(writeAutoReplies(out, list, password, {}));
    ByteReader in(out.bytes);
    AutoReplyList back;
    ASSERT_TRUE(readAutoReplies(in, back, password, {}));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].trigger, "\x1b[1mA");
}

TEST(AutoReplyStoredForm, EmptyOrMissingListReadsAsEmpty) {
    std::string password;
    // No bytes, a count of 0, a count of 0xFFFFFFFF with no entry behind it, and a count cut off
    // after two bytes. Each reads as an empty list and not as a failure, and the entry that was in
    // the list before is gone.
    for (std::string bytes : {std::string(), hex("00 00 00 00"), hex("ff ff ff ff"), hex("05 00")}) {
        AutoReplyList list = {{"old", " x", 1, 0}};
        ByteReader in(bytes);
        EXPECT_TRUE(readAutoReplies(in, list, password, {}));
        EXPECT_TRUE(list.empty());
    }
}

// --- the password while reading and writing ---

TEST(AutoReplyPassword, AskedOnceForTheWholeList) {
    AutoReplyList list = {{"a", "*one", 1, 0}, {"b", " two", 1, 0}, {"c", "*three", 1, 0}};
    std::string password = "pw";
    ByteWriter out;
    ASSERT_TRUE(writeAutoReplies(out, list, password, {}));

    // With the password emptied, the first protected entry has to ask. The answer stays in
    // password and serves the third entry, so the prompt runs once although two entries need it.
    password.clear();
    Prompt prompt{"pw"};
    ByteReader in(out.bytes);
    AutoReplyList back;
    ASSERT_TRUE(readAutoReplies(in, back, password, prompt.fn()));
    EXPECT_EQ(prompt.calls, 1);
    // Reading asks without confirmation, since the stored record itself shows whether the answer
    // is right.
    EXPECT_FALSE(prompt.lastConfirm);
    EXPECT_EQ(password, "pw");
    EXPECT_EQ(back, list);
}

TEST(AutoReplyPassword, UnprotectedListNeverAsks) {
    AutoReplyList list = {{"a", " one", 1, 0}};
    std::string password;
    Prompt prompt{"pw"};
    ByteWriter out;
    ASSERT_TRUE(writeAutoReplies(out, list, password, prompt.fn()));
    ByteReader in(out.bytes);
    ASSERT_TRUE(readAutoReplies(in, list, password, prompt.fn()));
    EXPECT_EQ(prompt.calls, 0);
    EXPECT_TRUE(password.empty());
}

TEST(AutoReplyPassword, ReadFailures) {
    std::string bytes = readHexFixture("auto_replies.hex");
    // A password that turns out wrong is emptied, whether it was typed or known before, so that a
    // later read can ask again. The same read does not ask a second time: with "other" known, it
    // fails with no call to the prompt. A cancelled prompt and an empty answer fail too and leave
    // the password empty.
    struct Case {
        const char* name;
        std::string known; // masterPassword before the read
        Prompt prompt;
        std::string after; // masterPassword after the failed read
        int promptCalls;
    } cases[] = {
        {"cancelled", "", {"velmo", false}, "", 1},           {"wrong password typed", "", {"velmx"}, "", 1},
        {"wrong password known", "other", {"velmo"}, "", 0},  {"prefix of the password", "velm", {}, "", 0},
        {"password longer than stored", "velmo1", {}, "", 0}, {"empty answer", "", {""}, "", 1},
    };
    for (Case& k : cases) {
        AutoReplyList list = {{"old", " x", 1, 0}};
        std::string password = k.known;
        ByteReader in(bytes);
        EXPECT_FALSE(readAutoReplies(in, list, password, k.prompt.fn())) << k.name;
        // The first fixture entry is unprotected and reads without a password, yet it must not
        // remain: a failed read leaves neither old nor new entries.
        EXPECT_TRUE(list.empty()) << k.name;
        EXPECT_EQ(password, k.after) << k.name;
        EXPECT_EQ(k.prompt.calls, k.promptCalls) << k.name;
    }
}

TEST(AutoReplyPassword, WriteWithoutPasswordAsksWithConfirmation) {
    std::string expected = readHexFixture("auto_replies.hex");
    ByteWriter out;
    std::string password;
    Prompt prompt{"velmo"};
    ASSERT_TRUE(writeAutoReplies(out, kFixtureList, password, prompt.fn()));
    EXPECT_EQ(prompt.calls, 1);
    // Writing asks with confirmation, because nothing stored can show a typing slip, and the
    // replies would then be encrypted under a password the user does not know.
    EXPECT_TRUE(prompt.lastConfirm);
    EXPECT_EQ(password, "velmo");
    EXPECT_EQ(out.bytes, expected);
}

TEST(AutoReplyPassword, CancelledWriteWritesNothing) {
    // A prompt that refuses and an empty PasswordPrompt have to end the same way.
    for (bool withPrompt : {true, false}) {
        ByteWriter out;
        out.writeU32(0xAABBCCDD); // what the caller wrote before the list stays as it was
        std::string password;
        Prompt prompt{"", false};
        EXPECT_FALSE(
            writeAutoReplies(out, kFixtureList, password, withPrompt ? prompt.fn() : PasswordPrompt{}));
        // The number written first is little-endian, hence the reversed bytes. The first entry of
        // the list needs no password, but it must not be left in the output when the second one
        // fails.
        EXPECT_EQ(out.bytes, hex("dd cc bb aa"));
        EXPECT_TRUE(password.empty());
    }
}

// --- damaged data ---

// One protected entry around a hand-built record body (L bytes after the length field).
std::string protectedEntry(uint32_t length, std::string_view body) {
    ByteWriter w;
    w.writeU32(1);
    // The stored length of the trigger counts its closing 0, so "t" takes 2 bytes.
    w.writeU32(2);
    w.writeBytes("t", 2);
    // The length is written as given and not taken from body, so a case can claim more or fewer
    // bytes than follow.
    w.writeU32(length);
    w.writeBytes(body.data(), body.size());
    w.writeU16(1);
    w.writeU16(0);
    return w.bytes;
}

TEST(AutoReplyDamaged, MalformedProtectedRecordsFail) {
    const std::string pw = "velmo";
    // The text, its 0 and the password are 9 bytes, and seven zeros fill the block to 16. The
    // explicit length 9 is needed because a string built from the bare literal would end at its
    // first 0.
    std::string goodBlock = aesEncryptEcb(pw, std::string("abc\0velmo", 9) + std::string(7, '\0'));
    struct Case {
        const char* name;
        std::string data;
        // Wrong lengths are found before anything is decrypted, and the password stays. Plain text
        // that does not have the password after its 0 looks just like a wrong password, so there
        // it is emptied.
        bool passwordEmptied;
    } cases[] = {
        {"no cipher text", protectedEntry(1, "*"), false},
        {"cipher text not whole blocks", protectedEntry(16, "*" + goodBlock.substr(0, 15)), false},
        {"length beyond the data", protectedEntry(33, "*" + goodBlock), false},
        {"huge length", protectedEntry(0xFFFFFFFF, "*" + goodBlock), false},
        {"no 0 in the plain text", protectedEntry(17, "*" + aesEncryptEcb(pw, std::string(16, 'x'))), true},
        {"password runs past the block",
         protectedEntry(17, "*" + aesEncryptEcb(pw, std::string("abcdefghijkl\0vel", 16))), true},
        {"another password after the text",
         protectedEntry(17, "*" + aesEncryptEcb(pw, std::string("abc\0other", 9) + std::string(7, '\0'))),
         true},
    };
    for (const Case& k : cases) {
        std::string password = pw;
        AutoReplyList list;
        ByteReader in(k.data);
        EXPECT_FALSE(readAutoReplies(in, list, password, {})) << k.name;
        EXPECT_TRUE(list.empty()) << k.name;
        EXPECT_EQ(password.empty(), k.passwordEmptied) << k.name;
        // The length 0xFFFFFFFF, added to the position unchecked, would carry the reader past the
        // data.
        EXPECT_LE(in.pos, in.size) << k.name;
    }
    // The good block itself reads.
    std::string password = pw;
    AutoReplyList list;
    std::string good = protectedEntry(17, "*" + goodBlock);
    ByteReader in(good);
    ASSERT_TRUE(readAutoReplies(in, list, password, {}));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].reply, "*abc");
}

TEST(AutoReplyDamaged, TruncatedFileKeepsCompleteEntries) {
    std::string bytes = readHexFixture("auto_replies.hex");
    // Offsets in the fixture: entry 1 ends at 32; entry 2's record body ("*" and a block) is 50..66.
    const size_t entry1End = 32, entry2BodyStart = 50, entry2BodyEnd = 67;
    // The offsets add up from the fields. The count takes 4 bytes, then entry 1 has 4 + 7 for its
    // trigger, 4 + 9 for its reply and 4 for its counters, which ends at 32. Entry 2 has 4 + 10
    // and a length of 4, so its body starts at 50, runs 17 bytes to 67, and the counters end at
    // 71.
    ASSERT_EQ(bytes.size(), 71u);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::string password = "velmo";
        AutoReplyList list;
        ByteReader in(std::string_view(bytes).substr(0, cut));
        bool ok = readAutoReplies(in, list, password, {});
        // Both ends are left out on purpose. A cut at 50 leaves no byte of the body, which counts
        // as the end of the data. A cut at 67 or later has the whole body and lacks only counter
        // bytes, so the entry is dropped without a failure.
        if (cut > entry2BodyStart && cut < entry2BodyEnd) {
            EXPECT_FALSE(ok) << cut; // a protected record cut short is damaged
            EXPECT_TRUE(list.empty()) << cut;
            continue;
        }
        ASSERT_TRUE(ok) << cut;
        // cut stays below 71, so entry 2 is never complete and the list holds entry 1 or nothing.
        AutoReplyList expected(kFixtureList.begin(), kFixtureList.begin() + (cut >= entry1End ? 1 : 0));
        EXPECT_EQ(list, expected) << cut;
    }
}

TEST(AutoReplyDamaged, RandomBytesNeverCrash) {
    // The fixed seed gives the same sequence in each run, so a round that fails can be repeated.
    std::mt19937 rng(20240611);
    std::string fixture = readHexFixture("auto_replies.hex");
    for (int round = 0; round < 4000; ++round) {
        std::string data;
        if (round % 2) {
            // A mutated fixture reaches deeper into the reader than pure noise does.
            data = fixture;
            for (int m = 0; m < 1 + round % 5; ++m) data[rng() % data.size()] = static_cast<char>(rng());
            // The new size runs from 0 to 7 bytes beyond the fixture. Bytes added at the end are
            // "*", the mark of a protected reply.
            data.resize(rng() % (data.size() + 8), '\x2a');
        } else {
            data.resize(rng() % 96);
            // About a quarter of the bytes are forced to 0, 1 or 2, so that lengths and counters
            // are often small enough for the reader to get past them.
            for (char& ch : data) ch = static_cast<char>(rng() % 4 == 0 ? rng() % 3 : rng());
            // The count is little-endian, so clearing bytes 1 to 3 leaves at most 255 entries.
            if (data.size() >= 4 && round % 4 == 0) data[1] = data[2] = data[3] = 0; // small counts
        }
        std::string password = "velmo";
        AutoReplyList list;
        ByteReader in(data);
        bool ok = readAutoReplies(in, list, password, [](std::string& pw, bool) {
            pw = "velmo";
            return true;
        });
        EXPECT_LE(in.pos, data.size());
        if (!ok) {
            EXPECT_TRUE(list.empty());
        }
        // A stored text ends at its 0, so no reply may contain one, however the data was damaged.
        for (const AutoReply& r : list) EXPECT_EQ(r.reply.find('\0'), std::string::npos);
    }
}

// --- scanning received data ---

TEST(AutoReplyScan, CountersAndRemoval) {
    // startAfter is the number of the matching chunk that gets the first reply, and stopAfter is
    // how many replies go out before the entry is removed, with 0 for no limit. With 3 and 2,
    // matches three and four are answered and the entry is then gone. sentPerChunk needs one
    // element for each chunk, since the loop indexes both alike.
    struct Case {
        const char* name;
        AutoReplyList list;
        std::vector<std::string> chunks;
        std::vector<std::string> sentPerChunk;
        size_t entriesLeft;
    } cases[] = {
        {"startAfter 2, stopAfter 0: every chunk but the first",
         {{"ogin:", " guest", 2, 0}},
         {"login:", "login:", "xx login: xx"},
         {"", "guest", "guest"},
         1},
        {"stopAfter 1: once, then removed",
         {{"ogin:", " guest", 1, 1}},
         {"login:", "login:"},
         {"guest", ""},
         0},
        {"stopAfter 2 with startAfter 3",
         {{"?", " y", 3, 2}},
         {"?", "?", "?", "?", "?"},
         {"", "", "y", "y", ""},
         0},
        {"startAfter 0 replies at once", {{"a", " 1", 0, 0}}, {"a"}, {"1"}, 1},
        {"empty trigger never matches", {{"", " never", 1, 0}}, {"anything", ""}, {"", ""}, 1},
        {"two occurrences in one chunk reply once", {{"a", " 1", 1, 0}}, {"a a a"}, {"1"}, 1},
        {"trigger split between chunks is not found", {{"abcd", " 1", 1, 0}}, {"xxab", "cdxx"}, {"", ""}, 1},
        {"entries in list order", {{"b", " 2", 1, 0}, {"a", " 1", 1, 0}}, {"ab"}, {"21"}, 2},
        {"removal does not skip the next entry",
         {{"a", " 1", 1, 1}, {"a", " 2", 1, 1}, {"a", " 3", 1, 0}},
         {"a", "a"},
         {"123", "3"},
         1},
        {"reply in notation", {{"x", " ^[[A\\x41", 1, 0}}, {"x"}, {"\x1b[AA"}, 1},
        {"trigger with a 0 byte",
         {{std::string("a\0b", 3), " z", 1, 0}},
         {std::string("-a\0b-", 5), "ab"},
         {"z", ""},
         1},
    };
    // Taken by reference and not const, because the scan counts in the list and removes entries
    // from it.
    for (Case& k : cases) {
        Fixture f;
        for (size_t i = 0; i < k.chunks.size(); ++i) {
            f.transport.sends.clear();
            scanAutoReplies(f.c, k.list, k.chunks[i]);
            EXPECT_EQ(f.transport.joined(), k.sentPerChunk[i]) << k.name << ", chunk " << i;
        }
        EXPECT_EQ(k.list.size(), k.entriesLeft) << k.name;
    }
}

// Art repeats a trigger's first byte as a trail byte; the trigger is found wherever it lies in a long chunk
// (block edges and the tail included), and a near miss that has its first and last bytes is not.
TEST(AutoReplyScan, TriggerAtEveryPlaceOfALongChunk) {
    const std::string trigger = "\xbd\xd0\xab\xf6"; // 請按
    // Differs from the trigger in its third byte only, so a search that compares just the first
    // and last bytes would wrongly reply.
    const std::string nearMiss = "\xbd\xd0\xac\xf6";
    for (const bool widest : {true, false}) {
        // Both scans have to give the same answers, so the whole set of places runs once with
        // each.
        useWidestTriggerScan(widest);
        for (const bool real : {true, false}) {
            // Places run from 0 to 146; at 146 the trigger's last byte is the last byte of the
            // chunk.
            for (size_t at = 0; at + trigger.size() <= 150; ++at) {
                // The filling repeats the trigger's first byte, 0xBD, at every second place, so
                // that byte alone says little about where the trigger is.
                std::string chunk;
                while (chunk.size() < 150) chunk += "\xa1\xbd";
                chunk.resize(150);
                chunk.replace(at, trigger.size(), real ? trigger : nearMiss);
                Fixture f;
                // Made anew for each place, because a scan changes the counters in its list.
                AutoReplyList list = {{trigger, " y", 1, 0}};
                scanAutoReplies(f.c, list, chunk);
                EXPECT_EQ(f.transport.joined(), real ? "y" : "")
                    << "at " << at << (real ? "" : ", near miss") << (widest ? "" : ", portable scan");
            }
        }
    }
    // The setting is not tied to a connection and would outlast this test, so the widest scan is
    // chosen again for the tests that follow.
    useWidestTriggerScan(true);
}

TEST(AutoReplyScan, EnterTextReplacesOnlyCrLf) {
    struct Case {
        const char* name;
        std::string reply;
        // Without a callback a CR LF in the reply goes out as CR; with one, the callback's text
        // takes its place. A CR that comes from "^M" is no CR LF and goes out unchanged in either
        // case.
        std::string enter; // empty: no callback
        std::string sent;
    } cases[] = {
        {"typed line break, no key map", " abc\r\ndef", "", "abc\rdef"},
        {"typed line break, key map", " abc\r\ndef\r\n", "\r\n", "abc\r\ndef\r\n"},
        {"key map of several bytes", " a\r\nb", "<E>", "a<E>b"},
        {"^M alone stays CR", " abc^M", "<E>", "abc\r"},
        {"lone LF stays", " a\nb", "<E>", "a\nb"},
    };
    for (const Case& k : cases) {
        Fixture f;
        AutoReplyList list = {{"go", k.reply, 1, 0}};
        int asked = 0;
        EnterTextFn enter;
        if (!k.enter.empty())
            enter = [&] {
                ++asked;
                return k.enter;
            };
        scanAutoReplies(f.c, list, "no trigger here", enter);
        EXPECT_EQ(asked, 0) << k.name; // the key map is consulted only when a reply goes out
        scanAutoReplies(f.c, list, "go", enter);
        EXPECT_EQ(f.transport.joined(), k.sent) << k.name;
    }
}

TEST(AutoReplyScan, PausedReplyExample) {
    // abc^M#p2def^M: abc and CR at once, def and CR two ticks later.
    Fixture f;
    AutoReplyList list = {{"login", " abc^M#p2def^M", 1, 0}};
    scanAutoReplies(f.c, list, "login:");
    EXPECT_EQ(f.transport.joined(), "abc\r");
    EXPECT_EQ(f.tick(), "");
    EXPECT_EQ(f.tick(), "def\r");
    EXPECT_TRUE(f.c.pendingSends.empty());
}

// --- sending with pauses ---

TEST(AutoReplySend, PausesAndEscapes) {
    struct Case {
        const char* name;
        std::string text;
        // An escaped "##" ends a piece after its first "#" and the second is skipped, so "a##b"
        // goes out as "a#" and "b". After a lead byte the next byte is a trail byte, which is why
        // the "#" in "\xa5#p1" starts no pause.
        std::vector<std::string> pieces; // each sendData call
        // The text behind a pause is queued as it stands: "##p" still has its escape, which is
        // resolved when the text is sent. The seconds stop at the largest 32-bit value, so a huge
        // number does not wrap round to a short pause.
        std::vector<PendingSend> queued;
    } cases[] = {
        {"plain", "hello", {"hello"}, {}},
        {"pause", "ABC#p3##p", {"ABC"}, {{"##p", 3}}},
        {"escape", "a##b", {"a#", "b"}, {}},
        {"escaped pause", "##p", {"#", "p"}, {}},
        {"escape at the end", "a##", {"a#"}, {}},
        {"other # is ordinary", "#x#1#", {"#x#1#"}, {}},
        {"lone # at the end", "a#", {"a#"}, {}},
        {"pause without digits", "a#pb", {"a"}, {{"b", 0}}},
        {"pause with many digits", "#p12x", {}, {{"x", 12}}},
        {"pause at the end queues nothing", "a#p5", {"a"}, {}},
        {"Big5 trail byte is no marker", "\xa5#p1", {"\xa5#p1"}, {}},
        {"Big5 pair then a pause", "\xa5\x5c#p1z", {"\xa5\x5c"}, {{"z", 1}}},
        {"lone lead byte at the end", "ab\xa5", {"ab\xa5"}, {}},
        {"0x7F takes the next byte", "\x7f#p1", {"\x7f#p1"}, {}},
        {"uppercase P is ordinary", "a#P1", {"a#P1"}, {}},
        {"huge pause saturates", "#p99999999999999999999x", {}, {{"x", 0xFFFFFFFFu}}},
    };
    for (const Case& k : cases) {
        Fixture f;
        sendWithPauses(f.c, k.text);
        EXPECT_EQ(f.transport.sends, k.pieces) << k.name;
        ASSERT_EQ(f.c.pendingSends.size(), k.queued.size()) << k.name;
        for (size_t i = 0; i < k.queued.size(); ++i) {
            EXPECT_EQ(f.c.pendingSends[i].text, k.queued[i].text) << k.name;
            EXPECT_EQ(f.c.pendingSends[i].seconds, k.queued[i].seconds) << k.name;
        }
    }
}

TEST(AutoReplySend, DialogExampleArrivesAfterThreeTicks) {
    Fixture f;
    sendWithPauses(f.c, "ABC#p3##p");
    EXPECT_EQ(f.transport.joined(), "ABC");
    EXPECT_EQ(f.tick(), "");
    EXPECT_EQ(f.tick(), "");
    // When its time comes, the queued "##p" goes through the same parsing as the first part, which
    // turns it into "#p".
    EXPECT_EQ(f.tick(), "#p");
    EXPECT_TRUE(f.c.pendingSends.empty());
}

TEST(AutoReplySend, QueueStaysInDescendingOrder) {
    Fixture f;
    for (std::string t : {"a#p5first5", "b#p2two", "c#p5second5", "d#p9nine", "e#p0zero"})
        sendWithPauses(f.c, t);
    std::vector<std::pair<std::string, unsigned>> q;
    for (const PendingSend& p : f.c.pendingSends) q.emplace_back(p.text, p.seconds);
    // The longest wait comes first and the next to go out last. Texts with the same wait keep the
    // order in which they were queued.
    std::vector<std::pair<std::string, unsigned>> expected = {
        {"nine", 9}, {"first5", 5}, {"second5", 5}, {"two", 2}, {"zero", 0}};
    EXPECT_EQ(q, expected);

    std::vector<std::string> perTick;
    // A wait of 0 still needs a tick, so "zero" goes out on the first one and "two" on the second.
    // The two texts due on the fifth leave in the order they came, although the queue is used up
    // from its end.
    for (int i = 0; i < 9; ++i) perTick.push_back(f.tick());
    EXPECT_EQ(perTick,
              (std::vector<std::string>{"zero", "two", "", "", "first5second5", "", "", "", "nine"}));
}

TEST(AutoReplySend, QueuedTextPausesAgain) {
    Fixture f;
    sendWithPauses(f.c, "a#p1b#p0c#p1d");
    EXPECT_EQ(f.transport.joined(), "a");
    // This tick sends "b" and queues "c#p1d" with a wait of 0. The same tick must not pick that up
    // again, or "c" would arrive together with "b".
    EXPECT_EQ(f.tick(), "b");
    EXPECT_EQ(f.tick(), "c"); // queued during the previous tick: waits for this one
    EXPECT_EQ(f.tick(), "d");
    EXPECT_EQ(f.tick(), "");
}

} // namespace
} // namespace velmo
