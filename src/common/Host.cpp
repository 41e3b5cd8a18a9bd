/*
 * Hands core code the installed TUserDialogs, or a file-local fallback that writes each text to
 * standard error as one line. SetUserDialogs only swaps a pointer and returns the old one, so a
 * caller can restore it.
 */
#include "common/Host.h"

#include <cstdio>

namespace {

class TStderrDialogs final : public TUserDialogs {
public:
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    TDialogAnswer AskYesNoCancel(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
        // Nobody can answer on standard error, so every question is declined.
        return TDialogAnswer::Cancel;
    }
};

TStderrDialogs defaultDialogs;
TUserDialogs* installed = nullptr;

} // namespace

TUserDialogs& UserDialogs() {
    return installed ? *installed : defaultDialogs;
}

TUserDialogs* SetUserDialogs(TUserDialogs* dialogs) {
    TUserDialogs* previous = installed;
    installed = dialogs;
    return previous;
}
