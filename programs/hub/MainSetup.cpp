/*
 * Runs the settings dialog, whose pages edit one shared environment. The constructor builds the
 * pages in page-number order, and each showing calls FormShow, which fills the widgets from env_.
 * Toolbar, folder and program entries wait in the widgets until AcceptChanges checks the folders,
 * writes them to env_ and saves. Projects, tables, formats, a registered style and the language
 * are stored by their own actions without waiting for Apply. The project and format pages keep a
 * data list and a list widget whose rows must match, so both are changed together. Closing goes
 * through ActionClose, which asks about unsaved changes when bIsChanged is set.
 */
#include "programs/hub/MainSetup.h"

#include "programs/hub/CnvEditDlg.h"
#include "programs/hub/HtmlList.h"
#include "programs/hub/ProjectItem.h"
#include "programs/hub/Projects.h"
#include "programs/hub/Utility.h"

#include "base/KVCnvIniFile.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVStyles.h"
#include "views/KVCtrlTableDlg.h"
#include "views/KVCtrlTablesGrid.h"
#include "views/KVModulePictures.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>

namespace ManagerNG {

namespace {

// Takes the German text first and the English one second. The tables below hold both as plain
// strings, so the choice is made at each call and SetTexts can run again after a language change.
const auto L = HubText;

// Describes one row of the folder page. The member pointer lets FormShow and AcceptChanges loop
// over the folders as env_.*Field instead of naming each path. Label, Title and Name are the
// caption, the picker's title and the start of the error messages.
struct TFolderDef {
    QString TKVEnv::*Field;
    const char *LabelDe, *LabelEn, *TitleDe, *TitleEn, *NameDe, *NameEn;
};

// In the order of the page: setup, data, temporary, text, styles.
const TFolderDef kFolders[kNumOfSetupFolders] = {
    {&TKVEnv::sPathSetup, "Verzeichnis für Konfigurationsdaten (S&ETUP)", "Directory for configuration data (&SETUP)",
     "Verzeichnis für Konfigurationsdaten", "Directory for configuration data",
     "Das Verzeichnis für Konfigurationsdateien", "The directory for configuration files"},
    {&TKVEnv::sPathData, "Verzeichnis für Messda&ten", "Directory for meas&urement data", "Verzeichnis für Messdaten",
     "Directory for measurement data", "Das Verzeichnis für Messdaten", "The directory for measurement data"},
    {&TKVEnv::sPathTemp, "Verzeichnis für temp&oräre Dateien (log + trace)",
     "Directory for tempora&ry files (log + trace)", "Verzeichnis für temporäre Dateien",
     "Directory for temporary files", "Das Verzeichnis für temporäre Dateien", "The directory for temporary files"},
    {&TKVEnv::sPathAscii, "Verzeichnis für Te&xtdateien", "Directory for &text files", "Verzeichnis für Textdateien",
     "Directory for text files", "Das Verzeichnis für Textdateien", "The directory for text files"},
    {&TKVEnv::sPathStyles, "Verzeichnis für St&yles / Designvorlagen", "Directory for styl&es / design templates",
     "Verzeichnis für Styles", "Directory for styles", "Das Verzeichnis für Styles", "The directory for styles"},
};
// Apply checks them in this order.
constexpr int kFolderCheckOrder[kNumOfSetupFolders] = {0, 2, 3, 1, 4};

// Describes one row of the program page. Name is the edit's object name and is not translated; the
// two labels are.
struct TProgramDef {
    QString TKVEnv::*Field;
    const char *Name, *LabelDe, *LabelEn;
};

// Row i belongs to EditExe[i], BtnExe[i] and the label LabelExe<i>. Inserting or moving a row can
// shift the text editor, which kTextEditorIndex has to follow.
const TProgramDef kPrograms[kNumOfSetupPrograms] = {
    {&TKVEnv::sPathExeHandheld, "EditExeTDS", "&Handgerät", "&Handheld"},
    {&TKVEnv::sPathExeMDLV2, "EditExeMultiV2", "Multi-Datenlogger (MDL) V&2.x", "Multi data logger (MDL) V&2.x"},
    {&TKVEnv::sPathExeCalib, "EditExeCalib", "Ka&librierprogramm", "Calibra&tion program"},
    {&TKVEnv::sPathExePellam, "EditExePellam", "P&ELLAM Sonden", "P&ELLAM probes"},
    {&TKVEnv::sPathExeProbes, "EditExeProbes", "MULTI S&onden", "MULTI p&robes"},
    {&TKVEnv::sPathExeConnect, "EditExeConnect", "S&uchprogramm", "&Search program"},
    {&TKVEnv::sPathExeDatabase, "EditExeDatabase", "Sonden Date&nbank", "Probe data&base"},
    {&TKVEnv::sPathExeMdlViewer, "EditExeMdlViewer", "MDL Viewer", "MDL Viewer"},
    {&TKVEnv::sPathExeKdlViewer, "EditExeKdlViewer", "KDL Viewer", "KDL Viewer"},
    {&TKVEnv::sPathExeTextEditor, "EditExeTextEditor", "Externer Texteditor", "External text editor"},
};
// Must stay the index of the sPathExeTextEditor row above, counted from 0. The file picker treats
// that row differently.
constexpr int kTextEditorIndex = 9;

struct TPageDef {
    const char *De, *En;
};
// Entry i labels PageButtons[i], and that button opens stack page i. The order here must therefore
// equal the order in which the constructor adds the pages.
const TPageDef kPageNames[kNumOfSetupPages] = {
    {"&Projekte", "&Projects"},
    {"&Darstellung", "&Appearance"},
    {"&Symbole", "&Icons"},
    {"&Messtabellen", "&Measurement tables"},
    {"&Verzeichnisse", "&Directories"},
    {"&Ausführungsprogramme", "Applicati&ons"},
    {"&Konvertierungs-Formate", "Con&version formats"},
    {"Sp&rache", "&Language"},
};

// "/data" becomes "/data/" and "/data/" stays as it is. An empty path stays empty, because a slash
// alone would turn "no folder" into the root folder.
QString withSlash(const QString &aPath) {
    return aPath.isEmpty() || aPath.endsWith(QLatin1Char('/')) ? aPath : aPath + QLatin1Char('/');
}

QPushButton *namedButton(QWidget *aParent, const QString &aName) {
    auto *b = new QPushButton(aParent);
    b->setObjectName(aName);
    // Inside a dialog Qt makes push buttons auto-default, so Return in an edit field could click
    // one of them. Switching this off keeps Return from starting an action.
    b->setAutoDefault(false);
    return b;
}

// The position in this list is the stored toolbar size: 0 is off and 3 is large icons. The graph
// and graph list toolbars take just the first three entries, so a new entry in the middle would
// change the meaning of saved values.
const char *const kSizeItems[][2] = {{"aus", "off"},
                                     {"kleine Symbole", "small icons"},
                                     {"mittlere Symbole", "medium icons"},
                                     {"große Symbole", "large icons"}};
// Here too the index is the stored value, from 0 for left to 3 for bottom.
const char *const kPosItems[][2] = {{"Links", "Left"}, {"Oben", "Top"}, {"Rechts", "Right"}, {"Unten", "Bottom"}};

void fillCombo(QComboBox *aCombo, const char *const (*aItems)[2], int aCount) {
    // Clearing loses the selection, so the index is kept and set again after the refill. On the
    // first fill it is -1, and the box stays without a selection until FormShow sets the stored
    // value.
    const int at = aCombo->currentIndex();
    aCombo->clear();
    for (int i = 0; i < aCount; ++i)
        aCombo->addItem(L(aItems[i][0], aItems[i][1]));
    aCombo->setCurrentIndex(at);
}

} // namespace

TMainSetupForm::TMainSetupForm(TKVEnv &aEnv, TKVStyles &aStyles, QWidget *aOwner)
    : TKVDialogForm(aOwner), env_(aEnv), styles_(aStyles) {
    setObjectName(QStringLiteral("MainSetupForm"));
    // The helper dialogs are children of this form and are deleted with it. CnvEditDlg has to
    // exist before SetTexts runs at the end of the constructor, since SetTexts passes the
    // translation on to it.
    CnvEditDlg = new TCnvEditDlgForm(this);
    ProjectItemForm = new TProjectItemForm(this);
    TableDlg = new TKVCtrlTableDlgForm(this);
    DelayTimer = new QTimer(this);
    DelayTimer->setSingleShot(true);
    DelayTimer->setInterval(kStyleDelayMs);
    // Ends a style preview: StylePreview switches to the project page and starts the timer, and
    // this brings the user back to the style page.
    connect(DelayTimer, &QTimer::timeout, this, [this] {
        DelayTimer->stop();
        ShowPage(spStyles);
        PageButtons[spStyles]->setFocus();
    });

    auto *outer = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    auto *buttons = new QVBoxLayout;
    auto *pageGroup = new QButtonGroup(this);
    for (int i = 0; i < kNumOfSetupPages; ++i) {
        PageButtons[i] = namedButton(this, QStringLiteral("BtnPage%1").arg(i));
        PageButtons[i]->setCheckable(true);
        PageButtons[i]->setMinimumWidth(190);
        // The group id is the page number, so idClicked can be connected to ShowPage directly. The
        // group is exclusive by default, which keeps one page button pressed at a time.
        pageGroup->addButton(PageButtons[i], i);
        buttons->addWidget(PageButtons[i]);
    }
    buttons->addStretch(1);
    body->addLayout(buttons);
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    body->addWidget(Pages, 1);
    outer->addLayout(body, 1);
    connect(pageGroup, &QButtonGroup::idClicked, this, &TMainSetupForm::ShowPage);

    ListProjects = new QListWidget(this);
    ListProjects->setObjectName(QStringLiteral("ListProjects"));
    ListProjects->setItemDelegate(new THtmlItemDelegate(ListProjects));
    // Pages are addressed by their position in the stack, so these addWidget calls must follow the
    // page numbers. listPage also creates the buttons and stores them through the addresses given
    // here, which is why their clicks are connected further down.
    Pages->addWidget(listPage(spProjects, ListProjects, {&BtnPrjNew, &BtnPrjEdit, &BtnPrjDelete}));
    Pages->addWidget(stylePage());
    Pages->addWidget(iconPage());
    GridTables = new TKVCtrlTablesGrid(this);
    GridTables->setObjectName(QStringLiteral("GridTables"));
    Pages->addWidget(listPage(spTables, GridTables, {&BtnTabNew, &BtnTabEdit, &BtnTabCopy, &BtnTabDelete}));
    Pages->addWidget(folderPage());
    Pages->addWidget(programPage());
    ListFormats = new QListWidget(this);
    ListFormats->setObjectName(QStringLiteral("ListFormats"));
    Pages->addWidget(listPage(spFormats, ListFormats, {&BtnFmtNew, &BtnFmtEdit, &BtnFmtCopy, &BtnFmtDelete}));

    auto *language = new QWidget(Pages);
    language->setObjectName(QStringLiteral("PageLanguage"));
    auto *lv = new QVBoxLayout(language);
    auto *langTitle = new QLabel(language);
    langTitle->setObjectName(QStringLiteral("LabelLanguageTitle"));
    auto *langNote = new QLabel(language);
    langNote->setObjectName(QStringLiteral("LabelLanguageNote"));
    ComboLanguage = new QComboBox(language);
    ComboLanguage->setObjectName(QStringLiteral("ComboLanguage"));
    // Index 0 is German and 1 is English, the same numbers as the language setting. The empty
    // first entry gets its text in SetTexts; "English" reads the same in both languages.
    ComboLanguage->addItems({QString(), QStringLiteral("English")});
    auto *langLabel = new QLabel(language);
    langLabel->setObjectName(QStringLiteral("LabelLanguage"));
    langLabel->setBuddy(ComboLanguage);
    auto *langRow = new QHBoxLayout;
    langRow->addWidget(langLabel);
    langRow->addWidget(ComboLanguage);
    langRow->addStretch(1);
    for (QLabel *l : {langTitle, langNote})
        lv->addWidget(l);
    lv->addLayout(langRow);
    lv->addStretch(1);
    Pages->addWidget(language);
    // The activated signal comes from a user's choice and not from setCurrentIndex, so FormShow
    // can set the box without storing a language.
    connect(ComboLanguage, &QComboBox::activated, this, &TMainSetupForm::LanguageChanged);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    BtnClose = namedButton(this, QStringLiteral("BtnClose"));
    bottom->addWidget(BtnClose);
    outer->addLayout(bottom);
    connect(BtnClose, &QPushButton::clicked, this, &TMainSetupForm::ActionClose);

    connect(BtnPrjNew, &QPushButton::clicked, this, &TMainSetupForm::ProjectNew);
    connect(BtnPrjEdit, &QPushButton::clicked, this, &TMainSetupForm::ProjectEdit);
    connect(BtnPrjDelete, &QPushButton::clicked, this, &TMainSetupForm::ProjectDelete);
    connect(BtnTabNew, &QPushButton::clicked, this, &TMainSetupForm::TableNew);
    connect(BtnTabEdit, &QPushButton::clicked, this, &TMainSetupForm::TableEdit);
    connect(BtnTabCopy, &QPushButton::clicked, this, &TMainSetupForm::TableCopy);
    connect(BtnTabDelete, &QPushButton::clicked, this, &TMainSetupForm::TableDelete);
    connect(BtnFmtNew, &QPushButton::clicked, this, &TMainSetupForm::FormatNew);
    connect(BtnFmtEdit, &QPushButton::clicked, this, &TMainSetupForm::FormatEdit);
    connect(BtnFmtCopy, &QPushButton::clicked, this, &TMainSetupForm::FormatCopy);
    connect(BtnFmtDelete, &QPushButton::clicked, this, &TMainSetupForm::FormatDelete);
    // The Edit, Copy and Delete buttons follow the selection, so a click without a chosen row is
    // prevented before the methods test the row themselves.
    connect(ListFormats, &QListWidget::currentRowChanged, this, [this] { enableFormatButtons(); });
    connect(GridTables, &QTableWidget::itemSelectionChanged, this, [this] { enableTableButtons(); });

    // Comes last because SetTexts uses the widgets of every page and finds the labels by object
    // name.
    SetTexts();
}

TMainSetupForm::~TMainSetupForm() = default;

// The dialog opens at 900 by 560 or larger: a base hint of 1000 by 400 gives 1000 by 560, since
// expandedTo takes the larger value of each dimension.
QSize TMainSetupForm::sizeHint() const { return TKVDialogForm::sizeHint().expandedTo(QSize(900, 560)); }

// Builds the layout shared by the project, table and format pages: bold title, list at the left,
// buttons in a column at the right. The buttons are handed back through aButtons, in the order
// given, and adding aList to the layout makes it a child of the page.
QWidget *TMainSetupForm::listPage(int aPage, QWidget *aList, std::initializer_list<QPushButton **> aButtons) {
    auto *p = new QWidget(Pages);
    p->setObjectName(QStringLiteral("Page%1").arg(aPage));
    auto *v = new QVBoxLayout(p);
    auto *title = new QLabel(p);
    title->setObjectName(QStringLiteral("LabelPageTitle%1").arg(aPage));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    v->addWidget(title);
    auto *h = new QHBoxLayout;
    h->addWidget(aList, 1);
    auto *col = new QVBoxLayout;
    int n = 0;
    for (QPushButton **b : aButtons) {
        *b = namedButton(p, QStringLiteral("BtnList%1_%2").arg(aPage).arg(n++));
        col->addWidget(*b);
    }
    col->addStretch(1);
    h->addLayout(col);
    v->addLayout(h, 1);
    return p;
}

QWidget *TMainSetupForm::stylePage() {
    auto *p = new QWidget(Pages);
    p->setObjectName(QStringLiteral("Page%1").arg(spStyles));
    auto *v = new QVBoxLayout(p);
    auto *title = new QLabel(p);
    title->setObjectName(QStringLiteral("LabelPageTitle%1").arg(spStyles));
    v->addWidget(title);
    auto *h = new QHBoxLayout;
    ListStyles = new QListWidget(p);
    ListStyles->setObjectName(QStringLiteral("ListStyles"));
    h->addWidget(ListStyles, 1);
    auto *col = new QVBoxLayout;
    BtnPreview = namedButton(p, QStringLiteral("BtnPreview"));
    BtnRegisterStyle = namedButton(p, QStringLiteral("BtnRegisterStyle"));
    col->addWidget(BtnPreview);
    col->addWidget(BtnRegisterStyle);
    col->addStretch(1);
    h->addLayout(col);
    v->addLayout(h, 1);
    auto *form = new QFormLayout;
    LabelViewStyle = new QLabel(p);
    LabelViewStyle->setObjectName(QStringLiteral("LabelViewStyle"));
    LabelRegStyle = new QLabel(p);
    LabelRegStyle->setObjectName(QStringLiteral("LabelRegStyle"));
    auto *viewCaption = new QLabel(p);
    viewCaption->setObjectName(QStringLiteral("LabelViewStyleCaption"));
    auto *regCaption = new QLabel(p);
    regCaption->setObjectName(QStringLiteral("LabelRegStyleCaption"));
    form->addRow(viewCaption, LabelViewStyle);
    form->addRow(regCaption, LabelRegStyle);
    v->addLayout(form);
    // Registering needs a selected row. Changing the selection does not show a style yet; that
    // takes the preview button or a double click.
    connect(ListStyles, &QListWidget::itemSelectionChanged, this,
            [this] { BtnRegisterStyle->setEnabled(!ListStyles->selectedItems().isEmpty()); });
    connect(BtnPreview, &QPushButton::clicked, this, &TMainSetupForm::StylePreview);
    connect(ListStyles, &QListWidget::itemDoubleClicked, this, &TMainSetupForm::StylePreview);
    connect(BtnRegisterStyle, &QPushButton::clicked, this, &TMainSetupForm::StyleRegister);
    return p;
}

QWidget *TMainSetupForm::iconPage() {
    auto *p = new QWidget(Pages);
    p->setObjectName(QStringLiteral("Page%1").arg(spIcons));
    auto *v = new QVBoxLayout(p);
    colorGroup_ = new QButtonGroup(p);
    auto *grid = new QGridLayout;
    static const char *const kIcons[] = {"connect", "graph", "table", "options", "info"};
    // The loop number is the radio button's id, the colour passed to ToolIcon for the sample bar
    // and the value kept in iColorGroup, so each row shows what choosing it gives.
    for (int i = 0; i < 3; ++i) {
        RadioColor[i] = new QRadioButton(p);
        RadioColor[i]->setObjectName(QStringLiteral("RadioColor%1").arg(i));
        colorGroup_->addButton(RadioColor[i], i);
        auto *bar = new QToolBar(p);
        bar->setObjectName(QStringLiteral("SampleBar%1").arg(i));
        bar->setIconSize(QSize(24, 24));
        for (const char *icon : kIcons)
            bar->addAction(ToolIcon(QString::fromLatin1(icon), i), QString());
        grid->addWidget(RadioColor[i], i, 0);
        grid->addWidget(bar, i, 1);
    }
    grid->setColumnStretch(2, 1);
    v->addLayout(grid);
    // The colour goes into env_ at the click, whereas the boxes below are read in AcceptChanges.
    // Saving still waits for AcceptChanges, which takes the checked id once more.
    connect(colorGroup_, &QButtonGroup::idClicked, this, [this](int aId) {
        env_.iColorGroup = aId;
        changed();
    });
    auto *form = new QFormLayout;
    // Each pair holds the address of a member and its object name, so one loop creates the six
    // boxes. The label is named "Label" plus the box's name, and SetTexts rebuilds that name to
    // find it.
    for (auto [combo, name] : {std::pair{&ComboMainSize, "ComboMainSize"},
                               {&ComboMainPos, "ComboMainPos"},
                               {&ComboGraphSize, "ComboGraphSize"},
                               {&ComboGraphPos, "ComboGraphPos"},
                               {&ComboListSize, "ComboListSize"},
                               {&ComboListPos, "ComboListPos"}}) {
        *combo = new QComboBox(p);
        (*combo)->setObjectName(QString::fromLatin1(name));
        auto *label = new QLabel(p);
        label->setObjectName(QStringLiteral("Label") + QString::fromLatin1(name));
        label->setBuddy(*combo);
        form->addRow(label, *combo);
        // Reacts to a user's choice only; filling the boxes and setting them in FormShow does not
        // count as a change.
        connect(*combo, &QComboBox::activated, this, [this] { changed(); });
    }
    v->addLayout(form);
    v->addStretch(1);
    // This button is not connected here. programPage connects the three Apply buttons together
    // once the last one exists.
    BtnApply[0] = namedButton(p, QStringLiteral("BtnApplyIcons"));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(BtnApply[0]);
    v->addLayout(row);
    return p;
}

QWidget *TMainSetupForm::folderPage() {
    auto *p = new QWidget(Pages);
    p->setObjectName(QStringLiteral("Page%1").arg(spFolders));
    auto *v = new QVBoxLayout(p);
    for (int i = 0; i < kNumOfSetupFolders; ++i) {
        EditFolders[i] = new QLineEdit(p);
        EditFolders[i]->setObjectName(QStringLiteral("EditFolder%1").arg(i));
        BtnFolders[i] = namedButton(p, QStringLiteral("BtnFolder%1").arg(i));
        BtnFolders[i]->setText(QStringLiteral("..."));
        auto *label = new QLabel(p);
        label->setObjectName(QStringLiteral("LabelFolder%1").arg(i));
        label->setBuddy(EditFolders[i]);
        v->addWidget(label);
        auto *row = new QHBoxLayout;
        row->addWidget(EditFolders[i], 1);
        row->addWidget(BtnFolders[i]);
        v->addLayout(row);
        // The row number is captured by value, so each button keeps its own i after the loop has
        // ended. A set OnChooseFolder takes the place of the system's picker.
        connect(BtnFolders[i], &QPushButton::clicked, this, [this, i] {
            const QString title = L(kFolders[i].TitleDe, kFolders[i].TitleEn);
            const QString start = EditFolders[i]->text();
            const QString chosen =
                OnChooseFolder ? OnChooseFolder(title, start) : QFileDialog::getExistingDirectory(this, title, start);
            if (chosen.isEmpty())
                return;
            // The choice is brought into the form used for stored folders, with "/" separators and
            // a closing slash. Choosing "/data/kv" while "/data/kv/" is shown is therefore no
            // change.
            const QString folder = withSlash(QDir::fromNativeSeparators(chosen));
            // The comparison has to come before setText, which would make both sides equal.
            if (folder != EditFolders[i]->text())
                changed();
            EditFolders[i]->setText(folder);
        });
    }
    auto *note = new QLabel(p);
    note->setObjectName(QStringLiteral("LabelFolderNote"));
    note->setWordWrap(true);
    v->addSpacing(8);
    v->addWidget(note);
    v->addStretch(1);
    BtnApply[1] = namedButton(p, QStringLiteral("BtnApplyFolders"));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(BtnApply[1]);
    v->addLayout(row);
    return p;
}

QWidget *TMainSetupForm::programPage() {
    auto *p = new QWidget(Pages);
    p->setObjectName(QStringLiteral("Page%1").arg(spPrograms));
    auto *v = new QVBoxLayout(p);
    auto *grid = new QGridLayout;
    for (int i = 0; i < kNumOfSetupPrograms; ++i) {
        EditExe[i] = new QLineEdit(p);
        EditExe[i]->setObjectName(QString::fromLatin1(kPrograms[i].Name));
        BtnExe[i] = namedButton(p, QStringLiteral("BtnExe%1").arg(i));
        BtnExe[i]->setText(QStringLiteral("..."));
        auto *label = new QLabel(p);
        label->setObjectName(QStringLiteral("LabelExe%1").arg(i));
        label->setBuddy(EditExe[i]);
        grid->addWidget(label, i, 0);
        grid->addWidget(EditExe[i], i, 1);
        grid->addWidget(BtnExe[i], i, 2);
        connect(BtnExe[i], &QPushButton::clicked, this, [this, i] {
            // For a program such as "/opt/kv/probes" the picker opens in "/opt/kv"; a bare name
            // gives ".", the current folder. The text editor passes no start folder.
            const QString start = i == kTextEditorIndex ? QString() : QFileInfo(EditExe[i]->text()).path();
            // Programs of the suite carry no extension here, so every file is offered.
            const QString chosen =
                OnChooseFile ? OnChooseFile(start)
                             : QFileDialog::getOpenFileName(this, QString(), start, L("Programme (*)", "Programs (*)"));
            // An empty result is a cancelled picker and leaves the old path. A chosen file counts
            // as a change even when it is the same one.
            if (chosen.isEmpty())
                return;
            EditExe[i]->setText(chosen);
            changed();
        });
    }
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);
    v->addStretch(1);
    BtnApply[2] = namedButton(p, QStringLiteral("BtnApplyPrograms"));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(BtnApply[2]);
    v->addLayout(row);
    // The constructor builds the icon and folder pages before this one, so the three Apply buttons
    // exist now. Building this page earlier would connect buttons that have not been created. Each
    // of them applies all pages, not just its own.
    for (QPushButton *b : BtnApply)
        connect(b, &QPushButton::clicked, this, [this] { AcceptChanges(); });
    return p;
}

