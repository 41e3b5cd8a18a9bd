/*
 * A dialog for the two limits of a run: the most blocks, and the most memory in MiB, both in
 * whole-number fields. limits() turns them into a TWindowRunLimits with memory in bytes, and
 * setLimits converts back through the same 2^20 factor.
 */
#include "app/RunLimitsForm.h"

#include "common/MemoryBudget.h"
#include "widgets/NumberField.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One MiB (2^20 bytes), the unit the memory field counts in.
constexpr std::uint64_t mib = std::uint64_t(1) << 20;

} // namespace

std::uint64_t TRunLimitsForm::DefaultMemoryMiB() {
    const std::uint64_t physical = PhysicalMemoryBytes();
    // Half the physical memory, or 4 GiB when its size is reported as 0. Example: 16 GiB gives
    // 8192 MiB; the result is always at least 1.
    const std::uint64_t half = physical == 0 ? (std::uint64_t(4) << 30) : physical / 2;
    return std::max<std::uint64_t>(1, half / mib);
}

TRunLimitsForm::TRunLimitsForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RunLimitsForm"));
    setWindowTitle(QStringLiteral("Grenzen der Berechnung"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Whole numbers beyond the range of an int: a double spin box with no decimals.
    MaxBlocksEd = new TNumberField(this);
    MaxBlocksEd->setObjectName(QStringLiteral("MaxBlocksEd"));
    MaxBlocksEd->setDecimals(0);
    // The range is set before the value, so the default is not cut to a smaller range.
    MaxBlocksEd->setRange(1, 1e15);
    MaxBlocksEd->setSingleStep(1000000);
    MaxBlocksEd->setValue(double(TWindowRunLimits{}.maxBlocks));
    form->addRow(QStringLiteral("Höchstens Blöcke je Berechnung:"), MaxBlocksEd);
    SpeicherEd = new TNumberField(this);
    SpeicherEd->setObjectName(QStringLiteral("SpeicherEd"));
    SpeicherEd->setDecimals(0);
    SpeicherEd->setSuffix(QStringLiteral(" MB"));
    // More than the machine has would let the system kill the window after all.
    const std::uint64_t physical = PhysicalMemoryBytes();
    // The upper bound is the physical memory in MiB, or 1e9 MiB when it is reported as 0.
    SpeicherEd->setRange(1,
                         physical == 0 ? 1e9 : double(std::max<std::uint64_t>(1, physical / mib)));
    SpeicherEd->setSingleStep(256);
    SpeicherEd->setValue(double(DefaultMemoryMiB()));
    form->addRow(QStringLiteral("Speicher für die Darstellung höchstens:"), SpeicherEd);
    layout->addLayout(form);
    auto* note = new QLabel(QStringLiteral("Eine Berechnung, die mehr bräuchte, wird mit einer "
                                           "Meldung beendet; was bis dahin berechnet wurde, "
                                           "wird gezeichnet."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TWindowRunLimits TRunLimitsForm::limits() const {
    TWindowRunLimits l;
    // Both fields give at least 1. 1e15 blocks, and 1e9 MiB times 2^20 (about 1.05e15 bytes), both
    // fit in 64 bits.
    l.maxBlocks = std::uint64_t(std::max(1.0, MaxBlocksEd->value()));
    l.memoryBytes = std::uint64_t(std::max(1.0, SpeicherEd->value())) * mib;
    return l;
}

void TRunLimitsForm::setLimits(const TWindowRunLimits& l) {
    MaxBlocksEd->setValue(double(l.maxBlocks));
    // Bytes are divided down to whole MiB, so 1.5 MiB shows as 1, and a round trip through
    // limits() gives 1 MiB.
    SpeicherEd->setValue(double(l.memoryBytes / mib));
}
