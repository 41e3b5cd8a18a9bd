#pragma once
// Text in a picture needs a QGuiApplication; the command line has none. An object of this
// class makes one on the offscreen platform for as long as it lives, when there is none.

#include <QGuiApplication>

#include <memory>

class TGuiForText {
public:
    TGuiForText() {
        if (QCoreApplication::instance()) return;
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }

private:
    char name_[16] = "orvantis-cli";
    char platformOption_[16] = "-platform";
    char platform_[16] = "offscreen";
    char* argv_[4] = {name_, platformOption_, platform_, nullptr};
    int argc_ = 3;
    std::unique_ptr<QGuiApplication> app_;
};
