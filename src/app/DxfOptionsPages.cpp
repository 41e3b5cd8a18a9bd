#include "app/DxfOptionsPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

enum class TKind { Check, Radio, Real, Number, Text, Lines, FileName };

struct TOption {
    const char* name;
    const char* caption;
    TKind kind;
    double value = 0; ///< default: checked (non-zero) or the number
    const char* text = "";
    double minimum = -1e9;
    double maximum = 1e9;
    int decimals = 4;
    double step = 1;
    int page = 0; ///< 0: first tab, 1: second tab
    bool stored = true;
};

const TOption options[] = {
    {"SetStartPositionCheck", "Startposition festlegen", TKind::Check},
    {"XStartED", "X-Postion Start:", TKind::Real},
    {"YStartEd", "Y-Postion Start:", TKind::Real},
    {"OvertakeWidthCheck", "Größe direkt aus Koordinaten der DXF Datei übernehmen", TKind::Radio,
     1},
    {"SetWidthCheck", "Größe festlegen", TKind::Radio},
    {"BreitEd", "Breite:", TKind::Real, 100},
    {"SkalierenEd", "Skalieren in %:", TKind::Number, 100, "", 0, 1000000000, 0, 10},
    {"SetNachKommaCheck", "Anzahl der Nachkommastellen festlegen:", TKind::Check, 1},
    {"NachkommaEd", "Nachkommastellen:", TKind::Number, 4, "", 0, 20, 0},
    {"Zoutputcheck", "Z Koordinaten ausgeben", TKind::Check, 1},
    {"SicherEd", "Sicherer Z Abstand:", TKind::Real, -1},
    {"FraesTiefe", "Frästiefe:", TKind::Real, 1},
    {"VorschubEd", "Vorschub:", TKind::Real, 0.5},
    {"G91relativeKoordinaten1", "G91 relative Koordinaten erzeugen", TKind::Check},
    {"LatheCheck", "Erzeuge X/Z Koordinaten für Drehmaschine", TKind::Check},
    {"CreateLaserCheck", "Erzeuge Laser ein/aus Kommandos anstatt Z Koordinaten", TKind::Check},
    {"LaserOnEd", "Laser ein: ", TKind::Text, 0, "PSOCONTROL Y ARM"},
    {"LaserOffEd", "Laser aus: ", TKind::Text, 0, "PSOCONTROL Y OFF"},
    {"OutputLaserPowerCheck", "Laser Power (M5...M100) ausgeben", TKind::Check},
    {"IndividualFeedRateCheck", "Individuellen Vorschub für alle Objekte ausgeben", TKind::Check},
    {"DoNotCreateDoubleCoordCheck", "Keine doppelten gleichen Koordinaten erzeugen", TKind::Check,
     1},
    {"AnschnittCheck", "Anschnitt hinzufügen", TKind::Check},
    {"LangAnschnittEd", "Länge Anschnitt:", TKind::Real, 10},
    {"LangSchnittKreisEd", "Länge Anschnitt Kreis:", TKind::Real, 20},
    {"InvertXCoordinates", "X Koordinaten spiegeln", TKind::Check, 0, "", -1e9, 1e9, 4, 1, 0,
     false},
    {"AddAdditional0Check", "Zusätzliche 0 in die G Codes einfügen also G00 statt G0",
     TKind::Check},
    {"AdditonalLaserOnCheck", "Zusätzliche Laser ein Kommandos aller 4 Zeilen", TKind::Check},
    {"DoNotCreateArcs", "Keine Kreisbögen erzeugen", TKind::Check},
    {"IncludeWaitTimesCheck", "Wartezeiten einbauen", TKind::Check},
    {"ZeileNrEd", "Jede x. Zeile:", TKind::Number, 1000, "", 2, 10000000000.0, 0},
    {"WarteED", "Warte:", TKind::Number, 60000, "", 1, 1e12, 0},
    {"DonotAddVorschubCheck", "Vorschub nicht hinzufügen", TKind::Check},
    {"DonotAddG90Check", "G90/G91 nicht hinzufügen", TKind::Check},
    {"NumberBlocksCheck", "Blöcke neu numerieren", TKind::Check},
    {"AddSpacesCheck", "Leerzeichen hinzufügen", TKind::Check},
    {"InsertBeginEd", "Diesen G-Code am Anfang einfügen:", TKind::Lines},
    {"InsertEndEd", "Diesen G-Code am Ende einfügen:", TKind::Lines},
    {"UseZCXKoordCheck", "Benutze eigene Achsen Bezeichnungen", TKind::Check, 0, "", -1e9, 1e9, 4,
     1, 1},
    {"XAchseEd", "Statt X Achse benutze:", TKind::Text, 0, "X", -1e9, 1e9, 4, 1, 1},
    {"YAchseEd", "Statt Y Achse benutze:", TKind::Text, 0, "Y", -1e9, 1e9, 4, 1, 1},
    {"ZAchseEd", "Statt Z Achse benutze:", TKind::Text, 0, "Z", -1e9, 1e9, 4, 1, 1},
    {"AutoSaveCheck",
     "Automatisch unter diesem Dateinamen speichern nach der Umwandlung einer DXF Datei:",
     TKind::Check, 0, "", -1e9, 1e9, 4, 1, 1},
    {"FilenameEdit1", "", TKind::FileName, 0, "", -1e9, 1e9, 4, 1, 1},
};

