#pragma once
// Options of the multi-data-logger program, kept under the program's key
// "SOFTWARE\KELVARA\LIMNORO_NG\MULTI_V2"; the user id and name are the
// hub's, read from the SETUP key.

#include "platform/KVRegistry.h"

#include <QString>
#include <array>
#include <cstdint>

namespace MultiV2 {

inline constexpr const char *kRegKeyMulti = "SOFTWARE\\KELVARA\\LIMNORO_NG\\MULTI_V2";
inline constexpr const char *kRegKeySetup = "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP";
// Packet sizes the options accept for XL reads.
inline constexpr int kMinXLPktsize = 128;
inline constexpr int kMaxXLPktsize = 65535;

struct TOptionsEnv {
    QString sUserID = QStringLiteral("##");
    QString sUserName = QStringLiteral("--");
    QString sTargetIP = QStringLiteral("127.0.0.0");
    int32_t iTargetPort = 4040;
    int32_t iTargetID = 0;
    int32_t iTargetType = 0;
    bool bAutoRead = true;
    bool bStartMax = false;
    bool bUseXL = false;
    int32_t iXLPktsize = 4096;
    bool bAutoConvert = false;
    bool bCnvTxt = true;
    bool bCnvHpc = false;
    bool bShowInfo = false;
    std::array<uint8_t, 4> PBModesHPC{};

    void SetDefaults() { *this = TOptionsEnv(); }
    void LoadFromRegistry(kvplatform::TKVRootKey ARoot, const QString &APath, const QString &AKey);
    // Throws ERegistryException when the key cannot be written.
    void SaveToRegistry(kvplatform::TKVRootKey ARoot, const QString &APath, const QString &ASetup) const;
    // The two-character user id as the word the logger keeps.
    uint16_t UserWord() const;
};

} // namespace MultiV2

namespace MultiV2 {

// The main window's own setting: the graph's black background, the value
// "GraphBlackBG" under the program's key. The load takes it only when the
// key and the value exist (else aBlack keeps its value); the save throws
// ERegistryException when the key cannot be written.
void LoadGraphBlackBG(kvplatform::TKVRootKey aRoot, const QString &aPath, bool &aBlack);
void SaveGraphBlackBG(kvplatform::TKVRootKey aRoot, const QString &aPath, bool aBlack);

} // namespace MultiV2
