// Where kept SSH passwords live: the desktop's keyring (platform/keyring.h) first; where no keyring
// answers, the file of term/kept_passwords.h under the program password, asked for when it is not known
// yet. Passwords go under their address ("ssh://user@host[:port]"). Every call answers on the GUI thread,
// now or later; the store must outlive the calls (hold it in a shared_ptr).
#pragma once

#include "platform/ssh_transport.h"
#include "term/auto_reply.h"

#include <functional>
#include <memory>
#include <string>

namespace velmo {

struct SshPasswordStore {
    std::string service = "Velmo";          // the keyring's name for this program's entries
    std::string file;                       // the fallback file: configDir + kKeptPasswordsFileName
    std::string* programPassword = nullptr; // the options' masterPassword, shared with the replies
    PasswordPrompt prompt;                  // asks for the program password when it is not known
};

// An empty answer: none kept, or the program password was not given or wrong.
void lookUpSshPassword(const std::shared_ptr<SshPasswordStore>& store, const std::string& address,
                       std::function<void(std::string)> done);
// True when kept (in the keyring, else in the file); a keyring entry replaces a file one.
void keepSshPassword(const std::shared_ptr<SshPasswordStore>& store, const std::string& address,
                     std::string password, std::function<void(bool)> done = {});
// From the keyring and the file both.
void forgetSshPassword(const std::shared_ptr<SshPasswordStore>& store, const std::string& address,
                       std::function<void()> done = {});

// The transport's kept-password hooks over the store.
void addPasswordStore(SshQuestions& questions, std::shared_ptr<SshPasswordStore> store);

// The program's store, for the site sheet's forget button; set by the application, none in tests that
// set none.
void setProgramPasswordStore(std::shared_ptr<SshPasswordStore> store);
std::shared_ptr<SshPasswordStore> programPasswordStore();

} // namespace velmo
