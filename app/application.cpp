#include "app/application.h"

#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/open_request.h"
#include "app/single_instance.h"
#include "app/site_lines.h"
#include "app/wire_features.h"
#include "dialogs/dialog_looks.h"
#include "dialogs/password_dialog.h"
#include "dialogs/transport_questions.h"
#include "platform/network.h"
#include "platform/ssh_password_store.h"
#include "sites/file_io.h"
#include "term/kept_passwords.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

namespace velmo {

namespace {

constexpr int32_t kShowMinimizedPlacement = 2, kShowMinNoActive = 7, kMinimizePlacement = 6;

// Runs `run` once, when the window manager has put `window` on the screen (its first expose, which comes
// after a maximise has taken effect), or after a second when nothing comes (a minimised start). A dialog
// shown over the window before then is centred over the rectangle the window had before it was maximised.
void whenOnScreen(QWidget& window, std::function<void()> run) {
    struct Watch : QObject {
        std::function<void()> run;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Expose) fire();
            return false;
        }
        void fire() {
            if (!run) return;
            QTimer::singleShot(0, parent(), std::move(run));
            run = nullptr;
            deleteLater();
        }
    };
    auto* watch = new Watch;
    watch->setParent(&window);
    watch->run = std::move(run);
    QWindow* handle = window.windowHandle();
    if (!handle || handle->isExposed()) return watch->fire();
    handle->installEventFilter(watch);
    QTimer::singleShot(1000, watch, [watch] { watch->fire(); });
}

} // namespace

namespace {

// SSH and WebSocket: the program's own files in configDir and the questions as dialogs over the frame.
void setUpSecureKinds(PlatformNetwork& network, const std::string& configDir,
                      std::function<QWidget*()> parent) {
    network.ssh.ownKnownHosts = configDir + kKnownHostsFileName;
    network.ssh.keepAliveSeconds = 60;
    network.sshQuestions = sshDialogQuestions(parent);
    const std::string certificates = configDir + kAcceptedCertificatesFileName;
    if (std::optional<std::string> file = readWholeFile(certificates, 1u << 20)) {
        const std::string& bytes = *file;
        size_t start = 0;
        while (start < bytes.size()) {
            size_t end = bytes.find('\n', start);
            if (end == std::string::npos) end = bytes.size();
            if (end > start)
                network.webSocket.acceptedCertificates.push_back(bytes.substr(start, end - start));
            start = end + 1;
        }
    }
    PlatformNetwork* n = &network;
    network.webSocketQuestions =
        webSocketDialogQuestions(parent, [n, certificates](const WebSocketCertificateQuestion& q) {
            const std::string line = acceptedCertificateEntry(q.host, q.port, q.fingerprint);
            n->webSocket.acceptedCertificates.push_back(line);
            std::string all;
            for (const std::string& l : n->webSocket.acceptedCertificates) all += l + "\n";
            writeFileAtomically(certificates, all, 0600);
        });
}

} // namespace

Application::Application(const AppPaths& paths, QString instanceName, NetworkServices* network)
    : paths_(paths), instanceName_(instanceName.isEmpty() ? defaultInstanceName() : std::move(instanceName)),
      network_(network) {
    if (!network_) {
        ownedNetwork_ = std::make_unique<PlatformNetwork>();
        network_ = ownedNetwork_.get();
        setUpSecureKinds(static_cast<PlatformNetwork&>(*ownedNetwork_), paths_.configDir,
                         [this]() -> QWidget* { return frame_.get(); });
    }
}

Application::~Application() {
    if (translator_) QCoreApplication::removeTranslator(translator_.get());
    server_.reset();
    frame_.reset(); // destroys what is left of the connections while the network still exists
    if (ownedNetwork_) setProgramPasswordStore(nullptr);
    destroyAllConnections(list_);
}

