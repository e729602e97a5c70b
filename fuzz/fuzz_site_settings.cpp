// A site settings file with its automatic replies: the block, then the reply list read under a password
// taken from the input (or a cancelled prompt), then both written back.
#include "fuzz/fuzz_input.h"
#include "sites/byte_io.h"
#include "sites/notation.h"
#include "sites/site_settings.h"
#include "term/auto_reply.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmo;
    fuzz::FuzzInput in{data, size};
    const int passwordChoice = in.pick(0, 3);
    std::string password;
    for (int n = in.pick(0, 20); n > 0; --n) password += static_cast<char>(in.pick(0, 255));

    SiteSettings defaults;
    SiteSettings s;
    parseSiteSettingsFile(s, in.rest(), defaults);
    (void)siteSettingsFileBytes(s, defaults);

    std::string masterPassword = passwordChoice == 0 ? password : std::string();
    const PasswordPrompt prompt = [&](std::string& typed, bool) {
        if (passwordChoice == 1) return false; // cancelled
        typed = password;
        return true;
    };
    AutoReplyList list;
    ByteReader reader(s.autoReplyBytes);
    if (readAutoReplies(reader, list, masterPassword, prompt)) {
        ByteWriter out;
        if (writeAutoReplies(out, list, masterPassword, prompt)) {
            // Triggers are stored as held and turned from notation into bytes when read, so a trigger
            // comes back as its notation's bytes, up to a 0 byte; the rest comes back as it was.
            AutoReplyList again;
            ByteReader back(out.bytes);
            if (!readAutoReplies(back, again, masterPassword, prompt) || again.size() != list.size())
                __builtin_trap();
            for (size_t i = 0; i < list.size(); ++i) {
                AutoReply expected = list[i];
                expected.trigger = notationToBytes(expected.trigger.substr(0, expected.trigger.find('\0')));
                if (again[i] != expected) __builtin_trap();
            }
        }
    }
    return 0;
}
