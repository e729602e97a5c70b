// Overwriting passwords and answers before their memory is given back, so a secret does not linger in
// freed heap after use.
#pragma once

#include <string.h>

#include <string>
#include <vector>

namespace velmo {

inline void wipeSecret(std::string& secret) {
    // explicit_bzero, unlike memset, is not dropped as a dead store.
    if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
    secret.clear();
    secret.shrink_to_fit();
}

inline void wipeSecrets(std::vector<std::string>& secrets) {
    for (std::string& s : secrets) wipeSecret(s);
    secrets.clear();
}

} // namespace velmo
