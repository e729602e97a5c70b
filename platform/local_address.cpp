/*
 * Finds one IPv4 address to show for this computer. The host name is looked up first; only if that
 * gives nothing outside loopback are the network interfaces walked. Helpers report failure as an
 * empty string, which moves localAddress on to the next source and finally to None.
 */
#include "platform/local_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmo {
namespace {

// The address must be AF_INET; the family is not checked here.
std::string dotted(const sockaddr* a) {
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text))
        return {};
    return text;
}

std::string addressOfHostName() {
    // Room for any host name and its final 0: a name cut short would be looked up as another host.
    char name[256] = {};
    // One byte is held back, so the zeroed last byte ends the name even if gethostname does not.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, each address could be listed once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0) return {};
    std::string text;
    for (addrinfo* a = found; a && text.empty(); a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr || a->ai_addrlen < sizeof(sockaddr_in)) continue;
        // Many systems name themselves 127.0.1.1 in their hosts file: that tells another computer nothing.
        const uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
        if ((ip >> 24) == 127) continue;
        text = dotted(a->ai_addr);
    }
    ::freeaddrinfo(found);
    return text;
}

std::string addressOfAnInterface() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::string outside, loopback;
    for (ifaddrs* i = list; i && outside.empty(); i = i->ifa_next) {
        // Interfaces without an address have a null ifa_addr.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
        std::string text = dotted(i->ifa_addr);
        if (i->ifa_flags & IFF_LOOPBACK) {
            // Only remembered: the walk goes on, since a later interface outside loopback is
            // preferred.
            if (loopback.empty()) loopback = text;
        } else {
            outside = text;
        }
    }
    ::freeifaddrs(list);
    return outside.empty() ? loopback : outside;
}

} // namespace

LocalAddress localAddress() {
    LocalAddress result;
    result.address = addressOfHostName();
    if (!result.address.empty()) {
        result.source = LocalAddressSource::HostName;
        return result;
    }
    result.address = addressOfAnInterface();
    result.source = result.address.empty() ? LocalAddressSource::None : LocalAddressSource::Interface;
    return result;
}

std::string localHostAddress() {
    return localAddress().address;
}

} // namespace velmo
