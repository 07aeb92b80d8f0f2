/*
 * Shows the registered devices and the connections on two tabs and lets the user create, edit,
 * delete, sort and assign them. Both tabs work on the module's shared DEVDataSet and APDataSet,
 * whose current rows decide what the button handlers act on. The first show binds the controls and
 * installs the AfterScroll handlers, and FormClose removes those handlers again. Switching tabs
 * removes or restores the link that ties the device rows to the current connection. Handlers
 * collect input through a dialog first, change the datasets after confirmation and then refresh
 * the buttons, with dataset and conversion errors reported by guarded.
 */
#include "devicedb/KVDbsManager.h"

#include "devicedb/KVDbsDlgParts.h"

#include "base/KVDbsTools.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "devicedb/KVDbsEditAPDlgUnit.h"
#include "devicedb/KVDbsModule.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

using kvplatform::TKVDBGrid;
using kvplatform::TKVDBNavigator;
using kvplatform::TKVDBText;

namespace {

constexpr int kClientWidth = 743;
constexpr int kClientHeight = 633;
// Lower bound for the side panel; APDataSetAfterScroll raises the minimum width when the visible
// address row needs more.
constexpr int kSidePanelWidth = 250;

// Auto-default is switched off because in a QDialog a focused auto-default button takes over the
// Enter key from the default button, which here is BtnOK.
QPushButton *button(const QString &name, const QString &text, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setMinimumWidth(120);
    b->setAutoDefault(false);
    return b;
}

// Both helpers read the dataset's current row, so callers first make sure that there is one.
QString fieldStr(TClientDataSet *t, const char *f) { return t->FieldByName(QString::fromLatin1(f))->AsString(); }
int fieldInt(TClientDataSet *t, const char *f) { return t->FieldByName(QString::fromLatin1(f))->AsInteger(); }

// The fields the device dialog edits, on the current (edited or appended) row.
void PutDeviceFields(TClientDataSet *dev, uint8_t type, uint16_t serial, const QString &desc, const QString &info) {
    // The number and its model code are written together, because the grids show TypeIDStr while
    // the edit dialog is filled from TypeID. The caller brackets this with Append or Edit before
    // and Post after.
    dev->FieldByName(QStringLiteral("TypeID"))->SetAsInteger(type);
    dev->FieldByName(QStringLiteral("TypeIDStr"))->SetAsString(TypeIDToModelCode(type));
    dev->FieldByName(QStringLiteral("SerialID"))->SetAsInteger(serial);
    dev->FieldByName(QStringLiteral("Description"))->SetAsString(desc);
    dev->FieldByName(QStringLiteral("Information"))->SetAsString(info);
}

// The fields the access-point dialog edits: the address of the point's kind,
// the other kind's address cleared.
void PutAccessFields(TClientDataSet *ap, uint8_t type, uint8_t com, uint32_t port, const QString &ip,
                     const QString &info, const QString &loc) {
    // All address fields are emptied before the branch fills those of the chosen kind, so the
    // order matters. A point changed from TCP/IP with port 8000 to COM port 3 ends with an empty
    // AccessIP, AccessPort 0 and AccessCOMPort 3.
    ap->FieldByName(QStringLiteral("AccessIP"))->SetAsString(QString());
    ap->FieldByName(QStringLiteral("AccessDialNumber"))->SetAsString(QString());
    ap->FieldByName(QStringLiteral("AccessPath"))->SetAsString(QString());
    ap->FieldByName(QStringLiteral("AccessPort"))->SetAsInteger(0);
    ap->FieldByName(QStringLiteral("AccessCOMPort"))->SetAsInteger(0);
    if (type == kAccessTypeTcpIp) {
        ap->FieldByName(QStringLiteral("AccessType"))->SetAsInteger(kAccessTypeTcpIp);
        ap->FieldByName(QStringLiteral("AccessTypeStr"))->SetAsString(QStringLiteral("TCPIP"));
        ap->FieldByName(QStringLiteral("AccessIP"))->SetAsString(ip);
        ap->FieldByName(QStringLiteral("AccessPort"))->SetAsInteger(int(port));
    } else {
        // Every type other than kAccessTypeTcpIp lands here and is stored as a local point,
        // whatever value was passed in.
        ap->FieldByName(QStringLiteral("AccessType"))->SetAsInteger(kAccessTypeLocal);
        ap->FieldByName(QStringLiteral("AccessCOMPort"))->SetAsInteger(com);
        ap->FieldByName(QStringLiteral("AccessTypeStr"))->SetAsString(QStringLiteral("USB"));
    }
    ap->FieldByName(QStringLiteral("Information"))->SetAsString(info);
    ap->FieldByName(QStringLiteral("Location"))->SetAsString(loc);
}

} // namespace

