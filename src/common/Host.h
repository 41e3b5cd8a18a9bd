#pragma once
// Narrow interfaces through which core code reaches the user. Core never shows anything
// itself: the GUI installs a Qt implementation, tests install a recorder.

#include <string>

enum class TDialogAnswer { Yes, No, Cancel };

class TUserDialogs {
public:
    virtual ~TUserDialogs() = default;
    // A modal message box with the error icon and the system's default caption.
    virtual void ShowMessage(const std::string& text) = 0;
    virtual TDialogAnswer AskYesNoCancel(const std::string& text) = 0;
};

// The dialogs used by core code that has no owner to ask (out-of-memory reports).
// Without an installed implementation, messages go to standard error and questions
// are answered with Cancel.
TUserDialogs& UserDialogs();

// Installs `dialogs` (not owned; null restores the default) and returns the previous one.
TUserDialogs* SetUserDialogs(TUserDialogs* dialogs);
