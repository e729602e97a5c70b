// System error numbers as the Winsock codes the connection code knows; the one place they are mapped.
#pragma once

namespace velmo {

// 0 stays 0; an errno without a Winsock counterpart becomes kErrorInvalidArgument, so a failure is
// never reported as success.
int socketErrorCode(int errnoValue);

} // namespace velmo
