/*
 * Serial port settings dialog. Every choice except the port name is held as a combo box's current
 * index, which maps directly to the item numbers in TPortSettings. The port box is editable and
 * lists COM1..COM15 followed by the system's detected ports. SetSettings loads a TPortSettings and
 * replaces out-of-range indexes with fallback items, and Settings reads the boxes back. The
 * constructor finishes by loading default settings so every box has a selection.
 */
#include "app/PortConfigForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSerialPortInfo>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

TPortConfigForm::TPortConfigForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PortConfigForm"));
    setWindowTitle(QStringLiteral("Port Einstellungen"));
    setModal(true);

    PortNummer = new QComboBox(this);
    // Editable so any device name can be typed. The first 15 items are COM1..COM15 in index order,
    // matching options.port + 1 in WindowPortSettings.
    PortNummer->setEditable(true);
    for (int i = 1; i <= 15; ++i)
        PortNummer->addItem(QStringLiteral("COM%1").arg(i));
    // Detected ports are appended after the fixed names, so their indexes start at 15.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        PortNummer->addItem(info.systemLocation());

    BaudRate = new QComboBox(this);
    for (int rate : kBaudRates)
        BaudRate->addItem(QString::fromStdString(std::to_string(rate)));
    DataBits = new QComboBox(this);
    DataBits->addItems({QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    Parity = new QComboBox(this);
    Parity->addItems({QStringLiteral("Gerade/Even Parity"), QStringLiteral("Mark Parity"),
                      QStringLiteral("Keine Parität"), QStringLiteral("Ungerade/Odd Parity"),
                      QStringLiteral("Space Parity")});
    StopBits = new QComboBox(this);
    StopBits->addItems({QStringLiteral("1"), QStringLiteral("2")});
    Flusssteuerung = new QComboBox(this);
    Flusssteuerung->addItems(
        {QStringLiteral("Keine"), QStringLiteral("XON/XOFF"), QStringLiteral("RTS/CTS")});
    // Each box gets its member's name as its object name, so it can be looked up by name under the
    // form.
    for (QComboBox* box : {PortNummer, BaudRate, DataBits, Parity, StopBits, Flusssteuerung})
        box->setObjectName(box == PortNummer ? QStringLiteral("PortNummer")
                           : box == BaudRate ? QStringLiteral("BaudRate")
                           : box == DataBits ? QStringLiteral("DataBits")
                           : box == Parity   ? QStringLiteral("Parity")
                           : box == StopBits ? QStringLiteral("StopBits")
                                             : QStringLiteral("Flusssteuerung"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Port Nummer:"), PortNummer);
    form->addRow(QStringLiteral("Baud Rate:"), BaudRate);
    form->addRow(QStringLiteral("Anzahl der Datenbits:"), DataBits);
    form->addRow(QStringLiteral("Parität:"), Parity);
    form->addRow(QStringLiteral("Stop Bits:"), StopBits);
    form->addRow(QStringLiteral("Flusssteuerung:"), Flusssteuerung);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(buttons);
    // Loads a default-constructed TPortSettings so each box shows a valid item before the caller's
    // SetSettings.
    SetSettings(TPortSettings{});
}

void TPortConfigForm::SetSettings(const TPortSettings& s) {
    // On an editable box this shows the name even when it is not in the list.
    PortNummer->setCurrentText(QString::fromStdString(s.port));
    // An out-of-range index falls back to a fixed item: baud item 5, data bits item 1 ("7"),
    // parity item 0 ("Gerade/Even Parity") and stop bits item 0 ("1"). For example, dataBitsItem 3
    // shows "7".
    BaudRate->setCurrentIndex(s.baudItem >= 0 && s.baudItem < kBaudItems ? s.baudItem : 5);
    DataBits->setCurrentIndex(s.dataBitsItem >= 0 && s.dataBitsItem < 3 ? s.dataBitsItem : 1);
    Parity->setCurrentIndex(s.parityItem >= 0 && s.parityItem < 5 ? s.parityItem : 0);
    StopBits->setCurrentIndex(s.stopBitsItem >= 0 && s.stopBitsItem < 2 ? s.stopBitsItem : 0);
    Flusssteuerung->setCurrentIndex(int(s.flow));
}

TPortSettings TPortConfigForm::Settings() const {
    TPortSettings s;
    // Surrounding spaces are removed, and a blank entry becomes "COM1".
    s.port = PortNummer->currentText().trimmed().toStdString();
    if (s.port.empty()) s.port = "COM1";
    s.baudItem = BaudRate->currentIndex();
    s.dataBitsItem = DataBits->currentIndex();
    s.parityItem = Parity->currentIndex();
    s.stopBitsItem = StopBits->currentIndex();
    // An index of -1 (no selection) is read as 0, "Keine".
    s.flow = TFlowControl(std::max(0, Flusssteuerung->currentIndex()));
    return s;
}
