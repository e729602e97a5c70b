// Implements `platform/image_fetch.h`.
#include "platform/image_fetch.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace velmo {
namespace {

// Bounds failedAt_, whose entries otherwise leave only when their address is fetched again after
// the wait.
constexpr int kMaxRememberedFailures = 512;

// A 1000 x 500 picture at 4 bytes a pixel from a 150,000 byte file costs 2,150,000.
qint64 costOf(const FetchedImage& image) {
    return image.bytes.size() + image.first.sizeInBytes();
}

} // namespace

// `error` must not be null: it is set to NotAPicture before the first check, so the early returns
// need not set it.
FetchedImagePtr decodeFetchedImage(const QByteArray& body, qint64 maxPixels, ImageFetchError* error) {
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true); // a server's Content-Type is not trusted
    *error = ImageFetchError::NotAPicture;
    if (!reader.canRead()) return nullptr;
    const QSize size = reader.size(); // from the header, before any pixel is allocated
    if (!size.isValid() || size.isEmpty()) return nullptr;
    // Widened before multiplying: 50,000 x 50,000 is 2,500,000,000, which overflows an int.
    // Exactly maxPixels is still accepted.
    if (static_cast<qint64>(size.width()) * size.height() > maxPixels) {
        *error = ImageFetchError::TooManyPixels;
        return nullptr;
    }
    auto image = std::make_shared<FetchedImage>();
    image->format = reader.format();
    // imageCount is 0 when the format cannot tell, so only a definite single frame counts as
    // still.
    image->animated = reader.supportsAnimation() && reader.imageCount() != 1;
    if (!reader.read(&image->first) || image->first.isNull()) return nullptr;
    image->bytes = body;
    *error = ImageFetchError::None;
    return image;
}

ImageFetcher::ImageFetcher(ImageFetchLimits limits, QObject* parent)
    : QObject(parent), limits_(limits), network_(new QNetworkAccessManager(this)) {
    // Failure times are readings of this clock, so it starts once and is never restarted.
    clock_.start();
    // Decoding a lying header must not reach Qt's own (larger) allocation ceiling first.
    const qint64 limitMb = (limits_.maxPixels * 4 >> 20) + 1;
    // The limit is process-wide and is only ever lowered here. The default 64,000,000 pixels give
    // 256,000,000 >> 20 = 244, plus 1 for rounding: 245 MB.
    if (QImageReader::allocationLimit() > limitMb)
        QImageReader::setAllocationLimit(static_cast<int>(limitMb));
}

// Callbacks still waiting are dropped unanswered. The replies belong to network_, a child of this
// object, and are deleted with it.
ImageFetcher::~ImageFetcher() {
    // Aborting emits finished at once: nothing of this object may answer it any more.
    for (Load& load : loads_) {
        load.waiters.clear();
        load.reply->disconnect(this);
        load.reply->abort();
    }
}

FetchedImagePtr ImageFetcher::cached(const QString& key) {
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->key != key) continue;
        // Moves the entry to the front without copying it, which keeps the order that remember
        // evicts by.
        cache_.splice(cache_.begin(), cache_, it);
        return cache_.front().image;
    }
    return nullptr;
}

void ImageFetcher::remember(const QString& key, FetchedImagePtr image) {
    const qint64 cost = costOf(*image);
    // A picture larger than the whole cache would push out everything else; its waiters still
    // receive it.
    if (cost > limits_.cacheBytes) return;
    cache_.push_front({key, std::move(image), cost});
    cacheCost_ += cost;
    // Drops the least recently used first. The new entry fits on its own, so it survives the loop.
    while (cacheCost_ > limits_.cacheBytes && !cache_.empty()) {
        cacheCost_ -= cache_.back().cost;
        cache_.pop_back();
    }
}