// Sets the visible texts in the current language. It runs at construction, at each showing and
// after a language change, so it must be repeatable and must not disturb what the user has
// selected or typed.
void TMainSetupForm::SetTexts() {
    setWindowTitle(L("Limnoro NG Einstellungen", "Limnoro NG Settings"));
    for (int i = 0; i < kNumOfSetupPages; ++i)
        PageButtons[i]->setText(L(kPageNames[i].De, kPageNames[i].En));
    BtnClose->setText(L("S&chließen", "&Close"));
    // The result is used without a test, so each name asked for below must match an object name
    // given while the pages were built. Renaming a label in one place only would end in a null
    // pointer.
    auto label = [this](const QString &aName) { return findChild<QLabel *>(aName); };
    // Serves the four pages that have a title label: projects, styles, tables and formats. The
    // other pages must not be passed here.
    auto title = [&](int aPage, const char *aDe, const char *aEn) {
        label(QStringLiteral("LabelPageTitle%1").arg(aPage))->setText(L(aDe, aEn));
    };
    title(spProjects, "Projekte", "Projects");
    title(spStyles, "Verfügbare Stile", "Available styles");
    title(spTables, "Messtabellen", "Measurement tables");
    title(spFormats, "Konvertierungs-Formate", "Conversion formats");
    for (QPushButton *b : {BtnPrjNew, BtnTabNew, BtnFmtNew})
        b->setText(L("&Neu", "&New"));
    for (QPushButton *b : {BtnPrjEdit, BtnTabEdit, BtnFmtEdit})
        b->setText(L("&Bearbeiten", "&Edit"));
    for (QPushButton *b : {BtnPrjDelete, BtnTabDelete, BtnFmtDelete})
        b->setText(L("&Löschen", "Dele&te"));
    BtnTabCopy->setText(L("Kopieren", "Copy"));
    BtnFmtCopy->setText(L("Kop&ieren", "Cop&y"));
    BtnPreview->setText(L("V&orschau", "P&review"));
    BtnRegisterStyle->setText(L("Angezeigten S&til übernehmen", "Apply displayed &style"));
    label(QStringLiteral("LabelViewStyleCaption"))->setText(L("Angezeigter Stil", "Displayed style"));
    label(QStringLiteral("LabelRegStyleCaption"))->setText(L("Registrierter Stil", "Registered style"));
    const char *const colors[][2] = {{"Akzentfarbe Orange", "Orange accent color"},
                                     {"Akzentfarbe Blau", "Blue accent color"},
                                     {"Akzentfarbe Grün", "Green accent color"}};
    for (int i = 0; i < 3; ++i)
        RadioColor[i]->setText(L(colors[i][0], colors[i][1]));
    // Count limits the size lists: the main toolbar offers four sizes, the other two toolbars
    // three, without large icons. The positions always have four.
    const struct {
        QComboBox *Combo;
        const char *De, *En;
        bool Position;
        int Count;
    } combos[] = {{ComboMainSize, "Haupt Symbolleiste Größe", "Main toolbar size", false, 4},
                  {ComboMainPos, "Haupt Symbolleiste Position", "Main toolbar position", true, 4},
                  {ComboGraphSize, "Grafik Symbolleiste Größe", "Graph toolbar size", false, 3},
                  {ComboGraphPos, "Grafik Symbolleiste Position", "Graph toolbar position", true, 4},
                  {ComboListSize, "Grafikliste Symbolleiste Größe", "Graph list toolbar size", false, 3},
                  {ComboListPos, "Grafikliste Symbolleiste Position", "Graph list toolbar position", true, 4}};
    for (const auto &c : combos) {
        label(QStringLiteral("Label") + c.Combo->objectName())->setText(L(c.De, c.En));
        // The refill keeps the current index, so a choice not yet applied survives a change of
        // language.
        fillCombo(c.Combo, c.Position ? kPosItems : kSizeItems, c.Count);
    }
    for (int i = 0; i < kNumOfSetupFolders; ++i) {
        label(QStringLiteral("LabelFolder%1").arg(i))->setText(L(kFolders[i].LabelDe, kFolders[i].LabelEn));
        BtnFolders[i]->setToolTip(L("Pfad ändern", "Change path"));
    }
    label(QStringLiteral("LabelFolderNote"))
        ->setText(
            L("<b>Wichtiger Hinweis:</b><br>Alle Benutzer dieser Software müssen in den angegebenen Verzeichnissen "
              "Lese- und Schreibrechte besitzen. Andernfalls ist das Lesen und Bearbeiten von Messdaten nicht "
              "möglich.",
              "<b>Important note:</b><br>All users of this software must have read and write permissions in the "
              "specified directories. Otherwise reading and editing measurement data is not possible."));
    for (int i = 0; i < kNumOfSetupPrograms; ++i)
        label(QStringLiteral("LabelExe%1").arg(i))->setText(L(kPrograms[i].LabelDe, kPrograms[i].LabelEn));
    for (QPushButton *b : BtnApply)
        b->setText(L("&Übernehmen", "Appl&y"));
    label(QStringLiteral("LabelLanguageTitle"))->setText(L("<b>Sprache</b>", "<b>Language</b>"));
    label(QStringLiteral("LabelLanguageNote"))
        ->setText(L("Wählen Sie die Sprache der Benutzeroberfläche.", "Choose the user interface language."));
    label(QStringLiteral("LabelLanguage"))->setText(L("Sprac&he", "La&nguage"));
    ComboLanguage->setItemText(0, L("Deutsch", "German"));
    // Redraws the grid from the tables already in memory, without reading the folder again.
    if (GridTables)
        GridTables->DrawList(&pTabList);
    CnvEditDlg->SetTexts();
}

