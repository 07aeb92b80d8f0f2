/*
 * Keeps folders, helper program names, toolbar settings, style and projects in step with the
 * per-user registry. Three tables (kFolders, kExePaths, kParameters) tie each value name to a
 * TKVEnv member and its default, and the read and save methods work from them. The folder getters
 * accept a stored path only if it can be written to; the FindAndSet methods add defaults, folder
 * creation and warnings. FindAndSetDataPath has to run before the project methods, because it
 * fills DefaultProject. A stored folder setting that is unusable at the moment is replaced for
 * this run and keeps its registry value.
 */
#include "base/KVEnv.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSysVar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QtGlobal>

using kvplatform::ERegistryException;
using kvplatform::HKEY_CURRENT_USER;
using kvplatform::TKVRegistry;
using kvplatform::TKVRootKey;

namespace {

constexpr const char *kKelvaraFolder = "Kelvara";
constexpr const char *kUsableProbePrefix = "LNQ";

// Folder paths carry a trailing slash so that a file name can be appended directly: "/data"
// becomes "/data/". An empty path stays empty, because a lone slash would mean the root folder.
QString withSlash(QString path) {
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path.append(u'/');
    return path;
}

QString key(const char *k) { return QString::fromLatin1(k); }

// Reads a string or integer for the start-up getters: a value of the wrong
// type is treated as missing (and noted), never raised.
QString readStringOrMissing(const QString &k, const QString &name, const QString &def) {
    try {
        TKVRegistry reg(HKEY_CURRENT_USER, kvplatform::KEY_READ);
        // The value can be looked up only once the key is open, so the order of these tests
        // matters.
        if (!reg.OpenKeyReadOnly(k) || !reg.ValueExists(name))
            return def;
        return reg.ReadString(name);
    } catch (const ERegistryException &e) {
        qWarning("Setting %s\\%s ignored: %s", qPrintable(k), qPrintable(name), e.what());
        return def;
    }
}

int32_t readIntegerOrMissing(const QString &k, const QString &name, int32_t def, bool *found = nullptr) {
    if (found)
        *found = false;
    try {
        TKVRegistry reg(HKEY_CURRENT_USER, kvplatform::KEY_READ);
        if (!reg.OpenKeyReadOnly(k) || !reg.ValueExists(name))
            return def;
        const int32_t v = reg.ReadInteger(name);
        if (found)
            *found = true;
        return v;
    } catch (const ERegistryException &e) {
        qWarning("Setting %s\\%s ignored: %s", qPrintable(k), qPrintable(name), e.what());
        return def;
    }
}

// Folders warned about in this run: each is warned about once.
QSet<QString> &warnedFolders() {
    // The static set is shared by all TKVEnv objects and lasts until the program ends. Its entries
    // are paths in withSlash form, so that both places that use it compare alike.
    static QSet<QString> warned;
    return warned;
}

// Accepts both separators, as a stored path may come from Windows: "C:\Apps\X.exe" gives "X.exe".
// With no separator both searches return -1, and mid(0) gives the whole text.
QString fileNamePart(const QString &path) {
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

// A program name as stored by the Windows generation ("X.exe") or by this
// one ("X").
bool sameProgram(const QString &stored, const QString &name) {
    // The whole text is compared, ignoring case: "x.EXE" matches "X" but "/opt/X" does not. To
    // match a full path, cut it with fileNamePart first.
    return stored.compare(name, Qt::CaseInsensitive) == 0 ||
           stored.compare(name + QStringLiteral(".exe"), Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- project list -----------------------------------------------------------

TKVEnvProjectListItem *TKVEnvProjectList::Get(int index) const {
    // An index outside the list gives nullptr. The list keeps ownership: the pointer stays good
    // when more items are added, but ends when its item is deleted.
    if (index < 0 || index >= Count())
        return nullptr;
    return items_[std::size_t(index)].get();
}

int TKVEnvProjectList::Add(std::unique_ptr<TKVEnvProjectListItem> item) {
    items_.push_back(std::move(item));
    return Count() - 1;
}

// Stores a copy, so the caller's item, such as DefaultProject, stays independent of the list.
int TKVEnvProjectList::Add(const TKVEnvProjectListItem &item) {
    return Add(std::make_unique<TKVEnvProjectListItem>(item));
}

// An index outside the list is ignored. The items after the erased one move down by one, so
// indexes kept elsewhere shift.
void TKVEnvProjectList::Delete(int index) {
    if (index >= 0 && index < Count())
        items_.erase(items_.begin() + index);
}

// ---- free functions ---------------------------------------------------------

QString TextFolderNotCreated() {
    return LangText(QStringLiteral("Der folgende Ordner konnte nicht angelegt werden:\r\n%s\r\n\r\n"
                                   "Bitte pruefen Sie den eingestellten Pfad (existiert das Laufwerk, "
                                   "ist es erreichbar, bestehen Schreibrechte?)."),
                    QStringLiteral("The following folder could not be created:\r\n%s\r\n\r\n"
                                   "Please check the configured path (does the drive exist, is it "
                                   "reachable, are there write permissions?)."));
}

// Begins with line breaks because it is appended to TextFolderNotCreated. Each text holds its own
// "%s", so the two are filled before they are joined.
QString TextDefaultFolderUsed() {
    return LangText(QStringLiteral("\r\n\r\nEs wird voruebergehend der Standardordner verwendet:\r\n%s"),
                    QStringLiteral("\r\n\r\nThe default folder is used temporarily:\r\n%s"));
}

namespace {
// Fills the one "%s" of a text (the texts hold no other format character).
QString formatS(const QString &text, const QString &arg) {
    // Only the first "%s" is replaced and the argument goes in as it is, so a percent sign in a
    // folder name is not taken for a format.
    QString out = text;
    const qsizetype at = out.indexOf(QLatin1String("%s"));
    if (at >= 0)
        out.replace(at, 2, arg);
    return out;
}
} // namespace

// Without a QApplication a message box cannot be shown, and on the offscreen platform nobody could
// close it, so the text goes to the log there.
void ShowFolderWarning(const QString &text) {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() == QLatin1String("offscreen")) {
        qWarning("%s", qPrintable(text));
        return;
    }
    ShowMsgDlg(text, mtWarning, {mbOK});
}

// Tests by doing: a missing folder is created with its parents and stays, then a temporary file is
// opened in it. True therefore means that the folder exists and could be written to at that
// moment. An empty path is refused.
bool IsFolderUsable(const QString &path) {
    if (path.isEmpty())
        return false;
    QString folder = path;
    // Trailing slashes are cut because the probe's name adds its own; the size test keeps "/"
    // itself.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        return false;
    if (!dir.exists())
        return false;
    // Existence says nothing about write access, for instance on a read-only mount, so a file is
    // really created. QTemporaryFile turns the XXXXXX into a unique name and so does not touch
    // existing files.
    QTemporaryFile probe(folder + u'/' + QLatin1String(kUsableProbePrefix) + QStringLiteral("XXXXXX"));
    return probe.open(); // removed again when `probe` goes
}

// The result of mkpath is not used: what counts is that a folder stands at the path afterwards.
// Unlike IsFolderUsable, this does not test writing. An empty `warn` sends the text to
// ShowFolderWarning.
bool CreateFolderOrWarn(const QString &path, const std::function<void(const QString &)> &warn) {
    QDir().mkpath(path);
    if (QFileInfo(path).isDir())
        return true;
    const QString text = formatS(TextFolderNotCreated(), path);
    if (warn)
        warn(text);
    else
        ShowFolderWarning(text);
    return false;
}

QString SpecialFolderSubPath(int csidl, const QString &sub) {
    // The inner withSlash separates the special folder from kKelvaraFolder, and the outer one
    // closes the result, so a sub-folder "Data" ends as "Data/", the form in which the path
    // members are kept.
    return withSlash(withSlash(GetSpecialFolderPath(csidl)) + QLatin1String(kKelvaraFolder) + u'/' + sub);
}

QString DocumentsSubPath(const QString &sub) { return SpecialFolderSubPath(CSIDL_PERSONAL, sub); }

QString LocalAppDataSubPath(const QString &sub) { return SpecialFolderSubPath(CSIDL_LOCAL_APPDATA, sub); }

QString DefaultExportPath() { return DocumentsSubPath(QStringLiteral("Export")); }

// The alternative is probed, and created if missing, only when the first path fails. The local
// temporary folder is the last resort and is returned without a probe.
QString SelectUsableFolder(const QString &path, const QString &alternative) {
    if (IsFolderUsable(path))
        return withSlash(path);
    if (IsFolderUsable(alternative))
        return withSlash(alternative);
    return LocalAppDataSubPath(QStringLiteral("Temp"));
}

// ---- TKVEnv -----------------------------------------------------------------

struct TKVEnv::FolderSpec {
    const char *valueName;
    QString TKVEnv::*field;
    // A function and not a string, so that the special folder is looked up when a default is
    // needed and not while the static table is being built.
    std::function<QString()> defaultFolder;
    // Rows that name no key use the current set-up key; only the two V7 rows name another.
    const char *keyName = kvenv::kSetupKey;
};

namespace {
const TKVEnv::FolderSpec *folderSpec(int which);
} // namespace

// Starts with empty folders and default program names; nothing is read from the registry until a
// method asks for it.
TKVEnv::TKVEnv(QObject *aOwner) : QObject(aOwner) { Clear(); }

TKVEnv::~TKVEnv() = default;

namespace {
// One row for each helper program: registry value, member, and the name used when nothing is
// stored. Clear, GetExePathsFromRegistry and SaveExePathsToRegistry all loop over the table, so a
// new row is reset, read and saved without further code.
struct ExePath {
    const char *valueName;
    QString TKVEnv::*field;
    const char *defaultName;
};

// The program paths in the order they are read and saved.
const ExePath kExePaths[] = {
    {"PathToDatabaseExeFile", &TKVEnv::sPathExeDatabase, "LimnoroNG.DevManager"},
    {"PathToConnectExeFile", &TKVEnv::sPathExeConnect, "LimnoroNG.Connect"},
    {"PathToPellamExeFile", &TKVEnv::sPathExePellam, "LimnoroNG.Pellam"},
    {"PathToProbesExeFile", &TKVEnv::sPathExeProbes, "LimnoroNG.Probe"},
    {"PathToMDL_V2_ExeFile", &TKVEnv::sPathExeMDLV2, "LimnoroNG.MultiV2"},
    {"PathToMDL_V3_ExeFile", &TKVEnv::sPathExeMDLV3, "LimnoroNG.MDL_V3"},
    {"PathToCalibExeFile", &TKVEnv::sPathExeCalib, "LimnoroNG.Calib"},
    {"PathToHandheldExeFile", &TKVEnv::sPathExeHandheld, "LimnoroNG.Android"},
    {"PathToSetupExeFile", &TKVEnv::sPathExeSetup, "LimnoroNG.Setup"},
    {"PathToKdlViewerExeFile", &TKVEnv::sPathExeKdlViewer, "LimnoroNG.Viewer.KDL"},
    {"PathToMdlViewerExeFile", &TKVEnv::sPathExeMdlViewer, "LimnoroNG.Viewer.MDL"},
    {"PathToTextEditorExeFile", &TKVEnv::sPathExeTextEditor, "xdg-open"},
};

// Registry markers: a value other than 0 means that the one-time change of this program's name has
// been done for the user.
constexpr const char *kMdlV2Migrated = "MdlV2ExeMigratedToMultiV2";
constexpr const char *kHandheldMigrated = "HandheldExeMigratedToAndroid";
constexpr const char *kOldMdlV2Name = "LimnoroNG.MDL_V2";
constexpr const char *kOldHandheldName = "LimnoroNG.Handheld";

struct Parameter {
    const char *valueName;
    int32_t TKVEnv::*field;
    int32_t readDefault;  // when missing from the settings
    int32_t clearDefault; // after Clear
};

// The two defaults differ for the positions of the graph bars: Clear sets 0, while reading from an
// empty registry gives 1.
const Parameter kParameters[] = {
    {"ColorGroup", &TKVEnv::iColorGroup, 1, 1},
    {"MainToolBarSize", &TKVEnv::iMainToolBarSize, 2, 2},
    {"GraphToolBarSize", &TKVEnv::iGraphToolBarSize, 2, 2},
    {"GraphListToolBarSize", &TKVEnv::iGraphListBarSize, 2, 2},
    {"MainToolBarPos", &TKVEnv::iMainToolBarPos, 1, 1},
    {"GraphToolBarPos", &TKVEnv::iGraphToolBarPos, 1, 0},
    {"GraphListToolBarPos", &TKVEnv::iGraphListBarPos, 1, 0},
};

// Each value is the index of its row in kFolders, so both must keep the same order: fExport is 4,
// and kFolders[4] is the "PathToExportDir" row.
enum FolderId { fData, fSetup, fAscii, fImport, fExport, fTemp, fStyles, fDataV7, fSetupV7 };

// The last two rows have their own key and an empty default; they serve the V7 getters, and no
// Save or FindAndSet method uses them.
const TKVEnv::FolderSpec kFolders[] = {
    {"PathToDataDir", &TKVEnv::sPathData, [] { return DocumentsSubPath(QStringLiteral("Data")); }},
    {"PathToSetupDir", &TKVEnv::sPathSetup, [] { return DocumentsSubPath(QStringLiteral("Setup")); }},
    {"PathToAsciiDir", &TKVEnv::sPathAscii, [] { return DocumentsSubPath(QStringLiteral("Text")); }},
    {"PathToImportDir", &TKVEnv::sPathImport, [] { return DocumentsSubPath(QStringLiteral("Import")); }},
    {"PathToExportDir", &TKVEnv::sPathExport, [] { return DocumentsSubPath(QStringLiteral("Export")); }},
    {"PathToTempDir", &TKVEnv::sPathTemp, [] { return LocalAppDataSubPath(QStringLiteral("Temp")); }},
    {"PathToStylesDir", &TKVEnv::sPathStyles,
     [] { return SpecialFolderSubPath(CSIDL_COMMON_DOCUMENTS, QStringLiteral("Styles")); }},
    {"PathData", &TKVEnv::sPathDataV7, [] { return QString(); }, kvenv::kSetupKeyV7},
    {"PathSetup", &TKVEnv::sPathSetupV7, [] { return QString(); }, kvenv::kSetupKeyV7},
};

const TKVEnv::FolderSpec *folderSpec(int which) { return &kFolders[which]; }
} // namespace

// Resets members only. The registry, DefaultProject, ActiveProject and ProjectList are left as
// they are.
void TKVEnv::Clear() {
    for (QString *f : {&sPathData, &sPathDataV7, &sPathSetup, &sPathSetupV7, &sPathAscii, &sPathImport, &sPathExport,
                       &sPathTemp, &sPathProgram, &sPathStyles, &sStyleFilePath, &sStyleName})
        f->clear();
    for (const ExePath &e : kExePaths)
        this->*e.field = QString::fromLatin1(e.defaultName);
    for (const Parameter &p : kParameters)
        this->*p.field = p.clearDefault;
}

// A missing key or value gives aDefault. Unlike readStringOrMissing, this lets an
// ERegistryException reach the caller, for example for a value of the wrong type.
QString TKVEnv::ReadStringFromRegistry(TKVRootKey aRoot, const QString &k, const QString &aValue,
                                       const QString &aDefault) const {
    TKVRegistry reg(aRoot, kvplatform::KEY_READ);
    if (!reg.KeyExists(k) || !reg.OpenKeyReadOnly(k) || !reg.ValueExists(aValue))
        return aDefault;
    return reg.ReadString(aValue);
}

int32_t TKVEnv::ReadIntegerFromRegistry(TKVRootKey aRoot, const QString &k, const QString &aValue,
                                        int32_t aDefault) const {
    TKVRegistry reg(aRoot, kvplatform::KEY_READ);
    if (!reg.KeyExists(k) || !reg.OpenKeyReadOnly(k) || !reg.ValueExists(aValue))
        return aDefault;
    return reg.ReadInteger(aValue);
}

// Creates the key when it is missing. Failure is thrown, not returned, so callers that must go on
// have to catch it.
void TKVEnv::WriteStringToRegistry(TKVRootKey aRoot, const QString &k, const QString &aValue,
                                   const QString &aString) const {
    TKVRegistry reg(aRoot, kvplatform::KEY_ALL_ACCESS);
    if (!reg.OpenKey(k, true))
        throw ERegistryException(QStringLiteral("Failed to create key %1").arg(k).toStdString());
    reg.WriteString(aValue, aString);
}

void TKVEnv::WriteIntegerToRegistry(TKVRootKey aRoot, const QString &k, const QString &aValue, int32_t aInteger) const {
    TKVRegistry reg(aRoot, kvplatform::KEY_ALL_ACCESS);
    if (!reg.OpenKey(k, true))
        throw ERegistryException(QStringLiteral("Failed to create key %1").arg(k).toStdString());
    reg.WriteInteger(aValue, aInteger);
}

// Returns the path with its slash when the folder is usable, else an empty string, which getPath
// takes as failure. The check creates a missing folder on the way.
QString TKVEnv::CheckPath(const QString &aPath) const {
    if (aPath.isEmpty())
        return QString();
    const QString path = withSlash(aPath);
    return IsFolderUsable(path) ? path : QString();
}

// The member is overwritten in either case, so after false it is empty even if it held a path
// before. False covers both a missing setting and an unusable folder; resolveFolder tells the two
// apart.
bool TKVEnv::getPath(const FolderSpec &folderDef) {
    const QString stored = readStringOrMissing(key(folderDef.keyName), key(folderDef.valueName), QString());
    this->*folderDef.field = CheckPath(stored);
    return !(this->*folderDef.field).isEmpty();
}

bool TKVEnv::GetDataPathFromRegistry() { return getPath(*folderSpec(fData)); }
bool TKVEnv::GetSetupPathFromRegistry() { return getPath(*folderSpec(fSetup)); }
bool TKVEnv::GetAsciiPathFromRegistry() { return getPath(*folderSpec(fAscii)); }
bool TKVEnv::GetImportPathFromRegistry() { return getPath(*folderSpec(fImport)); }
bool TKVEnv::GetExportPathFromRegistry() { return getPath(*folderSpec(fExport)); }
bool TKVEnv::GetTempPathFromRegistry() { return getPath(*folderSpec(fTemp)); }
bool TKVEnv::GetStylesPathFromRegistry() { return getPath(*folderSpec(fStyles)); }
bool TKVEnv::GetDataPathV7FromRegistry() { return getPath(*folderSpec(fDataV7)); }
bool TKVEnv::GetSetupPathV7FromRegistry() { return getPath(*folderSpec(fSetupV7)); }

// A file without a name, or a name without a file, counts as no active style, though the members
// keep what was found.
bool TKVEnv::GetActiveStyleFromRegistry() {
    sStyleFilePath = readStringOrMissing(key(kvenv::kSetupKey), QStringLiteral("PathToStyleFile"), QString());
    sStyleName = readStringOrMissing(key(kvenv::kSetupKey), QStringLiteral("StyleName"), QString());
    return !sStyleFilePath.isEmpty() && !sStyleName.isEmpty();
}

// Reads the program paths, replaces outdated names and writes such changes back. A missing value
// takes its default, so the result is false only when an empty text is stored.
bool TKVEnv::GetExePathsFromRegistry() {
    const QString setup = key(kvenv::kSetupKey);
    bool allSet = true;
    for (const ExePath &e : kExePaths) {
        QString &path = this->*e.field;
        path = readStringOrMissing(setup, key(e.valueName), QString::fromLatin1(e.defaultName));
        if (e.field == &TKVEnv::sPathExeMDLV2) {
            if (readIntegerOrMissing(setup, key(kMdlV2Migrated), 0) == 0) {
                // Only the bare old name, with or without ".exe", is replaced; a value with a
                // folder in front is kept.
                if (sameProgram(path, key(kOldMdlV2Name))) {
                    path = QString::fromLatin1(e.defaultName);
                    WriteStringToRegistry(HKEY_CURRENT_USER, setup, key(e.valueName), path);
                }
                // Set whether or not the name was changed, so the test is made once. It is written
                // after the path: if saving the path throws, the step is tried again at the next
                // read.
                WriteIntegerToRegistry(HKEY_CURRENT_USER, setup, key(kMdlV2Migrated), 1);
            }
        } else if (e.field == &TKVEnv::sPathExeHandheld) {
            // Unlike the block above, this replaces the stored path whatever it holds, once for
            // each user.
            if (readIntegerOrMissing(setup, key(kHandheldMigrated), 0) == 0) {
                path = QString::fromLatin1(e.defaultName);
                WriteStringToRegistry(HKEY_CURRENT_USER, setup, key(e.valueName), path);
                WriteIntegerToRegistry(HKEY_CURRENT_USER, setup, key(kHandheldMigrated), 1);
            }
            // Runs at every call, whatever the marker says, and looks at the file name alone, so
            // the old name is replaced with or without a folder in front.
            if (sameProgram(fileNamePart(path), key(kOldHandheldName))) {
                path = QString::fromLatin1(e.defaultName);
                WriteStringToRegistry(HKEY_CURRENT_USER, setup, key(e.valueName), path);
            }
        }
        allSet = allSet && !path.isEmpty();
    }
    return allSet;
}

// True in every case, since a missing or mistyped value simply takes its readDefault.
bool TKVEnv::GetParametersFromRegistry() {
    for (const Parameter &p : kParameters)
        this->*p.field = readIntegerOrMissing(key(kvenv::kSetupKey), key(p.valueName), p.readDefault);
    return true;
}

namespace {
// Writes the member as it stands, so the caller has to decide whether a temporary default may
// reach the registry.
void saveFolder(const TKVEnv &env, const TKVEnv::FolderSpec &folderDef) {
    env.WriteStringToRegistry(HKEY_CURRENT_USER, key(folderDef.keyName), key(folderDef.valueName),
                              env.*folderDef.field);
}
} // namespace

void TKVEnv::SaveDataPathToRegistry() { saveFolder(*this, *folderSpec(fData)); }
void TKVEnv::SaveSetupPathToRegistry() { saveFolder(*this, *folderSpec(fSetup)); }
void TKVEnv::SaveAsciiPathToRegistry() { saveFolder(*this, *folderSpec(fAscii)); }
void TKVEnv::SaveImportPathToRegistry() { saveFolder(*this, *folderSpec(fImport)); }
void TKVEnv::SaveExportPathToRegistry() { saveFolder(*this, *folderSpec(fExport)); }
void TKVEnv::SaveTempPathToRegistry() { saveFolder(*this, *folderSpec(fTemp)); }
void TKVEnv::SaveStylesPathToRegistry() { saveFolder(*this, *folderSpec(fStyles)); }

void TKVEnv::SaveActiveStyleToRegistry() {
    WriteStringToRegistry(HKEY_CURRENT_USER, key(kvenv::kSetupKey), QStringLiteral("PathToStyleFile"), sStyleFilePath);
    WriteStringToRegistry(HKEY_CURRENT_USER, key(kvenv::kSetupKey), QStringLiteral("StyleName"), sStyleName);
}

void TKVEnv::SaveExePathsToRegistry() {
    for (const ExePath &e : kExePaths)
        WriteStringToRegistry(HKEY_CURRENT_USER, key(kvenv::kSetupKey), key(e.valueName), this->*e.field);
}

void TKVEnv::SaveParametersToRegistry() {
    for (const Parameter &p : kParameters)
        WriteIntegerToRegistry(HKEY_CURRENT_USER, key(kvenv::kSetupKey), key(p.valueName), this->*p.field);
}

// The writes throw on failure, so the run stops at the first value that cannot be saved and the
// later ones keep their old state. The projects are not included; they have write methods of their
// own.
void TKVEnv::SaveToRegistry() {
    SaveDataPathToRegistry();
    SaveSetupPathToRegistry();
    SaveAsciiPathToRegistry();
    SaveImportPathToRegistry();
    SaveExportPathToRegistry();
    SaveTempPathToRegistry();
    SaveStylesPathToRegistry();
    SaveActiveStyleToRegistry();
    SaveExePathsToRegistry();
    SaveParametersToRegistry();
}

// An OnWarning handler takes over the text completely; ShowFolderWarning is used only when none is
// set.
void TKVEnv::warn(const QString &text) {
    if (OnWarning)
        OnWarning(text);
    else
        ShowFolderWarning(text);
}

// Getter, then the default: a missing or empty setting is replaced by the
// default and saved; a stored folder that is not usable now gives the default
// for this run only (`temporary`), warned about once, and is kept.
bool TKVEnv::resolveFolder(const FolderSpec &folderDef, bool &temporary) {
    QString &field = this->*folderDef.field;
    temporary = false;
    if (getPath(folderDef))
        return true;
    const QString def = folderDef.defaultFolder();
    // Read a second time because getPath turns both a missing setting and an unusable folder into
    // the same empty member.
    const QString stored = readStringOrMissing(key(folderDef.keyName), key(folderDef.valueName), QString());
    field = def;
    // Nothing readable is stored, so saving the default overwrites no folder choice. `temporary`
    // stays false, which lets the callers save as well.
    if (stored.isEmpty()) {
        saveFolder(*this, folderDef);
        return false;
    }
    temporary = true;
    // With the slash added, "/a" and "/a/" count as the same folder and give one warning.
    const QString folder = withSlash(stored);
    if (!warnedFolders().contains(folder)) {
        warnedFolders().insert(folder);
        warn(formatS(TextFolderNotCreated(), folder) + formatS(TextDefaultFolderUsed(), def));
    }
    return false;
}

void TKVEnv::FindAndSetProgramPath() { sPathProgram = withSlash(QCoreApplication::applicationDirPath()); }

// Does for the data folder what findAndSet does for the others, and also fills DefaultProject, on
// which the project methods depend.
void TKVEnv::FindAndSetDataPath() {
    const FolderSpec &folderDef = *folderSpec(fData);
    bool temporary = false;
    resolveFolder(folderDef, temporary);
    sPathData = withSlash(sPathData);
    // A usable stored folder exists by now, since the probe creates it, so this branch serves a
    // default folder that is not there yet.
    if (!QFileInfo(sPathData).isDir()) {
        const QString def = withSlash(folderDef.defaultFolder());
        if (QDir().mkpath(sPathData)) {
            // A temporary default is not saved, so the stored folder is tried again at the next
            // start.
            if (!temporary)
                SaveDataPathToRegistry();
        } else {
            warn(formatS(TextFolderNotCreated(), sPathData) + formatS(TextDefaultFolderUsed(), def));
            sPathData = def;
            QDir().mkpath(sPathData);
            if (!temporary)
                SaveDataPathToRegistry();
        }
    }
    // Taken once sPathData is settled and before FindAndSetActiveProject can point it elsewhere,
    // so the default project keeps the data folder itself.
    DefaultProject = {QString::fromLatin1(kDefaultProjectName), sPathData, QString()};
}

// When the folder cannot be created, the user is warned, the member still holds the path and the
// registry is left alone.
void TKVEnv::findAndSet(const FolderSpec &folderDef) {
    QString &field = this->*folderDef.field;
    bool temporary = false;
    resolveFolder(folderDef, temporary);
    field = withSlash(field);
    if (!QFileInfo(field).isDir()) {
        // Creation comes first in the condition, so it is tried for a temporary default too;
        // saving needs both success and a lasting value. The lambda sends the warning through
        // OnWarning when that is set.
        if (CreateFolderOrWarn(field, [this](const QString &t) { warn(t); }) && !temporary)
            saveFolder(*this, folderDef);
    }
}

void TKVEnv::FindAndSetSetupPath() { findAndSet(*folderSpec(fSetup)); }
void TKVEnv::FindAndSetAsciiPath() { findAndSet(*folderSpec(fAscii)); }
void TKVEnv::FindAndSetImportPath() { findAndSet(*folderSpec(fImport)); }
void TKVEnv::FindAndSetExportPath() { findAndSet(*folderSpec(fExport)); }
void TKVEnv::FindAndSetTempPath() { findAndSet(*folderSpec(fTemp)); }
void TKVEnv::FindAndSetStylesPath() { findAndSet(*folderSpec(fStyles)); }

// Needs FindAndSetDataPath before it, which supplies DefaultProject and sPathData. Afterwards
// sPathData is the folder of the active project, which may differ from the stored data folder.
void TKVEnv::FindAndSetActiveProject() {
    ReadActiveProjectFromRegistry();
    // A stored entry without a readable name counts as no project. sPathData can stay, as the
    // default project was made from it.
    if (ActiveProject.sName.isEmpty()) {
        ActiveProject = DefaultProject;
        return;
    }
    sPathData = withSlash(ActiveProject.sPath);
    if (!IsFolderUsable(sPathData)) {
        // The project's folder is not reachable now: the default project for
        // this run, the stored active project stays for the next one.
        const QString folder = sPathData;
        // The set is shared with resolveFolder, so a folder already reported there is not reported
        // again here.
        if (!warnedFolders().contains(folder)) {
            warnedFolders().insert(folder);
            warn(formatS(TextFolderNotCreated(), folder) + formatS(TextDefaultFolderUsed(), DefaultProject.sPath));
        }
        ActiveProject = DefaultProject;
        sPathData = withSlash(DefaultProject.sPath);
    }
}

// Changes the members only; SaveActiveStyleToRegistry makes the choice last.
void TKVEnv::SetActiveStyle(const QString &aName, const QString &aFilePath) {
    sStyleName = aName;
    sStyleFilePath = aFilePath;
}

namespace {
// A base "P" gives "P_0", "P_1" and so on for list entries and "P_ACTIVE" for kActiveProjectIndex.
// The active project is thus stored as a separate copy beside the list.
QString projectKeyName(const QString &base, int index) {
    return index == kvenv::kActiveProjectIndex ? base + QStringLiteral("_ACTIVE")
                                               : base + QStringLiteral("_%1").arg(index);
}
} // namespace

// Returns nullptr when the project's key is missing. An existing key gives an item even if some of
// its values are absent; those fields are then empty.
std::unique_ptr<TKVEnvProjectListItem> TKVEnv::ReadProjectItemFromRegistry(TKVRootKey aRoot, const QString &k,
                                                                           int aIndex) const {
    TKVRegistry reg(aRoot, kvplatform::KEY_READ);
    const QString name = projectKeyName(k, aIndex);
    if (!reg.KeyExists(name) || !reg.OpenKeyReadOnly(name))
        return nullptr;
    auto item = std::make_unique<TKVEnvProjectListItem>();
    // Each value is read under its own try, so one of the wrong type is logged and left empty
    // without losing the other two.
    auto read = [&](const QString &value) {
        try {
            return reg.ValueExists(value) ? reg.ReadString(value) : QString();
        } catch (const ERegistryException &e) {
            qWarning("Setting %s\\%s ignored: %s", qPrintable(name), qPrintable(value), e.what());
            return QString();
        }
    };
    item->sName = read(QStringLiteral("Name"));
    item->sPath = withSlash(read(QStringLiteral("Path")));
    item->sInfo = read(QStringLiteral("Info"));
    return item;
}

void TKVEnv::WriteProjectItemToRegistry(TKVRootKey aRoot, const QString &k, int aIndex,
                                        const TKVEnvProjectListItem &aItem) const {
    TKVRegistry reg(aRoot, kvplatform::KEY_ALL_ACCESS);
    const QString name = projectKeyName(k, aIndex);
    if (!reg.OpenKey(name, true))
        throw ERegistryException(QStringLiteral("Failed to create key %1").arg(name).toStdString());
    reg.WriteString(QStringLiteral("Name"), aItem.sName);
    reg.WriteString(QStringLiteral("Path"), aItem.sPath);
    reg.WriteString(QStringLiteral("Info"), aItem.sInfo);
}

void TKVEnv::ReadProjectListFromRegistry() {
    ProjectList.Clear();
    int n = readIntegerOrMissing(key(kvenv::kProjectsKey), key(kvenv::kNumOfProjects), 0);
    // The limit keeps a damaged count from sending the loop through a huge number of keys.
    if (n > kvenv::kMaxProjects) {
        qWarning("Setting %s\\%s = %d read as %d", kvenv::kProjectsKey, kvenv::kNumOfProjects, n, kvenv::kMaxProjects);
        n = kvenv::kMaxProjects;
    }
    // A missing, zero or negative count gives a list with just the default project, which
    // FindAndSetDataPath must have filled.
    if (n <= 0) {
        ProjectList.Add(DefaultProject);
        return;
    }
    // Missing keys are skipped, so the list can be shorter than n and its indexes can differ from
    // the key numbers: with n = 3 and only keys 0 and 2 present, key 2 becomes entry 1.
    for (int i = 0; i < n; ++i)
        if (auto item = ReadProjectItemFromRegistry(HKEY_CURRENT_USER, key(kvenv::kProjectKey), i))
            ProjectList.Add(std::move(item));
}

// Numbers the entries anew from 0. Going from 5 projects to 3 leaves keys 3 and 4 in the registry,
// but the stored count keeps them from being read.
void TKVEnv::WriteProjectListToRegistry() {
    WriteIntegerToRegistry(HKEY_CURRENT_USER, key(kvenv::kProjectsKey), key(kvenv::kNumOfProjects),
                           ProjectList.Count());
    for (int i = 0; i < ProjectList.Count(); ++i)
        WriteProjectItemToRegistry(HKEY_CURRENT_USER, key(kvenv::kProjectKey), i, *ProjectList.Get(i));
}

void TKVEnv::ReadActiveProjectFromRegistry() {
    auto item = ReadProjectItemFromRegistry(HKEY_CURRENT_USER, key(kvenv::kProjectKey), kvenv::kActiveProjectIndex);
    if (item) {
        ActiveProject = *item;
        ActiveProject.sPath = withSlash(ActiveProject.sPath);
        // The default project follows the data folder: whatever path is stored for it gives way to
        // the present sPathData.
        if (ActiveProject.sName == QLatin1String(kDefaultProjectName))
            ActiveProject.sPath = sPathData;
    } else {
        ActiveProject = DefaultProject;
    }
    // Written back at once, so that an active project is stored after the first run and the
    // default project's path is up to date. Because of this write, the method can throw although
    // it reads.
    WriteActiveProjectToRegistry();
}

void TKVEnv::WriteActiveProjectToRegistry() {
    WriteProjectItemToRegistry(HKEY_CURRENT_USER, key(kvenv::kProjectKey), kvenv::kActiveProjectIndex, ActiveProject);
}

// Takes over a V7 folder only where the current setting gives no usable one, separately for data
// and set-up. It has to run before FindAndSetDataPath and FindAndSetSetupPath: these save a
// default when nothing is stored, and the getters then find that one.
void TKVEnv::ConvertFromV7() {
    if (!GetDataPathFromRegistry()) {
        const QString v7 =
            CheckPath(readStringOrMissing(key(kvenv::kSetupKeyV7), QStringLiteral("PathData"), QString()));
        if (!v7.isEmpty()) {
            sPathData = v7;
            SaveDataPathToRegistry();
        }
    }
    if (!GetSetupPathFromRegistry()) {
        const QString v7 =
            CheckPath(readStringOrMissing(key(kvenv::kSetupKeyV7), QStringLiteral("PathSetup"), QString()));
        if (!v7.isEmpty()) {
            sPathSetup = v7;
            SaveSetupPathToRegistry();
        }
    }
}

// Asks only whether a data folder is stored; unlike the getters, it neither probes nor creates the
// folder.
bool TKVEnv::IsV7Available() const {
    return !readStringOrMissing(key(kvenv::kSetupKeyV7), QStringLiteral("PathData"), QString()).isEmpty();
}

// Also true once FindAndSetDataPath has saved its default, so to recognise a first run, ask before
// calling that.
bool TKVEnv::IsV8Available() const {
    return !readStringOrMissing(key(kvenv::kSetupKey), QStringLiteral("PathToDataDir"), QString()).isEmpty();
}