// Runs f and turns dataset and conversion errors into a message box, so they do not escape into
// Qt's event handling. The steps of f after the failing one are skipped and those before it stay
// done; other exception types pass through. Work that must happen even after an error needs a
// guarded call of its own, as in BtnLinkClick.
template <typename F> void TKVDbsManagerForm::guarded(F f) {
    try {
        f();
    } catch (const EKVDataSetError &e) {
        ShowMsgDlg(DbsErrorText(e), mtError, {mbOK});
    } catch (const EKVConvertError &e) {
        ShowMsgDlg(e.message(), mtError, {mbOK});
    }
}

// Builds the widgets and connects the signals, but binds no dataset; that waits for FormShow.
// Until then the module pointer is only stored.
TKVDbsManagerForm::TKVDbsManagerForm(QWidget *AOwner, TKVDbsModul *ADbs)
    : QDialog(AOwner), EditAP(new TKVDbsEditAP(this)), EditDev(new TKVDbsEditDev(this)),
      SelectDev(new TKVDbsSelectDev(this)), fDbsModul(ADbs) {
    setObjectName(QStringLiteral("TKVDbsManagerForm"));
    setWindowTitle(LangText(QStringLiteral("Geräte und Verbindungen"), QStringLiteral("Devices and connections")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The dialogs take this form as their parent when they are executed; left unset, the device
    // dialog would open without one.
    EditAP->ParentWidget = this;
    EditDev->ParentWidget = this;
    SelectDev->ParentWidget = this;

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));

    // --- devices ---------------------------------------------------------------
    TabDevice = new QWidget;
    TabDevice->setObjectName(QStringLiteral("TabDevice"));
    DBGridDev = new TKVDBGrid(TabDevice);
    DBGridDev->setObjectName(QStringLiteral("DBGridDev"));
    DBGridDev->SetColumns({
        {QStringLiteral("TypeIDStr"), LangText(QStringLiteral("Typ"), QStringLiteral("Type")), 56},
        {QStringLiteral("SerialID"), LangText(QStringLiteral("Serien-Nr."), QStringLiteral("Serial no.")), 70},
        {QStringLiteral("Description"), LangText(QStringLiteral("Beschreibung"), QStringLiteral("Description")), 140},
        {QStringLiteral("Information"),
         LangText(QStringLiteral("Gruppe / Verwendung"), QStringLiteral("Group / usage")), 140},
        {QStringLiteral("AccessPointStr"),
         LangText(QStringLiteral("zugewiesene Verbindung"), QStringLiteral("Assigned connection")), 280},
    });
    DBNavigatorDev = new TKVDBNavigator(TabDevice);
    DBNavigatorDev->setObjectName(QStringLiteral("DBNavigatorDev"));
    DBNavigatorDev->SetHints(NavigatorHints());
    BtnNewDevice = button(QStringLiteral("BtnNewDevice"),
                          LangText(QStringLiteral("&Neues Gerät"), QStringLiteral("&New device")), TabDevice);
    BtnEditDevice =
        button(QStringLiteral("BtnEditDevice"),
               LangText(QStringLiteral("&Ansicht / Bearbeiten"), QStringLiteral("&View / edit")), TabDevice);
    BtnDelDevice = button(QStringLiteral("BtnDelDevice"),
                          LangText(QStringLiteral("&Löschen"), QStringLiteral("De&lete")), TabDevice);
    {
        auto *row = new QHBoxLayout;
        row->addWidget(DBNavigatorDev);
        row->addStretch(1);
        row->addWidget(BtnNewDevice);
        row->addWidget(BtnEditDevice);
        row->addWidget(BtnDelDevice);
        auto *lay = new QVBoxLayout(TabDevice);
        lay->addWidget(MakeHeaderLabel(LangText(QStringLiteral("Registrierte Sonden und Datenlogger"),
                                                QStringLiteral("Registered probes and data loggers")),
                                       4, TabDevice));
        lay->addWidget(DBGridDev, 1);
        lay->addLayout(row);
    }

    // --- access points -------------------------------------------------------------
    TabAP = new QWidget;
    TabAP->setObjectName(QStringLiteral("TabAP"));
    DBGridAP = new TKVDBGrid(TabAP);
    DBGridAP->setObjectName(QStringLiteral("DBGridAP"));
    DBGridAP->SetColumns({
        {QStringLiteral("Index"), LangText(QStringLiteral("Nr."), QStringLiteral("No.")), 40},
        {QStringLiteral("AccessTypeStr"), LangText(QStringLiteral("Typ"), QStringLiteral("Type")), 56},
        {QStringLiteral("Information"), LangText(QStringLiteral("Beschreibung"), QStringLiteral("Description")), 150},
        {QStringLiteral("Location"),
         LangText(QStringLiteral("Messtelle / Verwendung"), QStringLiteral("Measurement point / usage")), 150},
    });

    auto *side = new QFrame(TabAP);
    side->setFrameShape(QFrame::StyledPanel);
    side->setMinimumWidth(kSidePanelWidth);
    // Fixed horizontally, so that a wider window gives the extra room to the grid beside it, which
    // is added with a stretch factor.
    side->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    LabelInformation = new TKVDBText(side);
    LabelInformation->setObjectName(QStringLiteral("LabelInformation"));
    // Needed for the highlight colour set below: without it the label would not paint its Window
    // colour.
    LabelInformation->setAutoFillBackground(true);
    LabelInformation->setMargin(6);
    LabelInformation->setWordWrap(true);
    {
        QFont f = LabelInformation->font();
        f.setBold(true);
        // Scales the inherited font instead of setting a fixed size: 10 points become 13.5.
        f.setPointSizeF(f.pointSizeF() * 1.35);
        LabelInformation->setFont(f);
        QPalette p = LabelInformation->palette();
        p.setColor(QPalette::Window, p.color(QPalette::Highlight));
        p.setColor(QPalette::WindowText, p.color(QPalette::HighlightedText));
        LabelInformation->setPalette(p);
    }
    LabelLocation = new TKVDBText(side);
    LabelLocation->setObjectName(QStringLiteral("LabelLocation"));
    LabelLocation->setWordWrap(true);

    // PanelCOM and PanelIP share the place below the location text; APDataSetAfterScroll shows the
    // one that fits the connection's kind, or neither.
    PanelCOM = new QWidget(side);
    PanelCOM->setObjectName(QStringLiteral("PanelCOM"));
    // A plain label, not a data-bound one, because the stored port number has to pass through
    // ComNumberToName first. APDataSetAfterScroll sets the text.
    LabelCOM = new QLabel(PanelCOM);
    LabelCOM->setObjectName(QStringLiteral("LabelCOM"));
    {
        QFont f = LabelCOM->font();
        f.setBold(true);
        LabelCOM->setFont(f);
        auto *l = new QHBoxLayout(PanelCOM);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(
            LangText(QStringLiteral("COM/USB-Schnittstelle:"), QStringLiteral("COM/USB interface:")), PanelCOM));
        l->addWidget(LabelCOM, 1);
    }
    PanelIP = new QWidget(side);
    PanelIP->setObjectName(QStringLiteral("PanelIP"));
    LabelIP = new TKVDBText(PanelIP);
    LabelIP->setObjectName(QStringLiteral("LabelIP"));
    LabelPort = new TKVDBText(PanelIP);
    LabelPort->setObjectName(QStringLiteral("LabelPort"));
    {
        QFont f = LabelIP->font();
        f.setBold(true);
        LabelIP->setFont(f);
        LabelPort->setFont(f);
        auto *g = new QGridLayout(PanelIP);
        g->setContentsMargins(0, 0, 0, 0);
        g->addWidget(new QLabel(LangText(QStringLiteral("IP Adresse:"), QStringLiteral("IP address:")), PanelIP), 0, 0);
        g->addWidget(LabelIP, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Port:"), PanelIP), 1, 0);
        g->addWidget(LabelPort, 1, 1);
        g->setColumnStretch(1, 1);
    }
    BtnNewAP = button(QStringLiteral("BtnNewAP"),
                      LangText(QStringLiteral("&Neue Verbindung"), QStringLiteral("&New connection")), side);
    BtnEditAP = button(QStringLiteral("BtnEditAP"),
                       LangText(QStringLiteral("&Ansicht / Bearbeiten"), QStringLiteral("&View / edit")), side);
    BtnDelAP =
        button(QStringLiteral("BtnDelAP"), LangText(QStringLiteral("&Löschen"), QStringLiteral("De&lete")), side);
    DBNavigatorAP = new TKVDBNavigator(side);
    DBNavigatorAP->setObjectName(QStringLiteral("DBNavigatorAP"));
    DBNavigatorAP->SetHints(NavigatorHints());
    {
        auto *l = new QVBoxLayout(side);
        l->addWidget(LabelInformation);
        l->addWidget(LabelLocation);
        l->addSpacing(6);
        l->addWidget(PanelCOM);
        l->addWidget(PanelIP);
        l->addStretch(1);
        l->addWidget(BtnNewAP);
        l->addWidget(BtnEditAP);
        l->addWidget(BtnDelAP);
        l->addSpacing(4);
        l->addWidget(DBNavigatorAP, 0, Qt::AlignHCenter);
    }

    // Shows the same DEVDataSource as the grid on the device tab, so both share one cursor and one
    // set of rows. What this grid lists therefore depends on the device link being in place. It is
    // created without a parent and handed to LinkArea below, which takes it over.
    DBGridLinks = new TKVDBGrid;
    DBGridLinks->setObjectName(QStringLiteral("DBGridLinks"));
    DBGridLinks->SetColumns({
        {QStringLiteral("TypeIDStr"), LangText(QStringLiteral("Typ"), QStringLiteral("Type")), 56},
        {QStringLiteral("SerialID"), LangText(QStringLiteral("Serien-Nr."), QStringLiteral("Serial no.")), 76},
        {QStringLiteral("Description"), LangText(QStringLiteral("Beschreibung"), QStringLiteral("Description")), 200},
        {QStringLiteral("Information"),
         LangText(QStringLiteral("Gruppe / Verwendung"), QStringLiteral("Group / usage")), 200},
    });
    // Sorting by title is connected for the other two grids only, so the header here should not
    // react like a button.
    DBGridLinks->horizontalHeader()->setSectionsClickable(false);
    LabelNoLink =
        new QLabel(LangText(QStringLiteral("Keine Zuweisung vorhanden !"), QStringLiteral("No assignment available!")));
    LabelNoLink->setObjectName(QStringLiteral("LabelNoLink"));
    LabelNoLink->setAlignment(Qt::AlignCenter);
    // Grid and "no assignment" message occupy the same space, one page each; setLinkAreaVisible
    // chooses between them.
    LinkArea = new QStackedWidget(TabAP);
    LinkArea->addWidget(DBGridLinks);
    LinkArea->addWidget(LabelNoLink);
    BtnLink =
        button(QStringLiteral("BtnLink"),
               LangText(QStringLiteral("&Sonde / Datenlogger zuweisen"), QStringLiteral("&Assign probe / data logger")),
               TabAP);
    BtnUnlink = button(QStringLiteral("BtnUnlink"),
                       LangText(QStringLiteral("&Zuweisung aufheben"), QStringLiteral("&Remove assignment")), TabAP);
    {
        auto *top = new QHBoxLayout;
        top->addWidget(DBGridAP, 1);
        top->addWidget(side);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(BtnLink);
        row->addWidget(BtnUnlink);
        auto *lay = new QVBoxLayout(TabAP);
        // The upper part and the list of assigned devices share the spare height about 3 to 2.
        lay->addLayout(top, 3);
        lay->addWidget(MakeHeaderLabel(LangText(QStringLiteral("Zugewiesene Sonden und Datenlogger"),
                                                QStringLiteral("Assigned probes and data loggers")),
                                       4, TabAP));
        lay->addWidget(LinkArea, 2);
        lay->addLayout(row);
    }

    // The device tab has to stay first: the currentChanged handler and FormShow both take index 0
    // for it.
    Pages->addTab(TabDevice,
                  LangText(QStringLiteral("&Datenlogger / Sonden"), QStringLiteral("&Data loggers / probes")));
    Pages->addTab(TabAP, LangText(QStringLiteral("&Verbindungen"), QStringLiteral("&Connections")));

    BtnOK = new QPushButton(LangText(QStringLiteral("Manager schließen"), QStringLiteral("Close manager")), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnOK->setMinimumWidth(140);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BtnOK);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Pages, 1);
    lay->addLayout(bottom);
    resize(kClientWidth, kClientHeight);
    setMinimumSize(kClientWidth, kClientHeight);

    connect(BtnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(Pages, &QTabWidget::currentChanged, this, [this](int i) {
        // Tab changes before the first show are ignored, because the controls have no data sources
        // yet and FormShow prepares the first tab itself.
        if (!shown_)
            return;
        guarded([&] { i == 0 ? TabDeviceShow() : TabAPShow(); });
    });
    connect(DBGridDev, &TKVDBGrid::TitleClick, this,
            [this](const QString &f) { guarded([&] { fDbsModul->SortClientDataSet(fDbsModul->DEVDataSet, f); }); });
    connect(DBGridAP, &TKVDBGrid::TitleClick, this,
            [this](const QString &f) { guarded([&] { fDbsModul->SortClientDataSet(fDbsModul->APDataSet, f); }); });
    connect(DBGridDev, &TKVDBGrid::DblClick, this, [this] {
        // A double click can arrive while the button is disabled, so its state is respected here
        // as well.
        if (BtnEditDevice->isEnabled())
            BtnEditDeviceClick();
    });
    // No look at the button here, since BtnEditAPClick itself returns when there is no connection.
    connect(DBGridAP, &TKVDBGrid::DblClick, this, [this] { BtnEditAPClick(); });
    connect(BtnNewDevice, &QPushButton::clicked, this, [this] { BtnNewDeviceClick(); });
    connect(BtnEditDevice, &QPushButton::clicked, this, [this] { BtnEditDeviceClick(); });
    connect(BtnDelDevice, &QPushButton::clicked, this, [this] { BtnDelDeviceClick(); });
    connect(BtnNewAP, &QPushButton::clicked, this, [this] { BtnNewAPClick(); });
    connect(BtnEditAP, &QPushButton::clicked, this, [this] { BtnEditAPClick(); });
    connect(BtnDelAP, &QPushButton::clicked, this, [this] { BtnDelAPClick(); });
    connect(BtnLink, &QPushButton::clicked, this, [this] { BtnLinkClick(); });
    connect(BtnUnlink, &QPushButton::clicked, this, [this] { BtnUnlinkClick(); });
}

