/*
 * Answers the questions the project dialogs ask, without any widget: how a project reads in a
 * list, which folder a name leads to and whether a project may leave the list. The functions keep
 * no state of their own, and ReadStoredActiveProject alone changes its argument.
 * ProposedProjectPath builds on ProjectFolderNameProblem, where an empty text means the name is
 * fit, and CanDeleteProject builds on IsSameProject.
 */
#include "programs/hub/Projects.h"

#include "programs/hub/Utility.h"

#include <QDir>

namespace ManagerNG {

namespace {
const auto L = HubText;
// Longest name of one folder on the file systems the suite runs on, in bytes.
constexpr int kMaxFolderNameBytes = 255;
} // namespace

// All three lines are written even when the path or the note is empty. Separators are made native
// before escaping, so that the escaped text is final.
QString ProjectListText(const TKVEnvProjectListItem &aItem) {
    return QStringLiteral("<b>") + aItem.sName.toHtmlEscaped() + QStringLiteral("</b><br>") +
           QDir::toNativeSeparators(aItem.sPath).toHtmlEscaped() + QStringLiteral("<br><i>") +
           aItem.sInfo.toHtmlEscaped() + QStringLiteral("</i>");
}

QString NoProjectLoadedText() {
    return QStringLiteral("<b>") + L("noch kein Projekt geladen", "no project loaded yet").toHtmlEscaped() +
           QStringLiteral("</b>");
}

// The first rule broken supplies the text. Trimming serves the emptiness test alone: a name with
// blanks around it passes and keeps them.
QString ProjectFolderNameProblem(const QString &aName) {
    if (aName.trimmed().isEmpty())
        return L("Der Name ist leer.", "The name is empty.");
    if (aName == QLatin1String(".") || aName == QLatin1String(".."))
        return L("Der Name darf nicht \".\" oder \"..\" sein.", "The name must not be \".\" or \"..\".");
    for (const QChar c : aName) {
        // Both separators are refused on every platform; "A/B" would otherwise lead two folders
        // deep.
        if (c == u'/' || c == u'\\')
            return L("Der Name darf kein \"/\" oder \"\\\" enthalten.", "The name must not contain \"/\" or \"\\\".");
        // The format category holds invisible characters such as the zero-width space, which would
        // let two different names look alike.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return L("Der Name enthält ein Steuerzeichen.", "The name contains a control character.");
    }
    // Bytes count, not characters: 127 times "ä" is 254 bytes and passes, 128 times is 256 and is
    // refused.
    if (aName.toUtf8().size() > kMaxFolderNameBytes)
        return L("Der Name ist zu lang.", "The name is too long.");
    return QString();
}

// "/data" and "Nord" give "/data/Nord/"; the name ".." gives an empty text.
QString ProposedProjectPath(const QString &aDataFolder, const QString &aName) {
    if (aDataFolder.isEmpty() || !ProjectFolderNameProblem(aName).isEmpty())
        return QString();
    return WithTrailingSlash(aDataFolder) + aName + QLatin1Char('/');
}

QString WithTrailingSlash(const QString &aPath) {
    if (aPath.isEmpty() || aPath.endsWith(QLatin1Char('/')))
        return aPath;
    return aPath + QLatin1Char('/');
}

// cleanPath works on the text without looking at the disk, so "/data/A/" and "/data//A" count as
// the same folder. Names are compared with case.
bool IsSameProject(const TKVEnvProjectListItem &aA, const TKVEnvProjectListItem &aB) {
    return aA.sName == aB.sName && QDir::cleanPath(aA.sPath) == QDir::cleanPath(aB.sPath);
}

// The default project is known by its name alone, whatever its folder, and is tested first: when
// it is also the active one, the answer is IsDefault.
TProjectDelete CanDeleteProject(const TKVEnvProjectListItem &aItem, const TKVEnvProjectListItem &aActive) {
    if (aItem.sName == QLatin1String(kDefaultProjectName))
        return TProjectDelete::IsDefault;
    if (IsSameProject(aItem, aActive))
        return TProjectDelete::IsActive;
    return TProjectDelete::Allowed;
}

bool ReadStoredActiveProject(TKVEnv &aEnv) {
    auto item = aEnv.ReadProjectItemFromRegistry(kvplatform::HKEY_CURRENT_USER, QString::fromLatin1(kvenv::kProjectKey),
                                                 kvenv::kActiveProjectIndex);
    if (!item || item->sName.isEmpty()) {
        // Reset rather than left alone, so that no earlier project stays active when nothing
        // usable is stored.
        aEnv.ActiveProject = TKVEnvProjectListItem();
        return false;
    }
    aEnv.ActiveProject = *item;
    // For the default project the folder in DefaultProject wins over the one stored with the
    // active project, so DefaultProject must be filled before this call.
    if (item->sName == QLatin1String(kDefaultProjectName) && !aEnv.DefaultProject.sPath.isEmpty())
        aEnv.ActiveProject.sPath = aEnv.DefaultProject.sPath;
    return true;
}

QString TextDeleteProjectQuestion() {
    return L("Projekt aus der Liste löschen !\r\nSind Sie sicher ?\r\n\r\nHinweis: Vorhandene Daten im Verzeichnis "
             "werden dadurch nicht gelöscht.",
             "Delete project from the list!\r\nAre you sure?\r\n\r\nNote: existing data in the directory will not be "
             "deleted by this.");
}
QString TextDefaultProjectNotDeleted() {
    return L("Das Standard Projekt kann nicht gelöscht werden !", "The default project cannot be deleted!");
}
QString TextActiveProjectNotDeleted() {
    return L("Das aktive Projekt kann nicht gelöscht werden !\r\nÖffnen Sie zuerst ein anderes Projekt.",
             "The active project cannot be deleted!\r\nOpen another project first.");
}
QString TextProjectNameEmpty() {
    return L("Der Projektname darf nicht leer sein", "The project name must not be empty");
}
QString TextNoProjectFolder() {
    return L("Kein Verzeichnis für Messdaten gewählt", "No directory selected for measurement data");
}

} // namespace ManagerNG
