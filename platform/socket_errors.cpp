/*
 * Translates errno values by searching one constant table from top to bottom; it keeps no state,
 * so threads may call it freely.
 */
#include "platform/socket_errors.h"

#include "term/transport.h"

#include <cerrno>

namespace velmo {

namespace {

struct ErrorMapping {
    int errnoValue;
    int code;
};

// Several errno values may share a code, so the mapping cannot be reversed: EMFILE and ENFILE both
// give 10024. An errno needs one row only, since the search stops at the first match.
constexpr ErrorMapping kErrorTable[] = {
    {EINTR, 10004},
    {EBADF, 10009},
    {EACCES, 10013},
    {EFAULT, 10014},
    {EINVAL, kErrorInvalidArgument},
    {EMFILE, 10024},
    {ENFILE, 10024},
    {EAGAIN, 10035},
    {EINPROGRESS, 10036},
    {EALREADY, 10037},
    {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043},
    {EOPNOTSUPP, 10045},
    {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, kErrorLookupFailed},
    {ENETDOWN, 10050},
    {ENETUNREACH, kErrorNetworkUnreachable},
    {ENETRESET, 10052},
    {ECONNABORTED, kErrorConnectionAborted},
    {ECONNRESET, kErrorConnectionReset},
    {ENOBUFS, 10055},
    {ENOMEM, 10055},
    {EISCONN, 10056},
    {ENOTCONN, kErrorOffline},
    {EPIPE, 10058},
    {ESHUTDOWN, 10058},
    {ETIMEDOUT, kErrorTimedOut},
    {ECONNREFUSED, kErrorConnectionRefused},
    {ELOOP, 10062},
    {ENAMETOOLONG, 10063},
    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, kErrorHostUnreachable},
};

} // namespace

int socketErrorCode(int errnoValue) {
    // Answered before the search: no row holds 0, so the fallback would turn it into an error.
    if (errnoValue == 0) return 0;
    for (const ErrorMapping& m : kErrorTable)
        if (m.errnoValue == errnoValue) return m.code;
    return kErrorInvalidArgument;
}

} // namespace velmo
