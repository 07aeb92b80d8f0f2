#pragma once
// The plain logic behind the project dialogs: the text a project shows in
// the lists, the folder a new project is proposed, which projects may leave
// the list, and the active project as stored in the settings.

#include "base/KVEnv.h"

#include <QString>

namespace ManagerNG {

// "<b>name</b><br>path<br><i>information</i>", every part escaped so that a
// name or a note is shown as typed and never read as markup.
QString ProjectListText(const TKVEnvProjectListItem &aItem);
// "<b>noch kein Projekt geladen</b>" in the current language.
QString NoProjectLoadedText();

// Why a project name cannot be used as the name of one folder below the
// data folder (empty when it can): no separators, no "." or "..", no control
// characters, not only blanks, at most 255 bytes.
QString ProjectFolderNameProblem(const QString &aName);
// The folder proposed for a new project: data folder + name + "/"; empty
// when the name cannot be a folder name. The name is checked first.
QString ProposedProjectPath(const QString &aDataFolder, const QString &aName);
// The path with a trailing "/" (an empty path stays empty).
QString WithTrailingSlash(const QString &aPath);

// Both name and folder equal (the folder compared without its trailing "/").
bool IsSameProject(const TKVEnvProjectListItem &aA, const TKVEnvProjectListItem &aB);

enum class TProjectDelete { Allowed, IsDefault, IsActive };
// The default project and the active project stay in the list.
TProjectDelete CanDeleteProject(const TKVEnvProjectListItem &aItem, const TKVEnvProjectListItem &aActive);

// Reads the active project stored in the settings into aEnv.ActiveProject
// without writing anything; an empty project when none is stored yet.
// True when a project with a name is stored.
bool ReadStoredActiveProject(TKVEnv &aEnv);

// Texts of the project dialogs shared by several of them.
QString TextDeleteProjectQuestion();
QString TextDefaultProjectNotDeleted();
QString TextActiveProjectNotDeleted();
QString TextProjectNameEmpty();
QString TextNoProjectFolder();

} // namespace ManagerNG
