#pragma once
// "Grenzen der Berechnung": how far a run in the window may go before it stops with a
// message — a number of blocks and the memory its toolpath may fill. An endless loop
// otherwise fills the machine's memory until the system kills the window.

#include <QDialog>
#include <cstdint>

class QDoubleSpinBox;

/// The limits of the window's runs, as the dialog holds them.
struct TWindowRunLimits {
    std::uint64_t maxBlocks = 100000000; ///< as the command-line tool
    std::uint64_t memoryBytes = 0;       ///< what the toolpath may fill
};

class TRunLimitsForm : public QDialog {
    Q_OBJECT
public:
    explicit TRunLimitsForm(QWidget* parent = nullptr);

    TWindowRunLimits limits() const;
    void setLimits(const TWindowRunLimits& limits);

    /// Half of the machine's physical memory (4 GiB when the system does not say), in MiB.
    static std::uint64_t DefaultMemoryMiB();

private:
    QDoubleSpinBox* MaxBlocksEd;
    QDoubleSpinBox* SpeicherEd; ///< MiB
};