void TMainSetupForm::showEvent(QShowEvent *aEvent) {
    TKVDialogForm::showEvent(aEvent);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Running FormShow for them would overwrite entries that have not been applied.
    if (!aEvent->spontaneous())
        FormShow();
}

// Loads the dialog's state from env_ and the stored settings. Whatever an earlier showing left in
// the widgets is replaced, so each opening starts from the values in force.
void TMainSetupForm::FormShow() {
    SetTexts();
    // A setting other than 1 is shown as German, so an unexpected number still selects a valid
    // entry.
    ComboLanguage->setCurrentIndex(ReadLanguageSetting() == 1 ? 1 : 0);
    for (int i = 0; i < kNumOfSetupFolders; ++i)
        EditFolders[i]->setText(env_.*kFolders[i].Field);
    for (int i = 0; i < kNumOfSetupPrograms; ++i)
        EditExe[i]->setText(env_.*kPrograms[i].Field);
    // 0 and 1 select their own button and any other number selects the third, which keeps the
    // index within the three buttons: a stored 7 gives 2.
    RadioColor[env_.iColorGroup == 0 ? 0 : env_.iColorGroup == 1 ? 1 : 2]->setChecked(true);
    ComboMainSize->setCurrentIndex(env_.iMainToolBarSize);
    ComboMainPos->setCurrentIndex(env_.iMainToolBarPos);
    ComboGraphSize->setCurrentIndex(env_.iGraphToolBarSize);
    ComboGraphPos->setCurrentIndex(env_.iGraphToolBarPos);
    ComboListSize->setCurrentIndex(env_.iGraphListBarSize);
    ComboListPos->setCurrentIndex(env_.iGraphListBarPos);
    ShowPage(spProjects);
    // Cleared after the widgets have been filled, so that the filling itself cannot make
    // ActionClose ask about changes.
    bIsChanged = false;
    // Must follow the filling of the folder edits, because fillStyles takes its folder from
    // EditFolders[4] and not from env_.
    FillLists();
    // The list is read again before it is shown, and the rows built next take their order from it.
    env_.ReadProjectListFromRegistry();
    fillProjects();
    bIsStart = false;
}

