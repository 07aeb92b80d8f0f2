/*
 * Checks how TKVEnv turns stored settings into folders, program names, tool bar values and a
 * project list, and what it writes back to the registry. A test plants values with setString or
 * setInteger, runs the TKVEnv steps under check, then compares the object's fields and, through
 * stored(), what the registry holds afterwards. Tests that use the registry create IsolatedHome
 * before anything else, because they expect to begin without settings and build their expected
 * paths from it. Warnings arrive through the OnWarning callback and are collected in a list, so
 * both their number and their text can be checked.
 */
#include "base/KVEnv.h"
#include "base/KVLocalization.h"
#include "platform/KVRegistry.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kvplatform;
using limnoro::test::IsolatedHome;

namespace {
const QString kSetup = kvenv::kSetupKey;

// The ASSERT ends only this helper, not the calling test, so a failure here is reported and the
// test then runs on without the setting.
void setString(const QString &key, const QString &name, const QString &value) {
    TKVRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString(name, value);
}

// Serves two purposes: planting genuine numbers such as flags and counts, and planting a value of
// the wrong type where TKVEnv expects text.
void setInteger(const QString &key, const QString &name, int value) {
    TKVRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteInteger(name, value);
}

// Opens the key read-only, so looking at a setting does not create it. "<missing>" keeps an absent
// value apart from one stored as empty text. Integers come back as decimal text, so a stored 3
// compares equal to "3"; the comparison therefore says nothing about the stored type.
QString stored(const QString &key, const QString &name) {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(name))
        return "<missing>";
    return reg.GetDataType(name) == TRegDataType::DWord ? QString::number(reg.ReadInteger(name)) : reg.ReadString(name);
}

// A folder that cannot be created: its parent is a file.
QString unusableFolder(const IsolatedHome &home) {
    // Opening for writing creates an empty file, which is closed when f goes out of scope. A
    // directory cannot be made below a regular file, whatever rights the user has, so this works
    // for root too, where removing write permission would not.
    QFile f(home.path("blocker"));
    f.open(QIODevice::WriteOnly);
    return home.path("blocker/share/Data/");
}

// The probe program's start-up order.
void probeStartUp(TKVEnv &env) {
    env.FindAndSetProgramPath();
    env.FindAndSetDataPath();
    env.FindAndSetSetupPath();
    env.FindAndSetAsciiPath();
    env.FindAndSetImportPath();
    env.FindAndSetExportPath();
    env.FindAndSetTempPath();
    env.GetParametersFromRegistry();
}

// Needed by tests that compare the English warning text. The member initialiser of saved runs
// before the constructor body, so it captures the old language before English is set. The
// destructor restores it even when an ASSERT leaves the test early.
struct LanguageGuard {
    int saved = CachedLanguage;
    LanguageGuard() { CachedLanguage = kLangEnglish; }
    ~LanguageGuard() { CachedLanguage = saved; }
};
} // namespace

