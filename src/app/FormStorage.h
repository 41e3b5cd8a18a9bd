#pragma once
// Keeps named control properties of a window per user: "Control.Property" entries, saved
// when the window closes and restored when it is first shown. Controls are found by their
// object name; Checked, Value, Text, Lines and FileName map onto the Qt properties
// checked, value, text, plainText and fileName.

#include <QObject>
#include <QString>
#include <QStringList>

class QSettings;

class TFormStorage {
public:
    /// `form`: the window whose children (widgets and actions) are stored, under the group
    /// `section` of the settings file.
    TFormStorage(QObject* form, QString section, QStringList properties);

    void Save(QSettings& settings) const;
    /// Entries missing from the store, or of the wrong kind, leave the control as it is.
    void Restore(QSettings& settings) const;

    const QStringList& properties() const { return properties_; }

private:
    QObject* Find(const QString& control) const;

    QObject* form_;
    QString section_;
    QStringList properties_;
};
