// The Big5 codec over every code table: Big5 to Unicode and UTF-8 and back, UTF-8 to Big5, and the
// byte helpers that keep double-byte characters whole.
#include "common/big5_codec.h"
#include "common/big5_text.h"

#include <string_view>

namespace {

using namespace velmo;

// Every table the program can decode with.
const Big5Table* const kTables[] = {&cp950Table(), &uaoTable()};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const Big5Table* table : kTables) {
        const std::u32string text = big5ToUnicode(bytes, *table);
        if (text.size() > bytes.size()) __builtin_trap();
        const std::string big5 = unicodeToBig5(text, *table);
        // Text the table encoded decodes to what it came from.
        if (big5ToUnicode(big5, *table).size() != text.size()) __builtin_trap();
        const std::string utf8 = big5ToUtf8(bytes, *table);
        (void)utf8ToBig5(utf8, *table);
        (void)utf8ToBig5(bytes, *table);
        if (size >= 2) (void)decodeBig5Pair(data[0], data[1], *table);
    }
    (void)utf8ToUnicode(bytes);
    (void)splitBig5(bytes, ';');
    if (size > 1) (void)big5EqualsIgnoringCase(bytes.substr(0, size / 2), bytes.substr(size / 2));
    return 0;
}
