/*
 * Answers triggers found in received bytes with stored replies, and reads and writes the reply
 * list with protected replies encrypted under a master password. Loading goes entry by entry; the
 * first protected one may ask for the password, and a failed decryption empties both list and
 * password. At run time scanAutoReplies decodes a reply for sendWithPauses, which sends up to the
 * first pause and puts the rest in the connection's pendingSends. tickPendingSends later passes
 * that rest through sendWithPauses again, so a text with several pauses advances one pause at a
 * time.
 */
#include "term/auto_reply.h"

#include "sites/counted_string.h"
#include "sites/notation.h"
#include "term/sender.h"
#include "term/term_connection.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <nettle/aes.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace velmo {

namespace {

// Decrypted texts and key schedules hold passwords: clear them before the memory is given back.
void wipe(void* p, size_t n) {
    // Writes through a volatile pointer must be carried out; a plain fill of memory about to be
    // released could be dropped as having no effect.
    volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
    while (n--) *v++ = 0;
}

// clear() alone sets the length to 0 and leaves the characters in the buffer, so they are
// overwritten first.
void wipe(std::string& s) {
    wipe(s.data(), s.size());
    s.clear();
}

// The cipher key for a password: shorter ones are padded with zeros, longer ones cut at 16 bytes.
// The destructor clears the copy on each way out of the scope.
struct KeyBlock {
    uint8_t bytes[kAesBlockBytes] = {};
    explicit KeyBlock(std::string_view password) {
        std::copy_n(password.begin(), std::min(password.size(), kAesBlockBytes), bytes);
    }
    ~KeyBlock() { wipe(bytes, sizeof bytes); }
};

std::string aesEcb(std::string_view password, std::string_view input, bool encrypt) {
    KeyBlock key(password);
    aes128_ctx ctx;
    if (encrypt)
        aes128_set_encrypt_key(&ctx, key.bytes);
    else
        aes128_set_decrypt_key(&ctx, key.bytes);
    // The cipher takes whole blocks, so an incomplete tail is left out of the result: 40 bytes in
    // give 32 out.
    std::string out(input.size() - input.size() % kAesBlockBytes, '\0');
    auto* dst = reinterpret_cast<uint8_t*>(out.data());
    const auto* src = reinterpret_cast<const uint8_t*>(input.data());
    if (encrypt)
        aes128_encrypt(&ctx, out.size(), dst, src);
    else
        aes128_decrypt(&ctx, out.size(), dst, src);
    wipe(&ctx, sizeof ctx);
    return out;
}

// Plain text of a protected reply: T, 0, P, zeros up to a whole number of blocks with at least one
// zero after P. T stops at its first 0 byte so that the reader finds P where it was put.
std::string protectedPlainText(std::string_view text, std::string_view password) {
    text = text.substr(0, text.find('\0'));
    // The 2 counts the zero after T and the one required after P. T of 9 and P of 5 bytes need
    // exactly 16; with T of 10 the 17 bytes round up to 32.
    size_t k = (text.size() + password.size() + 2 + kAesBlockBytes - 1) / kAesBlockBytes * kAesBlockBytes;
    std::string plain(k, '\0');
    std::copy(text.begin(), text.end(), plain.begin());
    std::copy(password.begin(), password.end(), plain.begin() + static_cast<ptrdiff_t>(text.size() + 1));
    return plain;
}

enum class Decrypted { Ok, WrongPassword };

// `plain` is the decrypted record; on success `text` is T.
Decrypted splitProtectedPlainText(std::string_view plain, std::string_view password, std::string& text) {
    // Finding the password right after the first 0 byte is what tells a right key from a wrong
    // one. The length test comes first so that the comparison covers a full password.
    size_t end = plain.find('\0');
    if (end == std::string_view::npos || plain.size() - end - 1 < password.size())
        return Decrypted::WrongPassword;
    if (plain.substr(end + 1, password.size()) != password) return Decrypted::WrongPassword;
    text.assign(plain.substr(0, end));
    return Decrypted::Ok;
}

// CutShort ends the reading but keeps the entries already complete; Failed discards the whole
// list.
enum class Entry { Read, CutShort, Failed };

// Expects the reader to stand on the marker and length, which counts that marker, to fit in the
// remaining data; readEntry checks both. On success the reply holds the marker and plain text, the
// form isProtected and writeAutoReplies work on.
Entry readProtectedReply(ByteReader& in, uint32_t length, AutoReply& r, std::string& masterPassword,
                         bool& passwordChecked, const PasswordPrompt& prompt) {
    // '*' and whole cipher blocks; the shortest plain text is one block.
    if (length < 1 + kAesBlockBytes || (length - 1) % kAesBlockBytes != 0) return Entry::Failed;
    // One prompt at most serves the whole list: after the first protected entry the password is
    // known, and a failure with it ends the load.
    if (!passwordChecked) {
        if (masterPassword.empty() && (!prompt || !prompt(masterPassword, false))) return Entry::Failed;
        if (masterPassword.empty()) return Entry::Failed;
        passwordChecked = true;
    }
    std::string cipher(length, '\0');
    in.readBytes(cipher.data(), length);
    std::string plain = aesDecryptEcb(masterPassword, std::string_view(cipher).substr(1));
    std::string text;
    Decrypted d = splitProtectedPlainText(plain, masterPassword, text);
    wipe(plain);
    if (d != Decrypted::Ok) {
        // Emptied so that the next load asks again instead of repeating the same failure.
        wipe(masterPassword);
        return Entry::Failed;
    }
    r.reply.assign(1, kProtectedMarker);
    r.reply += text;
    wipe(text);
    return Entry::Read;
}

Entry readEntry(ByteReader& in, AutoReply& r, std::string& masterPassword, bool& passwordChecked,
                const PasswordPrompt& prompt, TriggerForm form) {
    std::string trigger;
    if (!readCountedString(in, trigger)) return Entry::CutShort;
    r.trigger = form == TriggerForm::Bytes ? notationToBytes(trigger) : std::move(trigger);

    uint32_t length = 0;
    if (!in.readU32(length)) return Entry::CutShort;
    // Looks at the marker without consuming it, before the length is checked: a protected reply
    // running past the data fails the load, while a plain one is just dropped as cut short.
    bool marked =
        length > 0 && in.remaining() > 0 && in.data[in.pos] == static_cast<uint8_t>(kProtectedMarker);
    if (length > in.remaining()) return marked ? Entry::Failed : Entry::CutShort;
    if (marked) {
        Entry e = readProtectedReply(in, length, r, masterPassword, passwordChecked, prompt);
        if (e != Entry::Read) return e;
    } else {
        r.reply.assign(length, '\0');
        in.readBytes(r.reply.data(), length);
        // Keeps the text up to its first 0 byte. Without one, find gives npos and the minimum is
        // the full length.
        r.reply.resize(std::min<size_t>(r.reply.find('\0'), length));
    }

    if (!in.readU16(r.startAfter) || !in.readU16(r.stopAfter)) return Entry::CutShort;
    return Entry::Read;
}

void wipe(AutoReplyList& list) {
    for (AutoReply& r : list) wipe(r.reply);
    list.clear();
}

void sendPiece(TermConnection& c, std::string_view piece) {
    if (!piece.empty()) sendData(c, piece);
}

// Keeps the queue ordered from longest wait to shortest, with equal waits in order of arrival: 5
// added to 9, 5, 3 goes between 5 and 3. Texts falling due together thus leave in the order they
// were queued if their waits were equal.
void queuePendingSend(TermConnection& c, std::string_view text, unsigned seconds) {
    auto& q = c.pendingSends;
    if (q.size() >= kMaxPendingSends) return;
    auto at = std::find_if(q.begin(), q.end(), [&](const PendingSend& p) { return p.seconds < seconds; });
    q.insert(at, PendingSend{std::string(text), seconds});
}

void replaceCrLf(std::string& text, std::string_view enter) {
    size_t at = 0;
    while ((at = text.find("\r\n", at)) != std::string::npos) {
        text.replace(at, 2, enter);
        // Steps over the inserted text; an Enter text that itself held CR LF would otherwise be
        // replaced without end.
        at += enter.size();
    }
}

} // namespace

