// SSH passwords kept under the program password where no desktop keyring answers: the file
// configDir + "SshPasswords", lines of an address ("ssh://user@host[:port]", term/endpoint.h), TAB and
// the password protected as automatic replies are (term/auto_reply.h), in hex. Never the clear text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

inline constexpr const char* kKeptPasswordsFileName = "SshPasswords";

struct KeptPasswords {
    std::vector<std::pair<std::string, std::string>> entries; // address, cipher bytes
};

// The name a kept password goes under, in the keyring and in the file.
std::string keptPasswordAddress(std::string_view user, std::string_view host, uint16_t port);

// Lines that are not an address, a TAB and whole cipher blocks in hex are skipped.
KeptPasswords parseKeptPasswords(std::string_view bytes);
std::string formatKeptPasswords(const KeptPasswords& kept);

bool hasKeptPassword(const KeptPasswords& kept, std::string_view address);
// Nothing when there is none for the address or `programPassword` is not the one it was kept under.
std::optional<std::string> findKeptPassword(const KeptPasswords& kept, std::string_view address,
                                            std::string_view programPassword);
// Replaces the address's entry. An empty program password keeps nothing (false).
bool keepPassword(KeptPasswords& kept, std::string_view address, std::string_view password,
                  std::string_view programPassword);
// False when there was none.
bool forgetKeptPassword(KeptPasswords& kept, std::string_view address);

// The file: read (a missing or unreadable file holds nothing) and written atomically, owner only.
KeptPasswords readKeptPasswords(const std::string& path);
bool writeKeptPasswords(const std::string& path, const KeptPasswords& kept);

} // namespace velmo
