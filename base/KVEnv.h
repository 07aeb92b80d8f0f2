#pragma once
// Environment of a program: the folders the suite works in, the paths of the
// suite's programs and of the text editor, display parameters of the main
// windows, the chosen visual style, and the project list with the active
// project. Everything lives in the current user's settings under
// "SOFTWARE\KELVARA\LIMNORO_NG\SETUP". Folder values end with "/".
//
// Start-up: each program calls the finders it needs, in this order:
// FindAndSetProgramPath, FindAndSetDataPath, FindAndSetSetupPath,
// FindAndSetAsciiPath, FindAndSetImportPath, FindAndSetExportPath,
// FindAndSetTempPath (FindAndSetStylesPath), GetParametersFromRegistry,
// GetExePathsFromRegistry, FindAndSetActiveProject. A folder missing from the
// settings is replaced by its default below the documents folder (the local
// application data folder for the temporary one), created and written back.
//
// A configured folder that cannot be used right now (a share that is not
// mounted, a USB disk that is not plugged in) is replaced by the default for
// this run only: one warning, and the stored setting is kept for the next
// run. A stored value of the wrong type counts as missing in the getters and
// finders, so it never stops a program at start.

#include "platform/KVRegistry.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// One project.
struct TKVEnvProjectListItem {
    QString sName; // "default" marks the default project
    QString sPath; // root folder, with trailing "/"
    QString sInfo;
};

inline constexpr const char *kDefaultProjectName = "default";

// The project list; owns its items.
class TKVEnvProjectList {
public:
    int Count() const { return int(items_.size()); }
    TKVEnvProjectListItem *Get(int index) const;
    int Add(std::unique_ptr<TKVEnvProjectListItem> item);
    int Add(const TKVEnvProjectListItem &item);
    void Delete(int index);
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TKVEnvProjectListItem>> items_;
};

// Settings keys and value names.
namespace kvenv {
inline constexpr const char *kSetupKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP";
inline constexpr const char *kProjectsKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\PROJECTS";
inline constexpr const char *kProjectKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\PROJECTS\\PROJECT";
inline constexpr const char *kSetupKeyV7 = "SOFTWARE\\KELVARA\\LIMNORO\\SETUP";
inline constexpr const char *kNumOfProjects = "NumOfProjects";
inline constexpr int kActiveProjectIndex = -1;
// Most projects read from the settings: a larger "NumOfProjects" (a damaged
// or hand-edited value) is read as this many.
inline constexpr int kMaxProjects = 1000;
} // namespace kvenv

class TKVEnv : public QObject {
    Q_OBJECT
public:
    explicit TKVEnv(QObject *aOwner = nullptr);
    ~TKVEnv() override;

    // Folders, each with a trailing "/" once found.
    QString sPathData, sPathDataV7, sPathSetup, sPathSetupV7, sPathAscii, sPathImport, sPathExport, sPathTemp,
        sPathProgram, sPathStyles;
    // The chosen visual style.
    QString sStyleFilePath, sStyleName;
    // Programs the hub, the viewers and the tools start (a bare name is looked
    // up in the starting program's own folder).
    QString sPathExeDatabase, sPathExeConnect, sPathExePellam, sPathExeProbes, sPathExeMDLV2, sPathExeMDLV3,
        sPathExeCalib, sPathExeHandheld, sPathExeSetup, sPathExeKdlViewer, sPathExeMdlViewer, sPathExeTextEditor;
    // Display parameters of the main windows.
    int32_t iColorGroup = 1, iMainToolBarSize = 2, iMainToolBarPos = 1, iGraphToolBarSize = 2, iGraphToolBarPos = 0,
            iGraphListBarSize = 2, iGraphListBarPos = 0;
    TKVEnvProjectList ProjectList;
    TKVEnvProjectListItem ActiveProject, DefaultProject;

    // Shows a folder warning (a warning box with an OK button when empty).
    std::function<void(const QString &)> OnWarning;

    // Empties the folders and the style, sets the program paths and display
    // parameters to their defaults.
    void Clear();