// Covers a form that is destroyed without having been closed; the AfterScroll handlers hold this
// pointer and must not outlive it.
TKVDbsManagerForm::~TKVDbsManagerForm() { FormClose(); }

void TKVDbsManagerForm::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Show events also come when a minimized window is restored; once FormShow has set shown_,
    // they no longer bind anything.
    if (!shown_)
        guarded([&] { FormShow(); });
}

void TKVDbsManagerForm::closeEvent(QCloseEvent *e) {
    FormClose();
    QDialog::closeEvent(e);
}

// The handlers come off before the base class ends the modal loop, so a caller that moves the
// datasets afterwards does not call back into this form.
void TKVDbsManagerForm::done(int r) {
    FormClose();
    QDialog::done(r);
}

// Connects the controls to the module's data sources and then puts the form's handlers on both
// datasets. They replace whatever AfterScroll handlers were set before, and FormClose clears them
// without putting earlier ones back.
void TKVDbsManagerForm::FormShow() {
    DBGridDev->SetDataSource(fDbsModul->DEVDataSource);
    DBNavigatorDev->SetDataSource(fDbsModul->DEVDataSource);
    DBGridLinks->SetDataSource(fDbsModul->DEVDataSource);
    DBGridAP->SetDataSource(fDbsModul->APDataSource);
    DBNavigatorAP->SetDataSource(fDbsModul->APDataSource);
    LabelIP->SetDataSource(fDbsModul->APDataSource, QStringLiteral("AccessIP"));
    LabelPort->SetDataSource(fDbsModul->APDataSource, QStringLiteral("AccessPort"));
    LabelInformation->SetDataSource(fDbsModul->APDataSource, QStringLiteral("Information"));
    LabelLocation->SetDataSource(fDbsModul->APDataSource, QStringLiteral("Location"));
    fDbsModul->APDataSet->AfterScroll = [this](TClientDataSet *) { APDataSetAfterScroll(); };
    fDbsModul->DEVDataSet->AfterScroll = [this](TClientDataSet *) { DevDataSetAfterScroll(); };
    // Set before the tab is selected, so that a resulting currentChanged is no longer ignored. If
    // the first tab is already current, Qt sends no signal, which is why TabDeviceShow is also
    // called directly.
    shown_ = true;
    Pages->setCurrentIndex(0);
    TabDeviceShow();
}