void TMainSetupForm::ShowPage(int aPage) {
    // The number indexes PageButtons as well as the stack, so one outside the range is ignored
    // before either is touched.
    if (aPage < 0 || aPage >= kNumOfSetupPages)
        return;
    Pages->setCurrentIndex(aPage);
    // Needed when code and not a click changes the page, as in FormShow and the style preview;
    // otherwise the pressed button would not match the page.
    PageButtons[aPage]->setChecked(true);
}

// Reloads the three lists that come from files. The projects come from the registry and are filled
// separately, so AcceptChanges leaves their selection alone.
void TMainSetupForm::FillLists() {
    fillStyles();
    fillTables();
    fillFormats();
}

// Row i shows entry i of env_.ProjectList. ProjectEdit and ProjectDelete use the row as the list
// index, so sorting or filtering the widget alone would make them act on the wrong project.
void TMainSetupForm::fillProjects() {
    ListProjects->clear();
    for (int i = 0; i < env_.ProjectList.Count(); ++i)
        ListProjects->addItem(ProjectListText(*env_.ProjectList.Get(i)));
    if (ListProjects->count() > 0)
        ListProjects->setCurrentRow(0);
}

void TMainSetupForm::fillStyles() {
    // Reads from the folder in the edit field, so it can also show styles from a folder that has
    // not been applied yet.
    styles_.LoadStylesFromFiles(withSlash(EditFolders[4]->text()));
    ListStyles->clear();
    // -1 stands for "registered style not in the list". Set as the current row it clears the
    // selection, and the register button is then disabled.
    iViewItemIndex = -1;
    for (int i = 0; i < styles_.Count(); ++i) {
        ListStyles->addItem(styles_.GetStyleByIndex(i));
        if (styles_.GetStyleByIndex(i) == env_.sStyleName)
            iViewItemIndex = i;
    }
    ListStyles->setCurrentRow(iViewItemIndex);
    BtnRegisterStyle->setEnabled(iViewItemIndex >= 0);
    // The first label shows the style in use now, the second the registered one. They differ after
    // a preview that was not registered; an empty name is shown as the default style.
    const QString shown = styles_.ActiveStyle().Name;
    LabelViewStyle->setText(shown.isEmpty() ? QString::fromLatin1(kDefaultStyleName) : shown);
    LabelRegStyle->setText(env_.sStyleName.isEmpty() ? QString::fromLatin1(kDefaultStyleName) : env_.sStyleName);
}

