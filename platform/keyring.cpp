/*
 * Runs each keyring request as a QtKeychain job that is configured, connected to a one-time answer
 * and then started. The three calls share makeJob for the setup and resultOf for reducing the
 * library's errors to three results. They return at once; the answer comes through the callback,
 * which may be empty.
 */
#include "platform/keyring.h"

#include "platform/wipe_secret.h"

#include <qt6keychain/keychain.h>

namespace velmo {

namespace {

KeyringResult resultOf(const QKeychain::Job& job) {
    switch (job.error()) {
    case QKeychain::NoError:
        return KeyringResult::Ok;
    case QKeychain::EntryNotFound:
        return KeyringResult::NotFound;
    // A refused unlock, a missing service and other errors all become Unavailable, so callers
    // cannot tell them apart.
    default:
        return KeyringResult::Unavailable;
    }
}

// Jobs delete themselves after finished; never the plain-text fallback QtKeychain offers.
template <typename J> J* makeJob(const std::string& service, const std::string& key) {
    auto* job = new J(QString::fromStdString(service));
    // The job deletes itself after finished, so callers must not keep or delete the pointer.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(QString::fromStdString(key));
    return job;
}

} // namespace

void keyringRead(const std::string& service, const std::string& key,
                 std::function<void(KeyringResult, std::string)> done) {
    auto* job = makeJob<QKeychain::ReadPasswordJob>(service, key);
    // Connected before start so that the answer cannot be missed.
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
        const KeyringResult r = resultOf(*j);
        std::string secret;
        if (r == KeyringResult::Ok) {
            const QByteArray bytes = static_cast<QKeychain::ReadPasswordJob*>(j)->binaryData();
            // Copied with its length, so a secret may contain zero bytes.
            secret.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
        }
        // The callback takes its string by value and owns the secret from here.
        if (done) done(r, std::move(secret));
        wipeSecret(secret);
    });
    job->start();
}

void keyringWrite(const std::string& service, const std::string& key, const std::string& secret,
                  std::function<void(KeyringResult)> done) {
    auto* job = makeJob<QKeychain::WritePasswordJob>(service, key);
    // Makes a copy, so the caller's string need not outlive this call.
    job->setBinaryData(QByteArray(secret.data(), static_cast<qsizetype>(secret.size())));
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
        if (done) done(resultOf(*j));
    });
    job->start();
}

void keyringDelete(const std::string& service, const std::string& key,
                   std::function<void(KeyringResult)> done) {
    auto* job = makeJob<QKeychain::DeletePasswordJob>(service, key);
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
        if (done) done(resultOf(*j));
    });
    job->start();
}

} // namespace velmo
