#include "l10n/ComponentWalker.h"

#include "common/Translate.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QErrorMessage>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <deque>

TWalkerRules& WalkerRules() {
    static TWalkerRules rules{{QStringLiteral("QStatusBar")}, {}, {}};
    return rules;
}

bool IsToolkitDialog(const QObject* window) {
    // Printing dialogs are found by name: the walker does not link the print support.
    return qobject_cast<const QMessageBox*>(window) || qobject_cast<const QFileDialog*>(window) ||
           qobject_cast<const QColorDialog*>(window) || qobject_cast<const QFontDialog*>(window) ||
           qobject_cast<const QProgressDialog*>(window) ||
           qobject_cast<const QInputDialog*>(window) ||
           qobject_cast<const QErrorMessage*>(window) || window->inherits("QPrintDialog") ||
           window->inherits("QPageSetupDialog") || window->inherits("QPrintPreviewDialog");
}

namespace {

/// Words need a small letter: "12.5", "COM1", "SIN", "XON/XOFF" are values and codes.
bool HasWords(const QString& s) {
    for (const QChar c : s)
        if (c.isLower()) return true;
    return false;
}

bool InheritsAny(const QObject* o, const QStringList& classes) {
    for (const QString& c : classes)
        if (o->inherits(c.toLatin1().constData())) return true;
    return false;
}

/// One text of one object. The German original and the text last shown are kept as dynamic
/// properties "l10n:KEY" and "l10n:KEY:shown".
class TTextSlot {
public:
    TTextSlot(QObject* o, const QByteArray& key, const TTextTranslator& tr)
        : o_(o), key_("l10n:" + key), tr_(tr) {}

    /// The text to show in place of `current`; `current` itself when it holds no words.
    QString Translate(const QString& current) {
        const QVariant original = o_->property(key_.constData());
        const QVariant shown = o_->property((key_ + ":shown").constData());
        const QString german =
            original.isValid() && shown.toString() == current ? original.toString() : current;
        if (!HasWords(german)) return current;
        const QString out = tr_(german);
        o_->setProperty(key_.constData(), german);
        o_->setProperty((key_ + ":shown").constData(), out);
        return out;
    }

private:
    QObject* o_;
    QByteArray key_;
    const TTextTranslator& tr_;
};

template <typename Get, typename Set>
void Text(QObject* o, const QByteArray& key, const TTextTranslator& tr, Get get, Set set) {
    const QString current = get();
    if (current.isEmpty()) return;
    const QString out = TTextSlot(o, key, tr).Translate(current);
    if (out != current) set(out);
}

QByteArray Key(const char* name, int i) {
    return QByteArray(name) + QByteArray::number(i);
}

/// Qt's own tool tip of an action is its text without "..." and "&": that one follows the
/// text by itself.
bool OwnToolTip(const QAction* a) {
    QString stripped = a->text();
    stripped.remove(QLatin1String("..."));
    stripped.remove(QLatin1Char('&'));
    return a->toolTip() != stripped;
}

void WalkAction(QAction* a, const TTextTranslator& tr) {
    if (a->isSeparator()) return;
    // Actions that mirror a text of their owner follow it by themselves.
    if (auto* menu = qobject_cast<QMenu*>(a->parent()); menu && menu->menuAction() == a) return;
    if (auto* bar = qobject_cast<QToolBar*>(a->parent()); bar && bar->toggleViewAction() == a)
        return;
    if (auto* dock = qobject_cast<QDockWidget*>(a->parent()); dock && dock->toggleViewAction() == a)
        return;
    const bool ownTip = OwnToolTip(a);
    Text(
        a, "text", tr, [a] { return a->text(); }, [a](const QString& s) { a->setText(s); });
    // A tool button may show a text of its own (the tool rather than its menu entry); one
    // set to the same text stays when the text changes.
    QString plain = a->text();
    plain.remove(QLatin1String("..."));
    plain.remove(QLatin1Char('&'));
    if (a->iconText() != plain)
        Text(
            a, "icon", tr, [a] { return a->iconText(); },
            [a](const QString& s) { a->setIconText(s); });
    // A tip set to the same text stays when the text changes: it is the action's own then.
    if (ownTip || a->toolTip() != plain)
        Text(
            a, "tip", tr, [a] { return a->toolTip(); },
            [a](const QString& s) { a->setToolTip(s); });
}

void WalkWidget(QWidget* w, bool isRoot, const TTextTranslator& tr) {
    if (w->isWindow() && (isRoot || !w->parentWidget() || w->windowType() != Qt::Popup) &&
        !InheritsAny(w, WalkerRules().keepTitleClasses) && !qobject_cast<QMenu*>(w))
        Text(
            w, "title", tr, [w] { return w->windowTitle(); },
            [w](const QString& s) { w->setWindowTitle(s); });
    if (qobject_cast<QToolBar*>(w) || qobject_cast<QDockWidget*>(w))
        Text(
            w, "title", tr, [w] { return w->windowTitle(); },
            [w](const QString& s) { w->setWindowTitle(s); });
    auto* tb = qobject_cast<QToolButton*>(w);
    const bool mirrorsAction = tb && tb->defaultAction(); // the action's texts are walked
    if (!mirrorsAction)
        Text(
            w, "tip", tr, [w] { return w->toolTip(); },
            [w](const QString& s) { w->setToolTip(s); });

    if (auto* l = qobject_cast<QLabel*>(w)) {
        Text(
            w, "text", tr, [l] { return l->text(); }, [l](const QString& s) { l->setText(s); });
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        auto* box = qobject_cast<QDialogButtonBox*>(w->parent());
        const bool standard = box && box->standardButton(b) != QDialogButtonBox::NoButton;
        if (!standard && !mirrorsAction)
            Text(
                w, "text", tr, [b] { return b->text(); }, [b](const QString& s) { b->setText(s); });
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        Text(
            w, "text", tr, [g] { return g->title(); }, [g](const QString& s) { g->setTitle(s); });
    } else if (auto* m = qobject_cast<QMenu*>(w)) {
        Text(
            w, "text", tr, [m] { return m->title(); }, [m](const QString& s) { m->setTitle(s); });
    } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < t->count(); ++i) {
            Text(
                w, Key("tab", i), tr, [t, i] { return t->tabText(i); },
                [t, i](const QString& s) { t->setTabText(i, s); });
            Text(
                w, Key("tabtip", i), tr, [t, i] { return t->tabToolTip(i); },
                [t, i](const QString& s) { t->setTabToolTip(i, s); });
        }
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (!c->isEditable()) {
            const int selected = c->currentIndex();
            const QSignalBlocker quiet(c); // the selection does not change
            for (int i = 0; i < c->count(); ++i)
                Text(
                    w, Key("item", i), tr, [c, i] { return c->itemText(i); },
                    [c, i](const QString& s) { c->setItemText(i, s); });
            c->setCurrentIndex(selected);
        }
    } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
        for (int i = 0; i < table->columnCount(); ++i)
            if (QTableWidgetItem* h = table->horizontalHeaderItem(i))
                Text(
                    w, Key("col", i), tr, [h] { return h->text(); },
                    [h](const QString& s) { h->setText(s); });
    } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        if (QTreeWidgetItem* h = tree->headerItem())
            for (int i = 0; i < tree->columnCount(); ++i)
                Text(
                    w, Key("col", i), tr, [h, i] { return h->text(i); },
                    [h, i](const QString& s) { h->setText(i, s); });
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // The entered text is the user's; the hint shown in an empty field is ours.
        Text(
            w, "placeholder", tr, [e] { return e->placeholderText(); },
            [e](const QString& s) { e->setPlaceholderText(s); });
    } else if (auto* f = qobject_cast<QFileDialog*>(w)) {
        const QStringList filters = f->nameFilters();
        const int selected = filters.indexOf(f->selectedNameFilter());
        QStringList shown;
        for (int i = 0; i < filters.size(); ++i)
            shown << TTextSlot(w, Key("filter", i), tr).Translate(filters[i]);
        if (shown != filters) {
            f->setNameFilters(shown);
            if (selected >= 0) f->selectNameFilter(shown[selected]);
        }
    }
}

} // namespace

