#pragma once
// Path of a shell special folder by its CSIDL number.

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

inline constexpr int CSIDL_PERSONAL = 5;          // the user's documents
inline constexpr int CSIDL_LOCAL_APPDATA = 28;    // local application data
inline constexpr int CSIDL_COMMON_DOCUMENTS = 46; // the common (public) documents

// The folder's file-system path without trailing separator, at most
// kMaxSpecialFolderPath characters; empty when it cannot be resolved (an
// unknown CSIDL, or a path that is too long).
QString GetSpecialFolderPath(int csidl);

inline constexpr int kMaxSpecialFolderPath = 260;

// True when the desktop names an application that opens files with the
// extension (without dot), asked from its MIME database ("xdg-mime query
// default"); no file is created for the question.
bool IsExtensionAssociated(const QString &aExtension);

// The same question for several extensions in turn, asked in the
// background: aDone(true) on the first extension some application opens,
// aDone(false) when none is; called on aContext's thread, and not at all
// when aContext goes first. A program asks it once its window is up.
void AskExtensionsAssociated(const QStringList &aExtensions, QObject *aContext, std::function<void(bool)> aDone);