// Runs the start-up twice on one home. The first run has to invent the folders and store them; the
// second has to arrive at the same values from the registry alone and leave it as it is.
TEST(Env, EmptySettingsGetDefaultFoldersThatAreCreatedAndWrittenBack) {
    IsolatedHome home;
    const QString docs = home.home() + "/Documents/Kelvara/";
    QStringList warnings;
    QStringList firstRun;
    {
        // The inner scope destroys the first object before the second run, so only the registry
        // and the folders carry anything over.
        TKVEnv env;
        env.OnWarning = [&](const QString &w) { warnings.append(w); };
        probeStartUp(env);
        env.FindAndSetStylesPath();
        env.GetExePathsFromRegistry();
        // Comes after probeStartUp because the default project takes its path from sPathData,
        // which must be settled by then.
        env.FindAndSetActiveProject();

        EXPECT_EQ(env.sPathData, docs + "Data/");
        EXPECT_EQ(env.sPathSetup, docs + "Setup/");
        EXPECT_EQ(env.sPathAscii, docs + "Text/");
        EXPECT_EQ(env.sPathImport, docs + "Import/");
        EXPECT_EQ(env.sPathExport, docs + "Export/");
        EXPECT_EQ(env.sPathTemp, home.dataHome() + "/Kelvara/Temp/");
        // In the user's data folder, though the machine's is writable here
        // (as an install prefix is for root): nothing lands in the latter.
        EXPECT_EQ(env.sPathStyles, home.dataHome() + "/Kelvara/Styles/");
        EXPECT_FALSE(QFileInfo::exists(home.machineDataDir() + "/Kelvara"));
        EXPECT_TRUE(env.sPathProgram.endsWith("/"));
        for (const QString *f : {&env.sPathData, &env.sPathSetup, &env.sPathAscii, &env.sPathImport, &env.sPathExport,
                                 &env.sPathTemp, &env.sPathStyles}) {
            // The path strings alone would not show that the folders were created. The loop also
            // records them in firstRun, in the order that the second run's list below must repeat.
            EXPECT_TRUE(QFileInfo(*f).isDir()) << f->toStdString();
            firstRun.append(*f);
        }
        EXPECT_EQ(stored(kSetup, "PathToDataDir"), docs + "Data/");
        EXPECT_EQ(stored(kSetup, "PathToTempDir"), home.dataHome() + "/Kelvara/Temp/");
        EXPECT_EQ(stored(kSetup, "PathToStylesDir"), env.sPathStyles);
        EXPECT_EQ(env.DefaultProject.sName, "default");
        EXPECT_EQ(env.DefaultProject.sPath, env.sPathData);
        EXPECT_EQ(env.DefaultProject.sInfo, "");
        EXPECT_EQ(env.ActiveProject.sName, "default");
        EXPECT_EQ(stored(kSetup + "\\PROJECTS\\PROJECT_ACTIVE", "Path"), env.sPathData);

        // Defaults of the programs and parameters.
        EXPECT_EQ(env.sPathExeProbes, "LimnoroNG.Probe");
        EXPECT_EQ(env.sPathExeDatabase, "LimnoroNG.DevManager");
        EXPECT_EQ(env.sPathExeTextEditor, "xdg-open");
        EXPECT_EQ(env.sPathExeHandheld, "LimnoroNG.Android");
        // The migration flags are set although there was no old program path to replace, so a
        // later start does not migrate again.
        EXPECT_EQ(stored(kSetup, "HandheldExeMigratedToAndroid"), "1");
        EXPECT_EQ(stored(kSetup, "MdlV2ExeMigratedToMultiV2"), "1");
        EXPECT_EQ(env.iColorGroup, 1);
        EXPECT_EQ(env.iMainToolBarPos, 1);
        EXPECT_EQ(env.iGraphToolBarPos, 1); // 1 when read, 0 after Clear
        EXPECT_EQ(env.iGraphListBarSize, 2);
    }
    EXPECT_TRUE(warnings.isEmpty());

    // A second run reads the same values back and writes nothing new.
    const QByteArray hiveBefore = [&] {
        // Comparing the whole hive file byte for byte also notices keys and values that no
        // expectation here names.
        QFile f(HiveFilePath(HKEY_CURRENT_USER));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    TKVEnv again;
    again.OnWarning = [&](const QString &w) { warnings.append(w); };
    probeStartUp(again);
    again.FindAndSetStylesPath();
    again.GetExePathsFromRegistry();
    again.FindAndSetActiveProject();
    EXPECT_EQ(QStringList({again.sPathData, again.sPathSetup, again.sPathAscii, again.sPathImport, again.sPathExport,
                           again.sPathTemp, again.sPathStyles}),
              firstRun);
    QFile f(HiveFilePath(HKEY_CURRENT_USER));
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), hiveBefore);
    EXPECT_TRUE(warnings.isEmpty());
}

