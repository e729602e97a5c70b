// What the desktop knows of this program for the user: a desktop entry of its own
// ($XDG_DATA_HOME/applications/velmo-links.desktop) that takes telnet: (and ssh:) links and .ans files,
// the .ans file type, and the user's defaults (mimeapps.list). Set with the desktop's own tools
// (xdg-mime, update-desktop-database, update-mime-database), always started with argument lists.
#pragma once

#include <QString>
#include <QStringList>

namespace velmo {

inline constexpr const char* kLinkDesktopEntry = "velmo-links.desktop";
inline constexpr const char* kAnsMimeType = "application/x-velmo-ans";
inline constexpr const char* kAnsMimePackage = "velmo-ans.xml";

struct DesktopAssociations {
    QString executable;      // full path of the program the desktop starts
    bool links = false;      // the program handles the link schemes
    QStringList linkSchemes; // "telnet", and "ssh" where the program opens ssh: addresses
    bool ansFiles = false;   // the program opens .ans files
};

// Folders the desktop reads ($XDG_DATA_HOME or ~/.local/share; $XDG_CONFIG_HOME or ~/.config).
QString userDataHome();
QString userConfigHome();

// The Exec value of a desktop entry: the program quoted as the entry format asks, then %u, so that a
// link arrives as one argument whatever it holds.
QString desktopExecLine(const QString& executable);
// The text of the program's link and file entry for the answers given.
QString desktopEntryText(const DesktopAssociations& a);

// Writes or removes what is the program's own to match `a`: its entry, its .ans type and the user's
// defaults that name its entry (defaults naming other programs stay). False when a file could not be
// written; the desktop's tools are run where they are installed, and their absence is no failure.
bool applyDesktopAssociations(const DesktopAssociations& a);

// Starts a program on its own (it outlives this one), with an argument list and never through a shell.
bool startDetachedProgram(const QString& program, const QStringList& arguments, const QString& folder,
                          qint64* pid);
// Whether a program started that way still runs.
bool programStillRunning(qint64 pid);

// The user's default handler of a type or scheme as mimeapps.list records it ("" when none).
QString defaultHandlerOf(const QString& mimeType);

} // namespace velmo
