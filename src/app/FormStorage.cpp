/*
 * Saves and restores the listed "Control.Property" entries in one QSettings group. Each entry is
 * split at its first dot: the control is looked up by object name (or is the form itself), and the
 * suffix is mapped to a Qt property. An entry whose control or property is not found is skipped
 * both ways.
 */
#include "app/FormStorage.h"

#include <QSettings>
#include <QVariant>

namespace {

// An unknown suffix gives null, so its entry is skipped. "Color" maps to "color".
const char* QtProperty(const QString& stored) {
    if (stored == QLatin1String("Checked")) return "checked";
    if (stored == QLatin1String("Value")) return "value";
    if (stored == QLatin1String("Text")) return "text";
    if (stored == QLatin1String("Lines")) return "plainText";
    if (stored == QLatin1String("FileName")) return "fileName";
    if (stored == QLatin1String("Color")) return "color";
    return nullptr;
}

} // namespace

TFormStorage::TFormStorage(QObject* form, QString section, QStringList properties)
    : form_(form), section_(std::move(section)), properties_(std::move(properties)) {}

QObject* TFormStorage::Find(const QString& control) const {
    if (form_->objectName() == control) return form_;
    return form_->findChild<QObject*>(control);
}

void TFormStorage::Save(QSettings& settings) const {
    settings.beginGroup(section_);
    for (const QString& entry : properties_) {
        // Without a dot, indexOf gives -1: left(-1) and mid(0) are then both the whole entry,
        // which names a control and a property only by chance.
        const auto dot = entry.indexOf('.');
        QObject* control = Find(entry.left(dot));
        const char* property = QtProperty(entry.mid(dot + 1));
        if (!control || !property) continue;
        // The key is the whole entry inside the group, e.g. "XOffsetEd.Value" under "DruckenForm".
        settings.setValue(entry, control->property(property));
    }
    settings.endGroup();
}

void TFormStorage::Restore(QSettings& settings) const {
    settings.beginGroup(section_);
    for (const QString& entry : properties_) {
        if (!settings.contains(entry)) continue;
        const auto dot = entry.indexOf('.');
        QObject* control = Find(entry.left(dot));
        const char* property = QtProperty(entry.mid(dot + 1));
        if (!control || !property) continue;
        QVariant value = settings.value(entry);
        const QVariant current = control->property(property);
        // INI files hand values back as text: convert to what the control holds, and
        // skip what does not convert (a damaged or hand-edited file).
        if (current.isValid() && value.metaType() != current.metaType()) {
            // When the control has no such property, current is invalid and the value is set
            // unconverted.
            if (!value.convert(current.metaType())) continue;
        }
        control->setProperty(property, value);
    }
    settings.endGroup();
}