// Three fields are first moved off their defaults, so their expectations prove that Clear resets
// them and not merely that a new object starts that way.
TEST(Env, ClearSetsTheDefaultsOfTheTable) {
    TKVEnv env;
    env.sPathData = "/x/";
    env.iGraphToolBarPos = 3;
    env.sPathExeCalib = "other";
    env.Clear();
    EXPECT_EQ(env.sPathData, "");
    EXPECT_EQ(env.sPathExeCalib, "LimnoroNG.Calib");
    EXPECT_EQ(env.sPathExeMDLV3, "LimnoroNG.MDL_V3");
    EXPECT_EQ(env.sPathExeKdlViewer, "LimnoroNG.Viewer.KDL");
    EXPECT_EQ(env.sPathExeMdlViewer, "LimnoroNG.Viewer.MDL");
    EXPECT_EQ(env.sPathExeSetup, "LimnoroNG.Setup");
    EXPECT_EQ(env.sPathExeConnect, "LimnoroNG.Connect");
    EXPECT_EQ(env.sPathExePellam, "LimnoroNG.Pellam");
    EXPECT_EQ(env.sPathExeMDLV2, "LimnoroNG.MultiV2");
    EXPECT_EQ(env.iColorGroup, 1);
    EXPECT_EQ(env.iMainToolBarSize, 2);
    EXPECT_EQ(env.iGraphToolBarSize, 2);
    EXPECT_EQ(env.iGraphListBarSize, 2);
    EXPECT_EQ(env.iMainToolBarPos, 1);
    EXPECT_EQ(env.iGraphToolBarPos, 0);
    EXPECT_EQ(env.iGraphListBarPos, 0);
}

// Covers three stored folders in one start: one that can be created, and two below the blocker
// file that cannot. A failed folder changes only the value in memory; the setting stays as the
// user wrote it.
TEST(Env, ConfiguredFoldersAreCheckedCreatedAndKept) {
    IsolatedHome home;
    LanguageGuard english;
    const QString creatable = home.path("custom/setup");
    setString(kSetup, "PathToSetupDir", creatable); // no trailing "/"
    const QString unusable = unusableFolder(home);
    setString(kSetup, "PathToDataDir", unusable);
    // Shares the blocker file with the data folder, which gives a second failure and so a second
    // warning.
    setString(kSetup, "PathToExportDir", home.path("blocker/export/"));

    QStringList warnings;
    TKVEnv env;
    env.OnWarning = [&](const QString &w) { warnings.append(w); };
    probeStartUp(env);

    EXPECT_EQ(env.sPathSetup, creatable + "/");
    EXPECT_TRUE(QFileInfo(creatable).isDir());
    EXPECT_EQ(stored(kSetup, "PathToSetupDir"), creatable); // kept as the user wrote it

    // Unusable now: the default for this run, one warning, the setting kept.
    const QString defData = home.home() + "/Documents/Kelvara/Data/";
    EXPECT_EQ(env.sPathData, defData);
    EXPECT_EQ(env.DefaultProject.sPath, defData);
    EXPECT_EQ(stored(kSetup, "PathToDataDir"), unusable);
    EXPECT_EQ(env.sPathExport, home.home() + "/Documents/Kelvara/Export/");
    EXPECT_EQ(stored(kSetup, "PathToExportDir"), home.path("blocker/export/"));
    // Stops the test if the list is too short, since warnings[0] is read next. The data folder
    // comes first because probeStartUp sets it before the export folder.
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0], "The following folder could not be created:\r\n" + unusable +
                               "\r\n\r\nPlease check the configured path (does the drive exist, is it "
                               "reachable, are there write permissions?).\r\n\r\nThe default folder is "
                               "used temporarily:\r\n" +
                               defData);

    // Later in the same run the same folder is not warned about again.
    TKVEnv second;
    // A new object reports to the same list, yet the count stays at 2. What has already been
    // warned about is therefore remembered outside the single TKVEnv.
    second.OnWarning = [&](const QString &w) { warnings.append(w); };
    second.FindAndSetDataPath();
    EXPECT_EQ(warnings.size(), 2);
    EXPECT_EQ(second.sPathData, defData);

    // Once the folder is back, it is used again.
    QFile::remove(home.path("blocker"));
    // With the blocker file gone the configured folder can be created. Having been warned about
    // earlier does not rule it out, and the kept setting is what makes the return possible.
    TKVEnv back;
    back.FindAndSetDataPath();
    EXPECT_EQ(back.sPathData, unusable);
}