// Reached from closeEvent, done and the destructor, so it can run several times for one form;
// clearing the handlers again changes nothing.
void TKVDbsManagerForm::FormClose() {
    if (!fDbsModul)
        return;
    fDbsModul->APDataSet->AfterScroll = nullptr;
    fDbsModul->DEVDataSet->AfterScroll = nullptr;
}

// The device tab lists all devices, so the tie to the current connection has to go first. The
// buttons are then refreshed directly instead of waiting for a scroll event.
void TKVDbsManagerForm::TabDeviceShow() {
    fDbsModul->RemoveDeviceLink();
    DevDataSetAfterScroll();
}

// The link must be back before the refresh, because APDataSetAfterScroll decides between grid and
// message by the number of device rows it then finds. The handlers that change connections end
// with this call to bring the tab up to date.
void TKVDbsManagerForm::TabAPShow() {
    fDbsModul->RestoreDeviceLink();
    APDataSetAfterScroll();
}

// The grid wins if both flags are set, and the whole area is hidden if neither is.
void TKVDbsManagerForm::setLinkAreaVisible(bool grid, bool label) {
    LinkArea->setVisible(grid || label);
    LinkArea->setCurrentWidget(grid ? static_cast<QWidget *>(DBGridLinks) : LabelNoLink);
}

