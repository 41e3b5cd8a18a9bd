#pragma once
// The two tabs "Optionen für DXF Umwandlung": every setting of the DXF conversion, made
// from the conversion's option table, each control named as its row.

#include "dxf/DxfGCodeOptions.h"

#include <QString>
#include <QWidget>

class QLineEdit;

/// A file name field with a button that opens a file dialog.
class TFileNameEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName)
public:
    TFileNameEdit(const QString& filter, QWidget* parent = nullptr);
    QString fileName() const;
    void setFileName(const QString& name);

private:
    QLineEdit* edit_;
    QString filter_;
};

/// Builds both tabs; the caller adds them to its page control.
struct TDxfOptionsPages {
    QWidget* first = nullptr;
    QWidget* second = nullptr;
    static TDxfOptionsPages Create(QWidget* parent);
};

/// The stored properties of the conversion controls ("SicherEd.Value", ...).
QStringList DxfOptionStoredProperties();
/// The conversion options as the controls under `root` hold them (the arc centre option
/// belongs to the interpreter's menu and keeps its default here).
TDxfGCodeOptions ReadDxfGCodeOptions(const QObject& root);
