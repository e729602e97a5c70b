// The process's start and end: folders, the single-instance hand-over, Qt's zh_TW translations, options,
// the main window and the wiring of its features, the global hotkey, the view's start-up duties, the home
// page or last exit's connections, the command line.
#pragma once

#include "app/paths.h"
#include "app/site_features.h"
#include "sites/options.h"
#include "term/connection_list.h"
#include "term/exit_log.h"

#include <QString>
#include <memory>

class QTranslator;

namespace velmo {

class InstanceServer;
class MainFrame;
struct NetworkServices;

class Application {
public:
    // `instanceName`: the local socket of the single instance (tests give their own).
    explicit Application(const AppPaths& paths, QString instanceName = QString(),
                         NetworkServices* network = nullptr);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Start-up; false when the command line went to the running instance (nothing was created).
    bool start(const QString& commandLine);

    MainFrame* frame() const { return frame_.get(); }
    AppOptions& options() { return options_; }
    ConnectionList& connections() { return list_; }
    InstanceServer* instanceServer() const { return server_.get(); }

private:
    void reopenExitLog();
    void placeAndShow();

    AppPaths paths_;
    QString instanceName_;
    std::unique_ptr<NetworkServices> ownedNetwork_;
    NetworkServices* network_ = nullptr;
    AppOptions options_;
    ConnectionList list_;
    SiteFeatures siteFeatures_; // used by the frame's hooks: outlives it
    std::unique_ptr<MainFrame> frame_;
    std::unique_ptr<InstanceServer> server_;
    std::unique_ptr<QTranslator> translator_;
};

// Qt's own texts (standard buttons, font, file and colour dialogs) in Traditional Chinese: the installed
// qtbase_zh_TW translation, installed on the application. Null when it cannot be loaded.
std::unique_ptr<QTranslator> loadQtTranslations();

// The command line as one text: the arguments joined by spaces, as they came (no shell, no quotes removed).
QString commandLineOf(const QStringList& arguments);

// Whether an ExitLog record is already open in a tab (address, port and settings path alike).
bool exitLogRecordIsOpen(const ConnectionList& list, const ExitLogRecord& r);

} // namespace velmo
