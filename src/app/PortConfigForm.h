#pragma once
// "Port Einstellungen": the serial port and its line settings for "Senden".

#include "app/Dnc.h"

#include <QDialog>

class QComboBox;

class TPortConfigForm : public QDialog {
    Q_OBJECT
public:
    explicit TPortConfigForm(QWidget* parent = nullptr);

    void SetSettings(const TPortSettings& s);
    TPortSettings Settings() const;

    QComboBox* PortNummer = nullptr; ///< "COM1" ... "COM15", found ports; can be typed
    QComboBox* BaudRate = nullptr;
    QComboBox* DataBits = nullptr;
    QComboBox* Parity = nullptr;
    QComboBox* StopBits = nullptr;
    QComboBox* Flusssteuerung = nullptr; ///< none, XON/XOFF, RTS/CTS
};
