#pragma once
// "Bild drucken...": preview, print size and options for printing the backplot picture.
// The dialog keeps its choices between runs.

#include "app/PrintLayout.h"

#include <QDialog>
#include <QImage>

class QCheckBox;
class QPrinter;
class QRadioButton;
class QSpinBox;
class QWidget;

class TPicturePrintForm : public QDialog {
    Q_OBJECT
public:
    TPicturePrintForm(QPrinter& printer, QWidget* parent = nullptr);

    /// The picture to print; the coupling runs as when the dialog is shown.
    void SetImage(const QImage& image);
    TPicturePrintOptions Options() const;
    const QImage& Image() const { return image_; }

    QRadioButton* SeiteVoll = nullptr;         ///< "Seite voll nutzen"
    QRadioButton* Benutzerdefiniert = nullptr; ///< "Benutzerdefiniert"
    QSpinBox* Breite = nullptr;                ///< "Breite in %:"
    QSpinBox* Hoehe = nullptr;                 ///< "Höhe in %:"
    QCheckBox* Seitenverhaeltnis = nullptr;    ///< "Seitenverhältnis beibehalten"
    QCheckBox* Zentriert = nullptr;            ///< "Zentrierte Ausgabe"
    QWidget* Vorschau = nullptr;               ///< the preview box

private:
    void WidthChanged();
    void HeightChanged();
    void SetPair(TPercentPair pair);
    void EnableFields();
    void PrinterSetup();
    int PageWidth() const;
    int PageHeight() const;
    friend class TPreviewBox;

    QPrinter& printer_;
    QImage image_;
    bool coupling_ = false; ///< set while one field sets the other
};
