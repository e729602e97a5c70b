// The worker thread's side of an SSH session (libssh): the TCP connect, the handshake and host key
// check, the log-in, the session channel with its PTY and shell, then the data loop until either side
// ends it. It talks to the GUI thread only through the mailbox.
#pragma once

namespace velmo {

struct SshMailbox;

// Runs one session to its end; returns at once, without a word, once the mailbox says closing.
void runSshSession(SshMailbox& mailbox);

} // namespace velmo
