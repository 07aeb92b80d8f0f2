/*
 * Creates folders, picks a tool bar and runs the hub's dialogs and message boxes. RunModal and
 * HubMessage first look for a runner, which then answers in place of the screen; with none set the
 * real dialog or box appears. Runners are shared by the whole program and stay in force until
 * replaced.
 */
#include "programs/hub/Utility.h"

#include <QDir>

namespace ManagerNG {

// mkpath also succeeds for a folder that already exists; an empty path is refused beforehand.
bool UtilForceDirectories(const QString &aFolder) { return !aFolder.isEmpty() && QDir().mkpath(aFolder); }

int ChooseToolBar(int32_t aToolBarSize, int32_t aColorGroup, int &aHeight) {
    static constexpr int kHeights[3] = {30, 38, 54};
    if (aToolBarSize < 1 || aToolBarSize > 3) {
        aHeight = 0;
        return -1;
    }
    aHeight = kHeights[aToolBarSize - 1];
    // Groups other than 0 and 2 fall to the middle colour. Size 2 with group 2 gives (2 - 1) * 3 +
    // 2 = 5 and height 38.
    const int colour = aColorGroup == 0 ? 0 : (aColorGroup == 2 ? 2 : 1);
    return (aToolBarSize - 1) * 3 + colour;
}

} // namespace ManagerNG

// ---- Modal dialogs and message boxes of the hub --------------------------

#include "base/KVDialogForm.h"
#include "base/KVLocalization.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace ManagerNG {

namespace {
// A static inside a function is built on first use, so a runner can be set at any point of
// start-up.
TModalRunner &modalRunner() {
    static TModalRunner r;
    return r;
}
TMessageRunner &messageRunner() {
    static TMessageRunner r;
    return r;
}
} // namespace

QString HubText(const char *aGerman, const char *aEnglish) {
    return LangText(QString::fromUtf8(aGerman), QString::fromUtf8(aEnglish));
}

// The returned row belongs to no layout yet; the caller has to add it to the dialog's own.
QHBoxLayout *HubOkCancelRow(TKVDialogForm *aDialog, QPushButton *&aOK, QPushButton *&aCancel) {
    auto *row = new QHBoxLayout;
    row->addStretch();
    aOK = aDialog->AddResultButton(QStringLiteral("OK"), mrOk, QStringLiteral("BtnOK"));
    aOK->setDefault(true);
    aCancel = aDialog->AddResultButton(HubText("Abbrechen", "Cancel"), mrCancel, QStringLiteral("BtnCancel"));
    row->addWidget(aOK);
    row->addWidget(aCancel);
    return row;
}

void SetModalRunner(TModalRunner aRunner) { modalRunner() = std::move(aRunner); }
void SetMessageRunner(TMessageRunner aRunner) { messageRunner() = std::move(aRunner); }

int RunModal(QDialog *aDialog) {
    if (modalRunner())
        return modalRunner()(aDialog);
    // Sized before centring, because the centred position depends on the size. A runner gets the
    // dialog without either step.
    aDialog->adjustSize();
    CentreOnMainWindow(aDialog);
    return aDialog->exec();
}

// A runner is not told which buttons were asked for, so it has to choose a fitting result from the
// text and type.
int HubMessage(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons) {
    if (messageRunner())
        return messageRunner()(aText, aType);
    return ShowMsgDlg(aText, aType, aButtons);
}

} // namespace ManagerNG
