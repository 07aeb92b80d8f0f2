/*
 * Turns the stored choice of time columns into the column list of the measurement table and builds
 * the two pages that show a recording's values and its log. The options pass through OptionsToPad
 * for the time columns, TablePad adds the value and spare columns, and ShowTable hands the
 * finished pad to the grid. The grids hold plain pointers to the target and files given to the
 * page constructors, so those objects must outlive the pages.
 */
#include "programs/multilogger/TableOptions.h"

#include "base/KVLocalization.h"
#include "mdl/KVTarget_MDLV2.h"
#include "programs/multilogger/Strings.h"
#include "views/KVGrid_MDLV2.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace MultiV2 {

using namespace kvplatform;

namespace {

// First time-unit id (seconds); the items follow as minutes, hours, days.
constexpr int32_t kUnitSeconds = 245;
constexpr int32_t kTimeUnitItems = 4;

// A value that is missing or not a DWord leaves v untouched, so the field keeps what it held
// before loading.
void Read(const TKVRegistry &reg, const char *name, bool &v) {
    const QString n = QString::fromLatin1(name);
    if (reg.ValueExists(n) && reg.GetDataType(n) == TRegDataType::DWord)
        v = reg.ReadBool(n);
}

void Read(const TKVRegistry &reg, const char *name, int32_t &v) {
    const QString n = QString::fromLatin1(name);
    if (reg.ValueExists(n) && reg.GetDataType(n) == TRegDataType::DWord)
        v = reg.ReadInteger(n);
}

// A unitItem below 0 marks a column without a unit, which keeps the default UnitID and Prec.
// Otherwise both numbers are clamped, as they may come unchecked from the registry: item 2 gives
// 245 + 2 = 247, item 9 is cut to 3 and gives 248, and 12 digits become 9.
TKVPadItemMDL TimeColumn(int32_t what, int32_t unitItem, int32_t digits) {
    TKVPadItemMDL c;
    c.What = what;
    c.Alignment = saLeft;
    if (unitItem >= 0) {
        c.UnitID = kUnitSeconds + std::clamp(unitItem, 0, kTimeUnitItems - 1);
        c.Prec = uint8_t(std::clamp(digits, 0, 9));
    }
    return c;
}

} // namespace

// Nothing is reset first: a key that does not open or an absent value keeps the present fields, so
// a reused object needs SetDefaults before this if the defaults are wanted.
void TTableOptions::LoadFromRegistry(TKVRootKey aRoot, const QString &aPath) {
    TKVRegistry reg(aRoot, KEY_READ);
    if (!reg.OpenKeyReadOnly(aPath))
        return;
    Read(reg, "TableDTAInsIndex", InsIndex);
    Read(reg, "TableDTAInsDate", InsDate);
    Read(reg, "TableDTAInsTime", InsTime);
    Read(reg, "TableDTAInsTimeDiff", InsTimeDiff);
    Read(reg, "TableDTAInsTimeOffs", InsTimeOffs);
    Read(reg, "TableDTAUnitOfTimeDiff", UnitOfTimeDiff);
    Read(reg, "TableDTAUnitOfTimeOffs", UnitOfTimeOffs);
    Read(reg, "TableDTADigitsOfTimeDiff", DigitsOfTimeDiff);
    Read(reg, "TableDTADigitsOfTimeOffs", DigitsOfTimeOffs);
}

// Throws before anything is written when the key cannot be opened. The names must stay equal to
// those in LoadFromRegistry, or a saved choice is silently not found again.
void TTableOptions::SaveToRegistry(TKVRootKey aRoot, const QString &aPath) const {
    TKVRegistry reg(aRoot, KEY_ALL_ACCESS);
    if (!reg.OpenKey(aPath, true))
        throw ERegistryException("the program key cannot be opened");
    reg.WriteBool(QStringLiteral("TableDTAInsIndex"), InsIndex);
    reg.WriteBool(QStringLiteral("TableDTAInsDate"), InsDate);
    reg.WriteBool(QStringLiteral("TableDTAInsTime"), InsTime);
    reg.WriteBool(QStringLiteral("TableDTAInsTimeDiff"), InsTimeDiff);
    reg.WriteBool(QStringLiteral("TableDTAInsTimeOffs"), InsTimeOffs);
    reg.WriteInteger(QStringLiteral("TableDTAUnitOfTimeDiff"), UnitOfTimeDiff);
    reg.WriteInteger(QStringLiteral("TableDTAUnitOfTimeOffs"), UnitOfTimeOffs);
    reg.WriteInteger(QStringLiteral("TableDTADigitsOfTimeDiff"), DigitsOfTimeDiff);
    reg.WriteInteger(QStringLiteral("TableDTADigitsOfTimeOffs"), DigitsOfTimeOffs);
}