// Plants text where numbers are read and numbers where text is read. The start-up methods must
// take their defaults without throwing, whereas the generic read methods pass the error on.
TEST(Env, WrongTypedSettingsCountAsMissingAtStart) {
    IsolatedHome home;
    setInteger(kSetup, "PathToDataDir", 5);
    setString(kSetup, "ColorGroup", "3");
    setInteger(kSetup, "PathToProbesExeFile", 1);
    setString(kSetup, "HandheldExeMigratedToAndroid", "yes");
    // The text "2" is not taken as a count, so the list ends up with one entry, as if no count
    // were stored.
    setString(kSetup + "\\PROJECTS", "NumOfProjects", "2");
    TKVEnv env;
    ASSERT_NO_THROW({
        probeStartUp(env);
        env.GetExePathsFromRegistry();
        env.ReadProjectListFromRegistry();
        env.FindAndSetActiveProject();
    });
    EXPECT_EQ(env.sPathData, home.home() + "/Documents/Kelvara/Data/");
    EXPECT_EQ(stored(kSetup, "PathToDataDir"), env.sPathData); // replaced like a missing value
    EXPECT_EQ(env.iColorGroup, 1);
    EXPECT_EQ(env.sPathExeProbes, "LimnoroNG.Probe");
    EXPECT_EQ(env.ProjectList.Count(), 1);

    // The generic reads raise, as a registry read of the wrong type does.
    EXPECT_THROW(env.ReadIntegerFromRegistry(HKEY_CURRENT_USER, kSetup, "ColorGroup", 0), ERegistryException);
    // The opposite mismatch to ColorGroup: a number read as text raises as well.
    setInteger(kSetup, "Language", 1);
    EXPECT_THROW(env.ReadStringFromRegistry(HKEY_CURRENT_USER, kSetup, "Language", ""), ERegistryException);
    // The default is returned when the value is missing, and in the next line also when the whole
    // key is missing. Only a value of the wrong type raises.
    EXPECT_EQ(env.ReadStringFromRegistry(HKEY_CURRENT_USER, kSetup, "Missing", "def"), "def");
    EXPECT_EQ(env.ReadIntegerFromRegistry(HKEY_CURRENT_USER, kSetup + "\\NONE", "Missing", 42), 42);
    env.WriteIntegerToRegistry(HKEY_CURRENT_USER, kSetup, "Number", 7);
    EXPECT_EQ(env.ReadIntegerFromRegistry(HKEY_CURRENT_USER, kSetup, "Number", 0), 7);
}