void TranslateComponentTree(QObject* root, const TTextTranslator& translate) {
    if (!root) return;
    const TTextTranslator tr = translate ? translate : [](const QString& s) {
        return QString::fromStdString(TranslateText(s.toStdString()));
    };
    const TWalkerRules& rules = WalkerRules();
    if (IsToolkitDialog(root)) {
        // Only what we gave it: a file dialog's title and filters.
        if (qobject_cast<QFileDialog*>(root)) WalkWidget(static_cast<QWidget*>(root), true, tr);
        return;
    }
    struct TVisit {
        QObject* o;
        bool isRoot;
        bool hidden; ///< inside a part whose texts are its own (its dialogs are still ours)
    };
    std::deque<TVisit> level{{root, true, false}};
    while (!level.empty()) {
        auto [o, isRoot, hidden] = level.front();
        level.pop_front();
        // Qt's inner parts come translated by Qt: a menu of its own (a line edit's context
        // menu) is left whole, an inner container (a tab widget's page stack) holds our pages.
        const bool inner = o->objectName().startsWith(QLatin1String("qt_"));
        if (inner && (isRoot || qobject_cast<QMenu*>(o))) continue;
        const bool window = o->isWidgetType() && static_cast<QWidget*>(o)->isWindow();
        // Qt's own dialogs below our windows (a message box being shown) speak Qt's language.
        if (!isRoot && window && IsToolkitDialog(o)) continue;
        if (window && !qobject_cast<QMenu*>(o)) hidden = false;
        if (InheritsAny(o, rules.skipTreeClasses)) hidden = true;
        if (!hidden && !inner && !rules.skipObjectNames.contains(o->objectName())) {
            if (auto* a = qobject_cast<QAction*>(o))
                WalkAction(a, tr);
            else if (o->isWidgetType())
                WalkWidget(static_cast<QWidget*>(o), isRoot, tr);
        }
        for (QObject* child : o->children())
            level.push_back({child, false, hidden});
    }
}

void TranslateAllWindows(const TTextTranslator& translate) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget() && !IsToolkitDialog(w)) TranslateComponentTree(w, translate);
    // Texts made while a window is open (status fields, table cells) are made again by
    // their widgets.
    for (QWidget* w : QApplication::allWidgets()) {
        QEvent changed(QEvent::LanguageChange);
        QCoreApplication::sendEvent(w, &changed);
    }
}

QString TrText(const char* german) {
    return QString::fromStdString(TranslateText(german));
}