std::unique_ptr<QTranslator> loadQtTranslations() {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

QString commandLineOf(const QStringList& arguments) {
    return arguments.join(QLatin1Char(' '));
}

bool exitLogRecordIsOpen(const ConnectionList& list, const ExitLogRecord& r) {
    for (const auto& c : list.connections)
        if (!c->closing && c->state() != ConnectionState::ClosedWhileResolving && c->address == r.address &&
            c->port == r.port && c->kind == r.kind && c->settingsPath == r.settingsPath)
            return true;
    return false;
}

bool Application::start(const QString& commandLine) {
    ensureConfigDir(paths_);
    installMissingConfigFiles(paths_);
    if (handToRunningInstance(instanceName_, handOverText(commandLine)) == HandOver::HandedOver) return false;

    translator_ = loadQtTranslations();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        app && !app->property("velmoDialogLooks").toBool()) {
        installDialogLooks(*app);
        app->setProperty("velmoDialogLooks", true);
    }
    const OptionsLoad loaded = loadOptions(options_, paths_.configDir + kOptionsFileName);
    list_.network = network_;
    list_.options = &options_;
    list_.keyboardDir = paths_.keyboardDir;
    list_.passwordPrompt = passwordPrompt(nullptr);
    list_.reconnectsHeld = [] { return passwordDialogOpen(); };
    frame_ = std::make_unique<MainFrame>(options_, paths_, list_);
    wireFeatures(*frame_, siteFeatures_);
    if (ownedNetwork_) {
        // Kept SSH passwords: the keyring, else a file under the program password the replies use.
        auto store = std::make_shared<SshPasswordStore>();
        store->file = paths_.configDir + kKeptPasswordsFileName;
        store->programPassword = &options_.masterPassword;
        store->prompt = passwordPrompt(frame_.get());
        addPasswordStore(static_cast<PlatformNetwork&>(*ownedNetwork_).sshQuestions, store);
        setProgramPasswordStore(std::move(store));
    }
    if (loaded == OptionsLoad::Damaged)
        frame_->showStatusNotice(
            QStringLiteral("選項檔 Config 已損壞：讀不到的設定已換成預設值，結束時會重新寫入。"));

    server_ = std::make_unique<InstanceServer>(InstanceHandlers{
        [this](int which) {
            if (which == kQueryAllowsMultiple) return options_.allowMultipleInstances ? 1 : 0;
            if (which == kQueryLocked) return options_.windowLocked ? 1 : 0;
            return 0;
        },
        [this](const QString& text) {
            if (!options_.windowLocked) frame_->openRequest(text, OpenSource::Local);
        },
        [this] {
            if (!options_.windowLocked) frame_->restoreToFront();
        },
    });
    server_->listen(instanceName_); // taken by an instance that allows several: this one stays unreachable

    frame_->registerGlobalHotkey(); // a failure is not reported
    // A stored full screen is entered again, once the saved placement is in place: that is where
    // leaving it goes back to, and placing the window afterwards would end full screen.
    const bool fullScreen = options_.fullScreen != 0;
    options_.fullScreen = 0;
    const bool duties = frame_->startViewDuties();
    if (duties) {
        if (commandLine.isEmpty()) openHomepageSites(list_, paths_.configDir);
        if (options_.reopenTabsAtStart) reopenExitLog();
        frame_->switchToTab(0);
    }
    placeAndShow();
    if (duties && fullScreen) frame_->runCommand(cmd::FullScreen);
    if (!commandLine.isEmpty()) frame_->openRequest(commandLine, OpenSource::Local);
    // A start that opened nothing shows the hosts, once the window stands (the list is modal).
    if (duties && commandLine.isEmpty() && list_.connections.empty() && siteListAtStart(options_))
        whenOnScreen(*frame_, [frame = frame_.get()] { frame->runCommand(cmd::SiteList); });
    return true;
}

void Application::reopenExitLog() {
    for (const ExitLogRecord& r : readExitLog(paths_.configDir + kExitLogFileName))
        if (!exitLogRecordIsOpen(list_, r))
            openConnection(list_, r.address, r.name, r.port, r.settingsPath, Origin::User, r.kind);
}

// The saved normal rectangle and show command; a rectangle that cannot be a window gives a default one.
void Application::placeAndShow() {
    const SavedPlacement& p = options_.mainWindowPlacement;
    const int64_t w = int64_t{p.right} - p.left, h = int64_t{p.bottom} - p.top;
    if (w >= 200 && h >= 150 && w <= 16384 && h <= 16384)
        frame_->setGeometry(p.left, p.top, static_cast<int>(w), static_cast<int>(h));
    else
        frame_->setGeometry(50, 50, 800, 600);
    switch (p.showState) {
    case kShowMaximized:
        frame_->showMaximized();
        break;
    case kShowMinimizedPlacement:
    case kMinimizePlacement:
    case kShowMinNoActive:
        frame_->showMinimized();
        break;
    default:
        frame_->show();
        break;
    }
}

} // namespace velmo