// The blocks share one home, so each starts with the active project left by the one before and
// overwrites the values it depends on.
TEST(Env, ActiveProjectFollowsTheStoredOneOrFallsBackToDefault) {
    IsolatedHome home;
    LanguageGuard english;
    const QString active = kSetup + "\\PROJECTS\\PROJECT_ACTIVE";
    {
        // "default" stored with an old path: it follows the current data folder.
        setString(active, "Name", "default");
        setString(active, "Path", "/old/place/");
        TKVEnv env;
        env.FindAndSetDataPath();
        env.FindAndSetActiveProject();
        EXPECT_EQ(env.ActiveProject.sPath, env.sPathData);
        EXPECT_EQ(stored(active, "Path"), env.sPathData);
    }
    {
        // The path is stored without a trailing "/" and must come back with one. Activating a
        // project other than "default" also moves sPathData to the project's folder.
        const QString project = home.path("projects/Well field");
        setString(active, "Name", "Well field");
        setString(active, "Path", project);
        setString(active, "Info", "north");
        TKVEnv env;
        env.FindAndSetDataPath();
        env.FindAndSetActiveProject();
        EXPECT_EQ(env.ActiveProject.sName, "Well field");
        EXPECT_EQ(env.ActiveProject.sPath, project + "/");
        EXPECT_EQ(env.ActiveProject.sInfo, "north");
        EXPECT_EQ(env.sPathData, project + "/");
    }
    {
        // Not usable now: one warning with both texts, the default project for
        // this run, the stored active project kept.
        const QString gone = unusableFolder(home);
        setString(active, "Name", "USB field");
        setString(active, "Path", gone);
        QStringList warnings;
        TKVEnv env;
        env.OnWarning = [&](const QString &w) { warnings.append(w); };
        env.FindAndSetDataPath();
        // Taken before FindAndSetActiveProject, which can change sPathData, as the block above
        // shows. The fallback must leave it at this value.
        const QString data = env.sPathData;
        env.FindAndSetActiveProject();
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].startsWith("The following folder could not be created:\r\n" + gone));
        EXPECT_TRUE(warnings[0].endsWith("The default folder is used temporarily:\r\n" + data));
        EXPECT_EQ(env.ActiveProject.sName, "default");
        EXPECT_EQ(env.sPathData, data);
        EXPECT_EQ(stored(active, "Name"), "USB field");
        EXPECT_EQ(stored(active, "Path"), gone);
    }
    {
        // An active key with a missing name: a copy of the default project.
        TKVRegistry reg;
        // Deleting the key drops the name, path and info stored by the earlier blocks. Opening it
        // again with creation allowed leaves a key that exists but has no values.
        reg.DeleteKey(active);
        ASSERT_TRUE(reg.OpenKey(active, true));
        TKVEnv env;
        env.FindAndSetDataPath();
        env.FindAndSetActiveProject();
        EXPECT_EQ(env.ActiveProject.sName, "default");
        EXPECT_EQ(env.ActiveProject.sPath, env.sPathData);
    }
}

// Writes a list with one object and reads it with another, so the data must pass through the
// registry. The later steps then alter the count and single keys to show how the reader treats
// gaps and leftovers.
TEST(Env, ProjectsRoundTripThroughTheProjectsKey) {
    IsolatedHome home;
    TKVEnv env;
    env.FindAndSetDataPath();
    env.ProjectList.Add({"default", env.sPathData, ""});
    env.ProjectList.Add({"North", "/data/north/", "wells 1-4"});
    env.ProjectList.Add({"South", "/data/south/", ""});
    // List positions start at 0, so this copies "North" and not "default".
    env.ActiveProject = *env.ProjectList.Get(1);
    env.WriteProjectListToRegistry();
    env.WriteActiveProjectToRegistry();
    EXPECT_EQ(stored(kSetup + "\\PROJECTS", "NumOfProjects"), "3");
    EXPECT_EQ(stored(kSetup + "\\PROJECTS\\PROJECT_1", "Info"), "wells 1-4");

    TKVEnv other;
    other.FindAndSetDataPath();
    other.ReadProjectListFromRegistry();
    ASSERT_EQ(other.ProjectList.Count(), 3);
    EXPECT_EQ(other.ProjectList.Get(1)->sName, "North");
    EXPECT_EQ(other.ProjectList.Get(1)->sPath, "/data/north/");
    EXPECT_EQ(other.ProjectList.Get(2)->sName, "South");
    // Index -1 addresses the PROJECT_ACTIVE key instead of a numbered one, which is why "North"
    // comes back.
    auto activeItem = other.ReadProjectItemFromRegistry(HKEY_CURRENT_USER, kvenv::kProjectKey, -1);
    ASSERT_TRUE(activeItem);
    EXPECT_EQ(activeItem->sName, "North");
    // An index without a key gives a null pointer. That differs from a key without values, checked
    // at the end, which gives an item with empty fields.
    EXPECT_EQ(other.ReadProjectItemFromRegistry(HKEY_CURRENT_USER, kvenv::kProjectKey, 7), nullptr);

    // A shorter list leaves the old keys, which NumOfProjects hides.
    other.ProjectList.Delete(2);
    other.WriteProjectListToRegistry();
    other.ReadProjectListFromRegistry();
    EXPECT_EQ(other.ProjectList.Count(), 2);

    // A missing key in the middle is skipped without a gap; 0 gives "default".
    setInteger(kSetup + "\\PROJECTS", "NumOfProjects", 3);
    TKVRegistry().DeleteKey(kSetup + "\\PROJECTS\\PROJECT_1");
    other.ReadProjectListFromRegistry();
    ASSERT_EQ(other.ProjectList.Count(), 2);
    EXPECT_EQ(other.ProjectList.Get(0)->sName, "default");
    EXPECT_EQ(other.ProjectList.Get(1)->sName, "South");
    setInteger(kSetup + "\\PROJECTS", "NumOfProjects", 0);
    other.ReadProjectListFromRegistry();
    ASSERT_EQ(other.ProjectList.Count(), 1);
    EXPECT_EQ(other.ProjectList.Get(0)->sName, "default");
    EXPECT_EQ(other.ProjectList.Get(0)->sPath, other.sPathData);

    // A project key without values gives empty fields.
    TKVRegistry reg;
    // Only the values are removed; the key itself stays, and that is what makes the read return an
    // item.
    ASSERT_TRUE(reg.OpenKey(kSetup + "\\PROJECTS\\PROJECT_0", true));
    reg.DeleteValue("Name");
    reg.DeleteValue("Path");
    reg.DeleteValue("Info");
    auto empty = other.ReadProjectItemFromRegistry(HKEY_CURRENT_USER, kvenv::kProjectKey, 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->sName, "");
    EXPECT_EQ(empty->sPath, "");
}

