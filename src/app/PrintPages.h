#pragma once
// Drawing printed pages onto any paged device: a printer in the window, a PDF writer in the
// command-line tool and the tests, so both print the same pages.

#include "app/PrintLayout.h"

class QFont;
class QImage;
class QPagedPaintDevice;
class TEditBuffer;

/// The editor's face (a fixed-pitch font) at `points`: the printed text scales with the
/// printer's resolution.
QFont ProgramPrintFont(int points = 11);

/// The program text, line by line at the 25 mm margin, continued on further pages; an empty
/// line is printed as a single space. False when painting on `device` could not start.
bool PaintProgramText(QPagedPaintDevice& device, TEditBuffer& doc, const QFont& font);

/// The picture stretched into its rectangle on one page. False when painting could not
/// start; an empty picture gives an empty page.
bool PaintPicture(QPagedPaintDevice& device, const QImage& image,
                  const TPicturePrintOptions& options);
