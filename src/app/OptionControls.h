#pragma once
// The window side of the option tables: menu items made from a table, the stored properties
// of its controls, and an option struct read back from the controls. Controls are found by
// the row's name, so the table is the only place that spells it.

#include "common/OptionTable.h"

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QMenu>
#include <QStringList>
#include <QVariant>

#include <algorithm>

/// Adds a checkable item to `menu` for every Check and Choice row at `place`, checked as in a
/// default-constructed struct; Choice items join `group`.
template <typename O>
void AddOptionItems(QMenu* menu, std::span<const TOption<O>> table, int place,
                    QActionGroup* group = nullptr) {
    const O defaults{};
    for (const TOption<O>& r : table) {
        if (r.place != place || r.TakesValue()) continue;
        QAction* a = menu->addAction(QString::fromUtf8(r.caption));
        a->setObjectName(QString::fromLatin1(r.name));
        a->setCheckable(true);
        a->setChecked(r.IsOn(defaults));
        if (group && r.kind == TOptionKind::Choice) group->addAction(a);
    }
}

/// "Name.Property" of every row shown at one of `places`.
template <typename O>
QStringList OptionStoredProperties(std::span<const TOption<O>> table,
                                   std::initializer_list<int> places) {
    QStringList list;
    for (const TOption<O>& r : table) {
        if (std::find(places.begin(), places.end(), r.place) == places.end()) continue;
        const char* property = r.storedProperty              ? r.storedProperty
                               : r.kind == TOptionKind::Text ? "Text"
                               : r.TakesValue()              ? "Value"
                                                             : "Checked";
        list << QString::fromLatin1(r.name) + '.' + QString::fromLatin1(property);
    }
    return list;
}

/// The Qt property that holds a Text row's value.
template <typename O> const char* OptionTextProperty(const TOption<O>& r) {
    if (r.storedProperty && std::string_view(r.storedProperty) == "Lines") return "plainText";
    if (r.storedProperty && std::string_view(r.storedProperty) == "FileName") return "fileName";
    return "text";
}

/// Fills the fields of the rows shown somewhere from their controls under `root`; a
/// control that is missing leaves its field alone.
template <typename O>
void ReadOptionControls(const QObject& root, std::span<const TOption<O>> table, O& o) {
    for (const TOption<O>& r : table) {
        if (r.place == 0) continue;
        const QObject* c = root.findChild<QObject*>(QString::fromLatin1(r.name));
        if (!c) continue;
        switch (r.kind) {
        case TOptionKind::Check:
        case TOptionKind::Choice:
            r.SetOn(o, c->property("checked").toBool());
            break;
        case TOptionKind::Count:
            if (r.count) o.*(r.count) = c->property("value").toULongLong();
            break;
        case TOptionKind::Real:
            if (r.real) o.*(r.real) = c->property("value").toDouble();
            break;
        case TOptionKind::Text:
            if (r.text)
                o.*(r.text) =
                    QFile::encodeName(c->property(OptionTextProperty(r)).toString()).toStdString();
            break;
        }
    }
}

/// The menu item of the bool member `member` (null when it has none).
template <typename O>
QAction* OptionAction(const QObject& root, std::span<const TOption<O>> table, bool O::*member) {
    const TOption<O>* r = FindOptionOf(table, member);
    return r ? root.findChild<QAction*>(QString::fromLatin1(r->name)) : nullptr;
}

/// Is the menu item of `member` checked (false when it has none).
template <typename O>
bool OptionChecked(const QObject& root, std::span<const TOption<O>> table, bool O::*member) {
    const QAction* a = OptionAction(root, table, member);
    return a && a->isChecked();
}

/// The menu items of the rows marked `newRun`.
template <typename O>
QList<QAction*> NewRunActions(const QObject& root, std::span<const TOption<O>> table) {
    QList<QAction*> list;
    for (const TOption<O>& r : table)
        if (r.newRun)
            if (QAction* a = root.findChild<QAction*>(QString::fromLatin1(r.name))) list << a;
    return list;
}