// Brings the connection tab in line with the current connection: list or message, button states,
// address panel and panel width. It runs on each scroll of APDataSet while the handler is
// installed, and is also called directly after changes that need not move the cursor.
void TKVDbsManagerForm::APDataSetAfterScroll() {
    TClientDataSet *ap = fDbsModul->APDataSet;
    TClientDataSet *dev = fDbsModul->DEVDataSet;
    // With either table closed there is no row to read, so the controls keep their state.
    if (!ap->Active() || !dev->Active())
        return;
    if (dev->RecordCount() > 0) {
        setLinkAreaVisible(true, false);
        // A device on the default point has nothing to be removed from. With the link in place the
        // listed devices belong to one connection, so the current row can speak for all of them.
        BtnUnlink->setEnabled(fieldInt(dev, "AccessPoint") != kDefaultAccessPoint);
    } else {
        setLinkAreaVisible(false, true);
        BtnUnlink->setEnabled(false);
    }
    const bool hasAP = ap->RecordCount() > 0;
    // The default point must remain, because devices fall back to it when their connection is
    // deleted or removed. The check of hasAP comes first so that no field is read from an empty
    // table.
    BtnDelAP->setEnabled(hasAP && fieldInt(ap, "Index") != kDefaultAccessPoint);
    BtnEditAP->setEnabled(hasAP);
    BtnLink->setEnabled(hasAP);
    // Without a connection the type is -1, which matches neither kind, so both address panels
    // disappear.
    const int type = hasAP ? fieldInt(ap, "AccessType") : -1;
    PanelCOM->setVisible(type == kAccessTypeLocal);
    PanelIP->setVisible(type == kAccessTypeTcpIp);
    if (type == kAccessTypeLocal)
        LabelCOM->setText(ComNumberToName(uint8_t(fieldInt(ap, "AccessCOMPort"))));
    // The side panel keeps its designed width unless its captions and
    // values need more (the German captions are longer).
    auto *side = static_cast<QFrame *>(PanelCOM->parentWidget());
    // The needed width is the visible row's hint plus the margins and both frame edges. A hint of
    // 262 with margins of 9 and a frame of 1 gives 262 + 18 + 2 = 282, which replaces 250; a hint
    // of 200 gives 220, so 250 stays.
    const QMargins m = side->layout()->contentsMargins();
    int need = 0;
    // isHidden is asked instead of !isVisible: a row also counts as not visible while its tab or
    // the form is not on screen, and its width would then be missed.
    for (QWidget *row : {PanelCOM, PanelIP})
        if (!row->isHidden())
            need = std::max(need, row->sizeHint().width());
    side->setMinimumWidth(std::max(kSidePanelWidth, need + m.left() + m.right() + 2 * side->frameWidth()));
}

