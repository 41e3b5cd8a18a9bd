#pragma once
// The two tabs "Optionen für DXF Umwandlung": every setting of the DXF conversion, made
// from the conversion's option table, each control named as its row.

#include "dxf/DxfGCodeOptions.h"

#include <QComboBox>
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

/// The milling operation as a choice of its German names; `text` is the operation's own
/// word ("on", "outside", ...), as the conversion options and the settings keep it.
class TOperationBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit TOperationBox(QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& operation);
};

/// Builds the tabs; the caller adds them to its page control.
struct TDxfOptionsPages {
    QWidget* first = nullptr;
    QWidget* second = nullptr;
    QWidget* milling = nullptr; ///< contour milling
    static TDxfOptionsPages Create(QWidget* parent);
};

/// The stored properties of the conversion controls ("SicherEd.Value", ...).
QStringList DxfOptionStoredProperties();
/// The conversion options as the controls under `root` hold them (the arc centre option
/// belongs to the interpreter's menu and keeps its default here).
TDxfGCodeOptions ReadDxfGCodeOptions(const QObject& root);
