/*
 * Finds a portable device and moves files by object identifier instead of by path. FindKnownDevice
 * refreshes the manager's list; FindSingleDevice and ActiveSyncDeviceName use the list as it
 * stands. The constructor opens the chosen device, LocateDataFolder sets fDataFolderID, and
 * ListFiles fills the name tables from it. ReadFile and DeleteFile look names up in those tables,
 * so a listing must come before them. After Close there is no content interface left to read from.
 */
#include "programs/handheld/DeviceMTP.h"

#include "base/KVLocalization.h"

namespace Android {

using namespace kvplatform;

namespace {

// Names of rugged handheld lines and the generic word, tried in this order.
const char *const kNameTerms[] = {"Nautiz", "Algiz", "Handheld"};
// Below the package folder.
const char *const kPathPieces[] = {"files", "limn", "data"};

// Every access to fFileIDs and fFileSizes must go through this, or names differing only in letter
// case would miss each other.
QString Key(const QString &aName) { return aName.toLower(); }

} // namespace

// Devices with this mark in their identifier are passed over by both device searches and serve
// only to supply a name in ActiveSyncDeviceName.
bool TMtpHandheld::IsActiveSync(const TDevice &ADevice) {
    return ADevice.ID().toLower().contains(QLatin1String("activesyncwpd"));
}

// Searches twice: first for a built-in term anywhere in the device's texts, then for the
// configured name. A device with a built-in term therefore wins even if another one carries the
// configured name. Returns nullptr if the refresh fails or nothing matches.
TDevice *TMtpHandheld::FindKnownDevice(TDeviceManager &AManager, const QString &AConfiguredName, const TLogProc &ALog) {
    auto log = [&](const QString &t) {
        if (ALog)
            ALog(t);
    };
    log(QStringLiteral("MTP: refresh device list"));
    try {
        AManager.RefreshDevices();
    } catch (const std::exception &e) {
        log(QStringLiteral("MTP: RefreshDevices failed: ") + ExceptionText(e));
        return nullptr;
    }
    // An error text here is only logged; the search goes on with whatever devices were listed.
    if (!AManager.MtpError().isEmpty())
        log(QStringLiteral("MTP: ") + AManager.MtpError());
    for (const QString &busy : AManager.Busy())
        log(QStringLiteral("MTP: device held by another program: ") + Quoted(busy));
    const int count = AManager.DeviceCount();
    log(QStringLiteral("MTP: DeviceCount=%1").arg(count));
    for (int i = 0; i < count; ++i) {
        TDevice *d = AManager.Device(i);
        log(QStringLiteral("MTP: Device[%1] Description=\"%2\" FriendlyName=\"%3\" Manufacturer=\"%4\" ActiveSync=%5")
                .arg(i)
                .arg(d->Description(), d->FriendlyName(), d->Manufacturer(), TrueFalse(IsActiveSync(*d))));
    }
    for (int i = 0; i < count; ++i) {
        TDevice *d = AManager.Device(i);
        if (IsActiveSync(*d))
            continue;
        const QString texts[] = {d->Description().trimmed().toLower(), d->FriendlyName().trimmed().toLower(),
                                 d->Manufacturer().trimmed().toLower()};
        // Devices form the outer loop, so the order of the terms matters only within one device.
        // If device 0 contains "Handheld" and device 1 "Nautiz", device 0 is returned.
        for (const char *term : kNameTerms) {
            const QString t = QString::fromLatin1(term).toLower();
            for (const QString &s : texts)
                if (s.contains(t)) {
                    log(QStringLiteral("MTP: matched known handheld ") + Quoted(QString::fromLatin1(term)) +
                        QStringLiteral(" Description=") + Quoted(d->Description()));
                    return d;
                }
        }
    }
    const QString name = AConfiguredName.trimmed();
    // Without this, an empty setting would equal the blank description of some device.
    if (name.isEmpty())
        return nullptr;
    for (int i = 0; i < count; ++i) {
        TDevice *d = AManager.Device(i);
        if (IsActiveSync(*d))
            continue;
        // The whole name must match here, not a part: a configured "X4" does not select "X41".
        // Letter case and outer blanks are ignored.
        if (d->Description().trimmed().compare(name, Qt::CaseInsensitive) == 0 ||
            d->FriendlyName().trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            log(QStringLiteral("MTP: matched configured device ") + Quoted(name));
            return d;
        }
    }
    log(QStringLiteral("MTP: configured device ") + Quoted(name) + QStringLiteral(" not found"));
    return nullptr;
}

// Returns a device only if exactly one is left after the ActiveSync entries are passed over. With
// two candidates the choice would be a guess, so the result is nullptr, as it is with none.
TDevice *TMtpHandheld::FindSingleDevice(TDeviceManager &AManager, const TLogProc &ALog) {
    int n = 0;
    TDevice *last = nullptr;
    for (int i = 0; i < AManager.DeviceCount(); ++i) {
        TDevice *d = AManager.Device(i);
        if (IsActiveSync(*d))
            continue;
        ++n;
        last = d;
    }
    if (n == 1) {
        if (ALog)
            ALog(QStringLiteral("MTP: fallback to single device Description=") + Quoted(last->Description()));
        return last;
    }
    if (ALog)
        ALog(QStringLiteral("MTP: no unique device for fallback"));
    return nullptr;
}

// Takes the first ActiveSync device and prefers its friendly name to its description. The result
// is empty if there is no such device.
QString TMtpHandheld::ActiveSyncDeviceName(TDeviceManager &AManager) {
    for (int i = 0; i < AManager.DeviceCount(); ++i) {
        TDevice *d = AManager.Device(i);
        if (!IsActiveSync(*d))
            continue;
        const QString f = d->FriendlyName().trimmed();
        return f.isEmpty() ? d->Description().trimmed() : f;
    }
    return QString();
}

// ADevice must not be null, as it is used at once. The content pointer comes from the device and
// is never deleted here.
TMtpHandheld::TMtpHandheld(TDevice *ADevice, const QString &ADataPathOverride, TLogProc ALog, const QString &APackage)
    : THandheldDevice(std::move(ALog)), fDevice(ADevice), fDataPathOverride(ADataPathOverride), fPackage(APackage) {
    Log(QStringLiteral("MTP: open device"));
    fDevice->Open();
    fContent = fDevice->Content();
    if (!fContent) {
        // The destructor does not run when a constructor throws, so the device has to be closed by
        // hand.
        Close();
        throw EHandheldError(QStringLiteral("MTP: content interface is nil"));
    }
}

TMtpHandheld::~TMtpHandheld() { Close(); }

QString TMtpHandheld::DisplayName() const { return fDevice->Description(); }

// Walks from each package folder found down through files, limn and data, comparing names without
// letter case. Returns the identifier of the first complete chain, or an empty string. The package
// folder may turn up more than once, and one without the full chain does not end the search.
QString TMtpHandheld::AutomaticSearch() {
    const QStringList hits = fContent->FindAll(fPackage, QStringLiteral("DEVICE"), false, true);
    Log(QStringLiteral("MTP: package ") + Quoted(fPackage) + QStringLiteral(" hits=%1").arg(hits.size()));
    for (const QString &hit : hits) {
        QString current = hit;
        bool whole = true;
        for (const char *piece : kPathPieces) {
            QString next;
            for (const QString &id : fContent->GetObjectIDs(current))
                if (fContent->NameOf(id).compare(QLatin1String(piece), Qt::CaseInsensitive) == 0) {
                    next = id;
                    break;
                }
            // An empty identifier marks a missing piece. The walk for this hit ends, and the outer
            // loop tries the next one.
            if (next.isEmpty()) {
                Log(QStringLiteral("MTP: FindChildByName not found ") + Quoted(QString::fromLatin1(piece)));
                whole = false;
                break;
            }
            current = next;
        }
        if (whole)
            return current;
    }
    return QString();
}

// Tries the configured path first and searches by itself if that path is absent or raises an
// exception. A bad setting thus costs only a log line. fDataFolderID is what the other methods
// use; fDataFolderName is only the readable form.
bool TMtpHandheld::LocateDataFolder() {
    QString found;
    if (!fDataPathOverride.isEmpty()) {
        Log(QStringLiteral("MTP: use registry AndroidPath=") + Quoted(fDataPathOverride));
        try {
            if (TDeviceObject *o = fContent->Find(fDataPathOverride, true))
                found = o->ID();
        } catch (const std::exception &e) {
            Log(QStringLiteral("MTP: registry AndroidPath failed: ") + ExceptionText(e));
        }
        if (!found.isEmpty())
            fDataFolderName = fDataPathOverride;
        else
            Log(QStringLiteral("MTP: registry AndroidPath not found, fallback to automatic search"));
    }
    if (found.isEmpty()) {
        found = AutomaticSearch();
        // Put together from the fixed layout, not from the names read on the device, so its letter
        // case may differ from theirs.
        if (!found.isEmpty())
            fDataFolderName = QStringLiteral("Android/data/") + fPackage + QStringLiteral("/files/limn/data");
    }
    if (!found.isEmpty()) {
        fDataFolderID = found;
        Log(QStringLiteral("MTP: data folder id=") + Quoted(fDataFolderID));
    } else {
        // Clears what an earlier successful call left, so that ListFiles returns an empty list
        // instead of the old folder's files.
        fDataFolderID.clear();
        fDataFolderName.clear();
        Log(QStringLiteral("MTP: data folder not found"));
    }
    return !fDataFolderID.isEmpty();
}

// A name that comes twice (letter case ignored) keeps its first object; the
// later one is never copied over it and stays on the handheld.
void TMtpHandheld::ListFiles(QStringList &AFiles) {
    AFiles.clear();
    // The tables describe one listing only; identifiers from an earlier one must not remain
    // reachable by name.
    fFileIDs.clear();
    fFileSizes.clear();
    fLeftOut.clear();
    if (fDataFolderID.isEmpty())
        return;
    const QStringList ids = fContent->GetObjectIDs(fDataFolderID);
    // Nothing is followed out of the data folder, and no special file is read.
    for (const TSkippedObject &skipped : fContent->Skipped()) {
        fLeftOut << skipped.Name + QStringLiteral(" (") + SkipReasonText(skipped.Reason) + QLatin1Char(')');
        Log(QStringLiteral("MTP: skipped ") + Quoted(skipped.Name) + QStringLiteral(": ") +
            SkipReasonLogText(skipped.Reason));
    }
    for (const QString &id : ids) {
        const TContentType t = fContent->ContentTypeOf(id);
        if (t == ctFunctionalObject || t == ctFolder)
            continue;
        const QString name = fContent->NameOf(id);
        // If "A.DEV" is already listed, a later "a.dev" has the same key. Inserting it would
        // replace the first identifier, and ReadFile and DeleteFile would then act on the wrong
        // object.
        if (fFileIDs.contains(Key(name))) {
            fLeftOut << name +
                            LangText(QStringLiteral(" (Name doppelt vergeben)"), QStringLiteral(" (name used twice)"));
            Log(QStringLiteral("MTP: second file named ") + Quoted(name) + QStringLiteral(" left on the device, id=") +
                Quoted(id));
            continue;
        }
        fFileIDs.insert(Key(name), id);
        fFileSizes.insert(Key(name), fContent->GetObject(id)->GetSize());
        // The list keeps the device's own spelling; only the table keys are in lower case.
        AFiles << name;
    }
}

// Raises for a name that the last ListFiles did not accept, so a left-out file can be neither read
// nor deleted through this class.
QString TMtpHandheld::IDOf(const QString &AFileName) const {
    const auto it = fFileIDs.constFind(Key(AFileName));
    if (it == fFileIDs.constEnd())
        throw EHandheldError(QStringLiteral("MTP: file not listed: ") + AFileName);
    return it.value();
}

// Unlike IDOf this does not raise: an unlisted name gives -1, which stays distinct from the size 0
// of an empty file.
qint64 TMtpHandheld::ReportedSize(const QString &AFileName) const { return fFileSizes.value(Key(AFileName), -1); }

void TMtpHandheld::ReadFile(const QString &AFileName, QIODevice &AStream) { fContent->Read(IDOf(AFileName), AStream); }

void TMtpHandheld::DeleteFile(const QString &AFileName) { fContent->Delete(IDOf(AFileName), true); }

// Can be called repeatedly, since the device is closed only while open. Dropping the content
// pointer also tells GetInfo to leave out the details that need an open device.
void TMtpHandheld::Close() {
    if (fDevice && fDevice->IsOpen())
        fDevice->Close();
    fContent = nullptr;
}

void TMtpHandheld::GetInfo(QStringList &ALines) const {
    THandheldDevice::GetInfo(ALines);
    ALines << QStringLiteral("Friendly name: ") + fDevice->FriendlyName()
           << QStringLiteral("Manufacturer: ") + fDevice->Manufacturer();
    if (!fContent)
        return;
    ALines << QString();
    TDeviceObject *o = fContent->GetObject(QStringLiteral("DEVICE"));
    struct TextLine {
        TDeviceProperty Key;
        const char *Label;
    };
    const TextLine texts[] = {{TDeviceProperty::FriendlyName, "Device friendly name: "},
                              {TDeviceProperty::FirmwareVersion, "Device firmware version: "},
                              {TDeviceProperty::Manufacturer, "Device manufacturer: "},
                              {TDeviceProperty::Model, "Device model: "},
                              {TDeviceProperty::Protocol, "Device protocol: "}};
    // A device need not report every property, so each one is asked for before its value is read.
    for (const TextLine &l : texts)
        if (o->GetHasProperty(l.Key))
            ALines << QString::fromLatin1(l.Label) + o->GetStringValue(l.Key);
    if (o->GetHasProperty(TDeviceProperty::PowerLevel))
        ALines << QStringLiteral("Device power level: %1%").arg(o->GetUnsignedValue(TDeviceProperty::PowerLevel));
    if (o->GetHasProperty(TDeviceProperty::PowerSource)) {
        // Indexed directly by the result of PowerSourceOf, so the order and number of the texts
        // must match the values it returns, here 0 to 2.
        static const char *const names[] = {"Unknown", "Battery", "External"};
        ALines << QStringLiteral("Device power source: ") +
                      QString::fromLatin1(names[PowerSourceOf(o->GetUnsignedValue(TDeviceProperty::PowerSource))]);
    }
    if (o->GetHasProperty(TDeviceProperty::SerialNumber))
        ALines << QStringLiteral("Device serial number: ") + o->GetStringValue(TDeviceProperty::SerialNumber);
    if (o->GetHasProperty(TDeviceProperty::Type)) {
        // The same holds for DeviceTypeOf, with eight texts for the values 0 to 7.
        static const char *const names[] = {"Unknown", "Generic", "Camera", "Media Player",
                                            "Phone",   "Video",   "PIM",    "AudioRecorder"};
        ALines << QStringLiteral("Device type: ") +
                      QString::fromLatin1(names[DeviceTypeOf(o->GetSignedValue(TDeviceProperty::Type))]);
    }
}

} // namespace Android