// The order of the tests is the order of the columns. The raw seconds depend on aAdmin alone, not
// on a stored option: the default options give date and time, and with aAdmin seconds, date and
// time.
void TTableOptions::OptionsToPad(bool aAdmin, TKVPad_MDLV2 &aPad) const {
    for (TKVPadItemMDL &it : aPad.Items)
        it.Alignment = saLeft;
    aPad.Clear();
    if (InsIndex)
        aPad.Add(TimeColumn(kColRowMDL, -1, 0));
    if (aAdmin)
        aPad.Add(TimeColumn(kColSecondsMDL, -1, 0));
    if (InsDate)
        aPad.Add(TimeColumn(kColDateMDL, -1, 0));
    if (InsTime)
        aPad.Add(TimeColumn(kColTimeMDL, -1, 0));
    if (InsTimeDiff)
        aPad.Add(TimeColumn(kColSincePrevMDL, UnitOfTimeDiff, DigitsOfTimeDiff));
    if (InsTimeOffs)
        aPad.Add(TimeColumn(kColSinceFirstMDL, UnitOfTimeOffs, DigitsOfTimeOffs));
}

// OptionsToPad must come first, because it clears the pad it is given.
TKVPad_MDLV2 TablePad(TKVTarget_MDLV2 &t, const TTableOptions &aOptions, bool aAdmin) {
    TKVPad_MDLV2 pad;
    aOptions.OptionsToPad(aAdmin, pad);
    AddRecordedValueColumnsMDL(t, pad);
    TKVPadItemMDL spare;
    spare.What = kColSpareMDL;
    pad.Add(spare);
    spare.What = kColSpareWideMDL;
    pad.Add(spare);
    return pad;
}

TTablePage::TTablePage(TKVTarget_MDLV2 &aTarget, TKVFileDTA &aMainDTA, TKVFileLOG &aMainLOG, QWidget *parent)
    : QWidget(parent), fTarget(aTarget) {
    setObjectName(QStringLiteral("TabTable"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    PanelTabAdmin = new QWidget(this);
    PanelTabAdmin->setObjectName(QStringLiteral("PanelTabAdmin"));
    auto *adminLay = new QHBoxLayout(PanelTabAdmin);
    adminLay->setContentsMargins(4, 2, 4, 2);
    CheckBoxAdmin =
        new QCheckBox(LangText("Rohwerte anzeigen (Administrator)", "Show raw values (administrator)"), PanelTabAdmin);
    CheckBoxAdmin->setObjectName(QStringLiteral("CheckBoxAdmin"));
    adminLay->addWidget(CheckBoxAdmin);
    adminLay->addStretch(1);
    GridDTA = new TKVGridDTA_MDLV2(this);
    GridDTA->setObjectName(QStringLiteral("GridDTA"));
    GridDTA->fFileDTA = &aMainDTA;
    GridDTA->fFileLOG = &aMainLOG;
    GridDTA->fTarget = &aTarget;
    LblTableEmpty = new QLabel(TxtNoEntries(), this);
    LblTableEmpty->setObjectName(QStringLiteral("LabelTableEmpty"));
    LblTableEmpty->setAlignment(Qt::AlignCenter);
    lay->addWidget(PanelTabAdmin);
    // Grid and note have the same stretch, and ShowTable hides one of them, so the other gets the
    // whole height below the panel.
    lay->addWidget(GridDTA, 1);
    lay->addWidget(LblTableEmpty, 1);
}

void TTablePage::ShowTable(bool aGrid, bool aAdmin, const TTableOptions &aOptions) {
    PanelTabAdmin->setVisible(aAdmin);
    // The page control shows the grid when its tab is chosen; showing it
    // here would paint it over the page in front.
    GridDTA->setHidden(!aGrid);
    LblTableEmpty->setHidden(aGrid);
    if (!aGrid)
        return;
    GridDTA->Init();
    // The pad is built anew on each call, so changed options or recorded channels need another
    // ShowTable to appear.
    GridDTA->AssignPad(TablePad(fTarget, aOptions, aAdmin));
    GridDTA->viewport()->update();
}

TLogPage::TLogPage(TKVTarget_MDLV2 &aTarget, TKVFileLOG &aMainLOG, QWidget *parent) : QWidget(parent) {
    auto *lay = new QVBoxLayout(this);
    GridLOG = new TKVGridLOG_MDLV2(this);
    GridLOG->setObjectName(QStringLiteral("GridLOG"));
    GridLOG->fFileLOG = &aMainLOG;
    GridLOG->fTarget = &aTarget;
    LblNoEntries = new QLabel(TxtNoEntries(), this);
    LblNoEntries->setAlignment(Qt::AlignCenter);
    lay->addWidget(GridLOG, 1);
    lay->addWidget(LblNoEntries, 1);
}

void TLogPage::ShowLog(bool aItems, bool aAdmin) {
    GridLOG->setVisible(aItems);
    LblNoEntries->setVisible(!aItems);
    if (!aItems)
        return;
    GridLOG->fIsAdmin = aAdmin;
    GridLOG->fTimeAsUTC = false;
    GridLOG->Init();
    GridLOG->DrawValuesFromFile();
    // Cell (1, 6) exists only from two rows and seven columns on; with fewer the current cell is
    // left alone.
    if (GridLOG->rowCount() > 1 && GridLOG->columnCount() > 6)
        GridLOG->setCurrentCell(1, 6);
}

} // namespace MultiV2
