#include "devicedb/MainUnit.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "devicedb/KVDbsManager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <memory>

namespace {
constexpr int kMainWidth = 339;
constexpr int kMainHeight = 176;
} // namespace

namespace DevManager {

TMainForm::TMainForm(QWidget *parent)
    : QWidget(parent), ENV(new TKVEnv(this)), Dbs(new TKVDbsModul(this)), STYLE(new TKVStyles(this)) {
    setObjectName(QStringLiteral("MainForm"));
    // The window is empty and covered by the manager, but it is what the
    // task bar lists: it carries the program's caption, not a design name.
    setWindowTitle(LangText(QStringLiteral("Geräte und Verbindungen"), QStringLiteral("Devices and connections")));
    resize(kMainWidth, kMainHeight);
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    FormCreate();
}

void TMainForm::FormCreate() {
    ENV->GetActiveStyleFromRegistry();
    STYLE->SetStyleFromFile(ENV->sStyleFilePath);
}

void TMainForm::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    if (started_)
        return;
    started_ = true;
    // The manager opens once the main window is on the screen.
    QTimer::singleShot(0, this, [this] {
        if (FormShow())
            close();
    });
}

bool TMainForm::FormShow() {
    ENV->FindAndSetDataPath();
    ENV->FindAndSetSetupPath();
    try {
        Dbs->LoadFromFile(ENV->sPathSetup);
    } catch (const EKVDataSetError &e) {
        // The manager does not open; the files stay as they are.
        ShowMsgDlg(DbsErrorText(e), mtError, {mbOK});
        return false;
    }
    TranslateAllForms();
    auto manager = std::make_unique<TKVDbsManagerForm>(this, Dbs);
    if (QScreen *s = QGuiApplication::primaryScreen())
        manager->move(s->availableGeometry().center() - manager->rect().center());
    if (OnManagerShown)
        OnManagerShown(manager.get());
    manager->exec();
    manager.reset();
    // Closing the tables writes what the manager changed without saving.
    for (;;) {
        try {
            Dbs->CloseTables();
            break;
        } catch (const EKVDataSetError &e) {
            if (ShowMsgDlg(DbsErrorText(e), mtError, {mbRetry, mbCancel}) != mrRetry)
                break;
        }
    }
    return true;
}

} // namespace DevManager