void TKVDbsManagerForm::DevDataSetAfterScroll() {
    // A closed table counts as having no devices, and the order of the two tests keeps RecordCount
    // from being asked of it.
    const bool any = fDbsModul->DEVDataSet->Active() && fDbsModul->DEVDataSet->RecordCount() > 0;
    BtnEditDevice->setEnabled(any);
    BtnDelDevice->setEnabled(any);
}

// Nothing is appended until the dialog has returned mrOk, so a cancelled entry leaves the table
// untouched.
void TKVDbsManagerForm::BtnNewDeviceClick() {
    guarded([&] {
        uint8_t type = 0;
        uint16_t serial = 0;
        QString desc, info;
        if (EditDev->Execute(true, type, serial, desc, info) != mrOk)
            return;
        TClientDataSet *dev = fDbsModul->DEVDataSet;
        dev->Append();
        dev->FieldByName(QStringLiteral("Index"))->SetAsInteger(0);
        PutDeviceFields(dev, type, serial, desc, info);
        // The dialog does not ask for these fields, so they get starting values here: the device
        // belongs to the default point, with the local kind, until it is assigned to another
        // connection.
        dev->FieldByName(QStringLiteral("TypeIDAdd"))->SetAsInteger(0);
        dev->FieldByName(QStringLiteral("AccessPoint"))->SetAsInteger(kDefaultAccessPoint);
        dev->FieldByName(QStringLiteral("AccessType"))->SetAsInteger(kAccessTypeLocal);
        dev->FieldByName(QStringLiteral("bScheduler"))->SetAsBoolean(false);
        // Post completes the row before the table is written to the file.
        dev->Post();
        fDbsModul->SaveTablesToFile({dev});
        // The first device in an empty table has to enable the edit and delete buttons.
        DevDataSetAfterScroll();
    });
}