void TMainSetupForm::fillTables() {
    pTabList.Clear();
    // Uses the applied setup folder from env_, not the edit field, because saving, copying and
    // deleting tables work in that folder too.
    pTabList.ReadFromDirectory(withSlash(env_.sPathSetup));
    GridTables->DrawList(&pTabList);
    // Grid row r shows Tables[r - 1], as row 0 is not a table. Row 1 is the first table, and an
    // empty list is left on row 0, where the buttons are disabled.
    GridTables->SetRow(pTabList.Tables.empty() ? 0 : 1);
    enableTableButtons();
}

void TMainSetupForm::enableTableButtons() {
    // With three tables, rows 1 to 3 enable the buttons; 0, 4 and a negative row do not.
    const bool any = GridTables->Row() >= 1 && GridTables->Row() <= int(pTabList.Tables.size());
    for (QPushButton *b : {BtnTabEdit, BtnTabCopy, BtnTabDelete})
        b->setEnabled(any);
}

QString TMainSetupForm::formatLine(const TIniFileEntry &aEntry) const {
    // Upper case is for display only. IniFileList keeps the file's own spelling, which is needed
    // to open it on a case-sensitive file system.
    return aEntry.FileName.toUpper() + QStringLiteral(" - ") + aEntry.Name;
}

