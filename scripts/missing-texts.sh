#!/bin/sh
# Lists the texts that windows and dialogs show but the translation table lacks, one table
# line each (the German text followed by nine empty cells): translate the cells and append
# the lines to resources/l10n/translations.tsv.
# Usage: scripts/missing-texts.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
cmake --build "$build" --target orvantis_l10n_completeness >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/l10n/orvantis_l10n_completeness" --list-missing
