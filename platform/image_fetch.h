// Pictures of hovered image links, loaded with Qt Network: http and https only, a bounded number of
// redirects (never to a less safe scheme), a time limit for the whole load and a size limit for the
// body; decoded by content (whatever the Content-Type says) under a pixel limit checked from the header
// before any pixel is allocated. Loaded pictures stay in a least-recently-used cache bounded in bytes;
// an address that failed is not tried again for a while.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QUrl>
#include <functional>
#include <list>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmo {

struct ImageFetchLimits {
    int maxRedirects = 3;
    int timeoutMs = 10'000;
    qint64 maxBodyBytes = 10 << 20;
    qint64 maxPixels = 64'000'000;
    qint64 cacheBytes = 64 << 20; // encoded bytes plus the decoded first frame
    int retryAfterMs = 60'000;    // a failed address waits this long before it is fetched again
};

enum class ImageFetchError {
    None,
    BadAddress,
    Network,
    HttpStatus,
    Timeout,
    TooLarge,
    TooManyPixels,
    NotAPicture
};

struct FetchedImage {
    QByteArray bytes;  // as received, for animations
    QByteArray format; // what the content turned out to be ("png", "gif", ...)
    QImage first;      // the first frame
    bool animated = false;
};

using FetchedImagePtr = std::shared_ptr<const FetchedImage>;

// Decodes a received body under the limits; null with the reason when it is no picture or too large.
FetchedImagePtr decodeFetchedImage(const QByteArray& body, qint64 maxPixels, ImageFetchError* error);

class ImageFetcher : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(FetchedImagePtr image, ImageFetchError error)>;

    explicit ImageFetcher(ImageFetchLimits limits = {}, QObject* parent = nullptr);
    ~ImageFetcher() override;

    // A cached picture comes back at once (in this call); an address that failed lately fails at once;
    // otherwise the load starts (or joins one under way) and done runs when it ends. Returns a ticket
    // for cancel.
    int fetch(const QUrl& url, Done done);
    // done of that ticket never runs; the load stops when nobody else waits for it.
    void cancel(int ticket);

    const ImageFetchLimits& limits() const { return limits_; }
    int loadsStarted() const { return loadsStarted_; } // requests put on the network so far
    int cachedCount() const { return static_cast<int>(cache_.size()); }

private:
    struct Waiter {
        int ticket;
        Done done;
    };
    struct Load {
        QNetworkReply* reply = nullptr;
        QByteArray body;
        std::vector<Waiter> waiters;
        ImageFetchError error = ImageFetchError::None;
    };
    struct CacheEntry {
        QString key;
        FetchedImagePtr image;
        qint64 cost;
    };

    void finish(const QString& key, ImageFetchError error);
    void remember(const QString& key, FetchedImagePtr image);
    FetchedImagePtr cached(const QString& key);

    ImageFetchLimits limits_;
    QNetworkAccessManager* network_;
    QHash<QString, Load> loads_;
    std::list<CacheEntry> cache_; // most recently used first
    qint64 cacheCost_ = 0;
    QHash<QString, qint64> failedAt_; // address -> clock_ time
    QElapsedTimer clock_;
    int nextTicket_ = 1;
    int loadsStarted_ = 0;
};

} // namespace velmo