bool isProtected(const AutoReply& r) {
    return !r.reply.empty() && r.reply[0] == kProtectedMarker;
}

bool hasProtectedReply(const AutoReplyList& list) {
    return std::any_of(list.begin(), list.end(), isProtected);
}

std::string aesEncryptEcb(std::string_view password, std::string_view plain) {
    return aesEcb(password, plain, true);
}

std::string aesDecryptEcb(std::string_view password, std::string_view cipher) {
    return aesEcb(password, cipher, false);
}

std::string protectText(std::string_view text, std::string_view password) {
    std::string plain = protectedPlainText(text, password);
    std::string cipher = aesEncryptEcb(password, plain);
    wipe(plain);
    return cipher;
}

std::optional<std::string> unprotectText(std::string_view cipher, std::string_view password) {
    // An empty password would match after any 0 byte, so it is refused before decrypting.
    if (password.empty() || cipher.empty() || cipher.size() % kAesBlockBytes != 0) return std::nullopt;
    std::string plain = aesDecryptEcb(password, cipher);
    std::string text;
    Decrypted d = splitProtectedPlainText(plain, password, text);
    wipe(plain);
    if (d != Decrypted::Ok) return std::nullopt;
    return text;
}

bool readAutoReplies(ByteReader& in, AutoReplyList& list, std::string& masterPassword,
                     const PasswordPrompt& prompt, TriggerForm form) {
    // Old replies may hold passwords, so they are overwritten and not merely released.
    wipe(list);
    uint32_t count = 0;
    if (!in.readU32(count)) return true;
    bool passwordChecked = false;
    // The count is not trusted for sizing: every entry takes at least 12 bytes of data.
    for (uint32_t i = 0; i < count; ++i) {
        AutoReply r;
        Entry e = readEntry(in, r, masterPassword, passwordChecked, prompt, form);
        if (e == Entry::Failed) {
            // The entry being read is not in the list yet, so wiping the list would miss it.
            wipe(r.reply);
            wipe(list);
            return false;
        }
        if (e == Entry::CutShort) {
            wipe(r.reply);
            break;
        }
        list.push_back(std::move(r));
    }
    return true;
}