// Hands the current row's values to the dialog and writes back only the fields the dialog covers;
// the device keeps its Index and its assigned connection.
void TKVDbsManagerForm::BtnEditDeviceClick() {
    guarded([&] {
        TClientDataSet *dev = fDbsModul->DEVDataSet;
        if (dev->RecordCount() == 0)
            return;
        uint8_t type = uint8_t(fieldInt(dev, "TypeID"));
        uint16_t serial = uint16_t(fieldInt(dev, "SerialID"));
        QString desc = fieldStr(dev, "Description");
        QString info = fieldStr(dev, "Information");
        if (EditDev->Execute(false, type, serial, desc, info) != mrOk)
            return;
        // Edit mode starts after the dialog has closed with OK, so cancelling leaves no half-open
        // edit on the row.
        dev->Edit();
        PutDeviceFields(dev, type, serial, desc, info);
        dev->Post();
        fDbsModul->SaveTablesToFile({dev});
    });
}

void TKVDbsManagerForm::BtnDelDeviceClick() {
    guarded([&] {
        TClientDataSet *dev = fDbsModul->DEVDataSet;
        if (dev->RecordCount() == 0)
            return;
        // Only Yes deletes; No and Cancel both leave the device alone.
        if (ShowMsgDlg(LangText(QStringLiteral("Wollen Sie die Sonde / Datenlogger wirklich löschen ?"),
                                QStringLiteral("Do you really want to delete the probe / data logger?")),
                       mtWarning, {mbYes, mbNo, mbCancel}) != mrYes)
            return;
        dev->Delete();
        // The deleted row may have been the last one, in which case edit and delete must be
        // disabled.
        DevDataSetAfterScroll();
    });
}

void TKVDbsManagerForm::BtnNewAPClick() {
    guarded([&] {
        uint8_t type = 0, com = 0;
        uint32_t port = 0;
        QString ip, info, loc, url;
        if (EditAP->Execute(true, type, com, port, ip, info, loc, url) != mrOk)
            return;
        // The device link is taken off while a connection is appended and posted, and TabAPShow
        // puts it back at the end. Doing this after the dialog means that cancelling leaves the
        // link as it was.
        fDbsModul->RemoveDeviceLink();
        TClientDataSet *ap = fDbsModul->APDataSet;
        ap->Append();
        ap->FieldByName(QStringLiteral("ServerURL"))->SetAsString(QString());
        ap->FieldByName(QStringLiteral("bScheduler"))->SetAsBoolean(false);
        PutAccessFields(ap, type, com, port, ip, info, loc);
        ap->Post();
        fDbsModul->SaveTablesToFile({ap});
        TabAPShow();
    });
}

// Changes the current connection and carries its kind over to the devices assigned to it. The
// steps depend on their order: drop the link, post the connection, update the devices, save, then
// restore the link through TabAPShow.
void TKVDbsManagerForm::BtnEditAPClick() {
    guarded([&] {
        TClientDataSet *ap = fDbsModul->APDataSet;
        if (ap->RecordCount() == 0)
            return;
        uint8_t type = uint8_t(fieldInt(ap, "AccessType"));
        uint8_t com = uint8_t(fieldInt(ap, "AccessCOMPort"));
        uint32_t port = uint32_t(fieldInt(ap, "AccessPort"));
        QString ip = fieldStr(ap, "AccessIP");
        QString info = fieldStr(ap, "Information");
        QString loc = fieldStr(ap, "Location");
        QString url;
        if (EditAP->Execute(false, type, com, port, ip, info, loc, url) != mrOk)
            return;
        fDbsModul->RemoveDeviceLink();
        // Identifies the connection whose devices are updated further down; PutAccessFields leaves
        // this field alone.
        const int index = fieldInt(ap, "Index");
        ap->Edit();
        PutAccessFields(ap, type, com, port, ip, info, loc);
        ap->Post();
        // Devices reached through this point take on its (possibly new) kind,
        // so that the programs listing devices by kind still offer them.
        fDbsModul->SyncDeviceAccessType(index);
        // Both tables are saved because the step before may have changed device rows as well.
        fDbsModul->SaveTablesToFile({ap, fDbsModul->DEVDataSet});
        TabAPShow();
    });
}

