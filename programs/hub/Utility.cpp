#include "programs/hub/Utility.h"

#include <QDir>

namespace ManagerNG {

bool UtilForceDirectories(const QString &aFolder) { return !aFolder.isEmpty() && QDir().mkpath(aFolder); }

int ChooseToolBar(int32_t aToolBarSize, int32_t aColorGroup, int &aHeight) {
    static constexpr int kHeights[3] = {30, 38, 54};
    if (aToolBarSize < 1 || aToolBarSize > 3) {
        aHeight = 0;
        return -1;
    }
    aHeight = kHeights[aToolBarSize - 1];
    const int colour = aColorGroup == 0 ? 0 : (aColorGroup == 2 ? 2 : 1);
    return (aToolBarSize - 1) * 3 + colour;
}

} // namespace ManagerNG
