// The desktop's keyring (Secret Service or KWallet, through QtKeychain): secrets named by a service
// and a key, read, written and deleted asynchronously. Each call answers once, on the GUI thread, when
// the keyring has; where no keyring answers (no session bus, no service, the user refused to unlock)
// the answer says so, and nothing is ever kept in clear instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velmo {

enum class KeyringResult : uint8_t { Ok, NotFound, Unavailable };

// `secret` is empty unless the result is Ok.
void keyringRead(const std::string& service, const std::string& key,
                 std::function<void(KeyringResult, std::string secret)> done);
void keyringWrite(const std::string& service, const std::string& key, const std::string& secret,
                  std::function<void(KeyringResult)> done);
// NotFound when there was nothing to delete (some keyrings cannot tell and answer Ok).
void keyringDelete(const std::string& service, const std::string& key,
                   std::function<void(KeyringResult)> done);

} // namespace velmo
