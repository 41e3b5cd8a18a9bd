/*
 * Builds a number-entry dialog for one drawing tool, keeps its fields consistent while they are
 * edited, and replays the values as clicks on the tool machine. The constructor creates the four
 * corner fields for every kind and the kind's own fields, leaving the others null, and wires each
 * field's signal to one of the update handlers. Each handler sets `ined` before writing other
 * fields, so the signals those writes raise return at once instead of recursing. Each handler also
 * records the centre in `oldcx_`/`oldcy_`, which `CentreChanged` uses to move the corners by the
 * centre's shift. `Apply` reads the fields once the dialog has been accepted.
 */
#include "dxfui/DxfKeyboardForms.h"

#include "dxfeditor/DxfTools.h"
#include "widgets/NumberField.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

#include <cmath>

TDxfKeyboardForm::TDxfKeyboardForm(TKind kind, QWidget* parent) : QDialog(parent), kind_(kind) {
    // Both tables are indexed by `kind`, so their order must match `TKind`: Line, Rectangle,
    // Circle, Ellipse.
    static const char* const captions[] = {"Linie hinzufügen", "Rechteck hinzufügen",
                                           "Kreis hinzufügen", "Ellipse hinzufügen"};
    static const char* const names[] = {"AddLineForm", "AddRectangleForm", "AddCircleForm",
                                        "AddEllipseForm"};
    setWindowTitle(QString::fromUtf8(captions[kind]));
    setObjectName(QString::fromLatin1(names[kind]));
    auto* form = new QFormLayout(this);
    x1 = Field("x1", QStringLiteral("X1"), form);
    y1 = Field("y1", QStringLiteral("Y1"), form);
    x2 = Field("x2", QStringLiteral("X2"), form);
    y2 = Field("y2", QStringLiteral("Y2"), form);
    if (kind == Line) {
        length = Field("length", QStringLiteral("Länge"), form);
    } else if (kind == Circle) {
        diameter = Field("diameter", QStringLiteral("Durchmesser"), form);
        radius = Field("radius", QStringLiteral("Radius"), form);
    } else {
        // Rectangle and Ellipse share this branch and get width and height fields.
        widthed = Field("widthed", QStringLiteral("Breite"), form);
        heighted = Field("heighted", QStringLiteral("Höhe"), form);
    }
    if (kind != Line) {
        centerx = Field("centerx", QStringLiteral("Mittelpunkt X"), form);
        centery = Field("centery", QStringLiteral("Mittelpunkt Y"), form);
    }
    // The corner fields exist for every kind; each lambda passes its own field so `PointChanged`
    // can tell which axis was edited.
    for (QDoubleSpinBox* p : {x1, y1, x2, y2})
        connect(p, &QDoubleSpinBox::valueChanged, this, [this, p] { PointChanged(p); });
    // Null entries are skipped; these are the size fields this kind does not have.
    for (QDoubleSpinBox* s : {widthed, heighted, diameter, radius})
        if (s) connect(s, &QDoubleSpinBox::valueChanged, this, [this, s] { SizeChanged(s); });
    // The length reacts only when editing of the field ends, not on each value change, so the
    // second point moves once per entry.
    if (length) connect(length, &QDoubleSpinBox::editingFinished, this, [this] { LengthLeft(); });
    // Both centre fields go to one handler, which shifts all four corners by the centre's
    // movement.
    for (QDoubleSpinBox* c : {centerx, centery})
        if (c) connect(c, &QDoubleSpinBox::valueChanged, this, [this] { CentreChanged(); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Each field allows ten decimals and ±1e12, and rows appear in the order the constructor calls
// this.
QDoubleSpinBox* TDxfKeyboardForm::Field(const char* name, const QString& label, QFormLayout* form) {
    auto* f = new TNumberField(this);
    f->setObjectName(QString::fromLatin1(name));
    f->setDecimals(10);
    f->setRange(-1e12, 1e12);
    form->addRow(label, f);
    return f;
}

// Absent fields and non-finite results such as NaN or infinity are ignored, so a derived value
// never writes them into a field.
void TDxfKeyboardForm::Set(QDoubleSpinBox* f, double v) {
    if (f && std::isfinite(v)) f->setValue(v);
}

void TDxfKeyboardForm::PointChanged(QDoubleSpinBox* which) {
    if (ined) return;
    ined = true;
    const double X1 = x1->value(), Y1 = y1->value(), X2 = x2->value(), Y2 = y2->value();
    switch (kind_) {
    case Line:
        // The length is the distance between the points; for example (0,0) and (3,4) give 5.
        Set(length, std::hypot(X2 - X1, Y2 - Y1));
        break;
    case Circle:
        // Example: X1 = 0, X2 = 10 and centre y 5 give diameter 10, radius 5, centre x 5, Y1 = 0
        // and Y2 = 10.
        if (which == x1 || which == x2) {
            // The two x values are a diameter; the y values follow around the centre.
            const double d = X2 - X1, cy = centery->value();
            Set(diameter, d);
            Set(radius, d / 2);
            Set(centerx, (X1 + X2) / 2);
            Set(y1, cy - d / 2);
            Set(y2, cy + d / 2);
        } else {
            // The same for an edited y corner: Y2 − Y1 is the diameter and the x corners are
            // placed around the current centre x.
            const double d = Y2 - Y1, cx = centerx->value();
            Set(diameter, d);
            Set(radius, d / 2);
            Set(centery, (Y1 + Y2) / 2);
            Set(x1, cx - d / 2);
            Set(x2, cx + d / 2);
        }
        break;
    default:
        // Size and centre follow the two corners; nothing keeps the width or height positive when
        // X2 < X1 or Y2 < Y1.
        Set(widthed, X2 - X1);
        Set(heighted, Y2 - Y1);
        Set(centerx, (X1 + X2) / 2);
        Set(centery, (Y1 + Y2) / 2);
        break;
    }
    // Only kinds with a centre record it; centery exists whenever centerx does.
    if (centerx) oldcx_ = centerx->value(), oldcy_ = centery->value();
    ined = false;
}

void TDxfKeyboardForm::SizeChanged(QDoubleSpinBox* which) {
    if (ined) return;
    ined = true;
    if (kind_ == Circle) {
        // The radius comes from the edited field, and the other size field and all four corners
        // follow. For example, centre (2,3) and diameter 4 give radius 2, x from 0 to 4 and y from
        // 1 to 5.
        const double r = which == radius ? radius->value() : diameter->value() / 2;
        const double cx = centerx->value(), cy = centery->value();
        Set(which == radius ? diameter : radius, which == radius ? 2 * r : r);
        Set(x1, cx - r);
        Set(x2, cx + r);
        Set(y1, cy - r);
        Set(y2, cy + r);
    } else if (which == widthed) {
        Set(x2, x1->value() + widthed->value());
        Set(centerx, x1->value() + widthed->value() / 2);
    } else {
        Set(y2, y1->value() + heighted->value());
        Set(centery, y1->value() + heighted->value() / 2);
    }
    if (centerx) oldcx_ = centerx->value(), oldcy_ = centery->value();
    ined = false;
}

void TDxfKeyboardForm::CentreChanged() {
    if (ined) return;
    ined = true;
    // The shift is measured from the centre the handlers last recorded, so the shape moves without
    // changing its size.
    const double dx = centerx->value() - oldcx_, dy = centery->value() - oldcy_;
    Set(x1, x1->value() + dx);
    Set(x2, x2->value() + dx);
    Set(y1, y1->value() + dy);
    Set(y2, y2->value() + dy);
    // The new centre is recorded so the next edit shifts only by its own difference.
    oldcx_ = centerx->value(), oldcy_ = centery->value();
    ined = false;
}

void TDxfKeyboardForm::LengthLeft() {
    if (ined) return;
    ined = true;
    // The second point moves along the line from the first to the given length.
    const double X1 = x1->value(), Y1 = y1->value();
    double dx = x2->value() - X1, dy = y2->value() - Y1;
    const double l = std::hypot(dx, dy);
    // With both points equal, the direction falls back to +x; for example both at (2,2) with
    // length 5 put the second point at (7,2).
    if (l > 0)
        dx /= l, dy /= l;
    else
        dx = 1, dy = 0;
    // The resulting corner changes return at once in `PointChanged` because `ined` is set, so the
    // typed length is not recomputed from the moved point.
    Set(x2, X1 + dx * length->value());
    Set(y2, Y1 + dy * length->value());
    ined = false;
}

// The values are replayed as clicks in the order each tool takes them; if the tool cannot be
// selected, nothing is clicked.
void TDxfKeyboardForm::Apply(TDxfToolMachine& m) const {
    const double X1 = x1->value(), Y1 = y1->value(), X2 = x2->value(), Y2 = y2->value();
    switch (kind_) {
    case Line:
        if (!m.SelectTool(TDxfToolKind::Line)) return;
        m.ClickAt(X1, Y1);
        m.ClickAt(X2, Y2);
        m.SetAlltoFalse(); // one line only
        break;
    case Rectangle:
        if (!m.SelectTool(TDxfToolKind::Rectangle)) return;
        m.ClickAt(X1, Y1);
        m.ClickAt(X2, Y2);
        break;
    case Circle:
        // Circle: the centre first, then a point at X2 on the centre's height, so the radius is X2
        // minus the centre x.
        if (!m.SelectTool(TDxfToolKind::Circle, 0)) return;
        m.ClickAt(centerx->value(), centery->value());
        m.ClickAt(X2, centery->value());
        break;
    case Ellipse:
        if (!m.SelectTool(TDxfToolKind::Ellipse, 0)) return;
        // Ellipse: both ends of the horizontal axis at the centre's height, then the point at the
        // centre's x and Y1 for the other axis.
        m.ClickAt(X1, centery->value());
        m.ClickAt(X2, centery->value());
        m.ClickAt(centerx->value(), Y1);
        break;
    }
}
