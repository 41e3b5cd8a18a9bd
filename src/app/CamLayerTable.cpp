/*
 * A panel of per-layer milling settings built on a QTableWidget whose columns follow Columns().
 * AddLayer gives every row an item in each cell, a checkable cut item and a TOperationBox in the
 * operation column; SetCell and Settings use those cells without checking for null, so rows must
 * be made through AddLayer. Settings turns the rows into "KEY=VALUE" lists, leaving out empty
 * cells and a checked cut. Save writes that list as the QSettings array "CamLayers", and Restore
 * clears the table and rebuilds it with AddLayer and SetCell.
 */
#include "app/CamLayerTable.h"

#include "app/DxfOptionsPages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// These indexes must match the positions in Columns(): the name first, the cut flag second, the
// operation third.
constexpr int nameColumn = 0, cutColumn = 1, operationColumn = 2;

} // namespace

// Pairs of a setting key (written into "KEY=VALUE") and its German caption. They are built once,
// and their order is the order of the table's columns.
const std::vector<std::pair<const char*, const char*>>& TCamLayerTable::Columns() {
    static const std::vector<std::pair<const char*, const char*>> columns{
        {"layer", "Ebene"},
        {"cut", "Schneiden"},
        {"operation", "Bearbeitung"},
        {"tool-number", "Werkzeug"},
        {"tool-diameter", "Durchmesser"},
        {"top", "Oberkante"},
        {"depth", "Tiefe"},
        {"step-down", "Zustellung"},
        {"feed", "Vorschub"},
        {"plunge-feed", "Eintauchvorschub"},
        {"spindle", "Drehzahl"},
    };
    return columns;
}

TCamLayerTable::TCamLayerTable(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CamLayers"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        new QLabel(QStringLiteral("Einstellungen je Ebene (leere Felder: wie oben)"), this));
    // The table starts with no rows; it has one column per entry of Columns().
    table_ = new QTableWidget(0, int(Columns().size()), this);
    table_->setObjectName(QStringLiteral("CamLayerTable"));
    QStringList headers;
    for (const auto& [key, caption] : Columns())
        headers << QString::fromUtf8(caption);
    table_->setHorizontalHeaderLabels(headers);
    table_->verticalHeader()->setVisible(false);
    // Each column as wide as its caption; the operation's as its longest choice.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(operationColumn, QHeaderView::Interactive);
    table_->setColumnWidth(operationColumn, TOperationBox().sizeHint().width());
    table_->setMinimumHeight(140);
    column->addWidget(table_);
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Ebene hinzufügen"), this);
    add->setObjectName(QStringLiteral("CamLayerAdd"));
    auto* remove = new QPushButton(QStringLiteral("Ebene entfernen"), this);
    remove->setObjectName(QStringLiteral("CamLayerRemove"));
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch(1);
    column->addLayout(row);
    // The new row has an empty name and is left out of Settings until it gets one, so the name
    // cell is opened for typing at once.
    connect(add, &QPushButton::clicked, this, [this] {
        const int r = AddLayer(QString());
        table_->setCurrentCell(r, nameColumn);
        table_->editItem(table_->item(r, nameColumn));
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // currentRow() is -1 when no row is selected, and then nothing is removed.
        if (const int r = table_->currentRow(); r >= 0) table_->removeRow(r);
    });
}

int TCamLayerTable::Rows() const {
    return table_->rowCount();
}

