#pragma once
// The component walker: puts the texts of open windows (titles, captions, tool tips, items,
// column titles, file filters) into the current language. Each text's German original is
// kept on its object, so a window can be walked again into another language; a text the
// program has set anew since the last walk counts as the new original.
//
// Texts that hold the user's data are never touched: edit fields, memos, the program
// editor, number values, standalone tab bars (drawing layouts); nor are texts without a small
// letter (numbers and codes such as "COM1", "SIN", "XON/XOFF").

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

/// What the walker does with one text: returns the text to show.
using TTextTranslator = std::function<QString(const QString& german)>;

/// Objects the walker leaves alone, by class name and object name.
struct TWalkerRules {
    QStringList skipTreeClasses;  ///< neither the object nor anything below it
    QStringList keepTitleClasses; ///< windows whose title the program builds itself
    QStringList skipObjectNames;  ///< exact object names (their children are still walked)
};

/// The rules in force for every walk (the application sets them once).
TWalkerRules& WalkerRules();

/// Walks `root` and everything below it, breadth-first, through `translate`; a root that is
/// a window gets its title translated. The default translator is TranslateText.
void TranslateComponentTree(QObject* root, const TTextTranslator& translate = {});

/// Walks every top-level window of the application.
void TranslateAllWindows(const TTextTranslator& translate = {});

/// True for Qt's own dialogs, whose texts come with Qt's translations.
bool IsToolkitDialog(const QObject* window);

/// `german` (UTF-8) in the current language, for texts the code puts into Qt's own dialogs
/// and into the status line, where the walker does not look.
QString TrText(const char* german);
