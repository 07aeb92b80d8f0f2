#pragma once
// The administrator window: what the main window found on the handheld
// (source and target folders, device information, the file list).

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace Android {

class TAdminForm : public QWidget {
public:
    explicit TAdminForm(QWidget *aParent = nullptr);
    void Translate();
    QLabel *LabelAndroidName, *LabelAndroidPath, *LabelImportPath;
    QLabel *CapSource, *CapTarget;
    QPlainTextEdit *Memo, *MemoFiles;
};

} // namespace Android
