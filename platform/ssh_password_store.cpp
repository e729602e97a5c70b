/*
 * Looks up, keeps and forgets SSH passwords through keyring calls that answer in a callback, and
 * turns to the password file when the keyring's result is not Ok. The callbacks that need the
 * store hold its shared_ptr, so it lives until they have run. The file is read afresh for each
 * operation. A typed program password goes into the shared string only after it has worked.
 */
#include "platform/ssh_password_store.h"

#include "platform/keyring.h"
#include "platform/wipe_secret.h"
#include "term/kept_passwords.h"

namespace velmo {

namespace {

std::shared_ptr<SshPasswordStore>& programStore() {
    static std::shared_ptr<SshPasswordStore> store;
    return store;
}

// The known program password, or the one the user gives now; nothing on cancel.
std::string programPasswordFor(SshPasswordStore& store, bool confirm) {
    if (store.programPassword && !store.programPassword->empty()) return *store.programPassword;
    std::string typed;
    // A cancelled prompt may have left text behind; callers take an empty string as no password
    // given.
    if (!store.prompt || !store.prompt(typed, confirm)) wipeSecret(typed);
    return typed;
}

// Called only after an entry was found or written with this password, so one that failed is asked
// for again.
void rememberProgramPassword(SshPasswordStore& store, const std::string& password) {
    if (store.programPassword && store.programPassword->empty()) *store.programPassword = password;
}

std::string lookUpInFile(SshPasswordStore& store, const std::string& address) {
    if (store.file.empty()) return {};
    KeptPasswords kept = readKeptPasswords(store.file);
    if (!hasKeptPassword(kept, address)) return {}; // no question for a host with nothing kept
    std::string key = programPasswordFor(store, false);
    if (key.empty()) return {};
    std::optional<std::string> found = findKeptPassword(kept, address, key);
    if (found) rememberProgramPassword(store, key);
    wipeSecret(key);
    return found ? std::move(*found) : std::string();
}

bool keepInFile(SshPasswordStore& store, const std::string& address, const std::string& password) {
    if (store.file.empty()) return false;
    std::string key = programPasswordFor(store, true);
    if (key.empty()) return false;
    // Read after the prompt, so changes made to the file while the user was typing are not
    // overwritten.
    KeptPasswords kept = readKeptPasswords(store.file);
    bool ok = keepPassword(kept, address, password, key) && writeKeptPasswords(store.file, kept);
    if (ok) rememberProgramPassword(store, key);
    wipeSecret(key);
    return ok;
}

void forgetInFile(SshPasswordStore& store, const std::string& address) {
    if (store.file.empty()) return;
    KeptPasswords kept = readKeptPasswords(store.file);
    if (forgetKeptPassword(kept, address)) writeKeptPasswords(store.file, kept);
}

} // namespace

void lookUpSshPassword(const std::shared_ptr<SshPasswordStore>& store, const std::string& address,
                       std::function<void(std::string)> done) {
    keyringRead(store->service, address,
                [store, address, done = std::move(done)](KeyringResult r, std::string secret) {
                    // A password kept while the keyring was away is still in the file.
                    if (r != KeyringResult::Ok) secret = lookUpInFile(*store, address);
                    if (done) done(std::move(secret));
                    // A move can leave a short string's characters behind, and without `done`
                    // nothing was moved.
                    wipeSecret(secret);
                });
}

void keepSshPassword(const std::shared_ptr<SshPasswordStore>& store, const std::string& address,
                     std::string password, std::function<void(bool)> done) {
    // The callback's copies share this one buffer, so a single wipe clears it. It must last until
    // the keyring answers, because the file fallback needs it.
    auto held = std::make_shared<std::string>(std::move(password));
    wipeSecret(password);
    keyringWrite(store->service, address, *held,
                 [store, address, held, done = std::move(done)](KeyringResult r) {
                     bool kept = r == KeyringResult::Ok;
                     if (kept) {
                         // Only once the keyring has the new password; an old file entry would
                         // otherwise come back when the keyring next fails.
                         forgetInFile(*store, address);
                     } else {
                         kept = keepInFile(*store, address, *held);
                     }
                     wipeSecret(*held);
                     if (done) done(kept);
                 });
}

void forgetSshPassword(const std::shared_ptr<SshPasswordStore>& store, const std::string& address,
                       std::function<void()> done) {
    forgetInFile(*store, address);
    // The keyring's result is ignored, so `done` means finished, not that an entry existed.
    keyringDelete(store->service, address, [done = std::move(done)](KeyringResult) {
        if (done) done();
    });
}

// Setting these hooks changes the transport's course: it asks for a kept password before starting
// its worker, and may offer to keep a typed one.
void addPasswordStore(SshQuestions& questions, std::shared_ptr<SshPasswordStore> store) {
    questions.keptPassword = [store](const std::string& address, std::function<void(std::string)> answer) {
        lookUpSshPassword(store, address, std::move(answer));
    };
    questions.keepPassword = [store](const std::string& address, std::string password) {
        keepSshPassword(store, address, std::move(password));
    };
    questions.forgetPassword = [store](const std::string& address) { forgetSshPassword(store, address); };
}

// Calls already under way hold their own pointer and finish with the earlier store.
void setProgramPasswordStore(std::shared_ptr<SshPasswordStore> store) {
    programStore() = std::move(store);
}

std::shared_ptr<SshPasswordStore> programPasswordStore() {
    return programStore();
}

} // namespace velmo
