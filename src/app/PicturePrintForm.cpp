/*
 * Builds the "Bild drucken..." dialog and its live preview of the backplot picture on the page.
 * The form holds the printer by reference, so a page change made in PrinterSetup shows up in
 * PageWidth, PageHeight and the preview. The width and height percent fields are coupled while
 * "Seitenverhältnis beibehalten" is checked. Changing either field computes a new pair through
 * CoupleFromWidth or CoupleFromHeight, and SetPair writes both fields under coupling_. The preview
 * places the page and then the picture with PicturePrintRect, using the form's current Options().
 */
#include "app/PicturePrintForm.h"

#include "widgets/NumberField.h"
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

/// A white page with the page's aspect ratio, as large as the box allows, and the picture
/// in it by the same rules as the print.
class TPreviewBox : public QWidget {
public:
    // The form is the parent, so the preview is deleted with the dialog.
    explicit TPreviewBox(TPicturePrintForm& form) : QWidget(&form), form_(form) {
        setMinimumSize(220, 260);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const int W = form_.PageWidth(), H = form_.PageHeight();
        // An unknown page size, or a box too small for the one-pixel border, leaves only the
        // background.
        if (W <= 0 || H <= 0 || width() < 3 || height() < 3) return;
        // The page is fitted into the box minus 2 pixels for the border, using default-constructed
        // options.
        const TPrintRect page = PicturePrintRect(width() - 2, height() - 2, W, H, {});
        p.fillRect(page.x + 1, page.y + 1, page.width, page.height, Qt::white);
        p.setPen(Qt::black);
        // The frame lies one pixel outside the white area on each side, which is why the rectangle
        // is one pixel wider and taller than the page.
        p.drawRect(page.x, page.y, page.width + 1, page.height + 1);
        const QImage& img = form_.Image();
        const TPrintRect r =
            PicturePrintRect(page.width, page.height, img.width(), img.height(), form_.Options());
        if (!r.empty())
            p.drawImage(QRect(page.x + 1 + r.x, page.y + 1 + r.y, r.width, r.height), img);
    }

private:
    TPicturePrintForm& form_;
};

TPicturePrintForm::TPicturePrintForm(QPrinter& printer, QWidget* parent)
    : QDialog(parent), printer_(printer) {
    setObjectName(QStringLiteral("PrintForm"));
    setWindowTitle(QStringLiteral("Bild drucken..."));
    setModal(true);

    auto* preview = new QGroupBox(QStringLiteral("Vorschau:"), this);
    Vorschau = new TPreviewBox(*this);
    (new QVBoxLayout(preview))->addWidget(Vorschau);

    auto* size = new QGroupBox(QStringLiteral("Druckgröße"), this);
    SeiteVoll = new QRadioButton(QStringLiteral("Seite voll nutzen"), size);
    Benutzerdefiniert = new QRadioButton(QStringLiteral("Benutzerdefiniert"), size);
    // These are the first-run values only, because the form is kept in TPrintState and keeps its
    // choices between runs.
    SeiteVoll->setChecked(true);
    Breite = new TWholeNumberField(size);
    Hoehe = new TWholeNumberField(size);
    for (QSpinBox* box : {Breite, Hoehe}) {
        // Each field is a percentage from 1 to 100.
        box->setRange(1, 100);
        box->setValue(50);
    }
    auto* sizeLayout = new QFormLayout(size);
    sizeLayout->addRow(SeiteVoll);
    sizeLayout->addRow(Benutzerdefiniert);
    sizeLayout->addRow(QStringLiteral("Breite in %:"), Breite);
    sizeLayout->addRow(QStringLiteral("Höhe in %:"), Hoehe);

    auto* options = new QGroupBox(QStringLiteral("Druckoptionen"), this);
    Seitenverhaeltnis = new QCheckBox(QStringLiteral("Seitenverhältnis beibehalten"), options);
    Zentriert = new QCheckBox(QStringLiteral("Zentrierte Ausgabe"), options);
    Seitenverhaeltnis->setChecked(true);
    Zentriert->setChecked(true);
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(Seitenverhaeltnis);
    optionsLayout->addWidget(Zentriert);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    QPushButton* setup =
        buttons->addButton(QStringLiteral("Drucker &einrichten..."), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("A&bbrechen"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(setup, &QPushButton::clicked, this, &TPicturePrintForm::PrinterSetup);

    auto* right = new QVBoxLayout;
    right->addWidget(size);
    right->addWidget(options);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(preview, 1);
    top->addLayout(right);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(buttons);

    // The connections are made after setValue(50), so setting the initial values does not start a
    // coupling before any picture is set.
    connect(Breite, &QSpinBox::valueChanged, this, &TPicturePrintForm::WidthChanged);
    connect(Hoehe, &QSpinBox::valueChanged, this, &TPicturePrintForm::HeightChanged);
    // Switching to custom size recouples from the width, so the pair matches the picture's aspect.
    connect(Benutzerdefiniert, &QRadioButton::toggled, this, [this](bool on) {
        EnableFields();
        if (on) WidthChanged();
        Vorschau->update();
    });
    for (QCheckBox* box : {Seitenverhaeltnis, Zentriert})
        connect(box, &QCheckBox::toggled, Vorschau, qOverload<>(&QWidget::update));
    // The fields start disabled because "Seite voll nutzen" is checked.
    EnableFields();
}

int TPicturePrintForm::PageWidth() const {
    return printer_.width();
}
int TPicturePrintForm::PageHeight() const {
    return printer_.height();
}

void TPicturePrintForm::SetImage(const QImage& image) {
    image_ = image;
    // A new picture can have a different aspect, so the pair is recomputed from the current width.
    WidthChanged();
    Vorschau->update();
}

TPicturePrintOptions TPicturePrintForm::Options() const {
    TPicturePrintOptions o;
    o.fullPage = SeiteVoll->isChecked();
    o.widthPercent = Breite->value();
    o.heightPercent = Hoehe->value();
    o.keepAspect = Seitenverhaeltnis->isChecked();
    o.centred = Zentriert->isChecked();
    return o;
}

void TPicturePrintForm::SetPair(TPercentPair pair) {
    // While this flag is set, WidthChanged and HeightChanged return at once, so the two setValue
    // calls do not start another coupling.
    coupling_ = true;
    Breite->setValue(pair.width);
    Hoehe->setValue(pair.height);
    coupling_ = false;
    Vorschau->update();
}

void TPicturePrintForm::WidthChanged() {
    if (coupling_) return;
    // Without "Seitenverhältnis beibehalten" the width changes alone and only the preview is
    // refreshed.
    if (Seitenverhaeltnis->isChecked())
        SetPair(CoupleFromWidth(PageWidth(), PageHeight(), image_.width(), image_.height(),
                                Breite->value(), Hoehe->value()));
    Vorschau->update();
}

void TPicturePrintForm::HeightChanged() {
    if (coupling_) return;
    if (Seitenverhaeltnis->isChecked())
        SetPair(CoupleFromHeight(PageWidth(), PageHeight(), image_.width(), image_.height(),
                                 Breite->value(), Hoehe->value()));
    Vorschau->update();
}

void TPicturePrintForm::EnableFields() {
    const bool custom = Benutzerdefiniert->isChecked();
    Breite->setEnabled(custom);
    Hoehe->setEnabled(custom);
}

void TPicturePrintForm::PrinterSetup() {
    QPageSetupDialog dialog(&printer_, this);
    dialog.exec();
    // Page setup can change the page size or orientation, so the pair is recomputed from the
    // width.
    WidthChanged();
    Vorschau->update();
}
