/*
 * Reads the hub's command line into a record and derives the file names and paths of one recording
 * from its device file name. Both jobs are driven by a policy record, so the viewers share the
 * code and differ only in data. The device name is checked before anything is built from it, and
 * the result is handed over only once every path has been looked up.
 */
#include "conversion/KVViewerFileSet.h"

#include "base/KVFileTools.h"

namespace {

// Only the argument is upper-cased, so key must be given in upper case. "prjname=Lake" matches
// "PRJNAME=" and leaves "Lake" with its letters unchanged; without a match value is not touched.
bool TakeKey(const QString &arg, const char *key, QString &value) {
    const QString k = QString::fromLatin1(key);
    if (arg.size() < k.size() || arg.left(k.size()).toUpper() != k)
        return false;
    value = arg.mid(k.size());
    return true;
}

QString Unquote(const QString &v) {
    // The size test keeps a lone quote, which both starts and ends the text, from being taken as a
    // pair.
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        return v.mid(1, v.size() - 2);
    return v;
}

} // namespace

TKVViewerCommandLine ParseViewerCommandLine(const QStringList &aArgs, const TKVViewerArgsPolicy &aPolicy) {
    TKVViewerCommandLine c;
    for (const QString &a : aArgs) {
        c.Parameters += a + QLatin1Char(' ');
        QString v;
        // Both lambdas read v by reference, so they may be called only after TakeKey has filled
        // it.
        const auto value = [&] { return aPolicy.UnquoteValues ? Unquote(v) : v; };
        const auto text = [&] { return aPolicy.UpperTexts ? value().toUpper() : value(); };
        if (TakeKey(a, "ADMIN=", v))
            c.IsAdmin = value().toUpper() == QStringLiteral("TRUE");
        else if (TakeKey(a, "DEV=", v))
            c.sNameDEV = value().toUpper();
        else if (TakeKey(a, "PRJROOT=", v)) {
            QString path = value();
            c.sPrjPath = IncludeBackslash(path);
        } else if (TakeKey(a, "PRJNAME=", v))
            c.sPrjName = text();
        else if (TakeKey(a, "PRJINFO=", v))
            c.sPrjInfo = text();
    }
    return c;
}

bool IsViewerDevFileName(const QString &aName, QChar aDevLetter) {
    // Separators are refused first, so a name cannot lead out of the folders built from it later.
    if (aName.contains(QLatin1Char('/')) || aName.contains(QLatin1Char('\\')) || !IsDevFileName(aName))
        return false;
    return aDevLetter.isNull() || (aName.size() >= 2 && aName.at(1).toUpper() == aDevLetter.toUpper());
}

bool MakeRecordingFiles(const QString &aRoot, const QString &aNameDEV, const TKVRecordingNamesPolicy &aPolicy,
                        TKVRecordingFiles &aFiles) {
    if (!IsViewerDevFileName(aNameDEV, aPolicy.DevLetter))
        return false;
    QString root = aRoot;
    IncludeBackslash(root);
    TKVRecordingFiles r;
    r.Root = root;
    r.NameDEV = aNameDEV.toUpper();
    // Begins with the character that IsViewerDevFileName compares with the device letter, so the
    // derived names carry that letter too.
    const QString id = r.NameDEV.mid(1, 7);
    r.NameData = QStringLiteral("D") + id + aPolicy.DataExt;
    r.NameFDL = QStringLiteral("D") + id + QStringLiteral(".FDL");
    r.NameLOG = QStringLiteral("L") + id + QStringLiteral(".LOG");
    r.NameGRP = QStringLiteral("G") + id + aPolicy.GraphExt;
    r.NameGRPMng = QStringLiteral("G") + id + QStringLiteral("_MNG") + aPolicy.GraphExt;
    if (aPolicy.WithOptions) {
        r.NameOPT = QStringLiteral("O") + id + QStringLiteral(".XML");
        r.NameOPTMng = QStringLiteral("O") + id + QStringLiteral("_MNG.XML");
    }
    try {
        const QString devFolder = root + DevFolderOfFileName(r.NameDEV) + QLatin1Char('/');
        const QString recFolder = root + RecFolderOfFileName(r.NameDEV) + QLatin1Char('/');
        const auto at = [](const QString &folder, const QString &name) {
            // Without option files their names are empty; the path then stays empty instead of
            // resolving to the folder itself.
            return name.isEmpty() ? QString() : ResolvePathNoCase(folder + name);
        };
        // The device file lies in the device folder, the others in the recording folder.
        r.DEV = at(devFolder, r.NameDEV);
        r.Data = at(recFolder, r.NameData);
        r.FDL = at(recFolder, r.NameFDL);
        r.LOG = at(recFolder, r.NameLOG);
        r.GRP = at(recFolder, r.NameGRP);
        r.GRPMng = at(recFolder, r.NameGRPMng);
        r.OPT = at(recFolder, r.NameOPT);
        r.OPTMng = at(recFolder, r.NameOPTMng);
    } catch (const EKVFileError &) {
        return false;
    }
    aFiles = r;
    return true;
}
