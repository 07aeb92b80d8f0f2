// Renders the hub's windows in German and English to PNG files, for a
// person to look at: the compact and the full main window over the
// fixture recordings, the welcome project dialog (empty and with projects),
// the project manager, the project item dialog (new and edit), the user
// dialog, the settings dialog, the admin window and the about box.
// Usage: render_hub [output folder] (default: render_hub_out).

#include "base/KVAboutBox.h"
#include "base/KVLocalization.h"
#include "programs/hub/AdminForm.h"
#include "programs/hub/HtmlList.h"
#include "programs/hub/MainSetup.h"
#include "programs/hub/MainUnit.h"
#include "programs/hub/OptionsEnvDlg.h"
#include "programs/hub/ProjectItem.h"
#include "programs/hub/ProjectManager.h"
#include "programs/hub/Utility.h"
#include "programs/hub/WelcomeIDDlg.h"
#include "programs/hub/WelcomeProjectDlg.h"
#include "tests/common/CopyTree.h"
#include "tests/tools/RenderCheck.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace {

QString outDir;

QString suffix() { return IsLangEnglish() ? QStringLiteral("_en") : QStringLiteral("_de"); }

void save(QWidget *w, const QString &name) {
    QApplication::processEvents();
    rendercheck::Check(w, name);
    if (rendercheck::CheckOnly())
        return;
    const QString path = outDir + "/" + name + suffix() + ".png";
    if (!w->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Each modal dialog of the hub is saved under the next name and closed.
QStringList pendingNames;

int saveAndCancel(QDialog *d) {
    d->adjustSize();
    d->show();
    save(d, pendingNames.isEmpty() ? d->objectName() : pendingNames.takeFirst());
    d->hide();
    return int(mrCancel);
}

void renderAll(const QString &aRepo) {
    QTemporaryDir work;
    const QString prj = work.path() + "/Brunnen Nord/";
    limnoro::test::CopyTree(aRepo + "/tests/fixtures/conversion/recording", prj);
    limnoro::test::CopyTree(aRepo + "/tests/fixtures/mdl/project", prj);

    ManagerNG::SetMessageRunner([](const QString &, TMsgDlgType) { return mrOk; });
    ManagerNG::SetModalRunner(saveAndCancel);

    ManagerNG::TMainForm w;
    // A new user: the welcome dialog without a project.
    pendingNames = {QStringLiteral("hub_welcome_project_empty")};
    w.FormShow({});
    w.ENV.ProjectList.Clear();
    w.ENV.ProjectList.Add(w.ENV.DefaultProject);
    w.ENV.ProjectList.Add(
        {QStringLiteral("Brunnen Nord"), prj, LangText("Pegel an der Nordgrenze", "Wells at the northern border")});
    w.ENV.WriteProjectListToRegistry();
    w.OptEnv.sUserID = QStringLiteral("KV");
    w.OptEnv.sUserName = QStringLiteral("Kim Vogt");
    w.SetStatusUser();
    w.show();
    // The project opened through the welcome dialog, as a user opens it.
    ManagerNG::SetModalRunner([](QDialog *d) {
        auto *dlg = static_cast<ManagerNG::TWelcomeProjectDlg *>(d);
        dlg->ComboBoxProjects->setCurrentIndex(1);
        return ManagerNG::kResultOpenSelected;
    });
    w.OpenProjectDlgExecute();
    ManagerNG::SetModalRunner(saveAndCancel);
    // Opening a project keeps the compact window; the list is shown on request.
    save(&w, QStringLiteral("hub_main_compact"));
    w.ShowDataTreeExecute();
    w.TREE->expandAll();
    w.GridHeaderClicked(5);
    w.GridRowClicked(1, false);
    w.CheckRowRange(1, 1, true);
    save(&w, QStringLiteral("hub_main_full"));
    // The menus with every entry.
    for (QAction *m : w.menuBar()->actions())
        if (QMenu *menu = m->menu()) {
            menu->adjustSize();
            save(menu, QStringLiteral("hub_menu_") + QString(m->text()).remove(QLatin1Char('&')).left(12));
            for (QAction *sub : menu->actions())
                if (QMenu *subMenu = sub->menu()) {
                    subMenu->adjustSize();
                    save(subMenu, QStringLiteral("hub_menu_") + QString(sub->text()).remove(QLatin1Char('&')).left(12));
                }
        }
    // The language switched in the settings: the window follows at once
    // (saved as hub_main_switched_<from>_<to>), then back.
    const int before = IsLangEnglish() ? kLangEnglish : kLangGerman;
    const QString from = suffix();
    w.MainSetupForm->LanguageChanged(before == kLangEnglish ? kLangGerman : kLangEnglish);
    save(&w, QStringLiteral("hub_main_switched") + from);
    w.MainSetupForm->LanguageChanged(before);

    pendingNames = {QStringLiteral("hub_welcome_project")};
    w.OpenProjectDlgExecute();
    pendingNames = {QStringLiteral("hub_project_manager")};
    w.OpenProjectManagerExecute();

    ManagerNG::TProjectItemForm &item = *w.ProjectItemForm;
    item.prjName.clear();
    item.prjPath = w.ENV.DefaultProject.sPath;
    item.DataFolder = w.ENV.DefaultProject.sPath;
    item.prjInfo.clear();
    item.FormShow();
    item.EditProjectName->setText(QStringLiteral("Messkampagne 2026"));
    item.EditProjectName->textEdited(item.EditProjectName->text());
    item.adjustSize();
    item.show();
    save(&item, QStringLiteral("hub_project_new"));
    item.hide();
    item.prjName = QStringLiteral("Brunnen Nord");
    item.prjPath = prj;
    item.prjInfo = LangText("Pegel an der Nordgrenze", "Wells at the northern border");
    pendingNames = {QStringLiteral("hub_project_edit")};
    item.Execute();

    pendingNames = {QStringLiteral("hub_user")};
    w.OpenIDDlgExecute();
    pendingNames = {QStringLiteral("hub_options")};
    w.OptionsEnvExecute();

    w.AdminForm->CalcMemory();
    w.RefreshAdminLabels();
    w.AdminForm->adjustSize();
    w.AdminForm->show();
    save(w.AdminForm, QStringLiteral("hub_admin"));
    w.AdminForm->hide();

    w.AboutDlg.OnBoxReady = [](TAboutBox *b) {
        QTimer::singleShot(200, b, [b] {
            save(b, QStringLiteral("hub_about"));
            b->reject();
        });
    };
    w.ShowAboutDlgExecute();
    w.hide();
    ManagerNG::SetModalRunner({});
    ManagerNG::SetMessageRunner({});
}

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    rendercheck::TakeCheckFlag(argc, argv);
    QApplication app(argc, argv);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + "/render_hub_out";
    QDir().mkpath(outDir);
    const QString repo = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../..");
    for (int lang : {kLangGerman, kLangEnglish}) {
        // Settings and documents of a throw-away home for each language, so
        // that each run starts as a new user and nothing of the user's is
        // read or written.
        QTemporaryDir home;
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit());
        // The start translates all windows by the stored setting.
        WriteLanguageSetting(lang);
        InstallQtTranslator();
        renderAll(repo);
    }
    return rendercheck::Finish();
}
