/*
 * Works out the program's folders, then creates and fills the user's settings folder. The layout
 * is chosen by looking for the UI file, first beside the executable and then in the data folder.
 * The folders have to exist before the missing files are installed, because the copying creates
 * none.
 */
#include "app/paths.h"

#include "sites/file_io.h"
#include "sites/shipped_site_extras.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmo {

namespace {

constexpr size_t kMaxShippedExtrasBytes = 256u << 10;

// Callers append file names directly, so each folder must end in "/".
std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

#ifndef VELMO_RELATIVE_DATA_DIR
// Relative to the executable's folder: /usr/bin gives /usr/share/velmo. The build may define
// another.
#define VELMO_RELATIVE_DATA_DIR "../share/velmo"
#endif

// True only when a copy was made; an existing target is left alone.
bool copyIfMissing(const QString& installed, const QString& target) {
    if (QFileInfo::exists(target) || !QFileInfo(installed).isFile()) return false;
    if (!QFile::copy(installed, target)) return false;
    // QFile::copy carries over the source's permissions, and an installed file is often read-only,
    // while the user's copy has to be writable.
    QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

} // namespace

AppPaths pathsForExeDir(std::string exeDir) {
    AppPaths p;
    p.exeDir = withSlash(std::move(exeDir));
    p.dataDir = p.exeDir;
    p.configDir = p.exeDir + "Config/";
    p.keyboardDir = p.exeDir + "keyboard/";
    return p;
}

AppPaths installedPaths(std::string exeDir, std::string dataDir, std::string userDir) {
    AppPaths p;
    p.exeDir = withSlash(std::move(exeDir));
    p.dataDir = withSlash(std::move(dataDir));
    p.configDir = withSlash(std::move(userDir));
    p.keyboardDir = p.configDir + "keyboard/";
    return p;
}

// Needs the QCoreApplication to exist, since the executable's folder is asked from it.
AppPaths currentAppPaths() {
    const QString exe = QDir::fromNativeSeparators(QCoreApplication::applicationDirPath());
    if (QFileInfo(exe + QLatin1Char('/') + QLatin1String(kUiFileName)).isFile())
        return pathsForExeDir(exe.toStdString());
    const QString data = QDir::cleanPath(exe + QStringLiteral("/" VELMO_RELATIVE_DATA_DIR));
    if (!QFileInfo(data + QLatin1Char('/') + QLatin1String(kUiFileName)).isFile())
        return pathsForExeDir(exe.toStdString()); // neither: the build layout, with its missing-file message
    // The generic location has no organisation or application name in it, so the folder name is
    // added here.
    const QString user =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/velmo");
    return installedPaths(exe.toStdString(), data.toStdString(), user.toStdString());
}

// Only configDir decides the result; a failure to create the key map folder or to set permissions
// is not reported.
bool ensureConfigDir(const AppPaths& paths) {
    // The settings hold addresses, user names and host keys: the folder is the user's alone. It is this
    // program's own folder, so one left readable by an earlier version is closed too.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QString dir = QString::fromStdString(paths.configDir);
    if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir()) return false;
    QFile::setPermissions(dir, ownerOnly);
    // In the build layout the key maps are the shipped ones beside the executable, so that folder
    // is neither created nor restricted.
    if (paths.keyboardDir != paths.dataDir + "keyboard/") {
        const QString maps = QString::fromStdString(paths.keyboardDir);
        QDir().mkpath(maps);
        QFile::setPermissions(maps, ownerOnly);
    }
    return true;
}

// Can run at every start, since files already present are kept. The site extras are installed only
// when this very call copied the site list, so they do not overwrite fields the user changed
// later.
void installMissingConfigFiles(const AppPaths& paths) {
    for (const char* name : {kUiFileName, kIconsFileName, kToolbarFileName})
        copyIfMissing(QString::fromStdString(paths.dataDir + name),
                      QString::fromStdString(paths.configDir + name));
    // The shipped sites' side fields come with the list, once: later the sites are the user's.
    if (copyIfMissing(QString::fromStdString(paths.dataDir + kSiteListFileName),
                      QString::fromStdString(paths.configDir + kSiteListFileName)))
        if (std::optional<std::string> extras = readWholeFile(
                paths.dataDir + std::string(kShippedSiteExtrasFileName), kMaxShippedExtrasBytes))
            installShippedSiteExtras(*extras, paths.configDir);
    const QString shippedMaps = QString::fromStdString(paths.dataDir + "keyboard/");
    const QString userMaps = QString::fromStdString(paths.keyboardDir);
    // In the build layout both are the same folder, and there is nothing to copy.
    if (QDir(shippedMaps) == QDir(userMaps)) return;
    for (const QString& name : QDir(shippedMaps).entryList(QDir::Files))
        copyIfMissing(shippedMaps + name, userMaps + name);
}

} // namespace velmo