TEST(Env, ProgramPathMigrationsRunOnce) {
    // One row describes the stored state before the start and the program names expected after it.
    // A flag of -1 means the loop does not write that flag at all.
    struct Case {
        const char *value;
        const char *mdlValue;
        int mdlFlag;      // -1: missing
        int handheldFlag; // -1: missing
        const char *handheldValue;
        const char *mdlExpected;
        const char *handheldExpected;
    };
    // The first row has no flags: the old MDL name is recognised despite its case and ".exe", and
    // the handheld path is replaced whatever it holds. In the second, an MDL flag of 0 counts as
    // not migrated, and a handheld path ending in the old file name is replaced even with its flag
    // at 1. In the third, both flags are 1, so even the old MDL name stays. In the fourth,
    // "/opt/mdl" is not the old name and stays although its flag is missing, while the handheld
    // name is found behind backslashes and in other case.
    const Case cases[] = {
        {"", "limnorong.mdl_v2.exe", -1, -1, "/opt/other/tool", "LimnoroNG.MultiV2", "LimnoroNG.Android"},
        {"", "LimnoroNG.MDL_V2", 0, 1, "/opt/x/LimnoroNG.Handheld.exe", "LimnoroNG.MultiV2", "LimnoroNG.Android"},
        {"", "LimnoroNG.MDL_V2.exe", 1, 1, "/opt/other/tool", "LimnoroNG.MDL_V2.exe", "/opt/other/tool"},
        {"", "/opt/mdl", -1, 1, "C:\\Tools\\limnorong.handheld.EXE", "/opt/mdl", "LimnoroNG.Android"},
    };
    for (const auto &c : cases) {
        // A fresh home for each row keeps the flags written by one row from deciding the next.
        IsolatedHome home;
        setString(kSetup, "PathToMDL_V2_ExeFile", c.mdlValue);
        setString(kSetup, "PathToHandheldExeFile", c.handheldValue);
        if (c.mdlFlag >= 0)
            setInteger(kSetup, "MdlV2ExeMigratedToMultiV2", c.mdlFlag);
        if (c.handheldFlag >= 0)
            setInteger(kSetup, "HandheldExeMigratedToAndroid", c.handheldFlag);
        TKVEnv env;
        env.GetExePathsFromRegistry();
        EXPECT_EQ(env.sPathExeMDLV2, c.mdlExpected) << c.mdlValue;
        EXPECT_EQ(env.sPathExeHandheld, c.handheldExpected) << c.handheldValue;
        // The result must also be stored, and both flags must read 1 afterwards, even in rows
        // where a path was left alone.
        EXPECT_EQ(stored(kSetup, "PathToMDL_V2_ExeFile"), c.mdlExpected);
        EXPECT_EQ(stored(kSetup, "PathToHandheldExeFile"), c.handheldExpected);
        EXPECT_EQ(stored(kSetup, "MdlV2ExeMigratedToMultiV2"), "1");
        EXPECT_EQ(stored(kSetup, "HandheldExeMigratedToAndroid"), "1");
    }
}

