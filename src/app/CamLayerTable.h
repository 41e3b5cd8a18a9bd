#pragma once
// The milling settings by layer on the tab "Konturen fräsen": one row per layer name, each
// cell a setting that differs from the tab's own (an empty cell: as the tab says). Kept with
// the program's settings by layer name, so they apply to every drawing with that layer.

#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class QSettings;
class QTableWidget;

class TCamLayerTable : public QWidget {
    Q_OBJECT
public:
    explicit TCamLayerTable(QWidget* parent = nullptr);

    /// The columns: each the key of a layer setting (see ApplyLayerSettings); the first is
    /// the layer's name, the second whether it is cut.
    static const std::vector<std::pair<const char*, const char*>>& Columns();

    /// Adds a row for layer `name` (its other cells empty) and returns its index.
    int AddLayer(const QString& name);
    /// Sets cell `key` of row `row` ("" clears it; "cut": "no" unchecks it).
    void SetCell(int row, const char* key, const QString& value);
    int Rows() const;

    /// The rows as the conversion options take them: layer name, "KEY=VALUE" settings. Rows
    /// without a name are left out; a decimal comma counts as a point.
    std::vector<std::pair<std::string, std::vector<std::string>>> Settings() const;

    void Save(QSettings& settings) const;
    void Restore(QSettings& settings);

private:
    QTableWidget* table_;
};
