/*
 * Builds the access-point and device tables, loads them from two files in one folder and writes
 * them back under a common lock. Loading handles the access points first, because the device table
 * looks up its connection texts there and is linked to it as detail. A missing file is replaced by
 * a table with one default row, which is written at once. The remaining methods keep the copy of
 * the access kind in each device row in step with its access point, toggle sorting, and turn a
 * connection into display text or program arguments.
 */
#include "devicedb/KVDbsModule.h"

#include "base/KVDbsTools.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "platform/KVFileLock.h"

#include <QFileInfo>
#include <algorithm>

using kvplatform::TFieldType;

namespace {

const QString kFileAP = QStringLiteral("dbs_AP.xml");
const QString kFileDEV = QStringLiteral("dbs_DEV.xml");
// Lock file beside the two tables: each program that writes them (or reads
// them as a pair) holds it, so that the device table on disk always belongs
// to the access-point table beside it.
const QString kFileLock = QStringLiteral("dbs.lock");
// Ten seconds; after that LockDatabase throws instead of waiting on.
constexpr int kLockWaitMs = 10000;

// Takes the database's lock in the folder of aFile. A folder where the lock
// file cannot be made (missing, read only) has no writer to wait for: the
// work goes on without the lock and fails, if at all, on its own write.
void LockDatabase(kvplatform::TKVFileLock &lock, EKVDataSetError::Code failure) {
    // Only a timeout throws. The caller passes the failure code, FileRead when loading and
    // FileWrite when saving or closing, so that DbsErrorText picks the message that fits the
    // interrupted work.
    if (!lock.Lock(kvplatform::TKVFileLock::TMode::Exclusive, kLockWaitMs) && lock.TimedOut())
        throw EKVDataSetError(failure, lock.ErrorString(), lock.Path());
}

// Empty for a table without a file name: there is nothing to lock.
QString LockPathBeside(const QString &aFile) {
    // The path is made absolute, so a relative and an absolute name of the same folder lead to the
    // same lock: "/data/setup/dbs_AP.xml" gives "/data/setup/dbs.lock".
    return aFile.isEmpty() ? QString() : QFileInfo(aFile).absolutePath() + u'/' + kFileLock;
}

// Sizes of the text fields, in characters (the files store 8-bit text).
constexpr int kSizeText = 64;
constexpr int kSizeIP = 16;
constexpr int kSizeURL = 256;
constexpr int kSizeTypeStr = 5;
constexpr int kSizeDescription = 32;

// Type id of the default device ("KVP10", a Pellam probe).
constexpr int kDefaultDeviceTypeID = 9;

} // namespace

bool IsValidIPv4(const QString &aText) {
    const QStringList parts = aText.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &p : parts) {
        if (p.isEmpty() || p.size() > 3)
            return false;
        // toInt() alone would not do: it also takes a sign or surrounding blanks, as in "+5" or "
        // 5". Together with the length limit, this check leaves it nothing but numbers from 0 to
        // 999.
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        if (p.toInt() > 255)
            return false;
    }
    return true;
}

// File and detail go into one arg() call, which replaces both markers at once. With two chained
// calls, a "%2" inside a file name would be taken for the second marker.
QString DbsErrorText(const EKVDataSetError &e) {
    const QString file = e.fileName();
    switch (e.code()) {
    case EKVDataSetError::Code::NotAPacket:
        return LangText(QStringLiteral("Die Datei\r\n%1\r\nist keine gültige Gerätedatenbank "
                                       "(XML-Datenpaket) und wurde nicht geladen:\r\n%2"),
                        QStringLiteral("The file\r\n%1\r\nis not a valid device database "
                                       "(XML data packet) and was not loaded:\r\n%2"))
            .arg(file, e.detail());
    case EKVDataSetError::Code::FileRead:
        return LangText(QStringLiteral("Die Datei\r\n%1\r\nkann nicht gelesen werden:\r\n%2"),
                        QStringLiteral("The file\r\n%1\r\ncannot be read:\r\n%2"))
            .arg(file, e.detail());
    case EKVDataSetError::Code::FileWrite:
        return LangText(QStringLiteral("Die Datei\r\n%1\r\nkann nicht geschrieben werden:\r\n%2"),
                        QStringLiteral("The file\r\n%1\r\ncannot be written:\r\n%2"))
            .arg(file, e.detail());
    default:
        return LangText(QStringLiteral("Fehler in der Gerätedatenbank:\r\n%1"),
                        QStringLiteral("Device database error:\r\n%1"))
            .arg(QString::fromStdString(e.what()));
    }
}