const char* const cncSaveFilter = "CNC Dateien (*.cnc *.nc *.tap *.din *.txt);;Alle Dateien (*)";

} // namespace

TFileNameEdit::TFileNameEdit(const QString& filter, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), filter_(filter) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setFixedWidth(30);
    layout->addWidget(browse);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString name = QFileDialog::getSaveFileName(
            this, QString(), edit_->text(), filter_, nullptr, QFileDialog::DontConfirmOverwrite);
        if (!name.isEmpty()) edit_->setText(name);
    });
}

QString TFileNameEdit::fileName() const {
    return edit_->text();
}
void TFileNameEdit::setFileName(const QString& name) {
    edit_->setText(name);
}

TDxfOptionsPages TDxfOptionsPages::Create(QWidget* parent) {
    TDxfOptionsPages pages;
    QWidget* content[2];
    QFormLayout* forms[2];
    for (int p = 0; p < 2; ++p) {
        auto* scroll = new QScrollArea(parent);
        scroll->setWidgetResizable(true);
        content[p] = new QWidget(scroll);
        forms[p] = new QFormLayout(content[p]);
        forms[p]->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        scroll->setWidget(content[p]);
        (p == 0 ? pages.first : pages.second) = scroll;
    }
    auto* widthGroup = new QButtonGroup(content[0]);
    for (const TOption& o : options) {
        QWidget* parentWidget = content[o.page];
        QFormLayout* form = forms[o.page];
        const QString caption = QString::fromUtf8(o.caption);
        QWidget* control = nullptr;
        switch (o.kind) {
        case TKind::Check: {
            auto* box = new QCheckBox(caption, parentWidget);
            box->setChecked(o.value != 0);
            form->addRow(box);
            control = box;
            break;
        }
        case TKind::Radio: {
            auto* radio = new QRadioButton(caption, parentWidget);
            radio->setChecked(o.value != 0);
            widthGroup->addButton(radio);
            form->addRow(radio);
            control = radio;
            break;
        }
        case TKind::Real:
        case TKind::Number: {
            auto* spin = new QDoubleSpinBox(parentWidget);
            spin->setDecimals(o.decimals);
            spin->setRange(o.minimum, o.maximum);
            spin->setSingleStep(o.step);
            spin->setValue(o.value);
            if (std::string_view(o.name) == "WarteED") spin->setSuffix(QStringLiteral(" ms"));
            form->addRow(caption, spin);
            control = spin;
            break;
        }
        case TKind::Text: {
            auto* edit = new QLineEdit(QString::fromUtf8(o.text), parentWidget);
            form->addRow(caption, edit);
            control = edit;
            break;
        }
        case TKind::Lines: {
            auto* edit = new QPlainTextEdit(parentWidget);
            edit->setMaximumHeight(90);
            form->addRow(new QLabel(caption, parentWidget));
            form->addRow(edit);
            control = edit;
            break;
        }
        case TKind::FileName: {
            auto* edit = new TFileNameEdit(QString::fromLatin1(cncSaveFilter), parentWidget);
            form->addRow(edit);
            control = edit;
            break;
        }
        }
        control->setObjectName(QString::fromLatin1(o.name));
    }
    return pages;
}

QStringList DxfOptionStoredProperties() {
    QStringList list;
    for (const TOption& o : options) {
        if (!o.stored) continue;
        static const char* const suffix[] = {".Checked", ".Checked", ".Value",   ".Value",
                                             ".Text",    ".Lines",   ".FileName"};
        list << QString::fromLatin1(o.name) + QString::fromLatin1(suffix[int(o.kind)]);
    }
    return list;
}