void TKVDbsManagerForm::BtnDelAPClick() {
    guarded([&] {
        TClientDataSet *ap = fDbsModul->APDataSet;
        // BtnDelAP is disabled for the default point too, but the rule is checked again here,
        // since the devices of a deleted connection are moved to that point.
        if (ap->RecordCount() == 0 || fieldInt(ap, "Index") == kDefaultAccessPoint)
            return;
        if (ShowMsgDlg(LangText(QStringLiteral("Wollen Sie die Verbindung wirklich löschen ?"),
                                QStringLiteral("Do you really want to delete the connection?")),
                       mtWarning, {mbYes, mbNo, mbCancel}) != mrYes)
            return;
        // Has to be read before Delete, because afterwards the cursor no longer stands on this
        // connection and its number could not be found out.
        const int index = fieldInt(ap, "Index");
        ap->Delete();
        // Its devices go back to the default local access point (and its
        // kind) instead of pointing at a connection that no longer exists.
        fDbsModul->MoveDevicesToDefault(index);
        TabAPShow();
    });
}

// Borrows the device table for the selection dialog: the link is replaced by a filter, the dialog
// runs, and the second block puts the normal view back.
void TKVDbsManagerForm::BtnLinkClick() {
    TClientDataSet *ap = fDbsModul->APDataSet;
    TClientDataSet *dev = fDbsModul->DEVDataSet;
    if (ap->RecordCount() == 0)
        return;
    guarded([&] {
        fDbsModul->RemoveDeviceLink();
        // Offers only devices that are not yet on this connection: for Index 3 the filter reads
        // AccessPoint<>3. The link has to be off before that, as it would leave just the devices
        // already assigned.
        dev->SetFilter(QStringLiteral("AccessPoint<>") + QString::number(fieldInt(ap, "Index")));
        dev->SetFiltered(true);
        // The grid in this area shows the same device table, which for now holds the candidates
        // and not the assigned devices.
        LinkArea->setVisible(false);
        SelectDev->Execute(
            fDbsModul,
            LangText(QStringLiteral("Zuweisung an "), QStringLiteral("Assignment to ")) + fieldStr(ap, "AccessStr"),
            LangText(QStringLiteral("Bitte wählen sie eine oder mehrere Sonden/Datenlogger aus der Liste."),
                     QStringLiteral("Please select one or more probes/data loggers from the list.")),
            LangText(QStringLiteral("Sonde/Datenlogger zuweisen"), QStringLiteral("Assign probe/data logger")), false);
    });
    // A separate call, so the view is restored even if the block above ended with an error. The
    // filter goes first; left on, it would hide exactly the devices that the restored link is
    // meant to list.
    guarded([&] {
        dev->SetFiltered(false);
        fDbsModul->RestoreDeviceLink();
        LinkArea->setVisible(true);
        APDataSetAfterScroll();
    });
}

// Gives the current device back to the default point. The row is changed with the link off, since
// its AccessPoint is the value that ties it to the connection shown.
void TKVDbsManagerForm::BtnUnlinkClick() {
    guarded([&] {
        TClientDataSet *dev = fDbsModul->DEVDataSet;
        if (dev->RecordCount() == 0 || fieldInt(dev, "AccessPoint") == kDefaultAccessPoint)
            return;
        // Removing the link changes the visible rows and may move the cursor, so the bookmark
        // leads back to the chosen device; without it Edit could hit another one.
        const auto bookmark = dev->GetBookmark();
        fDbsModul->RemoveDeviceLink();
        dev->GotoBookmark(bookmark);
        dev->Edit();
        // For the kind written next, a result of AccessTypeOf below kAccessTypeLocal is raised to
        // it, so the device ends up with at least the local kind.
        dev->FieldByName(QStringLiteral("AccessPoint"))->SetAsInteger(kDefaultAccessPoint);
        // The device takes on the kind of the point it now belongs to.
        dev->FieldByName(QStringLiteral("AccessType"))
            ->SetAsInteger(std::max(fDbsModul->AccessTypeOf(kDefaultAccessPoint), kAccessTypeLocal));
        dev->Post();
        // With the link back, the device leaves this connection's list; if it was the last one,
        // the refresh shows the "no assignment" message and disables BtnUnlink.
        fDbsModul->RestoreDeviceLink();
        APDataSetAfterScroll();
    });
}
