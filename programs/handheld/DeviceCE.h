#pragma once
// The Windows CE handheld (for example the Nautiz X8): its field app keeps
// the measurement files in \limn\data\ of the device's root or of a storage
// card, as its options file \limn\config\mainopt.xml says. Probe device
// files get their two reference heights turned into millimetres on the way.
// Reached through the remote API stand-in of Android.Rapi.

#include "programs/handheld/Device.h"

#include <QByteArray>

namespace Android {

enum TWmdcState { wsMissing = 0, wsNotConfigured = 1, wsReady = 2 };

// Largest options file read from the handheld.
inline constexpr qint64 kMaxMainOptBytes = 1 << 20;

// What mainopt.xml says: the data on the card, and the card's folder name.
struct TCeMainOptions {
    bool UseCard = false;
    QString CardName = QStringLiteral("Speicherkarte");
};
// Decodes the file (byte-order mark or UTF-8, else Windows-1252) and reads
// its <UseCard> and <Card> elements.
TCeMainOptions ParseMainOptions(const QByteArray &ABytes);

// Probe device file: "KDL" at 0; ground level (int32 LE) at 48 and top of
// casing at 52, in the units whose codes are at 56 and 57. A length unit
// other than mm (codes 32..43 except 33) converts the value to millimetres;
// the codes stay. True when a value was converted.
bool FixDevReferenceUnits(QByteArray &AContent);

class TCeHandheld : public THandheldDevice {
public:
    using THandheldDevice::THandheldDevice;
    ~TCeHandheld() override;

    static bool RapiAvailable();
    static TWmdcState WmdcState();
    static TCeHandheld *TryConnect(int ATimeoutMs, const QString &ADisplayName, const TLogProc &ALog);

    QString DisplayName() const override { return fModel; }
    QString ConnectionType() const override { return QStringLiteral("Windows CE (RAPI)"); }
    bool LocateDataFolder() override;
    QString DataFolderName() const override { return fDataPath; }
    void ListFiles(QStringList &AFiles) override;
    void ReadFile(const QString &AFileName, QIODevice &AStream) override;
    void DeleteFile(const QString &AFileName) override;
    void GetInfo(QStringList &ALines) const override;
    void Close() override;

    bool fConnected = false;
    QString fModel;
    bool fUseCard = false;
    QString fCardName = QStringLiteral("Speicherkarte");
    QString fDataPath;

private:
    void ReadMainOptions();
    QByteArray ReadRemote(const QString &APath);
};

} // namespace Android