// Gives each folder field its own short value, so two fields written under each other's names
// would show up.
TEST(Env, SaveToRegistryWritesEveryFieldUnderItsValueName) {
    IsolatedHome home;
    TKVEnv env;
    env.sPathData = "/d/";
    env.sPathSetup = "/s/";
    env.sPathAscii = "/a/";
    env.sPathImport = "/i/";
    env.sPathExport = "/e/";
    env.sPathTemp = "/t/";
    env.sPathStyles = "/st/";
    env.SetActiveStyle("Dark", "/st/dark.qss");
    env.sPathExeTextEditor = "gedit";
    env.iGraphListBarPos = 3;
    env.SaveToRegistry();
    // Mixes values set above with ones left at their defaults, such as the KDL viewer and the tool
    // bar size, because the save must cover untouched fields too. Numbers appear as text because
    // stored() converts them.
    const std::pair<const char *, const char *> expected[] = {
        {"PathToDataDir", "/d/"},
        {"PathToSetupDir", "/s/"},
        {"PathToAsciiDir", "/a/"},
        {"PathToImportDir", "/i/"},
        {"PathToExportDir", "/e/"},
        {"PathToTempDir", "/t/"},
        {"PathToStylesDir", "/st/"},
        {"PathToStyleFile", "/st/dark.qss"},
        {"StyleName", "Dark"},
        {"PathToTextEditorExeFile", "gedit"},
        {"PathToKdlViewerExeFile", "LimnoroNG.Viewer.KDL"},
        {"GraphListToolBarPos", "3"},
        {"GraphToolBarPos", "0"},
        {"MainToolBarSize", "2"},
    };
    for (const auto &[name, value] : expected)
        EXPECT_EQ(stored(kSetup, name), value) << name;

    // A separate object reads the settings, so the values cannot come from the fields of the one
    // that saved them.
    TKVEnv reader;
    EXPECT_TRUE(reader.GetActiveStyleFromRegistry());
    EXPECT_EQ(reader.sStyleName, "Dark");
    reader.GetParametersFromRegistry();
    EXPECT_EQ(reader.iGraphListBarPos, 3);
}

