#include "platform/desktop_integration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <signal.h>

namespace velmo {

namespace {

constexpr const char* kDefaultsGroup = "[Default Applications]";

QString envFolder(const char* name, const char* fallbackUnderHome) {
    const QString set = qEnvironmentVariable(name);
    if (!set.isEmpty() && QDir::isAbsolutePath(set)) return set;
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackUnderHome);
}

bool writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(text);
    return f.commit();
}

bool removeIfPresent(const QString& path) {
    return !QFileInfo::exists(path) || QFile::remove(path);
}

// Runs one of the desktop's tools where it is installed; a missing tool is not an error.
void runTool(const QString& name, const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) return;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, arguments);
    if (p.waitForStarted(5000)) p.waitForFinished(20000);
}

QString mimeAppsPath() {
    return userConfigHome() + QStringLiteral("/mimeapps.list");
}

// The lines of mimeapps.list with `type`'s default set to `entry` (or, with an empty `entry`, with
// this program's entry taken out of it); other types, groups and programs stay as they are.
QStringList withDefault(QStringList lines, const QString& type, const QString& entry) {
    const QString key = type + QLatin1Char('=');
    int group = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed() == QLatin1String(kDefaultsGroup)) group = i;
    if (group < 0) {
        if (entry.isEmpty()) return lines;
        if (!lines.isEmpty() && !lines.back().isEmpty()) lines << QString();
        lines << QLatin1String(kDefaultsGroup);
        group = static_cast<int>(lines.size()) - 1;
    }
    int end = group + 1;
    while (end < lines.size() && !lines[end].trimmed().startsWith(QLatin1Char('['))) ++end;
    for (int i = group + 1; i < end; ++i) {
        if (!lines[i].startsWith(key)) continue;
        QStringList handlers = lines[i].mid(key.size()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        handlers.removeAll(QLatin1String(kLinkDesktopEntry));
        if (!entry.isEmpty()) handlers.prepend(entry);
        if (handlers.isEmpty())
            lines.removeAt(i);
        else
            lines[i] = key + handlers.join(QLatin1Char(';')) + QLatin1Char(';');
        return lines;
    }
    if (!entry.isEmpty()) lines.insert(end, key + entry + QLatin1Char(';'));
    return lines;
}

QStringList readLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QByteArray mimePackageText() {
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"application/x-velmo-ans\">\n"
                             "    <comment>ANSI color text</comment>\n"
                             "    <comment xml:lang=\"zh_TW\">ANSI彩色檔</comment>\n"
                             "    <glob pattern=\"*.ans\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n");
}

} // namespace

QString userDataHome() {
    return envFolder("XDG_DATA_HOME", ".local/share");
}

QString userConfigHome() {
    return envFolder("XDG_CONFIG_HOME", ".config");
}

QString desktopExecLine(const QString& executable) {
    // Characters the entry format gives a meaning; a path with none of them needs no quotes (and some
    // launchers, xdg-open without a desktop among them, do not take quotes off).
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`=[]{}");
    bool quote = executable.isEmpty();
    for (QChar c : executable) quote |= reserved.contains(c);
    QString program;
    for (QChar c : executable) {
        if (c == QLatin1Char('%')) {
            program += QStringLiteral("%%");
            continue;
        }
        if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                      c == QLatin1Char('\\')))
            program += QLatin1Char('\\');
        program += c;
    }
    if (quote) program = QLatin1Char('"') + program + QLatin1Char('"');
    // The value is itself a string of the format, where a backslash is written twice.
    program.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return program + QStringLiteral(" %u");
}

QString desktopEntryText(const DesktopAssociations& a) {
    QString types;
    if (a.links)
        for (const QString& scheme : a.linkSchemes)
            types += QStringLiteral("x-scheme-handler/") + scheme + ';';
    if (a.ansFiles) types += QLatin1String(kAnsMimeType) + QLatin1Char(';');
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Velmo\n"
                          "Comment=BBS client\n"
                          "Comment[zh_TW]=BBS 連線程式\n"
                          "Exec=%1\n"
                          "Icon=velmo\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "MimeType=%2\n")
        .arg(desktopExecLine(a.executable), types);
}

bool applyDesktopAssociations(const DesktopAssociations& a) {
    // A line break would end the Exec value and start a key of the path's choosing.
    if (a.executable.contains(QLatin1Char('\n')) || a.executable.contains(QLatin1Char('\r'))) return false;
    const QString applications = userDataHome() + QStringLiteral("/applications");
    const QString entry = applications + QLatin1Char('/') + QLatin1String(kLinkDesktopEntry);
    const QString mimeDir = userDataHome() + QStringLiteral("/mime");
    const QString package = mimeDir + QStringLiteral("/packages/") + QLatin1String(kAnsMimePackage);
    bool ok = true;

    if (a.links || a.ansFiles)
        ok &= writeText(entry, desktopEntryText(a).toUtf8());
    else
        ok &= removeIfPresent(entry);
    const bool hadPackage = QFileInfo::exists(package);
    if (a.ansFiles)
        ok &= writeText(package, mimePackageText());
    else
        ok &= removeIfPresent(package);
    if (a.ansFiles || hadPackage) runTool(QStringLiteral("update-mime-database"), {mimeDir});
    runTool(QStringLiteral("update-desktop-database"), {applications});

    // The defaults: this program's entry first for what it takes, taken out of what it no longer does,
    // computed from the file as it was: the desktop's tool, run first for desktops that keep more than
    // mimeapps.list, replaces a type's whole list, and the handlers named before ours must stay.
    QStringList types;
    for (const QString& scheme : a.linkSchemes) types << QStringLiteral("x-scheme-handler/") + scheme;
    QStringList lines = readLines(mimeAppsPath());
    for (const QString& type : types)
        lines = withDefault(lines, type, a.links ? kLinkDesktopEntry : QString());
    lines = withDefault(lines, kAnsMimeType, a.ansFiles ? kLinkDesktopEntry : QString());
    QStringList taken;
    if (a.links) taken << types;
    if (a.ansFiles) taken << QLatin1String(kAnsMimeType);
    if (!taken.isEmpty())
        runTool(QStringLiteral("xdg-mime"), QStringList{"default", kLinkDesktopEntry} + taken);
    if (lines != readLines(mimeAppsPath()))
        ok &= writeText(mimeAppsPath(), (lines.join(QLatin1Char('\n')) + '\n').toUtf8());
    return ok;
}

bool startDetachedProgram(const QString& program, const QStringList& arguments, const QString& folder,
                          qint64* pid) {
    return QProcess::startDetached(program, arguments, folder, pid);
}

bool programStillRunning(qint64 pid) {
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

QString defaultHandlerOf(const QString& mimeType) {
    const QStringList lines = readLines(mimeAppsPath());
    bool inGroup = false;
    const QString key = mimeType + QLatin1Char('=');
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('[')))
            inGroup = t == QLatin1String(kDefaultsGroup);
        else if (inGroup && t.startsWith(key))
            return t.mid(key.size()).split(QLatin1Char(';'), Qt::SkipEmptyParts).value(0);
    }
    return {};
}

} // namespace velmo
