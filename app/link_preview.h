// The picture of a hovered image link: after the pointer rests on the link for a moment, a frameless
// popup beside the pointer shows it, scaled to fit half the screen (animated GIFs move); a link whose
// picture cannot be loaded shows a small note. Leaving the link hides it and drops its load. Only
// hovered links are fetched, and only while the switch on page 超連結 is on.
#pragma once

#include "platform/image_fetch.h"
#include "sites/options.h"

#include <QLabel>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <string>

class QMovie;
class QTimer;

namespace velmo {

class TermView;

inline constexpr int kLinkPreviewDelayMs = 300;
inline const QString kPreviewFailedText = QStringLiteral("無法預覽");

class LinkPreview : public QObject {
    Q_OBJECT
public:
    LinkPreview(const AppOptions& options, ImageFetchLimits limits = {}, QObject* parent = nullptr);
    ~LinkPreview() override;

    // The link under the pointer (Big5 bytes as on the screen; empty: none) at a global position.
    void hover(const std::string& link, QPoint globalPos);
    void setDelay(int ms);
    // Follows the pointer over the view's links; pressing, the wheel, keys and leaving end the hover.
    void watch(TermView& view);

    ImageFetcher& fetcher() { return *fetcher_; }
    // The popup while shown, else null (tests look at it).
    QLabel* popup() const;
    bool showingNote() const { return note_; }
    QMovie* movie() const { return movie_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    void show(FetchedImagePtr image);
    void hide();
    void place();

    const AppOptions& options_;
    QPointer<TermView> view_;
    ImageFetcher* fetcher_;
    QTimer* delay_;
    QPointer<QLabel> popup_;
    QMovie* movie_ = nullptr;
    std::string link_;
    QString address_;
    QPoint pointer_;
    int ticket_ = 0;
    bool note_ = false;
};

} // namespace velmo
