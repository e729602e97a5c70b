#include "app/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmo {

AppPaths pathsForExeDir(std::string exeDir) {
    if (exeDir.empty() || exeDir.back() != '/') exeDir += '/';
    AppPaths p;
    p.exeDir = exeDir;
    p.configDir = exeDir + "Config/";
    p.keyboardDir = exeDir + "keyboard/";
    return p;
}

AppPaths currentAppPaths() {
    return pathsForExeDir(QDir::fromNativeSeparators(QCoreApplication::applicationDirPath()).toStdString());
}

bool ensureConfigDir(const AppPaths& paths) {
    const QString dir = QString::fromStdString(paths.configDir);
    return QDir().mkpath(dir) && QFileInfo(dir).isDir();
}

void installMissingConfigFiles(const AppPaths& paths) {
    for (const char* name : {kUiFileName, kIconsFileName, kToolbarFileName, kSiteListFileName}) {
        const QString target = QString::fromStdString(paths.configDir + name);
        const QString installed = QString::fromStdString(paths.exeDir + name);
        if (QFileInfo::exists(target) || !QFileInfo(installed).isFile()) continue;
        QFile::copy(installed, target);
    }
}

} // namespace velmo