    // Generic settings access. A missing key or value gives the default; a
    // value of the wrong type raises kvplatform::ERegistryException, as does a
    // failing write.
    QString ReadStringFromRegistry(kvplatform::TKVRootKey aRoot, const QString &key, const QString &aValue,
                                   const QString &aDefault) const;
    int32_t ReadIntegerFromRegistry(kvplatform::TKVRootKey aRoot, const QString &key, const QString &aValue,
                                    int32_t aDefault) const;
    void WriteStringToRegistry(kvplatform::TKVRootKey aRoot, const QString &key, const QString &aValue,
                               const QString &aString) const;
    void WriteIntegerToRegistry(kvplatform::TKVRootKey aRoot, const QString &key, const QString &aValue,
                                int32_t aInteger) const;

    // The usable folder with a trailing "/" (created when missing), or "".
    QString CheckPath(const QString &aPath) const;

    // Each returns True when its field ended non-empty.
    bool GetDataPathFromRegistry();
    bool GetSetupPathFromRegistry();
    bool GetAsciiPathFromRegistry();
    bool GetImportPathFromRegistry();
    bool GetExportPathFromRegistry();
    bool GetTempPathFromRegistry();
    bool GetStylesPathFromRegistry();
    bool GetDataPathV7FromRegistry();
    bool GetSetupPathV7FromRegistry();
    bool GetActiveStyleFromRegistry(); // True when file and name are both set
    bool GetExePathsFromRegistry();
    bool GetParametersFromRegistry();

    void SaveDataPathToRegistry();
    void SaveSetupPathToRegistry();
    void SaveAsciiPathToRegistry();
    void SaveImportPathToRegistry();
    void SaveExportPathToRegistry();
    void SaveTempPathToRegistry();
    void SaveStylesPathToRegistry();
    void SaveActiveStyleToRegistry();
    void SaveExePathsToRegistry();
    void SaveParametersToRegistry();
    void SaveToRegistry(); // all of the above, in this order

    void FindAndSetProgramPath();
    void FindAndSetDataPath();
    void FindAndSetSetupPath();
    void FindAndSetAsciiPath();
    void FindAndSetImportPath();
    void FindAndSetExportPath();
    void FindAndSetTempPath();
    void FindAndSetStylesPath();
    void FindAndSetActiveProject();

    void SetActiveStyle(const QString &aName, const QString &aFilePath);

    void ReadProjectListFromRegistry();
    void WriteProjectListToRegistry();
    // aIndex -1 addresses the active project ("<key>_ACTIVE"), others "<key>_<index>".
    std::unique_ptr<TKVEnvProjectListItem> ReadProjectItemFromRegistry(kvplatform::TKVRootKey aRoot, const QString &key,
                                                                       int aIndex) const;
    void WriteProjectItemToRegistry(kvplatform::TKVRootKey aRoot, const QString &key, int aIndex,
                                    const TKVEnvProjectListItem &aItem) const;
    void ReadActiveProjectFromRegistry();
    void WriteActiveProjectToRegistry();

    // Migration from the previous product generation.
    void ConvertFromV7();
    bool IsV7Available() const;
    bool IsV8Available() const;

    struct FolderSpec; // one folder's value, field and default (internal)

private:
    bool getPath(const FolderSpec &folderDef);
    void findAndSet(const FolderSpec &folderDef);
    void warn(const QString &text);
    bool resolveFolder(const FolderSpec &folderDef, bool &temporary);
};

// The folder exists (created with its parents when missing) and a file can be
// created in it.
bool IsFolderUsable(const QString &path);
// Creates the folder with its parents; False after a warning when it still
// does not exist. `warn` shows the warning (a warning box when empty).
bool CreateFolderOrWarn(const QString &path, const std::function<void(const QString &)> &warn = {});
// The first usable of path and alternative, else the default temporary folder
// (taken untested), with a trailing "/".
QString SelectUsableFolder(const QString &path, const QString &alternative);
// Documents folder + "Kelvara/Export/".
QString DefaultExportPath();
// Special folder + "/Kelvara/" + sub + "/".
QString SpecialFolderSubPath(int csidl, const QString &sub);
QString DocumentsSubPath(const QString &sub);
QString LocalAppDataSubPath(const QString &sub);

QString TextFolderNotCreated();
QString TextDefaultFolderUsed();

// Shows a warning box with an OK button (or logs the text where no screen is
// available, as under the offscreen test platform).
void ShowFolderWarning(const QString &text);
