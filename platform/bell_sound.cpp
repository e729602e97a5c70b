/*
 * Beeps, draws attention to a window and plays a wave file through one player, made on the first
 * accepted play and owned as a QObject child, with path_ recording the file it holds.
 */
#include "platform/bell_sound.h"

#include <QApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>
#include <QWidget>

namespace velmo {

void systemBeep() {
    QApplication::beep();
}

void alertWindow(QWidget* window) {
    if (window) QApplication::alert(window->window(), 1000);
}

BellSound::BellSound(QObject* parent) : QObject(parent) {}

BellSound::~BellSound() = default;

bool BellSound::play(const QString& path) {
    const QFileInfo file(path);
    // A refused path returns before stop(), so a sound already playing goes on.
    if (path.isEmpty() || !file.isFile() || !file.isReadable()) return false;
    if (!effect_) effect_ = new QSoundEffect(this);
    effect_->stop();
    // Loading is asynchronous; a changed file is loaded again, the same one is restarted.
    if (path != path_) {
        path_ = path;
        effect_->setSource(QUrl::fromLocalFile(path));
    }
    ++plays_;
    effect_->play();
    return true;
}

bool BellSound::loading() const {
    // Without a player, before the first accepted play, nothing is loading.
    return effect_ && effect_->status() == QSoundEffect::Loading;
}

void BellSound::stop() {
    if (effect_) effect_->stop();
}

} // namespace velmo
