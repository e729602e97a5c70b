// Implements `app/link_preview.h`.
#include "app/link_preview.h"

#include "sites/program_switches.h"
#include "term/image_link.h"
#include "view/term_view.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QMovie>
#include <QScreen>
#include <QTimer>

namespace velmo {
namespace {

constexpr int kPointerGap = 16;

// Shrinks but does not enlarge: 2000x1000 in a room of 960x540 becomes 960x480, and 100x50 stays
// as it is.
QSize fitted(QSize picture, QSize room) {
    if (picture.width() <= room.width() && picture.height() <= room.height()) return picture;
    return picture.scaled(room, Qt::KeepAspectRatio);
}

// A point outside all screens falls back to the primary one, and without any screen to a fixed
// area.
QRect screenAt(QPoint p) {
    QScreen* s = QGuiApplication::screenAt(p);
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

LinkPreview::LinkPreview(const AppOptions& options, ImageFetchLimits limits, QObject* parent)
    : QObject(parent), options_(options), fetcher_(new ImageFetcher(limits, this)), delay_(new QTimer(this)) {
    delay_->setSingleShot(true);
    delay_->setInterval(kLinkPreviewDelayMs);
    connect(delay_, &QTimer::timeout, this, &LinkPreview::start);
}

LinkPreview::~LinkPreview() {
    hide();
}

void LinkPreview::setDelay(int ms) {
    delay_->setInterval(ms);
}

QLabel* LinkPreview::popup() const {
    return popup_ && popup_->isVisible() ? popup_.data() : nullptr;
}

// Both widgets are filtered: pointer moves count on the viewport alone, while a key, the wheel or
// hiding on either one ends the hover.
void LinkPreview::watch(TermView& view) {
    view_ = &view;
    view.viewport()->installEventFilter(this);
    view.installEventFilter(this);
}

bool LinkPreview::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        // Moves with a button held, as when dragging, are ignored.
        if (view_ && watched == view_->viewport() && move->buttons() == Qt::NoButton) {
            const std::optional<std::string> link = view_->linkAtPoint(move->position().toPoint());
            hover(link.value_or(std::string()), move->globalPosition().toPoint());
        }
        break;
    }
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::Hide:
        // Not all of these events carry a position, so the last known one is kept.
        hover(std::string(), pointer_);
        break;
    default:
        break;
    }
    // The events are merely observed and still reach the view.
    return false;
}

// Moving within the same link shifts an open popup and leaves the delay running, so the wait
// counts from entering the link. A different link first drops the old popup, timer and load. link_
// stays empty unless the new link leads to an image and the switch is on, which is what start()
// checks.
void LinkPreview::hover(const std::string& link, QPoint globalPos) {
    pointer_ = globalPos;
    if (link == link_) {
        if (popup_) place();
        return;
    }
    hide();
    link_.clear();
    if (link.empty() || !programSwitch(options_, kImagePreviewKey)) return;
    const std::optional<std::string> address = imageAddressOf(link);
    if (!address) return;
    link_ = link;
    address_ = QString::fromLatin1(address->data(), static_cast<qsizetype>(address->size()));
    delay_->start();
}

void LinkPreview::start() {
    if (link_.empty()) return;
    // Copied because link_ may change while the picture loads; an answer for a link that has since
    // been left is dropped.
    const std::string link = link_;
    ticket_ = fetcher_->fetch(QUrl(address_, QUrl::StrictMode),
                              [this, link](FetchedImagePtr image, ImageFetchError) {
                                  if (link != link_) return;
                                  ticket_ = 0;
                                  show(std::move(image));
                              });
}

void LinkPreview::show(FetchedImagePtr image) {
    popup_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    popup_->setAttribute(Qt::WA_DeleteOnClose);
    popup_->setAttribute(Qt::WA_ShowWithoutActivating);
    note_ = !image;
    const QRect screen = screenAt(pointer_);
    const QSize room = screen.size() / 2;
    if (!image) {
        popup_->setText(kPreviewFailedText);
        popup_->setMargin(4);
        popup_->setStyleSheet(
            QStringLiteral("QLabel { background: #ffffe1; color: black; border: 1px solid gray; }"));
    } else if (image->animated) {
        // Buffer and movie are children of the popup and are deleted with it. The buffer has to
        // stay open as long as the movie reads frames from it.
        auto* buffer = new QBuffer(popup_);
        buffer->setData(image->bytes);
        buffer->open(QIODevice::ReadOnly);
        movie_ = new QMovie(buffer, image->format, popup_);
        movie_->setScaledSize(fitted(image->first.size(), room));
        popup_->setMovie(movie_);
        movie_->start();
    } else {
        const QSize size = fitted(image->first.size(), room);
        popup_->setPixmap(QPixmap::fromImage(
            size == image->first.size()
                ? image->first
                : image->first.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    // place() works from the popup's size, so the size must be settled first.
    popup_->adjustSize();
    place();
    popup_->show();
}

// Prefers the lower right of the pointer and flips to the other side at an edge: with the pointer
// at x 1900, a width of 300 and a right edge of 1919, 1916 does not fit and x becomes 1584. The
// final clamp keeps the top left corner visible when neither side has room.
void LinkPreview::place() {
    const QRect screen = screenAt(pointer_);
    const QSize size = popup_->size();
    QPoint at = pointer_ + QPoint(kPointerGap, kPointerGap);
    if (at.x() + size.width() > screen.right()) at.setX(pointer_.x() - kPointerGap - size.width());
    if (at.y() + size.height() > screen.bottom()) at.setY(pointer_.y() - kPointerGap - size.height());
    at.setX(std::max(at.x(), screen.left()));
    at.setY(std::max(at.y(), screen.top()));
    popup_->move(at);
}

// Also correct when nothing is shown: ticket 0 means no load, and deleting a null popup does
// nothing. movie_ is a plain pointer into the popup and is cleared by hand, whereas popup_ becomes
// null by itself.
void LinkPreview::hide() {
    delay_->stop();
    if (ticket_) fetcher_->cancel(ticket_);
    ticket_ = 0;
    movie_ = nullptr;
    note_ = false;
    delete popup_.data();
}

} // namespace velmo
