#pragma once
// The Android handheld: a portable device (see platform/Portable.h) on which
// the field app keeps its measurement files in
// Android/data/<package>/files/limn/data, or in a folder the settings name.

#include "programs/handheld/Device.h"

#include "platform/Portable.h"

#include <QHash>

namespace Android {

// The field app's package folder name, unless the settings name another
// ("AndroidPackage" of the program's key).
inline constexpr const char *kDefaultAndroidPackage = "de.kelvara.limnoro";

class TMtpHandheld : public THandheldDevice {
public:
    // Opens the device; raises when it cannot.
    TMtpHandheld(kvplatform::TDevice *ADevice, const QString &ADataPathOverride, TLogProc ALog,
                 const QString &APackage = QString::fromLatin1(kDefaultAndroidPackage));
    ~TMtpHandheld() override;

    static kvplatform::TDevice *FindKnownDevice(kvplatform::TDeviceManager &AManager, const QString &AConfiguredName,
                                                const TLogProc &ALog);
    static kvplatform::TDevice *FindSingleDevice(kvplatform::TDeviceManager &AManager, const TLogProc &ALog);
    static QString ActiveSyncDeviceName(kvplatform::TDeviceManager &AManager);
    static bool IsActiveSync(const kvplatform::TDevice &ADevice);

    QString DisplayName() const override;
    QString ConnectionType() const override { return QStringLiteral("Android (MTP)"); }
    bool LocateDataFolder() override;
    QString DataFolderName() const override { return fDataFolderName; }
    void ListFiles(QStringList &AFiles) override;
    void ReadFile(const QString &AFileName, QIODevice &AStream) override;
    void DeleteFile(const QString &AFileName) override;
    void GetInfo(QStringList &ALines) const override;
    void Close() override;
    qint64 ReportedSize(const QString &AFileName) const override;

private:
    QString IDOf(const QString &AFileName) const;
    QString AutomaticSearch();

    kvplatform::TDevice *fDevice;
    kvplatform::TDeviceContent *fContent = nullptr;
    QString fDataPathOverride;
    QString fPackage;
    QString fDataFolderID;
    QString fDataFolderName;
    // File name (letter case ignored, as on the handheld's own file systems)
    // to object identifier and size, of the last ListFiles.
    QHash<QString, QString> fFileIDs;
    QHash<QString, qint64> fFileSizes;
};

} // namespace Android