// For a bad address, a cached picture or a recent failure, done runs before the caller has its
// ticket. Every call uses up a ticket number.
int ImageFetcher::fetch(const QUrl& url, Done done) {
    const int ticket = nextTicket_++;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        done(nullptr, ImageFetchError::BadAddress);
        return ticket;
    }
    const QString key = url.toString(QUrl::FullyEncoded);
    if (FetchedImagePtr image = cached(key)) {
        done(std::move(image), ImageFetchError::None);
        return ticket;
    }
    if (auto failed = failedAt_.constFind(key); failed != failedAt_.cend()) {
        // With 60,000 ms, a failure at 5,000 blocks a fetch at 40,000 but not one at 65,000. The
        // answer is Network whatever the first reason was.
        if (clock_.elapsed() - *failed < limits_.retryAfterMs) {
            done(nullptr, ImageFetchError::Network);
            return ticket;
        }
        failedAt_.erase(failed);
    }
    // One request serves all callers of an address; a later one shares the time limit already
    // running.
    if (auto load = loads_.find(key); load != loads_.end()) {
        load->waiters.push_back({ticket, std::move(done)});
        return ticket;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(limits_.maxRedirects);
    // Cookies in the answers are not stored for later requests.
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply* reply = network_->get(request);
    ++loadsStarted_;
    Load& load = loads_[key];
    load.reply = reply;
    load.waiters.push_back({ticket, std::move(done)});

    // Owned by the reply, so it dies with it. It is not restarted by progress or redirects.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, key] { finish(key, ImageFetchError::Timeout); });
    timer->start(limits_.timeoutMs);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, key, reply] {
        auto it = loads_.find(key);
        // A late signal from an old reply must not touch a newer load of the same address.
        if (it == loads_.end() || it->reply != reply) return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Only an early exit: without a declared length, the count of received bytes sets the
        // limit.
        if (!length.isValid() || length.toLongLong() <= limits_.maxBodyBytes) return;
        // Not aborted inside the reply's own signal: Qt's reply does not expect that.
        it->error = ImageFetchError::TooLarge;
        QTimer::singleShot(0, this, [this, key] { finish(key, ImageFetchError::TooLarge); });
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, key, reply] {
        auto it = loads_.find(key);
        if (it == loads_.end() || it->reply != reply) return;
        it->body += reply->readAll();
        // finish erases the load, so `it` must not be used afterwards.
        if (it->body.size() > limits_.maxBodyBytes) finish(key, ImageFetchError::TooLarge);
    });
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] {
        auto it = loads_.find(key);
        if (it == loads_.end() || it->reply != reply) return;
        // The reply may end before the queued finish runs; the error noted then still decides.
        if (it->error != ImageFetchError::None) {
            finish(key, it->error);
            return;
        }
        it->body += reply->readAll();
        // Status is 0 when no HTTP answer came. A 404 gives HttpStatus although Qt reports an
        // error too; a 200 cut off midway gives Network.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (it->body.size() > limits_.maxBodyBytes)
            finish(key, ImageFetchError::TooLarge);
        else if (status >= 400 || (status == 0 && reply->error() != QNetworkReply::NoError))
            finish(key, status >= 400 ? ImageFetchError::HttpStatus : ImageFetchError::Network);
        else if (reply->error() != QNetworkReply::NoError)
            finish(key, ImageFetchError::Network);
        else
            finish(key, ImageFetchError::None);
    });
    return ticket;
}

// Records no failure, so the address can be fetched again at once. Unknown or finished tickets are
// ignored.
void ImageFetcher::cancel(int ticket) {
    for (auto it = loads_.begin(); it != loads_.end(); ++it) {
        std::vector<Waiter>& w = it->waiters;
        for (size_t i = 0; i < w.size(); ++i) {
            if (w[i].ticket != ticket) continue;
            w.erase(w.begin() + static_cast<std::ptrdiff_t>(i));
            if (w.empty()) {
                QNetworkReply* reply = it->reply;
                loads_.erase(it);
                // Disconnected first because abort emits finished.
                reply->disconnect(this);
                reply->abort();
                reply->deleteLater();
            }
            return;
        }
    }
}

void ImageFetcher::finish(const QString& key, ImageFetchError error) {
    auto it = loads_.find(key);
    if (it == loads_.end()) return;
    // Taken out of loads_ before any callback runs, because a callback may call fetch or cancel
    // and change the table.
    Load load = std::move(*it);
    loads_.erase(it);
    load.reply->disconnect(this);
    if (!load.reply->isFinished()) load.reply->abort();
    load.reply->deleteLater();

    FetchedImagePtr image;
    // Decoding can still turn None into NotAPicture or TooManyPixels, which then counts as a
    // failure.
    if (error == ImageFetchError::None) image = decodeFetchedImage(load.body, limits_.maxPixels, &error);
    if (image) {
        remember(key, image);
    } else {
        // When full, all failures are forgotten together, so some addresses may be retried early.
        if (failedAt_.size() >= kMaxRememberedFailures) failedAt_.clear();
        failedAt_.insert(key, clock_.elapsed());
    }
    for (Waiter& w : load.waiters) w.done(image, error);
}

} // namespace velmo