// Appends the row at the end. The cut item can be checked but not edited and starts checked, so a
// new layer is cut. An extra first choice, "wie oben" with empty data, is added to the operation
// box and selected.
int TCamLayerTable::AddLayer(const QString& name) {
    const int r = table_->rowCount();
    table_->insertRow(r);
    for (int c = 0; c < table_->columnCount(); ++c)
        table_->setItem(r, c, new QTableWidgetItem(c == nameColumn ? name : QString()));
    QTableWidgetItem* cut = table_->item(r, cutColumn);
    cut->setFlags((cut->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    cut->setCheckState(Qt::Checked);
    auto* operation = new TOperationBox(table_);
    operation->insertItem(0, QStringLiteral("wie oben"), QString());
    operation->setCurrentIndex(0);
    table_->setCellWidget(r, operationColumn, operation);
    return r;
}

// Rows out of range are ignored. The key is looked up by string in Columns(), so an unknown key
// changes nothing and "layer" renames the row. For the cut cell only "no" unchecks; any other
// value checks it.
void TCamLayerTable::SetCell(int row, const char* key, const QString& value) {
    if (row < 0 || row >= table_->rowCount()) return;
    const auto& columns = Columns();
    for (int c = 0; c < int(columns.size()); ++c) {
        if (std::string_view(columns[std::size_t(c)].first) != key) continue;
        if (c == cutColumn)
            table_->item(row, c)->setCheckState(value == QLatin1String("no") ? Qt::Unchecked
                                                                             : Qt::Checked);
        else if (c == operationColumn)
            static_cast<TOperationBox*>(table_->cellWidget(row, c))->setText(value);
        else
            table_->item(row, c)->setText(value);
    }
}

// Rows whose trimmed name is empty are skipped, and the columns start at 1 so the name is never a
// setting. Example: row "0", cut checked, diameter "1,5" gives ("0", {"tool-diameter=1.5"}). A
// named row with no other settings is still returned, with an empty list.
std::vector<std::pair<std::string, std::vector<std::string>>> TCamLayerTable::Settings() const {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    const auto& columns = Columns();
    for (int r = 0; r < table_->rowCount(); ++r) {
        const QString name = table_->item(r, nameColumn)->text().trimmed();
        if (name.isEmpty()) continue;
        std::vector<std::string> settings;
        for (int c = 1; c < int(columns.size()); ++c) {
            QString value;
            if (c == cutColumn) {
                // A checked cut is the default and writes nothing; only an unchecked one gives
                // "cut=no".
                if (table_->item(r, c)->checkState() == Qt::Checked) continue;
                value = QStringLiteral("no");
            } else if (c == operationColumn) {
                value = static_cast<const TOperationBox*>(table_->cellWidget(r, c))->text();
            } else {
                value = table_->item(r, c)->text().trimmed();
                // "1,5" is one and a half, as typed on a German keyboard.
                if (value.count(',') == 1 && !value.contains('.')) value.replace(',', '.');
            }
            if (value.isEmpty()) continue;
            settings.push_back(std::string(columns[std::size_t(c)].first) + '=' +
                               value.toStdString());
        }
        out.emplace_back(name.toStdString(), std::move(settings));
    }
    return out;
}

// Saves what Settings returns, so unnamed rows are not kept and a decimal comma is stored as a
// point.
void TCamLayerTable::Save(QSettings& settings) const {
    const auto rows = Settings();
    settings.beginWriteArray(QStringLiteral("CamLayers"), int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("Layer"),
                          QString::fromStdString(rows[std::size_t(i)].first));
        QStringList list;
        for (const std::string& s : rows[std::size_t(i)].second)
            list << QString::fromStdString(s);
        settings.setValue(QStringLiteral("Settings"), list);
    }
    settings.endArray();
}

// Clears the table first, so rows from earlier calls do not pile up. Entries with a blank name are
// skipped.
void TCamLayerTable::Restore(QSettings& settings) {
    table_->setRowCount(0);
    const int n = settings.beginReadArray(QStringLiteral("CamLayers"));
    for (int i = 0; i < n; ++i) {
        settings.setArrayIndex(i);
        const QString name = settings.value(QStringLiteral("Layer")).toString();
        if (name.trimmed().isEmpty()) continue;
        const int r = AddLayer(name);
        for (const QString& s : settings.value(QStringLiteral("Settings")).toStringList()) {
            const qsizetype eq = s.indexOf('=');
            // The setting is split at the first '=' only, so the value may contain '='. eq > 0
            // skips entries with no '=' or an empty key.
            if (eq > 0) SetCell(r, s.left(eq).toStdString().c_str(), s.mid(eq + 1));
        }
    }
    settings.endArray();
}
