#pragma once
// The file a print goes to where no printer is installed: asked for at every print, so that no
// print silently replaces the last one's file.

#include <QString>

#include <functional>

class QWidget;

/// A save dialog titled for PDF, preset with `last`. The name always ends in ".pdf"; an
/// existing file is replaced only after the usual question. Empty when cancelled.
QString AskPdfFile(QWidget* parent, const QString& last);

/// Answers in the dialog's place when set (tests): gets `last`, gives the name typed.
extern std::function<QString(const QString& last)> pdfFileAnswer;