AutoReplyList withTriggerBytes(AutoReplyList list) {
    for (AutoReply& r : list) r.trigger = notationToBytes(r.trigger);
    return list;
}

bool writeAutoReplies(ByteWriter& out, const AutoReplyList& list, std::string& masterPassword,
                      const PasswordPrompt& prompt) {
    // Never encrypt under an empty key (the password is emptied after a failed decryption).
    if (hasProtectedReply(list) && masterPassword.empty()) {
        if (!prompt || !prompt(masterPassword, true) || masterPassword.empty()) return false;
    }
    // Nothing is appended before the password is settled, so a cancelled prompt leaves the output
    // untouched.
    out.writeU32(static_cast<uint32_t>(list.size()));
    for (const AutoReply& r : list) {
        writeCountedString(out, r.trigger);
        if (isProtected(r)) {
            std::string plain = protectedPlainText(std::string_view(r.reply).substr(1), masterPassword);
            std::string cipher = aesEncryptEcb(masterPassword, plain);
            wipe(plain);
            // The stored length includes the marker: one cipher block is written as 17, which
            // readProtectedReply checks as 1 plus whole blocks.
            out.writeU32(static_cast<uint32_t>(cipher.size() + 1));
            out.writeU8(static_cast<uint8_t>(kProtectedMarker));
            out.writeBytes(cipher.data(), cipher.size());
        } else {
            writeCountedString(out, r.reply);
        }
        out.writeU16(r.startAfter);
        out.writeU16(r.stopAfter);
    }
    return true;
}

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
#define VELMO_AVX2_SCAN 1
// The same scan 32 places a compare, for processors that have AVX2 (chosen at run time).
__attribute__((target("avx2"))) bool holdsPatternAvx2(std::string_view text, std::string_view pattern) {
    // The pattern must have at least two bytes, since m - 2 is the length compared between its
    // ends.
    const size_t m = pattern.size(), n = text.size();
    size_t i = 0;
    const char* s = text.data();
    const __m256i first = _mm256_set1_epi8(pattern[0]), last = _mm256_set1_epi8(pattern[m - 1]);
    // The test keeps the unsigned subtraction below from wrapping, and lastBlock keeps the loads
    // at b inside the text. With n = 100 and m = 4 lastBlock is 33, so one block runs and the tail
    // search starts at 64.
    if (n >= m - 1 + 64) {
        for (const size_t lastBlock = n - (m - 1) - 64; i <= lastBlock; i += 64) {
            const char* a = s + i;
            const char* b = a + m - 1;
            const __m256i c0 = _mm256_and_si256(
                _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)), first),
                _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)), last));
            const __m256i c1 = _mm256_and_si256(
                _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 32)), first),
                _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 32)), last));
            // Each mask goes through uint32_t first; widening a negative int would set the upper
            // 32 bits and produce false candidates.
            const uint64_t marks = static_cast<uint32_t>(_mm256_movemask_epi8(c0)) |
                                   uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(c1))} << 32;
            for (uint64_t k = marks; k; k &= k - 1) // candidates are rare
                if (std::memcmp(a + __builtin_ctzll(k) + 1, pattern.data() + 1, m - 2) == 0) return true;
        }
    }
    // Places before i are ruled out already; the plain search covers the remaining starts, or the
    // whole text when it is too short for a block.
    return text.substr(i).find(pattern) != std::string_view::npos;
}