TEST(Env, PreviousGenerationFoldersAreTakenOverWhenNoneIsSet) {
    IsolatedHome home;
    TKVEnv env;
    // Both checks must come before anything is written: the first key planted below makes V7
    // available, and the conversion makes V8 available.
    EXPECT_FALSE(env.IsV7Available());
    EXPECT_FALSE(env.IsV8Available());
    const QString v7data = home.path("v7/data");
    setString(kvenv::kSetupKeyV7, "PathData", v7data);
    setString(kvenv::kSetupKeyV7, "PathSetup", home.path("blocker/x")); // never usable
    // Creates the empty blocker file, closed again at the end of the statement. It has to exist
    // before ConvertFromV7 runs, or the old setup folder could be created and would be taken over.
    QFile(home.path("blocker")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(env.IsV7Available());
    env.ConvertFromV7();
    EXPECT_EQ(env.sPathData, v7data + "/");
    EXPECT_EQ(stored(kSetup, "PathToDataDir"), v7data + "/");
    // An old folder that cannot be used is left out and not replaced by a default, so a later
    // start still sees the setting as missing.
    EXPECT_EQ(stored(kSetup, "PathToSetupDir"), "<missing>");
    EXPECT_TRUE(env.IsV8Available());
    // Reads the old data folder into a field of its own, sPathDataV7, again with the trailing "/"
    // added.
    EXPECT_TRUE(env.GetDataPathV7FromRegistry());
    EXPECT_EQ(env.sPathDataV7, v7data + "/");
}

TEST(Env, FolderHelpers) {
    IsolatedHome home;
    const QString temp = home.dataHome() + "/Kelvara/Temp/";
    // SelectUsableFolder tries the first folder, then the second, then falls back to the temp
    // folder. An empty argument is passed over like an unusable one, so two empty strings, or two
    // paths below the blocker file, both end at temp.
    EXPECT_EQ(SelectUsableFolder("", ""), temp);
    EXPECT_EQ(SelectUsableFolder(home.path("out"), ""), home.path("out") + "/");
    EXPECT_EQ(SelectUsableFolder("", DefaultExportPath()), home.home() + "/Documents/Kelvara/Export/");
    QFile(home.path("blocker")).open(QIODevice::WriteOnly);
    EXPECT_EQ(SelectUsableFolder(home.path("blocker/a"), home.path("blocker/b")), temp);

    EXPECT_FALSE(IsFolderUsable(""));
    // The check is not passive: it creates the folder together with its missing parents.
    EXPECT_TRUE(IsFolderUsable(home.path("new/deep/folder/")));
    EXPECT_TRUE(QFileInfo(home.path("new/deep/folder")).isDir());
    EXPECT_TRUE(QDir(home.path("new/deep/folder")).entryList(QDir::Files).isEmpty()); // probe file removed
    EXPECT_FALSE(IsFolderUsable(home.path("blocker/x")));

    TKVEnv env;
    // Unlike SelectUsableFolder, CheckPath offers no substitute. An empty result means that the
    // folder cannot be used.
    EXPECT_EQ(env.CheckPath(""), "");
    EXPECT_EQ(env.CheckPath(home.path("checked")), home.path("checked") + "/");
    EXPECT_EQ(env.CheckPath(home.path("blocker/x")), "");

    QStringList warnings;
    EXPECT_FALSE(CreateFolderOrWarn(home.path("blocker/y"), [&](const QString &w) { warnings.append(w); }));
    EXPECT_EQ(warnings.size(), 1);
    // Success must not call the callback, so the count stays at the 1 from the failed attempt.
    EXPECT_TRUE(CreateFolderOrWarn(home.path("made"), [&](const QString &w) { warnings.append(w); }));
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(DocumentsSubPath("Data"), home.home() + "/Documents/Kelvara/Data/");
    EXPECT_EQ(LocalAppDataSubPath("Temp"), temp);
}

// An absurd project count (a damaged or hand-edited value) is read as the
// largest count the suite reads; the projects below it still load.
TEST(Env, AnAbsurdProjectCountIsCapped) {
    IsolatedHome home;
    TKVEnv env;
    env.FindAndSetDataPath();
    // Index kMaxProjects lies one past the last index that may be read, so its project must not
    // appear. The other three must load despite the wide gaps between them.
    for (int index : {0, 5, kvenv::kMaxProjects - 1, kvenv::kMaxProjects}) {
        TKVRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("%1\\PROJECTS\\PROJECT_%2").arg(kSetup).arg(index), true));
        reg.WriteString("Name", QStringLiteral("P%1").arg(index));
    }
    // Tries the largest 32-bit signed count and the smallest one above the cap. With kMaxProjects
    // + 1, a reader without the cap would also load the project at index kMaxProjects and return
    // four entries.
    for (int count : {0x7fffffff, kvenv::kMaxProjects + 1}) {
        setInteger(kSetup + "\\PROJECTS", "NumOfProjects", count);
        QElapsedTimer timer;
        timer.start();
        env.ReadProjectListFromRegistry();
        // A generous limit, meant to catch a loop that walks through the stored count instead of
        // the capped one.
        EXPECT_LT(timer.elapsed(), 60000) << count;
        // Three entries in both rounds also show that each read replaces the list, since the same
        // object is used twice.
        ASSERT_EQ(env.ProjectList.Count(), 3) << count;
        EXPECT_EQ(env.ProjectList.Get(0)->sName, "P0");
        EXPECT_EQ(env.ProjectList.Get(1)->sName, "P5");
        EXPECT_EQ(env.ProjectList.Get(2)->sName, QStringLiteral("P%1").arg(kvenv::kMaxProjects - 1));
    }
}