void TMainSetupForm::fillFormats() {
    IniFileList.clear();
    // Remembered as a member, so that editing, copying and deleting use the folder the list was
    // read from.
    LfwPath = withSlash(env_.sPathSetup);
    // QDir compares name filters without regard to case unless told otherwise, so "*.LFW" also
    // finds "depth.lfw".
    const QFileInfoList files =
        QDir(LfwPath).entryInfoList({QStringLiteral("*.LFW")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &fi : files) {
        TKVCnvIniFile ini;
        ini.Init(fi.filePath());
        QString name;
        // A file whose name cannot be read is still listed, with an empty name, for example as
        // "DEPTH.LFW - ". One unreadable file does not stop the list from being filled.
        try {
            name = ini.GetName();
        } catch (const std::exception &) {}
        IniFileList.push_back({fi.fileName(), name});
    }
    ListFormats->clear();
    for (const TIniFileEntry &e : IniFileList)
        ListFormats->addItem(formatLine(e));
    if (ListFormats->count() > 0)
        ListFormats->setCurrentRow(0);
    // Called directly because a list that was empty and stays empty need not send
    // currentRowChanged.
    enableFormatButtons();
}

void TMainSetupForm::enableFormatButtons() {
    const bool any = ListFormats->currentRow() >= 0;
    for (QPushButton *b : {BtnFmtEdit, BtnFmtCopy, BtnFmtDelete})
        b->setEnabled(any);
}

// Returns true when the folder can be used and otherwise tells the user why not. The question
// appears when nothing usable is found and no directory of that name exists.
bool TMainSetupForm::checkFolder(const QString &aFolder, const QString &aName, const QString &aQuestion) {
    if (IsFolderUsable(aFolder))
        return true;
    const QString failed = aName + QStringLiteral("\r\n") + aFolder + QStringLiteral("\r\n") +
                           L("konnte nicht angelegt werden", "could not be created");
    // The directory is there but cannot be used, so asking whether to create it would make no
    // sense; the error is shown at once.
    if (QFileInfo(aFolder).isDir()) {
        HubMessage(failed, mtError, {mbOK});
        return false;
    }
    // No and Cancel have the same effect: the folder is refused, and AcceptChanges stops without a
    // further message.
    if (HubMessage(aQuestion, mtWarning, {mbYes, mbNo, mbCancel}) != mrYes)
        return false;
    if (IsFolderUsable(aFolder))
        return true;
    HubMessage(failed, mtError, {mbOK});
    return false;
}

// Checks first and writes second. A false result means that a folder was refused before any path
// or toolbar value reached env_; the caller must then keep the dialog open so that the entry can
// be corrected.
bool TMainSetupForm::AcceptChanges() {
    for (int i : kFolderCheckOrder) {
        const QString name = L(kFolders[i].NameDe, kFolders[i].NameEn);
        const QString question =
            name + L(" existiert nicht.\r\nVerzeichnis neu anlegen ?", " does not exist.\r\nCreate the directory?");
        if (!checkFolder(EditFolders[i]->text(), name, question))
            return false;
    }
    // Folders are stored with a closing slash, as other code here joins file names to them
    // directly. Program paths are stored as typed, since a bare program name is valid there.
    for (int i = 0; i < kNumOfSetupFolders; ++i)
        env_.*kFolders[i].Field = withSlash(EditFolders[i]->text());
    for (int i = 0; i < kNumOfSetupPrograms; ++i)
        env_.*kPrograms[i].Field = EditExe[i]->text();
    // checkedId() is -1 when no button is checked; this stores it as 0.
    env_.iColorGroup = std::max(0, colorGroup_->checkedId());
    env_.iMainToolBarSize = ComboMainSize->currentIndex();
    env_.iMainToolBarPos = ComboMainPos->currentIndex();
    env_.iGraphToolBarSize = ComboGraphSize->currentIndex();
    env_.iGraphToolBarPos = ComboGraphPos->currentIndex();
    env_.iGraphListBarSize = ComboListSize->currentIndex();
    env_.iGraphListBarPos = ComboListPos->currentIndex();
    env_.SaveToRegistry();
    // The callback runs after env_ has been filled and saved, so its receiver finds the new values
    // in both places.
    if (OnApplyEnvironment)
        OnApplyEnvironment();
    // Has to follow the writing of env_: tables and formats are read from sPathSetup, which may
    // have just changed.
    FillLists();
    bIsChanged = false;
    HubMessage(L("Die Einstellungen wurden uebernommen.", "The settings have been applied."), mtInformation, {mbOK});
    return true;
}

// Yes closes after a successful save, No closes without one, and Cancel returns to the dialog.
// Both ways of closing end with mrOk, so the result does not tell the caller whether anything was
// saved.
void TMainSetupForm::ActionClose() {
    if (bIsChanged) {
        const int answer = HubMessage(
            L("Die Daten wurden verändert ! Änderungen speichern ?", "The data has been changed! Save changes?"),
            mtWarning, {mbYes, mbNo, mbCancel});
        if (answer == mrYes) {
            // When a folder is refused the dialog stays open with the entries still in place.
            if (AcceptChanges())
                done(mrOk);
            return;
        }
        if (answer == mrNo)
            done(mrOk);
        return;
    }
    done(mrOk);
}

// QDialog calls this for Escape, so that way out asks the same question as the Close button.
// ActionClose ends with done() and not with reject(), which would lead back here without end.
void TMainSetupForm::reject() { ActionClose(); }

// ---- projects

void TMainSetupForm::ProjectNew() {
    // ProjectItemForm is used for both new and existing projects, so its fields are set before
    // each run; otherwise the values of the last project would appear. They also carry the result
    // back.
    ProjectItemForm->prjName.clear();
    ProjectItemForm->prjInfo.clear();
    ProjectItemForm->prjPath = env_.sPathData;
    ProjectItemForm->DataFolder = env_.sPathData;
    if (ProjectItemForm->Execute() != mrOk)
        return;
    const TKVEnvProjectListItem item{ProjectItemForm->prjName, withSlash(ProjectItemForm->prjPath),
                                     ProjectItemForm->prjInfo};
    // The project goes to the end of both the data list and the widget, which keeps their rows
    // equal. It is stored right away and does not depend on Apply.
    env_.ProjectList.Add(item);
    ListProjects->addItem(ProjectListText(item));
    ListProjects->setCurrentRow(ListProjects->count() - 1);
    env_.WriteProjectListToRegistry();
}

void TMainSetupForm::ProjectEdit() {
    // p points at the list's own entry and is used again after the dialog has closed, so
    // ProjectList must not be changed or reloaded while the dialog is open.
    TKVEnvProjectListItem *p = env_.ProjectList.Get(ListProjects->currentRow());
    if (!p)
        return;
    ProjectItemForm->prjName = p->sName;
    ProjectItemForm->prjPath = p->sPath;
    ProjectItemForm->prjInfo = p->sInfo;
    ProjectItemForm->DataFolder = env_.sPathData;
    if (ProjectItemForm->Execute() != mrOk)
        return;
    // The entry is changed after OK only, so a cancelled dialog leaves the project as it was.
    p->sName = ProjectItemForm->prjName;
    p->sPath = withSlash(ProjectItemForm->prjPath);
    p->sInfo = ProjectItemForm->prjInfo;
    ListProjects->currentItem()->setText(ProjectListText(*p));
    env_.WriteProjectListToRegistry();
}

void TMainSetupForm::ProjectDelete() {
    const int row = ListProjects->currentRow();
    TKVEnvProjectListItem *p = env_.ProjectList.Get(row);
    if (!p)
        return;
    if (HubMessage(L("Projekt aus der Liste löschen !\r\nSind Sie sicher ?\r\n\r\nHinweis: Vorhandene Daten im "
                     "Verzeichnis werden dadurch nicht gelöscht.",
                     "Delete project from the list!\r\nAre you sure?\r\n\r\nNote: existing data in the directory will "
                     "not be deleted by this."),
                   mtConfirmation, {mbYes, mbNo, mbCancel}) != mrYes)
        return;
    // The default project is recognised by its name alone and stays in the list even after the
    // user has confirmed.
    if (p->sName == QLatin1String(kDefaultProjectName)) {
        HubMessage(L("Das Standard Projekt kann nicht gelöscht werden !", "The default project cannot be deleted!"),
                   mtError, {mbOK});
        return;
    }
    // The same row is removed from both lists, so the projects below it move up together. No file
    // is touched.
    env_.ProjectList.Delete(row);
    // takeItem passes ownership to the caller, so the item has to be deleted here.
    delete ListProjects->takeItem(row);
    env_.WriteProjectListToRegistry();
}

// ---- styles

void TMainSetupForm::StylePreview() {
    const int row = ListStyles->currentRow();
    if (row < 0)
        return;
    // The preview is shown on the project page; the timer started at the end leads back to the
    // style page after kStyleDelayMs.
    ShowPage(spProjects);
    iStyleItemIndex = row;
    // StyleRegister uses iViewItemIndex, so a previewed style becomes the one that can be
    // registered.
    iViewItemIndex = row;
    // Changes the style in use but not env_, so a preview is not stored.
    styles_.SetStyleByIndex(row);
    LabelViewStyle->setText(styles_.GetStyleByIndex(row));
    if (OnStylePreview)
        OnStylePreview();
    // Starting a timer that is already running restarts it, so a second preview gets its full
    // time.
    DelayTimer->start();
}

void TMainSetupForm::StyleRegister() {
    // Takes the style last shown or found as registered, not the marked row. With style 2
    // previewed and row 4 marked afterwards, style 2 is registered.
    const QString name = styles_.GetStyleByIndex(iViewItemIndex);
    if (HubMessage(L("Der Stil \"", "The style \"") + name +
                       L("\" wird für alle Anwendungen registriert !", "\" will be registered for all applications!"),
                   mtWarning, {mbYes, mbNo, mbCancel}) != mrYes)
        return;
    const QString restart = L("\n\rBitte Beenden und starten sie dann\n\ralle Programme neu, damit der neue\n\rStil "
                              "sichtbar wird.",
                              "\n\rPlease exit and then restart\n\rall programs so the new\n\rstyle becomes visible.");
    // This local text hides QDialog::done() for the rest of the method.
    QString done;
    if (ListStyles->selectedItems().isEmpty() || iViewItemIndex < 0) {
        env_.SetActiveStyle(QString(), QString());
        done = L("Der Stil \"", "The \"") + QString::fromLatin1(kDefaultStyleName) +
               L("\" wurde registriert.", "\" style has been registered.") + restart;
    } else {
        const QString file = styles_.GetFileByIndex(iViewItemIndex);
        // A style without a file has nothing to check. An invalid file ends the method before env_
        // is changed, so the earlier registration stays in force.
        if (!file.isEmpty() && CheckStyleFile(file) != TStyleFileCheck::Valid) {
            HubMessage(L("Dieser Stil ist ungültig !", "This style is invalid!"), mtError, {mbOK});
            return;
        }
        env_.SetActiveStyle(name, file);
        done = L("Der neue Stil wurde registriert.", "The new style has been registered.") + restart;
    }
    env_.SaveToRegistry();
    LabelRegStyle->setText(env_.sStyleName.isEmpty() ? QString::fromLatin1(kDefaultStyleName) : env_.sStyleName);
    HubMessage(done, mtInformation, {mbOK});
}

// ---- measurement tables

QString TMainSetupForm::saveName(bool aFormat) {
    // Formats go to the folder their list was read from, tables to the applied setup folder.
    const QString folder = aFormat ? LfwPath : withSlash(env_.sPathSetup);
    // A set callback replaces the whole dialog, including its default suffix, so the callers have
    // to complete or check the name themselves.
    if (OnSaveFileName)
        return OnSaveFileName(folder, aFormat);
    QFileDialog dlg(this, aFormat ? QString() : L("Messtabelle speichern unter", "Save measurement table as"), folder,
                    aFormat ? L("Konvertierungsformate (*.LFW *.lfw)", "Conversion formats (*.LFW *.lfw)")
                            : L("Messtabellen (*.kvxtab.json)", "Measurement tables (*.kvxtab.json)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(aFormat ? QStringLiteral("LFW") : QStringLiteral("kvxtab.json"));
    // A format copy is checked for an existing file itself.
    if (aFormat)
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
    dlg.setLabelText(QFileDialog::Accept, L("Speichern", "Save"));
    // A cancelled dialog gives an empty string, which both callers treat as "do nothing".
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
}

bool TMainSetupForm::saveTableAs(TKVCtrlTable &aTable) {
    QString target = saveName(false);
    if (target.isEmpty())
        return false;
    // Makes sure the file carries the ending the file filter looks for: "depth" becomes
    // "depth.kvxtab.json". Case is ignored, so "DEPTH.KVXTAB.JSON" is not extended.
    if (!target.endsWith(QStringLiteral(".kvxtab.json"), Qt::CaseInsensitive))
        target += QStringLiteral(".kvxtab.json");
    if (!aTable.WriteToJSONFile(target)) {
        // When the table gives no error text the path is shown, so the message box is never blank
        // for a named file.
        HubMessage(aTable.LastError().isEmpty() ? target : aTable.LastError(), mtError, {mbOK});
        return false;
    }
    return true;
}

void TMainSetupForm::TableNew() {
    TKVCtrlTable table;
    // The dialog works on this local table through the pointer, so the table has to live until
    // RunModal has returned.
    TableDlg->SetData(&table, QString());
    if (RunModal(TableDlg) != mrOk)
        return;
    saveTableAs(table);
    // Reads the folder again instead of adding a row, so the grid shows what is really on disk, in
    // the order of the folder reading.
    fillTables();
}

void TMainSetupForm::TableEdit() {
    const int row = GridTables->Row();
    if (row < 1 || row > int(pTabList.Tables.size()))
        return;
    // Grid row 1 is element 0. The reference goes into pTabList, so the list must not be refilled
    // before the table has been written and drawn.
    TKVCtrlTable &table = *pTabList.Tables[size_t(row - 1)];
    TableDlg->SetData(&table, table.sFileName);
    if (RunModal(TableDlg) != mrOk)
        return;
    // An edited table goes back to its own file without asking for a name, unlike a new or copied
    // one.
    if (!table.WriteToJSONFile(withSlash(env_.sPathSetup) + table.sFileName))
        HubMessage(table.LastError(), mtError, {mbOK});
    // The file name has not changed, so redrawing is enough, and the edited row can be selected
    // again.
    GridTables->DrawList(&pTabList);
    GridTables->SetRow(row);
}

void TMainSetupForm::TableCopy() {
    const int row = GridTables->Row();
    if (row < 1 || row > int(pTabList.Tables.size()))
        return;
    const TKVCtrlTable &source = *pTabList.Tables[size_t(row - 1)];
    // For "depth.kvxtab.json" the interim file is "depth.kvxtab.json.copy", which does not end in
    // the table suffix.
    const QString copyName = source.sFileName + QStringLiteral(".copy");
    const QString copyPath = withSlash(env_.sPathSetup) + copyName;
    // Clears away a file of that name from an earlier copy before the new one is made.
    QFile::remove(copyPath);
    if (!CopyFileByBlocks(withSlash(env_.sPathSetup) + source.sFileName, copyPath)) {
        HubMessage(L("Die Datei konnte nicht kopiert werden: ", "The file could not be copied: ") + copyPath, mtError,
                   {mbOK});
        return;
    }
    TKVCtrlTable table = source;
    table.sFileName = copyName;
    TableDlg->SetData(&table, copyName);
    if (RunModal(TableDlg) != mrOk)
        return;
    // The interim file is removed once the table has been written under the name the user chose.
    if (saveTableAs(table))
        QFile::remove(copyPath);
    fillTables();
}

void TMainSetupForm::TableDelete() {
    const int row = GridTables->Row();
    if (row < 1 || row > int(pTabList.Tables.size()))
        return;
    if (HubMessage(L("Die markierte Tabelle wird gelöscht.\r\nSind Sie sicher ?",
                     "The selected table will be deleted.\r\nAre you sure?"),
                   mtWarning, {mbYes, mbNo, mbCancel}) != mrYes)
        return;
    // The file must go before fillTables, which rebuilds the grid from the folder. Should the
    // removal fail, the table is therefore still listed.
    QFile::remove(withSlash(env_.sPathSetup) + pTabList.Tables[size_t(row - 1)]->sFileName);
    fillTables();
}

// ---- conversion formats

bool TMainSetupForm::editFormat(int aIndex) {
    // The reference points into IniFileList, so no entry may be added or removed while the dialog
    // is open. It is not used again after the entry has been replaced below.
    const TIniFileEntry &entry = IniFileList[size_t(aIndex)];
    CnvEditDlg->setWindowTitle(L("Konvertierungsformat bearbeiten [", "Edit conversion format [") +
                               entry.FileName.toUpper() + QLatin1Char(']'));
    CnvEditDlg->Path = LfwPath;
    // A file that cannot be read ends the edit before the dialog opens. False also stands for a
    // cancelled dialog; the list is unchanged in both cases.
    if (!CnvEditDlg->ReadFromFile(LfwPath + entry.FileName))
        return false;
    CnvEditDlg->FileName = LfwPath + entry.FileName;
    if (RunModal(CnvEditDlg) != mrOk)
        return false;
    // File name and format name are both taken from the dialog, so a change to either shows in the
    // list. Row and entry share aIndex.
    IniFileList[size_t(aIndex)] = {QFileInfo(CnvEditDlg->FileName).fileName(), CnvEditDlg->Name};
    ListFormats->item(aIndex)->setText(formatLine(IniFileList[size_t(aIndex)]));
    return true;
}

void TMainSetupForm::FormatNew() {
    CnvEditDlg->setWindowTitle(L("Neues Konvertierungsformat", "New conversion format"));
    CnvEditDlg->Path = LfwPath;
    CnvEditDlg->NewFormat();
    // OK without a file name means there is no file to list, so it is handled like a cancel.
    if (RunModal(CnvEditDlg) != mrOk || CnvEditDlg->FileName.isEmpty())
        return;
    // Entry and row are both appended at the end, which keeps the indexes equal; the new row may
    // therefore stand outside the name order until the next fillFormats.
    IniFileList.push_back({QFileInfo(CnvEditDlg->FileName).fileName(), CnvEditDlg->Name});
    ListFormats->addItem(formatLine(IniFileList.back()));
    ListFormats->setCurrentRow(ListFormats->count() - 1);
    enableFormatButtons();
}

void TMainSetupForm::FormatEdit() {
    const int row = ListFormats->currentRow();
    if (row >= 0 && row < int(IniFileList.size()))
        editFormat(row);
}

void TMainSetupForm::FormatCopy() {
    const int row = ListFormats->currentRow();
    if (row < 0 || row >= int(IniFileList.size()))
        return;
    // CnvNewFormatFile turns the chosen name into the target file. An empty result ends the copy
    // before any file is written.
    const QString target = CnvNewFormatFile(saveName(true));
    if (target.isEmpty())
        return;
    // A failed copy is reported; the list gets no entry for a file that is not there.
    if (!CopyFileByBlocks(LfwPath + IniFileList[size_t(row)].FileName, target)) {
        // Removes what a broken copy may have left, so that a partial file does not appear at the
        // next fillFormats.
        QFile::remove(target);
        HubMessage(L("Das Konvertierungsformat konnte nicht kopiert werden:\r\n",
                     "The conversion format could not be copied:\r\n") +
                       target,
                   mtError, {mbOK});
        return;
    }
    // The copy has the same content, so the name is taken from the source entry without reading
    // the new file.
    IniFileList.push_back({QFileInfo(target).fileName(), IniFileList[size_t(row)].Name});
    ListFormats->addItem(formatLine(IniFileList.back()));
    ListFormats->setCurrentRow(ListFormats->count() - 1);
    enableFormatButtons();
    // Opens the copy for editing at once. Cancelling there keeps both the copied file and its row.
    editFormat(int(IniFileList.size()) - 1);
}

void TMainSetupForm::FormatDelete() {
    const int row = ListFormats->currentRow();
    if (row < 0 || row >= int(IniFileList.size()))
        return;
    if (HubMessage(L("Das markierte Konvertierungsformat wird gelöscht.\r\nSind Sie sicher ?",
                     "The selected conversion format will be deleted.\r\nAre you sure?"),
                   mtWarning, {mbYes, mbNo, mbCancel}) != mrYes)
        return;
    QFile::remove(LfwPath + IniFileList[size_t(row)].FileName);
    // The entry is erased before the row, because taking the row can signal a new current row. The
    // handler for that signal looks at the widget alone, so the short mismatch does no harm.
    IniFileList.erase(IniFileList.begin() + row);
    delete ListFormats->takeItem(row);
    // Selects the first format, or none when the last one is gone; the buttons are then disabled.
    ListFormats->setCurrentRow(ListFormats->count() > 0 ? 0 : -1);
    enableFormatButtons();
}

// ---- language

void TMainSetupForm::LanguageChanged(int aIndex) {
    // Choosing the language already set does nothing, which saves translating the open forms
    // again. The index is compared directly, as it equals the setting's number.
    if (aIndex < 0 || aIndex == ReadLanguageSetting())
        return;
    // The setting is stored before anything is translated. If that fails, the box goes back to the
    // stored language and the texts stay as they are.
    if (!WriteLanguageSetting(aIndex)) {
        HubMessage(
            L("Die Spracheinstellung konnte nicht gespeichert werden.", "The language setting could not be saved."),
            mtError, {mbOK});
        ComboLanguage->setCurrentIndex(ReadLanguageSetting() == 1 ? 1 : 0);
        return;
    }
    TranslateAllForms();
    SetTexts();
    // SetTexts does not touch the project rows, so they are built again here; this also selects
    // the first project.
    fillProjects();
    // Called last, when this dialog's own texts are already in the new language.
    if (OnLanguageChanged)
        OnLanguageChanged();
}

} // namespace ManagerNG