bool avx2Allowed = true;

bool useAvx2Scan() {
    // The processor is asked once, on first use; the switch is read on each call, so it can change
    // between scans.
    static const bool has = __builtin_cpu_supports("avx2");
    return has && avx2Allowed;
}
#endif

// Whether `text` holds `pattern` (two bytes or more). A trigger's first byte is often a Big5 lead byte that
// art repeats as a trail byte every other cell, so a search led by the first byte alone stops all the time;
// here 16 places at once must match both its first and its last byte before the rest is compared.
bool holdsPattern(std::string_view text, std::string_view pattern) {
    const size_t m = pattern.size(), n = text.size();
    if (m > n) return false;
#if defined(VELMO_AVX2_SCAN)
    if (useAvx2Scan()) return holdsPatternAvx2(text, pattern);
#endif
    size_t i = 0;
#if defined(__SSE2__)
    const char* s = text.data();
    const __m128i first = _mm_set1_epi8(pattern[0]), last = _mm_set1_epi8(pattern[m - 1]);
    // A bit in the result means that the first byte matches at that place and the last byte m - 1
    // further on.
    auto candidates = [&](size_t at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at + m - 1));
        return _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last));
    };
    // Takes the marks from lowest to highest, clearing each in turn. Both ends are known to match,
    // so only the m - 2 bytes between them are compared; for a two-byte pattern that is none and
    // the mark itself is the match.
    auto confirmed = [&](size_t at, unsigned marks) {
        for (; marks; marks &= marks - 1)
            if (std::memcmp(s + at + __builtin_ctz(marks) + 1, pattern.data() + 1, m - 2) == 0) return true;
        return false;
    };
    // Candidates are rare: 64 places are tested with one branch.
    if (n >= m - 1 + 64) {
        for (const size_t lastBlock = n - (m - 1) - 64; i <= lastBlock; i += 64) {
            const __m128i c0 = candidates(i), c1 = candidates(i + 16), c2 = candidates(i + 32),
                          c3 = candidates(i + 48);
            if (!_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(c0, c1), _mm_or_si128(c2, c3)))) continue;
            if (confirmed(i, static_cast<unsigned>(_mm_movemask_epi8(c0))) ||
                confirmed(i + 16, static_cast<unsigned>(_mm_movemask_epi8(c1))) ||
                confirmed(i + 32, static_cast<unsigned>(_mm_movemask_epi8(c2))) ||
                confirmed(i + 48, static_cast<unsigned>(_mm_movemask_epi8(c3))))
                return true;
        }
    }
    // Blocks of 16 take over while both loads still fit in what is left.
    for (; n - i >= m - 1 + 16; i += 16)
        if (confirmed(i, static_cast<unsigned>(_mm_movemask_epi8(candidates(i))))) return true;
#endif
    return text.substr(i).find(pattern) != std::string_view::npos;
}

} // namespace

