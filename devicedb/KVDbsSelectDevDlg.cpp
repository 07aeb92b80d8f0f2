/*
 * Shows the device table in a grid and closes with a result that tells the caller whether to use
 * the selected rows, go on without any, or cancel. The caller creates the dialog, binds the data
 * source, sets texts and options, and then runs it; the width is measured from the bound rows, so
 * binding has to come before SetData. While the dialog is open, a timer keeps the OK button in
 * step with the selection.
 */
#include "devicedb/KVDbsSelectDevDlg.h"

#include "devicedb/KVDbsDlgParts.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "devicedb/KVDbsModule.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kClientWidth = 646;
// The usual width of the last column (the connection).
constexpr int kLastColumnWidth = 180;
constexpr int kHeightWithSkip = 468;
constexpr int kHeightWithoutSkip = 428;
constexpr int kSelectTimerMs = 500;

} // namespace

TKVDbsSelectDevDlgForm::TKVDbsSelectDevDlgForm(QWidget *owner, TKVDbsModul *ADbs) : QDialog(owner), fDbsModul(ADbs) {
    setObjectName(QStringLiteral("TKVDbsSelectDevDlgForm"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(LangText(QStringLiteral("Sonde/Datenlogger zuweisen"), QStringLiteral("Assign probe/data logger")));

    LabelHeader = MakeHeaderLabel(QString(), 10, this);
    LabelHeader->setObjectName(QStringLiteral("LabelHeader"));

    DBGridDev = new kvplatform::TKVDBGrid(this);
    DBGridDev->setObjectName(QStringLiteral("DBGridDev"));
    DBNavigatorDev = new kvplatform::TKVDBNavigator(this);
    DBNavigatorDev->setObjectName(QStringLiteral("DBNavigatorDev"));
    DBNavigatorDev->SetHints(NavigatorHints());

    MakeOkCancelButtons(this, BtnOK, BtnCancel, 100);
    BtnSkip = new QPushButton(
        LangText(QStringLiteral("&Weiter ohne Auswahl"), QStringLiteral("&Continue without selection")), this);
    BtnSkip->setObjectName(QStringLiteral("BtnSkip"));
    BtnSkip->setMinimumWidth(100);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(DBNavigatorDev);
    bottom->addStretch(1);
    bottom->addWidget(BtnCancel);
    bottom->addWidget(BtnOK);
    auto *skipRow = new QHBoxLayout;
    skipRow->addStretch(1);
    skipRow->addWidget(BtnSkip);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->addWidget(DBGridDev, 1);
    body->addLayout(bottom);
    body->addLayout(skipRow);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(LabelHeader);
    lay->addLayout(body, 1);

    DBGridDev->SetColumns({
        {QStringLiteral("TypeIDStr"), LangText(QStringLiteral("Typ"), QStringLiteral("Type")), 62, true},
        {QStringLiteral("SerialID"), LangText(QStringLiteral("Serien-Nr."), QStringLiteral("Serial no.")), 70, true},
        {QStringLiteral("Description"), LangText(QStringLiteral("Beschreibung"), QStringLiteral("Description")), 140,
         false},
        {QStringLiteral("Information"),
         LangText(QStringLiteral("Gruppe / Verwendung"), QStringLiteral("Group / usage")), 140, false},
        {QStringLiteral("AccessPointStr"),
         LangText(QStringLiteral("zugewiesene Verbindung"), QStringLiteral("Assigned connection")), kLastColumnWidth,
         false},
    });

    SelectTimer = new QTimer(this);
    SelectTimer->setInterval(kSelectTimerMs);
    connect(SelectTimer, &QTimer::timeout, this, [this] { SelectTimerTimer(); });
    SelectTimer->start();

    connect(BtnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Skipping has its own result, so the caller can tell it from OK and from cancel, and it needs
    // no selected row.
    connect(BtnSkip, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(DBGridDev, &kvplatform::TKVDBGrid::DblClick, this, [this] { DBGridDevDblClick(); });
    connect(DBGridDev, &kvplatform::TKVDBGrid::TitleClick, this, [this](const QString &f) { DBGridDevTitleClick(f); });
    resize(kClientWidth, kHeightWithoutSkip);
}

// Grid and navigator share one source, so both move the same cursor.
void TKVDbsSelectDevDlgForm::Bind(kvplatform::TDataSource *source) {
    DBGridDev->SetDataSource(source);
    DBNavigatorDev->SetDataSource(source);
}

void TKVDbsSelectDevDlgForm::SetData(const QString &aCaption, const QString &aText, const QString &aOKBtnText,
                                     bool aMultiSelect, bool aSkip) {
    setWindowTitle(aCaption);
    LabelHeader->setText(aText);
    BtnOK->setText(aOKBtnText);
    BtnOK->setMinimumWidth(std::max(100, BtnOK->sizeHint().width() + 16));
    DBGridDev->SetMultiSelect(aMultiSelect);
    kvplatform::TClientDataSet *ds = fDbsModul ? fDbsModul->DEVDataSet : nullptr;
    // This state is provisional: showEvent disables the button, and from then on the timer
    // decides.
    BtnOK->setEnabled(ds && ds->Active() && ds->RecordCount() > 0);
    BtnSkip->setVisible(aSkip);
    const int height = aSkip ? kHeightWithSkip : kHeightWithoutSkip;
    // FittingWidth measures the dialog as it stands, so it first gets its base width and final
    // height; the second call applies the measured width.
    setFixedSize(kClientWidth, height);
    setFixedSize(FittingWidth(), height);
}

int TKVDbsSelectDevDlgForm::FittingWidth() {
    // The assigned connection (e.g. "mdl_sim [IP] (127.0.0.1, Port 5000)")
    // is shown whole: its column takes its longest text, and the dialog
    // grows to hold all the columns, up to the screen's width.
    QAbstractItemModel *m = DBGridDev->model();
    if (!m || m->columnCount() == 0)
        return kClientWidth;
    const int last = m->columnCount() - 1;
    int columns = 0;
    for (int c = 0; c < last; ++c)
        columns += DBGridDev->columnWidth(c);
    const QFontMetrics fm(DBGridDev->font());
    // Starts from the usual width, so short texts or an empty table never make the column narrower
    // than 180.
    int lastWidth = kLastColumnWidth;
    for (int r = 0; r < m->rowCount(); ++r)
        lastWidth = std::max(lastWidth, fm.horizontalAdvance(m->index(r, last).data().toString()) + 12);
    DBGridDev->setColumnWidth(last, lastWidth);
    // What the dialog holds besides the grid's columns: margins, frame,
    // row header and a vertical scroll bar that more rows bring.
    if (layout())
        layout()->activate();
    // Example: a dialog 646 wide with a viewport of 610 and a hidden scroll bar of 16 gives 36 +
    // 16 = 52. With 412 for the first four columns, a last column of 180 needs 644 and the dialog
    // stays at 646; one of 260 needs 724 and the dialog grows to that.
    const int chrome =
        width() - DBGridDev->viewport()->width() +
        (DBGridDev->verticalScrollBar()->isVisible() ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    int width = std::max(kClientWidth, chrome + columns + lastWidth);
    // The inner max keeps the base width even on a screen narrower than 646.
    if (const QScreen *screen = this->screen())
        width = std::min(width, std::max(kClientWidth, screen->availableGeometry().width()));
    return width;
}

// The current row is preselected, but OK stays disabled until the next timer tick, up to half a
// second later, finds the selection.
void TKVDbsSelectDevDlgForm::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    DBGridDev->SelectCurrentRow();
    BtnOK->setEnabled(false);
    DBGridDev->setFocus();
}

// Polls the grid, so every way of changing the selection is covered without a signal for each.
void TKVDbsSelectDevDlgForm::SelectTimerTimer() { BtnOK->setEnabled(DBGridDev->SelectedCount() > 0); }

void TKVDbsSelectDevDlgForm::DBGridDevDblClick() { done(mrOk); }

// A click on the title of the connection column changes nothing, because SortClientDataSet refuses
// lookup fields.
void TKVDbsSelectDevDlgForm::DBGridDevTitleClick(const QString &fieldName) {
    if (fDbsModul)
        fDbsModul->SortClientDataSet(fDbsModul->DEVDataSet, fieldName);
}

void TKVDbsSelectDevDlgForm::done(int r) {
    // OK (button or double click) without a selected row is no choice at
    // all: the dialog closes as cancelled, so no caller acts on a row the
    // user did not pick.
    if (r == mrOk && DBGridDev->SelectedCount() == 0)
        r = mrCancel;
    QDialog::done(r);
}

// Esc arrives here. It goes straight to the base class with mrCancel, the same result the cancel
// button gives.
void TKVDbsSelectDevDlgForm::reject() { QDialog::done(mrCancel); }