// The datasets and sources are children of the module, and Qt deletes children only after the
// destructor body has run, so CloseTables can still use them there. The access-point table is set
// up first because the lookup fields of the device table refer to it and to its calculated fields.
TKVDbsModul::TKVDbsModul(QObject *owner)
    : QObject(owner), APDataSet(new TClientDataSet(this)), DEVDataSet(new TClientDataSet(this)),
      APDataSource(new TDataSource(this)), DEVDataSource(new TDataSource(this)) {
    // Stored fields in the order of the files.
    TClientDataSet *ap = APDataSet;
    ap->setObjectName(QStringLiteral("APDataSet"));
    ap->AddFieldDef(QStringLiteral("Index"), TFieldType::ftAutoInc);
    ap->AddFieldDef(QStringLiteral("AccessType"), TFieldType::ftInteger);
    ap->AddFieldDef(QStringLiteral("AccessPath"), TFieldType::ftString, kSizeText);
    ap->AddFieldDef(QStringLiteral("AccessIP"), TFieldType::ftString, kSizeIP);
    ap->AddFieldDef(QStringLiteral("AccessPort"), TFieldType::ftInteger);
    ap->AddFieldDef(QStringLiteral("AccessDialNumber"), TFieldType::ftString, kSizeText);
    ap->AddFieldDef(QStringLiteral("ServerURL"), TFieldType::ftString, kSizeURL);
    ap->AddFieldDef(QStringLiteral("Information"), TFieldType::ftString, kSizeText);
    ap->AddFieldDef(QStringLiteral("Location"), TFieldType::ftString, kSizeText);
    ap->AddFieldDef(QStringLiteral("AccessTypeStr"), TFieldType::ftString, kSizeTypeStr);
    ap->AddFieldDef(QStringLiteral("ModemStart"), TFieldType::ftInteger);
    ap->AddFieldDef(QStringLiteral("ModemActive"), TFieldType::ftInteger);
    ap->AddFieldDef(QStringLiteral("ModemPeriod"), TFieldType::ftInteger);
    ap->AddFieldDef(QStringLiteral("ModemOptions"), TFieldType::ftInteger);
    ap->AddFieldDef(QStringLiteral("bModem"), TFieldType::ftBoolean);
    ap->AddFieldDef(QStringLiteral("bScheduler"), TFieldType::ftBoolean);
    ap->AddFieldDef(QStringLiteral("AccessCOMPort"), TFieldType::ftByte);
    // The two calculated fields are filled by APDataSetCalcFields from the stored ones, so they
    // change with the address, port or information text and are not set anywhere else here.
    ap->AddCalcField(QStringLiteral("AccessStr"), TFieldType::ftString, kSizeText);
    ap->AddCalcField(QStringLiteral("AccessResultStr"), TFieldType::ftString, kSizeText);
    ap->OnCalcFields = [this](TClientDataSet *ds) { APDataSetCalcFields(ds); };
    APDataSource->SetDataSet(ap);

    TClientDataSet *dev = DEVDataSet;
    dev->setObjectName(QStringLiteral("DEVDataSet"));
    dev->AddFieldDef(QStringLiteral("Index"), TFieldType::ftAutoInc);
    dev->AddFieldDef(QStringLiteral("TypeID"), TFieldType::ftByte);
    dev->AddFieldDef(QStringLiteral("TypeIDStr"), TFieldType::ftString, kSizeTypeStr);
    dev->AddFieldDef(QStringLiteral("TypeIDAdd"), TFieldType::ftByte);
    dev->AddFieldDef(QStringLiteral("SerialID"), TFieldType::ftWord);
    dev->AddFieldDef(QStringLiteral("Description"), TFieldType::ftString, kSizeDescription);
    dev->AddFieldDef(QStringLiteral("Information"), TFieldType::ftString, kSizeText);
    dev->AddFieldDef(QStringLiteral("AccessPoint"), TFieldType::ftInteger);
    dev->AddFieldDef(QStringLiteral("AccessType"), TFieldType::ftInteger);
    dev->AddFieldDef(QStringLiteral("bScheduler"), TFieldType::ftBoolean);
    // Both lookups use the device's AccessPoint as key and find the access point whose Index
    // equals it. The device grid can thus show the connection text without a stored copy.
    dev->AddLookupField(QStringLiteral("AccessPointStr"), kSizeText, QStringLiteral("AccessPoint"), ap,
                        QStringLiteral("Index"), QStringLiteral("AccessStr"));
    dev->AddLookupField(QStringLiteral("AccessResultStr"), kSizeText, QStringLiteral("AccessPoint"), ap,
                        QStringLiteral("Index"), QStringLiteral("AccessResultStr"));
    DEVDataSource->SetDataSet(dev);
    RestoreDeviceLink();
}

