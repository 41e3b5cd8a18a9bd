#pragma once
// The window's answer to core code that must reach the user without an owner window (the
// record array's out-of-memory reports): modal message boxes instead of standard error.

#include "common/Host.h"

class TQtUserDialogs final : public TUserDialogs {
public:
    /// Installs itself for as long as it lives; the previous dialogs come back afterwards.
    TQtUserDialogs();
    ~TQtUserDialogs() override;
    TQtUserDialogs(const TQtUserDialogs&) = delete;
    TQtUserDialogs& operator=(const TQtUserDialogs&) = delete;

    void ShowMessage(const std::string& text) override;
    TDialogAnswer AskYesNoCancel(const std::string& text) override;

private:
    TUserDialogs* previous_;
};
