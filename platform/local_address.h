// The address shown by the local-address command: the computer's own name, looked up.
#pragma once

#include <string>

namespace velmo {

// The first IPv4 address of the local host name in dotted form, or "" when the name cannot be had or
// does not resolve. Blocks while the name is looked up (normally answered from the hosts file).
std::string localHostAddress();

} // namespace velmo
