// The notification services a bell uses: the system beep, a wave file played asynchronously (Qt
// Multimedia), and the window alert that stands for a flashing caption.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QSoundEffect;
class QWidget;

namespace velmo {

void systemBeep();
// Asks the desktop to draw attention to the window (its taskbar entry flashes); does not raise it.
void alertWindow(QWidget* window);

// One wave file at a time: playing again stops what still plays and starts from the beginning.
class BellSound : public QObject {
    Q_OBJECT
public:
    explicit BellSound(QObject* parent = nullptr);
    ~BellSound() override;

    // False, playing nothing, when the path names no readable file (Qt's player is never handed one:
    // its failed load leaks).
    bool play(const QString& path);
    void stop();
    // The file the player holds, for tests; empty before the first play.
    QString loadedPath() const { return path_; }
    int playCount() const { return plays_; }
    // The file is still being read (asynchronously); tests wait for the end before tearing down.
    bool loading() const;

private:
    QSoundEffect* effect_ = nullptr;
    QString path_;
    int plays_ = 0;
};

} // namespace velmo