TKVDbsModul::~TKVDbsModul() {
    try {
        CloseTables();
    } catch (const EKVDataSetError &) {
        // Nowhere left to report to; programs that edit call CloseTables
        // themselves and show the error.
    }
}

void TKVDbsModul::CloseTables() {
    // With both tables closed there is nothing to write, so no lock is taken. This also makes a
    // second call harmless, such as the one from the destructor after a program has closed the
    // tables itself.
    if (!DEVDataSet->Active() && !APDataSet->Active())
        return;
    kvplatform::TKVFileLock lock(LockPathBeside(APDataSet->FileName()));
    LockDatabase(lock, EKVDataSetError::Code::FileWrite);
    // The device table depends on the other one through its lookups and its master link, so it
    // closes first. If its write throws, the access-point table has not been touched yet and is
    // still open.
    DEVDataSet->Close();
    APDataSet->Close();
}

// While the link is on, the device table is the detail of the current access point. Code that has
// to reach the devices of another access point takes the link off first, as forDevicesOf does.
void TKVDbsModul::RemoveDeviceLink() { DEVDataSet->SetMasterSource(nullptr); }

void TKVDbsModul::RestoreDeviceLink() {
    DEVDataSet->SetMasterSource(APDataSource);
    DEVDataSet->SetMasterFields(QStringLiteral("Index"));
    DEVDataSet->SetIndexFieldNames(QStringLiteral("AccessPoint"));
}

// One lock spans both loads, so no other program that honours it can replace one of the files
// between them. The two partial loaders take no lock of their own; a caller using them directly
// works without it.
void TKVDbsModul::LoadFromFile(const QString &aPath) {
    kvplatform::TKVFileLock lock(LockPathBeside(aPath + kFileAP));
    LockDatabase(lock, EKVDataSetError::Code::FileRead);
    LoadFromFile_AP(aPath);
    LoadFromFile_DEV(aPath);
}

