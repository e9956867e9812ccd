#pragma once
#include "device/ProgressFM.h"

// A progress window the user may close to cancel the operation: closing asks for confirmation,
// and a confirmed close sets Tag to 1, which the operation polls.
class TfmCancellableProgress : public TfmProgress {
    Q_OBJECT
public:
    explicit TfmCancellableProgress(QWidget* owner);

    // True when the window may close (the user confirmed); then Tag becomes 1.
    bool FormCloseQuery();

protected:
    void closeEvent(QCloseEvent* event) override;
};
