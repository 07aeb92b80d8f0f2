/*
 * Holds what is common to the kinds of handheld: the check of file names, the texts for skipped
 * files and failures, and the basic device information. The functions keep no state, and GetInfo
 * gets its values from the virtual methods of the concrete device.
 */
#include "programs/handheld/Device.h"

#include "base/KVLocalization.h"
#include "platform/KVRegistry.h"
#include "platform/Portable.h"

namespace Android {

bool IsSafeHandheldName(const QString &aName) {
    if (aName.isEmpty() || aName == QLatin1String(".") || aName == QLatin1String(".."))
        return false;
    for (const QChar c : aName) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return false;
        // Catches NUL, tab, line breaks and DEL; letters beyond ASCII pass, so "Köln.txt" is
        // accepted.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

QString SkipReasonLogText(kvplatform::TSkipReason aReason) {
    switch (aReason) {
    case kvplatform::TSkipReason::SymbolicLink: return QStringLiteral("symbolic link, not followed");
    case kvplatform::TSkipReason::NotRegularFile: return QStringLiteral("not a regular file");
    case kvplatform::TSkipReason::NameNotUtf8: return QStringLiteral("name is not UTF-8");
    }
    // Reached only for a value outside the cases above. Without a default branch, the compiler can
    // warn when a new reason is not handled.
    return QString();
}

QString SkipReasonText(kvplatform::TSkipReason aReason) {
    switch (aReason) {
    case kvplatform::TSkipReason::SymbolicLink:
        return LangText(QStringLiteral("symbolische Verknüpfung"), QStringLiteral("symbolic link"));
    case kvplatform::TSkipReason::NotRegularFile:
        return LangText(QStringLiteral("keine gewöhnliche Datei"), QStringLiteral("not a regular file"));
    case kvplatform::TSkipReason::NameNotUtf8:
        return LangText(QStringLiteral("Name nicht in UTF-8"), QStringLiteral("name not in UTF-8"));
    }
    return QString();
}

QString ExceptionText(const std::exception &e) {
    // Stays in place for types not tested below, so a std::bad_alloc is logged as "Exception: "
    // and its message.
    const char *cls = "Exception";
    if (dynamic_cast<const EHandheldError *>(&e))
        cls = "EHandheldError";
    else if (dynamic_cast<const kvplatform::PortableError *>(&e))
        cls = "PortableError";
    else if (dynamic_cast<const kvplatform::ERegistryException *>(&e))
        cls = "ERegistryException";
    return QString::fromLatin1(cls) + QStringLiteral(": ") + QString::fromUtf8(e.what());
}

// Appends to ALines without clearing it, so lines already there are kept.
void THandheldDevice::GetInfo(QStringList &ALines) const {
    ALines << QStringLiteral("Device: ") + DisplayName() << QStringLiteral("Connection: ") + ConnectionType()
           << QStringLiteral("Data folder: ") + DataFolderName();
}

} // namespace Android
