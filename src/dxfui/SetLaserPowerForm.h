#pragma once
// "Setze Laserstärke für Objekt": passes, and laser power and feed of each pass, of one object.

#include <QDialog>

class QSpinBox;
struct tpoly;

class TSetLaserPowerForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetLaserPowerForm(QWidget* parent = nullptr);

    /// The edits preset from the object: powers above 4 as they are, else 100; feeds above
    /// 0, else 70; passes above 0, else 1.
    void Preset(const tpoly& p);
    /// The edits' values into the object.
    void Store(tpoly& p) const;

    QSpinBox* RoundsEd = nullptr;
    QSpinBox* LaserPower1Ed = nullptr;
    QSpinBox* Vorschub1Ed = nullptr;
    QSpinBox* LaserPower2Ed = nullptr;
    QSpinBox* Vorschub2Ed = nullptr;
    QSpinBox* LaserPower3Ed = nullptr;
    QSpinBox* Vorschub3Ed = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};
