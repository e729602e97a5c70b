// The address shown by the local-address command: the computer's own name, looked up; where the name
// does not resolve to an address outside the loopback network (a minimal system without it in its hosts
// file, or one naming itself 127.0.1.1), the address of a network interface.
#pragma once

#include <string>

namespace velmo {

enum class LocalAddressSource : unsigned char {
    HostName,  // the first IPv4 address of the local host name outside 127.0.0.0/8
    Interface, // the name did not resolve: the first IPv4 address of an interface that is up, loopback last
    None,      // neither gave one; `address` is empty
};

struct LocalAddress {
    std::string address; // dotted form
    LocalAddressSource source = LocalAddressSource::None;
};

// Blocks while the name is looked up (normally answered from the hosts file).
LocalAddress localAddress();

// localAddress().address.
std::string localHostAddress();

} // namespace velmo
