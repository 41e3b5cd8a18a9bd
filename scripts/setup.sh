#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, if any is missing.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config python3
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-serialport-dev libpolyclipping-dev
    qt6-translations-l10n
    qt6-image-formats-plugins # TIFF (and more) pictures of a drawing's IMAGE objects
    fonts-dejavu-core
)
# With "tests": also what only the tests use: rs274, the independent G-code interpreter the
# interpreter's results are compared with; ezdxf and ogrinfo, which read exported DXF files
# back; shapely, which holds the milling paths against the contours; poppler's pdftotext and
# pdftoppm, which read printed PDF files; socat, which makes pseudo-terminal pairs for the
# serial transmission; matplotlib, with which ezdxf draws the pictures ours are held against.
if [ "${1:-}" = "tests" ]; then
    packages+=(linuxcnc-uspace python3-ezdxf python3-matplotlib python3-shapely gdal-bin
        poppler-utils socat)
    # Fonts every desktop has: the pictures must not change with them (the program brings
    # its own).
    packages+=(fonts-liberation fonts-urw-base35)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