void TKVDbsModul::LoadFromFile_AP(const QString &aPath) {
    TClientDataSet *ap = APDataSet;
    // The names are simply joined, hence the need for the closing slash: "setup/" gives
    // "setup/dbs_AP.xml", but "setup" would give "setupdbs_AP.xml".
    ap->SetFileName(aPath + kFileAP);
    if (QFileInfo::exists(ap->FileName())) {
        ap->LoadFromFile(ap->FileName());
        // The address of a TCP/IP access point is handed to the device
        // programs; a file with a malformed one is refused as a whole, so
        // that nothing of it is changed or written, and the user is told
        // which connection holds what.
        for (ap->First(); !ap->Eof(); ap->Next()) {
            // Only TCP/IP rows are checked; an address left over in a row of another kind does not
            // stop the load.
            if (ap->FieldByName(QStringLiteral("AccessType"))->AsInteger() != kAccessTypeTcpIp)
                continue;
            const QString ip = ap->FieldByName(QStringLiteral("AccessIP"))->AsString();
            // An empty address hands nothing on; any other must be IPv4.
            if (!ip.isEmpty() && !IsValidIPv4(ip)) {
                // Index and file name are read before Discard(), so the message does not depend on
                // what the dataset holds afterwards.
                const int index = ap->FieldByName(QStringLiteral("Index"))->AsInteger();
                const QString file = ap->FileName();
                ap->Discard();
                // The NotAPacket code makes DbsErrorText report an invalid device database, with
                // the connection number and its address as the detail.
                throw EKVDataSetError(EKVDataSetError::Code::NotAPacket,
                                      LangText(QStringLiteral("Verbindung Nr. %1: ungültige IP-Adresse \"%2\""),
                                               QStringLiteral("Connection no. %1: invalid IP address \"%2\""))
                                          .arg(index)
                                          .arg(ip),
                                      file);
            }
        }
        // The check has run to the end of the table; this puts the cursor back on the first access
        // point.
        ap->First();
        return;
    }
    ap->CreateDataSet();
    ap->Append();
    ap->FieldByName(QStringLiteral("Index"))->SetAsInteger(0);
    ap->FieldByName(QStringLiteral("AccessType"))->SetAsInteger(kAccessTypeLocal);
    ap->FieldByName(QStringLiteral("AccessTypeStr"))->SetAsString(QStringLiteral("USB"));
    ap->FieldByName(QStringLiteral("AccessPath"))->SetAsString(QString());
    ap->FieldByName(QStringLiteral("AccessIP"))->SetAsString(QString());
    ap->FieldByName(QStringLiteral("AccessDialNumber"))->SetAsString(QString());
    ap->FieldByName(QStringLiteral("ServerURL"))->SetAsString(QString());
    ap->FieldByName(QStringLiteral("AccessPort"))->SetAsInteger(0);
    ap->FieldByName(QStringLiteral("bModem"))->SetAsBoolean(false);
    ap->FieldByName(QStringLiteral("ModemStart"))->SetAsInteger(0);
    ap->FieldByName(QStringLiteral("ModemActive"))->SetAsInteger(0);
    ap->FieldByName(QStringLiteral("ModemPeriod"))->SetAsInteger(0);
    ap->FieldByName(QStringLiteral("ModemOptions"))->SetAsInteger(0);
    // The default texts are stored in German in both languages.
    ap->FieldByName(QStringLiteral("Information"))->SetAsString(QStringLiteral("Lokale Schnittstelle"));
    ap->FieldByName(QStringLiteral("Location"))->SetAsString(QStringLiteral("Standard"));
    ap->FieldByName(QStringLiteral("bScheduler"))->SetAsBoolean(false);
    ap->FieldByName(QStringLiteral("AccessCOMPort"))->SetAsInteger(0);
    ap->Post();
    // Saved through the dataset itself, because SaveTablesToFile would ask for the lock that
    // LoadFromFile is already holding.
    ap->SaveToFile(ap->FileName());
}

