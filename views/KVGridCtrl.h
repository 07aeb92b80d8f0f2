#pragma once
// The control jobs (measuring programmes) of a probe recording: one row per
// job with its kind, start and stop; the running job is marked and green,
// finished ones are struck out in grey.

#include <QIcon>
#include <QTableWidget>
#include <vector>

class TKVTarget;

class TKVGridCTRL : public QTableWidget {
public:
    explicit TKVGridCTRL(QWidget *parent = nullptr);

    // Image indexes: fixed interval, measurement table, running-job marker.
    static constexpr int kImgInterval = 0;
    static constexpr int kImgTable = 1;
    static constexpr int kImgRunning = 4;

    TKVTarget *fTarget = nullptr;
    std::vector<QIcon> *fImageList = nullptr; // not owned
    bool fDrawAll = false;

    // Fills every cell from the target; without a target or images the
    // grid shows nothing, not even the captions.
    void Refresh();

    // What a cell shows: its text, its image (-1 none) and how it is written.
    enum class TStyle { Plain, Finished, Running };
    struct TCell {
        QString text;
        int image = -1;
        TStyle style = TStyle::Plain;
    };
    TCell Cell(int ACol, int ARow) const;
};
