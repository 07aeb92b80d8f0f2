#pragma once
// Settings of the calibration tool: its own key beside the other programs'
// settings, and the probe port, which it shares under the older setup key.

namespace Calib {

inline constexpr const char *kCalibKey = "SOFTWARE\\KELVARA\\LIMNORO\\KVCALIB";
inline constexpr const char *kCalibSetupKey = "SOFTWARE\\KELVARA\\LIMNORO\\SETUP";

struct TOptionsEnv {
    bool bAutoContact = true;
    int iRegPortPrb = 0; // 0 = "COM1" .. 15 = "COM16"
    int iMainToolBarSize = 1;
    int iMainToolBarPos = 1;
    int iGraphToolBarSize = 0;
    int iGraphToolBarPos = 0;

    void SetDefaults();
    // The values that exist are read over the current ones.
    void LoadFromRegistry();
    // Creates the keys when missing. Throws when the settings cannot be written.
    void SaveToRegistry() const;
};

} // namespace Calib