void TKVDbsModul::LoadFromFile_DEV(const QString &aPath) {
    TClientDataSet *dev = DEVDataSet;
    dev->SetFileName(aPath + kFileDEV);
    if (QFileInfo::exists(dev->FileName())) {
        dev->LoadFromFile(dev->FileName());
        return;
    }
    dev->CreateDataSet();
    RemoveDeviceLink();
    if (dev->State() != kvplatform::TDataSetState::dsEdit && dev->State() != kvplatform::TDataSetState::dsInsert) {
        dev->Append();
        dev->FieldByName(QStringLiteral("Index"))->SetAsInteger(0);
        dev->FieldByName(QStringLiteral("TypeID"))->SetAsInteger(kDefaultDeviceTypeID);
        // TypeIDStr is derived from TypeID, so the two have to be set together.
        dev->FieldByName(QStringLiteral("TypeIDStr"))->SetAsString(TypeIDToModelCode(kDefaultDeviceTypeID));
        dev->FieldByName(QStringLiteral("SerialID"))->SetAsInteger(0);
        dev->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("Standard Sonde"));
        dev->FieldByName(QStringLiteral("Information"))->SetAsString(QString());
        dev->FieldByName(QStringLiteral("TypeIDAdd"))->SetAsInteger(0);
        dev->FieldByName(QStringLiteral("AccessPoint"))->SetAsInteger(kDefaultAccessPoint);
        dev->FieldByName(QStringLiteral("AccessType"))->SetAsInteger(kAccessTypeLocal);
        dev->FieldByName(QStringLiteral("bScheduler"))->SetAsBoolean(false);
        dev->Post();
    }
    dev->SaveToFile(dev->FileName());
}

void TKVDbsModul::SaveToFile() { SaveTablesToFile({DEVDataSet, APDataSet}); }

// The order of the list is the order of writing. An exception from one table ends the loop, and
// the tables after it are not written.
void TKVDbsModul::SaveTablesToFile(std::initializer_list<TClientDataSet *> aTables) {
    kvplatform::TKVFileLock lock(LockPathBeside(APDataSet->FileName()));
    LockDatabase(lock, EKVDataSetError::Code::FileWrite);
    for (TClientDataSet *table : aTables)
        table->SaveToFile(table->FileName());
}

// Keeps two named indexes per field, made on first use. Clicking "SerialID" three times selects
// "SerialID__IdxA", then "SerialID__IdxD", then "SerialID__IdxA" again. Any other current index,
// including one of another field, starts with ascending.
bool TKVDbsModul::SortClientDataSet(TClientDataSet *ClientDataSet, const QString &FieldName) {
    if (!ClientDataSet)
        return false;
    const kvplatform::TField *f = ClientDataSet->FindField(FieldName);
    // Unknown fields and lookup fields are refused without touching the current order. Calculated
    // fields pass this test.
    if (!f || f->FieldKind() == kvplatform::TFieldKind::fkLookup)
        return false;
    ClientDataSet->IndexDefs().Update();
    const QString ascending = FieldName + QStringLiteral("__IdxA");
    const QString descending = FieldName + QStringLiteral("__IdxD");
    const bool wantDescending = ClientDataSet->IndexName() == ascending;
    const QString wanted = wantDescending ? descending : ascending;
    if (!ClientDataSet->IndexDefs().Find(wanted))
        ClientDataSet->IndexDefs().Add(wanted, FieldName,
                                       wantDescending ? kvplatform::ixDescending : kvplatform::ixNone);
    ClientDataSet->SetIndexName(wanted);
    return true;
}

void TKVDbsModul::APDataSetCalcFields(TClientDataSet *DataSet) {
    const QString info = DataSet->FieldByName(QStringLiteral("Information"))->AsString();
    QString accessStr = info;
    QString resultStr;
    switch (DataSet->FieldByName(QStringLiteral("AccessType"))->AsInteger()) {
    case kAccessTypeLocal: {
        const QString port =
            ComNumberToName(uint8_t(DataSet->FieldByName(QStringLiteral("AccessCOMPort"))->AsInteger()));
        resultStr = port;
        accessStr = info + QStringLiteral(" [USB] (") + port + QStringLiteral(")");
        break;
    }
    case kAccessTypeTcpIp: {
        const QString ip = DataSet->FieldByName(QStringLiteral("AccessIP"))->AsString();
        const QString port = QString::number(DataSet->FieldByName(QStringLiteral("AccessPort"))->AsInteger());
        resultStr = QStringLiteral("IP=\"") + ip + QStringLiteral("\" PORT=") + port;
        accessStr = info + QStringLiteral(" [IP] (") + ip + QStringLiteral(", Port ") + port + QStringLiteral(")");
        break;
    }
    default: break;
    }
    DataSet->FieldByName(QStringLiteral("AccessStr"))->SetAsString(accessStr);
    DataSet->FieldByName(QStringLiteral("AccessResultStr"))->SetAsString(resultStr);
}