void useWidestTriggerScan(bool widest) {
#if defined(VELMO_AVX2_SCAN)
    avx2Allowed = widest;
#else
    (void)widest;
#endif
}

void scanAutoReplies(TermConnection& c, AutoReplyList& list, std::string_view chunk,
                     const EnterTextFn& enterText) {
    for (size_t i = 0; i < list.size();) {
        AutoReply& r = list[i];
        // Single-byte triggers need their own search because holdsPattern requires two bytes; an
        // empty trigger matches nothing. A chunk counts as one occurrence, however often it holds
        // the trigger.
        const bool found = r.trigger.size() == 1 ? chunk.find(r.trigger[0]) != std::string_view::npos
                                                 : !r.trigger.empty() && holdsPattern(chunk, r.trigger);
        if (!found) {
            ++i;
            continue;
        }
        // With 3, two matching chunks count down to 1 and the third is answered. The value then
        // stays at 1, so later ones are answered too; 0 acts like 1.
        if (r.startAfter > 1) {
            --r.startAfter;
            ++i;
            continue;
        }
        // With 2, the second reply brings the count to 0 and removes the entry. A count that
        // starts at 0 is not decremented, so it sets no limit.
        bool removeAfter = r.stopAfter > 0 && --r.stopAfter == 0;
        // An empty reply has no marker to skip, and substr(1) on it would throw.
        std::string text =
            r.reply.empty() ? std::string() : notationToBytes(std::string_view(r.reply).substr(1));
        replaceCrLf(text, enterText ? enterText() : std::string("\r"));
        sendWithPauses(c, text);
        wipe(text);
        // Erasing moves the next entry to index i, so the index advances only when the entry
        // stays.
        if (removeAfter)
            list.erase(list.begin() + static_cast<ptrdiff_t>(i));
        else
            ++i;
    }
}

void sendWithPauses(TermConnection& c, std::string_view text) {
    size_t start = 0, i = 0;
    const size_t n = text.size();
    while (i < n) {
        auto b = static_cast<uint8_t>(text[i]);
        if (b >= 0x7F) { // a Big5 pair: its trail byte is never a marker
            i += i + 1 < n ? 2 : 1;
            continue;
        }
        if (b == '#' && i + 1 < n && text[i + 1] == '#') {
            // The piece includes the first '#' and the scan resumes after the second: "a##b" goes
            // out as "a#" and then "b".
            sendPiece(c, text.substr(start, i + 1 - start));
            start = i = i + 2;
            continue;
        }
        // "ab#p3cd" sends "ab" and queues "cd" for 3 seconds. The queued rest keeps its own
        // markers unread, as it is parsed again when due. Without digits the wait is 0, which
        // still means the next tick.
        if (b == '#' && i + 1 < n && text[i + 1] == 'p') {
            sendPiece(c, text.substr(start, i - start));
            size_t j = i + 2;
            unsigned seconds = 0;
            for (; j < n && text[j] >= '0' && text[j] <= '9'; ++j) {
                unsigned digit = static_cast<unsigned>(text[j] - '0');
                constexpr unsigned kMax = std::numeric_limits<unsigned>::max();
                // Holds at the largest value instead of wrapping round to a short pause.
                seconds = seconds > (kMax - digit) / 10 ? kMax : seconds * 10 + digit;
            }
            if (j < n) queuePendingSend(c, text.substr(j), seconds);
            return;
        }
        ++i;
    }
    sendPiece(c, text.substr(start));
}

void tickPendingSends(TermConnection& c) {
    // Texts queued while sending wait for the next tick, so collect what is due first.
    std::vector<std::string> due;
    // sendWithPauses may insert into this queue, which would upset the iteration, so sending waits
    // until the loop is done.
    auto& q = c.pendingSends;
    for (auto it = q.begin(); it != q.end();) {
        // A wait of 3 falls to 2, then 1, and is sent on the third tick; 0 and 1 both go on the
        // first.
        if (it->seconds < 2) {
            due.push_back(std::move(it->text));
            it = q.erase(it);
        } else {
            --it->seconds;
            ++it;
        }
    }
    for (std::string& text : due) {
        sendWithPauses(c, text);
        wipe(text);
    }
}

} // namespace velmo