// Reads the rows by number instead of moving the cursor, so the current access point, and with it
// the linked device table, stays where it is during the search.
int TKVDbsModul::AccessTypeOf(int aAccessPoint) const {
    TClientDataSet *ap = APDataSet;
    if (!ap->Active())
        return -1;
    int result = -1;
    for (int row = 0; row < ap->RecordCount(); ++row) {
        const int index = ap->ViewValue(row, ap->FieldByName(QStringLiteral("Index"))->FieldNo()).toInt();
        if (index == aAccessPoint) {
            result = ap->ViewValue(row, ap->FieldByName(QStringLiteral("AccessType"))->FieldNo()).toInt();
            break;
        }
    }
    return result;
}

namespace {

// Runs f on every device row whose AccessPoint is aAccessPoint, with the
// link and filter of the device table put back afterwards.
template <typename F> void forDevicesOf(TKVDbsModul *m, int aAccessPoint, F f) {
    TClientDataSet *dev = m->DEVDataSet;
    if (!dev->Active())
        return;
    TDataSource *master = dev->MasterSource();
    const bool filtered = dev->Filtered();
    dev->SetMasterSource(nullptr);
    dev->SetFiltered(false);
    // The matching rows are collected before any is edited. The callback may change AccessPoint,
    // which is also the index field of the table, so editing during the walk could move a row and
    // make the loop skip others or meet them twice.
    QVector<kvplatform::TBookmark> rows;
    for (dev->First(); !dev->Eof(); dev->Next())
        if (dev->FieldByName(QStringLiteral("AccessPoint"))->AsInteger() == aAccessPoint)
            rows.push_back(dev->GetBookmark());
    for (auto b : rows) {
        dev->GotoBookmark(b);
        dev->Edit();
        f(dev);
        dev->Post();
    }
    dev->SetFiltered(filtered);
    dev->SetMasterSource(master);
}

} // namespace

// An unknown access point gives -1 and leaves the devices alone, so that value never gets into a
// row. The change is made in the dataset only; the caller has to save.
void TKVDbsModul::SyncDeviceAccessType(int aAccessPoint) {
    const int type = AccessTypeOf(aAccessPoint);
    if (type < 0)
        return;
    forDevicesOf(this, aAccessPoint,
                 [type](TClientDataSet *dev) { dev->FieldByName(QStringLiteral("AccessType"))->SetAsInteger(type); });
}

void TKVDbsModul::MoveDevicesToDefault(int aDeletedAccessPoint) {
    // Devices of the default access point have nowhere else to go.
    if (aDeletedAccessPoint == kDefaultAccessPoint)
        return;
    // If the default access point is not found, max(-1, 0) gives the local kind; if it is a TCP/IP
    // one, max(3, 0) keeps 3.
    const int type = std::max(AccessTypeOf(kDefaultAccessPoint), kAccessTypeLocal);
    forDevicesOf(this, aDeletedAccessPoint, [type](TClientDataSet *dev) {
        dev->FieldByName(QStringLiteral("AccessPoint"))->SetAsInteger(kDefaultAccessPoint);
        dev->FieldByName(QStringLiteral("AccessType"))->SetAsInteger(type);
    });
}

QStringList TKVDbsModul::AccessResultArgs() const {
    TClientDataSet *ap = APDataSet;
    // A record number of zero or less means that there is no current row to read.
    if (!ap->Active() || ap->RecNo() <= 0)
        return {};
    if (ap->FieldByName(QStringLiteral("AccessType"))->AsInteger() != kAccessTypeTcpIp)
        return {};
    const QString ip = ap->FieldByName(QStringLiteral("AccessIP"))->AsString();
    if (!IsValidIPv4(ip))
        return {};
    return {QStringLiteral("IP=") + ip,
            QStringLiteral("PORT=") + QString::number(ap->FieldByName(QStringLiteral("AccessPort"))->AsInteger())};
}
