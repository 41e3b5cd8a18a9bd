// The editor control driven as a user drives it: keys, mouse and clipboard, checked
// through caret, selection, text, the cell map and pixels of the painted image.

#include "editor/EditorSearchForms.h"
#include "editor/TTextEditorLightningFast.h"

#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// One report captured from the editor's OnMessage hook, holding the message text and its caption,
// kept in arrival order so tests can check both count and wording.
struct Message {
    QString text, caption;
};

} // namespace

// Qt Test fixture in which each private slot is one test; init and cleanup run around every slot,
// so each test starts with a fresh main window, a fresh editor and an empty message list.
class TextEditorTest : public QObject {
    Q_OBJECT

private:
    // Owns the main window; the editor is created with this window as its Qt parent, so resetting
    // the pointer in cleanup also destroys the editor.
    std::unique_ptr<QMainWindow> window;
    // Non-owning pointer to the editor under test, valid only between init and cleanup.
    TTextEditorLF* ed = nullptr;
    // Every OnMessage call made during the current test; init clears it, and tests assert on its
    // size and texts instead of a shown dialog.
    std::vector<Message> messages;

    // Replaces the document by a new one holding exactly these bytes, then puts caret, anchor and
    // the view's top at offset 0 and repaints, so cell() and image() describe the start of the
    // text with nothing selected.
    void Load(const std::string& bytes) {
        ed->FileNew();
        ed->buffer().insertText(bytes);
        ed->buffer().curx = ed->buffer().markx = ed->buffer().posy = 0;
        ed->RepaintAll();
    }
    std::string Text() const { return ed->buffer().GetAllText(); }
    // Caret and Anchor are byte offsets into the document; when they differ, the bytes between
    // them are the selection.
    std::int64_t Caret() const { return ed->buffer().curx; }
    std::int64_t Anchor() const { return ed->buffer().markx; }
    /// Centre of the left half of cell (r, c): a click there lands on that cell.
    QPoint CellPoint(int r, int c) const {
        // With sx, sy as the origin of the text area and wid, hei as the cell size, x lies a
        // quarter cell into column c; with wid 8 it is sx + 8c + 2, on the left half, because a
        // click on the right half already means the next position, as tabTakesCellsUpToTheNextStop
        // checks.
        return {ed->sx + c * ed->wid + ed->wid / 4, ed->sy + r * ed->hei + ed->hei / 2};
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Sends a press and a release straight to the editor widget, which init has given the
        // focus.
        QTest::keyClick(ed, Qt::Key(key), mods);
    }
    void TypeText(const QString& s) {
        for (QChar ch : s) {
            // Key code 0 with the character as event text makes the editor take the text path,
            // which is how characters like "ä" arrive; only a press is sent.
            QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(ed, &e);
        }
    }
    void Mouse(QEvent::Type type, QPoint pt, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Mouse input goes to the viewport, where the editor receives it; button is the one
        // changing state, buttons the set held afterwards, so a move uses NoButton with LeftButton
        // still held.
        QMouseEvent e(type, pt, ed->viewport()->mapToGlobal(pt), button, buttons, mods);
        QApplication::sendEvent(ed->viewport(), &e);
    }
    /// The darkest pixel of cell (r, c): the glyph's own colour where its stroke is solid.
    QColor Ink(int r, int c) const {
        // Scans every pixel of cell (r, c) in the painted image and keeps the one with the
        // smallest red + green + blue sum; starting from white means a blank cell yields white,
        // and blue (0,0,255) with sum 255 loses to red (221,0,0) with sum 221.
        const QImage& img = ed->image();
        QColor best(255, 255, 255);
        for (int y = ed->sy + r * ed->hei; y < ed->sy + (r + 1) * ed->hei; ++y)
            for (int x = ed->sx + c * ed->wid; x < ed->sx + (c + 1) * ed->wid; ++x) {
                QColor p = img.pixelColor(x, y);
                if (p.red() + p.green() + p.blue() < best.red() + best.green() + best.blue())
                    best = p;
            }
        return best;
    }

private slots:
    // Waits until the window is exposed before any test sends input or reads the image, and gives
    // the editor focus so key clicks reach it.
    void init() {
        window = std::make_unique<QMainWindow>();
        window->setWindowTitle("Orvantis");
        ed = new TTextEditorLF(window.get());
        window->setCentralWidget(ed);
        window->resize(640, 400);
        messages.clear();
        // Messages are collected here rather than shown, so tests can count them.
        ed->OnMessage = [this](const QString& t, const QString& c) { messages.push_back({t, c}); };
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        ed->setFocus();
    }
    void cleanup() { window.reset(); }

    // Each row gives a text and the offset at which each of its lines starts; CR LF is one line
    // end of two bytes, so "N1\r\nN22\r\nN3" gives 0, then 2 + 2 = 4, then 4 + 3 + 2 = 9.
    void lineEndsGiveOneRowPerLine_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("starts");
        QTest::newRow("CR LF") << QByteArray("N1\r\nN22\r\nN3") << QList<int>{0, 4, 9};
        QTest::newRow("LF") << QByteArray("N1\nN22\nN3") << QList<int>{0, 3, 7};
        QTest::newRow("CR") << QByteArray("N1\rN22\rN3") << QList<int>{0, 3, 7};
        QTest::newRow("mixed") << QByteArray("A\r\nB\nC\rD") << QList<int>{0, 3, 5, 7};
    }
    void lineEndsGiveOneRowPerLine() {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, starts);
        Load(text.toStdString());
        for (int r = 0; r < starts.size(); ++r)
            QCOMPARE(ed->cell(r, 0) - 1, starts[r]);
        QCOMPARE(ed->cell(int(starts.size()), 0), 0);
        // Down walks the lines; End on the first one stands on its line end
        for (int r = 1; r < starts.size(); ++r) {
            // Down moves from one line start to the next, and lay.py is the row the caret stands
            // on.
            Key(Qt::Key_Down);
            QCOMPARE(Caret(), starts[r]);
            QCOMPARE(ed->lay.py, r);
        }
    }

    // An unwrapped 1500-byte line breaks its row after 1024 bytes, and the next line starts at
    // 1500 + 2 = 1502; with word wrap on, rows break at pwreal cells, a width the test only bounds
    // between 10 and 200.
    void longLinesContinueOnTheNextRow() {
        Load(std::string(1500, 'A') + "\r\nB");
        QCOMPARE(ed->cell(1, 0) - 1, 1024);
        QCOMPARE(ed->cell(2, 0) - 1, 1502);
        ed->SetWordWarp(true);
        QVERIFY(ed->pwreal > 10 && ed->pwreal < 200);
        QCOMPARE(ed->cell(1, 0) - 1, ed->pwreal);
        QCOMPARE(ed->lay.pw, ed->pwreal);
    }

    // A run marks each line it executes: the line is shown from its start even when it is
    // longer than the window, and the scroll bar shows where the view is.
    void aMarkedLongLineIsShownFromItsStart() {
        // "G0 X0\n" is 6 bytes, so the 400-byte line starts at offset 6 and its last byte is 6 +
        // 399.
        Load("G0 X0\n" + std::string(400, 'X') + "\nM30\n");
        ed->buffer().curx = ed->buffer().markx = 6 + 399; // scrolled to the long line's end
        ed->RepaintAll();
        // Bringing the caret at the far end of the long line into view scrolls horizontally, which
        // is why posx is above 0 before the line is marked.
        ed->UpdateCaretPos(true, false);
        QVERIFY(ed->buffer().posx > 0);
        ed->buffer().FirstLine();
        ed->buffer().NextLine();
        ed->buffer().NextLine();
        // Marking must put the anchor on the long line's start, 6 here, and reset both posx and
        // the horizontal scroll bar to 0, although the line is wider than the window.
        ed->buffer().MarkLine();
        QCOMPARE(ed->buffer().markx, 6);
        QCOMPARE(ed->buffer().posx, 0);
        QCOMPARE(ed->horizontalScrollBar()->value(), 0);
        QCOMPARE(ed->cell(1, 0) - 1, 6); // the first cell of the row shows the line start
    }

    // The tab at byte 3 fills cells 3 to 7 (each holding 3 + 1), so X at byte 4 lands in cell 8; a
    // click on any of the tab's cells puts the caret before the tab.
    void tabTakesCellsUpToTheNextStop() {
        Load("ABC\tX");
        for (int c = 3; c < 8; ++c)
            QCOMPARE(ed->cell(0, c), 4);
        QCOMPARE(ed->cell(0, 8), 5);
        for (int c = 3; c < 8; ++c) {
            QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, CellPoint(0, c));
            QCOMPARE(Caret(), 3);
        }
        // the right half of the last cell already means the next one
        QTest::mouseClick(ed->viewport(), Qt::LeftButton, {},
                          CellPoint(0, 7) + QPoint(ed->wid * 3 / 4, 0));
        QCOMPARE(Caret(), 4);
        // Left from offset 4 steps back over the tab to column 3, and Right jumps across the whole
        // tab to column 8.
        Key(Qt::Key_Left);
        QCOMPARE(Caret(), 3);
        QCOMPARE(ed->lay.px, 3);
        Key(Qt::Key_Right);
        QCOMPARE(ed->lay.px, 8);
    }

    // One letter per byte: in "X10.5(COMMENT)Y2" the address letters are blue, the numbers red and
    // the nine bytes "(COMMENT)" gray, giving 1 + 4 + 9 + 1 + 1 = 16 letters; in "#1=2" the # and
    // = are green.
    void highlightingColours_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("kinds"); // per byte: b blue, r red, g gray, n green
        QTest::newRow("comment") << QByteArray("X10.5(COMMENT)Y2") << "brrrrgggggggggbr";
        QTest::newRow("variables") << QByteArray("#1=2") << "nrnr";
    }
    void highlightingColours() {
        QFETCH(QByteArray, text);
        QFETCH(QString, kinds);
        Load(text.toStdString());
        // The expected colour per letter, compared channel by channel against each cell's darkest
        // pixel.
        const QMap<QChar, QColor> colour{{'b', QColor(0, 0, 255)},
                                         {'r', QColor(221, 0, 0)},
                                         {'g', QColor(128, 128, 128)},
                                         {'n', QColor(0, 128, 0)}};
        for (int c = 0; c < kinds.size(); ++c) {
            const QColor want = colour[kinds[c]];
            const QColor got = Ink(0, c);
            const int tol = 60; // edge smoothing lightens the darkest pixel a little
            QVERIFY2(qAbs(got.red() - want.red()) <= tol &&
                         qAbs(got.green() - want.green()) <= tol &&
                         qAbs(got.blue() - want.blue()) <= tol,
                     qPrintable(QString("byte %1: got %2").arg(c).arg(got.name())));
        }
    }

    // Anchor 0 and caret 3 select bytes 0 to 2, so the top-left corner pixel of cell 2, part of
    // the background rather than the glyph, must be black and that of cell 3 white.
    void selectionIsShownInverted() {
        Load("N10 G1");
        ed->buffer().markx = 0;
        ed->buffer().curx = 3;
        ed->RepaintAll();
        // the background of a selected cell turns black, an unselected one stays white
        const QImage& img = ed->image();
        QCOMPARE(img.pixelColor(ed->sx + 2 * ed->wid, ed->sy), QColor(Qt::black));
        QCOMPARE(img.pixelColor(ed->sx + 3 * ed->wid, ed->sy), QColor(Qt::white));
    }

    // While insertuppercase is set, typed letters are stored upper case and "ä" as its single
    // Latin-1 byte; after switching it off, "y" stays lower case, Tab adds one byte and Return
    // adds CR LF, so the caret is at 4 + 1 + 1 + 2 = 8, row 1, column 0.
    void typingStoresUpperCaseAndLatin1Bytes() {
        Load("");
        QTest::keyClicks(ed, "g1x");
        QCOMPARE(Text(), std::string("G1X"));
        TypeText(QString::fromUtf8("ä"));
        QCOMPARE(Text(), std::string("G1X\xe4"));
        ed->insertuppercase = false;
        QTest::keyClicks(ed, "y");
        Key(Qt::Key_Tab);
        Key(Qt::Key_Return);
        QCOMPARE(Text(), std::string("G1X\xe4y\t\r\n"));
        QCOMPARE(Caret(), 8);
        QCOMPARE(ed->lay.py, 1);
        QCOMPARE(ed->lay.px, 0);
    }

    // End stops on the CR at offset 2, and Delete there removes CR and LF together; Return puts
    // both back with the caret at 4, one Backspace removes both again, and the next one removes
    // the "1".
    void deleteAndBackspaceTakeCrLfAsOne() {
        Load("A1\r\nB2");
        Key(Qt::Key_End);
        QCOMPARE(Caret(), 2); // on the CR
        Key(Qt::Key_Delete);
        QCOMPARE(Text(), std::string("A1B2"));
        Key(Qt::Key_Return);
        QCOMPARE(Text(), std::string("A1\r\nB2"));
        QCOMPARE(Caret(), 4);
        Key(Qt::Key_Backspace);
        QCOMPARE(Text(), std::string("A1B2"));
        QCOMPARE(Caret(), 2);
        Key(Qt::Key_Backspace);
        QCOMPARE(Text(), std::string("AB2"));
    }

    // Lines start at 0, 8 and 16, and the text ends at 19; End stops at 14, before the CR,
    // Ctrl+Right stops after "N20" at 11, Up from column 3 of the last line gives 8 + 3 = 11, and
    // Ctrl+A puts the anchor at 0 and the caret at the end.
    void keysMoveTheCaretAndTheStatusLineFollows() {
        window->statusBar(); // make sure a status bar exists
        ed->SetInfoStatusBar(window->statusBar());
        Load("N10 G1\r\nN20 X5\r\nN30");
        Key(Qt::Key_Down);
        Key(Qt::Key_Right);
        Key(Qt::Key_Right);
        QCOMPARE(Caret(), 10);
        QCOMPARE(ed->positionText(),
                 QString::fromUtf8("Spalte: 2; Zeile (ab Anzeigestart): 1; Offset: 10; HEX: 000A"));
        Key(Qt::Key_End);
        QCOMPARE(Caret(), 14);
        Key(Qt::Key_Home);
        QCOMPARE(Caret(), 8);
        Key(Qt::Key_Right, Qt::ControlModifier); // word step over "N20"
        QCOMPARE(Caret(), 11);
        Key(Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(Anchor(), 11);
        QCOMPARE(Caret(), 12);
        Key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(Caret(), 19);
        Key(Qt::Key_Up);
        QCOMPARE(Caret(), 11);
        Key(Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(Caret(), 0);
        Key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(Anchor(), 0);
        QCOMPARE(Caret(), 19);
    }

    // Insert toggles overwrite mode, which widens the caret to a full cell; "m3" replaces both
    // bytes of "G0", and "0" typed at the end is appended, not refused.
    void overwriteModeReplacesAndAppendsAtTheEnd() {
        Load("G0");
        Key(Qt::Key_Insert);
        QCOMPARE(ed->modeText(), QString::fromUtf8("Überschreibmodus"));
        QCOMPARE(ed->caretRect().width(), ed->wid);
        QTest::keyClicks(ed, "m3");
        QCOMPARE(Text(), std::string("M3"));
        QTest::keyClicks(ed, "0");
        QCOMPARE(Text(), std::string("M30"));
        Key(Qt::Key_Insert);
        QCOMPARE(ed->modeText(), QString::fromUtf8("Einfügemodus"));
        QCOMPARE(ed->caretRect().width(), 2);
    }

    // A press inside the selection "AB" starts a drag, and releasing at cell 5, the text's end,
    // moves it there, giving " CD" + "AB"; one Ctrl+Z undoes the whole move.
    void dragAndDropMovesTheSelection() {
        Load("AB CD");
        ed->buffer().markx = 0;
        ed->buffer().curx = 2;
        ed->RepaintAll();
        const QPoint from = CellPoint(0, 1), to = CellPoint(0, 5);
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(Text(), std::string(" CDAB"));
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Text(), std::string("AB CD"));
        // moving it in front of the text, with a NUL inside
        Load(std::string("X Y\0Z", 5));
        ed->buffer().markx = 2;
        ed->buffer().curx = 5;
        ed->RepaintAll();
        Mouse(QEvent::MouseButtonPress, CellPoint(0, 3), Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, CellPoint(0, 0), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(Text(), std::string("Y\0ZX ", 5));
    }

    // The clipboard holds user text before the drags so the test can show that moving or copying
    // by drag never touches it.
    void dragMovesKeepTheClipboard() {
        QApplication::clipboard()->setText(QStringLiteral("USER TEXT"));
        // Each drag reloads the text, selects "CD" at offsets 3 to 5, presses inside it and
        // releases over cell to with the given modifiers.
        auto drag = [this](int from, int to, Qt::KeyboardModifiers mods) {
            Load("AB CD EF");
            ed->buffer().markx = 3;
            ed->buffer().curx = 5;
            ed->RepaintAll();
            Mouse(QEvent::MouseButtonPress, CellPoint(0, from), Qt::LeftButton, Qt::LeftButton);
            Mouse(QEvent::MouseButtonRelease, CellPoint(0, to), Qt::LeftButton, Qt::NoButton, mods);
        };
        // Moving "CD" out leaves two adjacent spaces behind, hence "CDAB  EF" and, when dropped at
        // the end, "AB  EFCD"; with Ctrl the original stays and a copy is inserted.
        drag(4, 0, Qt::NoModifier); // moved in front
        QCOMPARE(Text(), std::string("CDAB  EF"));
        drag(4, 8, Qt::NoModifier); // moved behind
        QCOMPARE(Text(), std::string("AB  EFCD"));
        drag(4, 0, Qt::ControlModifier); // copied
        QCOMPARE(Text(), std::string("CDAB CD EF"));
        const QMimeData* m = QApplication::clipboard()->mimeData();
        QCOMPARE(m->text(), QStringLiteral("USER TEXT"));
        QVERIFY(!m->hasFormat(TTextEditorLF::clipformat));
    }

    // Each row is a typed text holding a character with no Latin-1 byte and the code point the
    // refusal message must name, including one outside the BMP and one between valid characters.
    void charactersWithoutALatin1ByteAreRefused_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named");
        QTest::newRow("euro") << QString::fromUtf8("€") << QStringLiteral("U+20AC");
        QTest::newRow("o double acute") << QString::fromUtf8("ő") << QStringLiteral("U+0151");
        QTest::newRow("outside the BMP") << QString::fromUtf8("😀") << QStringLiteral("U+1F600");
        QTest::newRow("inside a text") << QString::fromUtf8("X€Y") << QStringLiteral("U+20AC");
    }
    void charactersWithoutALatin1ByteAreRefused() {
        QFETCH(QString, typed);
        QFETCH(QString, named);
        QStatusBar* bar = window->statusBar();
        ed->SetInfoStatusBar(bar);
        Load("G1 ");
        ed->buffer().curx = ed->buffer().markx = 3;
        // typed: one key press carrying the whole text, as an input method sends it
        QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QApplication::sendEvent(ed, &e);
        // The whole key text is refused, so even the "X" of "X€Y" is not inserted.
        QCOMPARE(Text(), std::string("G1 "));
        QVERIFY2(bar->currentMessage().contains(named), qPrintable(bar->currentMessage()));
        bar->clearMessage();
        // pasted: refused as a whole, naming the first such character
        QApplication::clipboard()->setText("G0 " + typed + QString::fromUtf8(" ő"));
        // The pasted text contains two refused characters; the message must name the one from
        // typed, since it comes first.
        Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Text(), std::string("G1 "));
        QVERIFY2(bar->currentMessage().contains(named), qPrintable(bar->currentMessage()));
        // Latin-1 characters still go in as their byte
        TypeText(QString::fromUtf8("ä"));
        QApplication::clipboard()->setText(QString::fromUtf8("ß"));
        Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Text(), std::string("G1 \xe4\xdf"));
    }

    // Return must insert the line end the document already uses; a new empty document uses CR LF.
    void returnWritesTheDocumentsLineEnd_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("lineend");
        QTest::newRow("LF") << QByteArray("G1\nG2") << QByteArray("\n");
        QTest::newRow("CR LF") << QByteArray("G1\r\nG2") << QByteArray("\r\n");
        QTest::newRow("CR") << QByteArray("G1\rG2") << QByteArray("\r");
        QTest::newRow("new document") << QByteArray("") << QByteArray("\r\n");
    }
    void returnWritesTheDocumentsLineEnd() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, lineend);
        Load(text.toStdString());
        Key(Qt::Key_End, Qt::ControlModifier);
        Key(Qt::Key_Return);
        TypeText("M30");
        Key(Qt::Key_Enter);
        // Both Return and keypad Enter must produce the same line end around "M30".
        QCOMPARE(QByteArray::fromStdString(Text()), text + lineend + "M30" + lineend);
    }

    // With Ctrl held at release the drag copies, so "AB" is appended and the original stays.
    void dragWithCtrlCopiesAndALargePasteShowsTheCaret() {
        Load("AB CD");
        ed->buffer().markx = 0;
        ed->buffer().curx = 2;
        ed->RepaintAll();
        Mouse(QEvent::MouseButtonPress, CellPoint(0, 1), Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, CellPoint(0, 5), Qt::LeftButton, Qt::NoButton,
              Qt::ControlModifier);
        QCOMPARE(Text(), std::string("AB CDAB"));
        std::string big;
        for (int i = 0; i < 2000; ++i)
            big += "N" + std::to_string(i) + " G1\r\n";
        // fromLatin1 maps each byte to one character, so the paste adds exactly big.size() bytes
        // to the 7 already there.
        QApplication::clipboard()->setText(QString::fromLatin1(big.data(), qsizetype(big.size())));
        Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(std::int64_t(Text().size()), std::int64_t(7 + big.size()));
        // After the large paste the view must have scrolled (posy above 0) and the caret rectangle
        // must lie inside it.
        QVERIFY(ed->caretRect().top() >= 0);
        QVERIFY(ed->buffer().posy > 0);
    }

    // About 3 MB of 18-byte lines opened from a file; LoadedBytes stays 0 after opening and after
    // the jump to the end, and row 1 starts at offset 18.
    void openingABigFileReadsOnlyTheShownWindow() {
        TTempDir dir;
        std::string text;
        while (text.size() < 3'000'000)
            text += "N10 G1 X1.5 Y2.5\r\n";
        WriteFile(dir.File("big.nc"), text);
        QVERIFY(ed->OpenFileWithName(QString::fromStdString(dir.File("big.nc"))));
        QCOMPARE(ed->buffer().memory().LoadedBytes(), std::int64_t(0));
        QCOMPARE(ed->cell(1, 0) - 1, std::int64_t(18));
        // The laid-out range stays below maxbuf even though the file is far larger.
        QVERIFY(ed->lay.maxshowedpos < TTextEditorLF::maxbuf);
        Key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(Caret(), std::int64_t(text.size()));
        QVERIFY(ed->caretRect().top() >= 0);
        QVERIFY(ed->buffer().memory().LoadedBytes() == 0);
    }

    // Dragging from cell 4 to cell 8 selects from 4 to 8; a double click on cell 5 selects just
    // the word "G01", 4 to 7.
    void dragSelectsAndDoubleClickSelectsAWord() {
        Load("N10 G01 X5");
        Mouse(QEvent::MouseButtonPress, CellPoint(0, 4), Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, CellPoint(0, 8), Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, CellPoint(0, 8), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(Anchor(), 4);
        QCOMPARE(Caret(), 8);
        QTest::mouseDClick(ed->viewport(), Qt::LeftButton, {}, CellPoint(0, 5));
        QCOMPARE(Anchor(), 4);
        QCOMPARE(Caret(), 7);
    }

    // Without a selection a right click moves the caret to the clicked cell, and with text on the
    // clipboard only the fourth of the five actions is enabled.
    void contextMenuEnablesWhatApplies() {
        QApplication::clipboard()->setText("G0");
        Load("N10 G01");
        QTest::mouseClick(ed->viewport(), Qt::RightButton, {}, CellPoint(0, 2));
        QCOMPARE(Caret(), 2);
        const auto items = ed->contextMenu()->actions();
        QCOMPARE(items.size(), 5);
        QCOMPARE(items[0]->text(), QString("Ausschneiden"));
        QList<bool> enabled;
        for (QAction* a : items)
            enabled << a->isEnabled();
        QCOMPARE(enabled, (QList<bool>{false, false, false, true, false}));
        ed->contextMenu()->close();
        // After clearing the clipboard and selecting 0 to 2, a right click elsewhere keeps the
        // caret and selection, and the enabled states flip: every action but the fourth.
        QApplication::clipboard()->clear();
        ed->buffer().markx = 0;
        ed->RepaintAll();
        QTest::mouseClick(ed->viewport(), Qt::RightButton, {}, CellPoint(0, 5));
        QCOMPARE(Caret(), 2); // a selection stays
        enabled.clear();
        for (QAction* a : items)
            enabled << a->isEnabled();
        QCOMPARE(enabled, (QList<bool>{true, true, true, false, true}));
        ed->contextMenu()->close();
    }

    // The private clipboard format is a four-byte count, low byte first, here 3, followed by the
    // bytes themselves, so NULs survive a copy and paste that plain text cannot carry.
    void clipboardPrivateFormatCarriesNulBytes() {
        Load(std::string("A\0B", 3));
        Key(Qt::Key_A, Qt::ControlModifier);
        Key(Qt::Key_K, Qt::ControlModifier);
        const QMimeData* m = QApplication::clipboard()->mimeData();
        QVERIFY(m && m->hasFormat(TTextEditorLF::clipformat));
        QCOMPARE(m->data(TTextEditorLF::clipformat), QByteArray("\x03\0\0\0A\0B", 7));
        Key(Qt::Key_End, Qt::ControlModifier);
        Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Text(), std::string("A\0BA\0B", 6));
        Key(Qt::Key_A, Qt::ControlModifier);
        // As plain text only the part before the first NUL is copied, but CanPaste stays true.
        Key(Qt::Key_C, Qt::ControlModifier); // as text: up to the first NUL
        QCOMPARE(QApplication::clipboard()->text(), QString("A"));
        QVERIFY(ed->CanPaste());
        // a private block that claims more bytes than it holds pastes what is there
        auto data = std::make_unique<QMimeData>();
        // The count here is far above the two bytes that follow, and pasting must take just those
        // two bytes.
        data->setData(TTextEditorLF::clipformat, QByteArray("\xff\xff\0\0XY", 6));
        QApplication::clipboard()->setMimeData(data.release());
        Load("");
        Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Text(), std::string("XY"));
    }

    void wheelScrollsByLines() {
        std::string text;
        for (int i = 0; i < 100; ++i)
            text += "N" + std::to_string(i) + "\r\n";
        Load(text);
        // One wheel notch downwards is an angle delta of -120; 100 lines of 4 bytes each, "N0\r\n"
        // to "N9\r\n", lie at the top, so three lines move posy to 12.
        QWheelEvent down(QPointF(50, 50), ed->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                         QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(ed->viewport(), &down);
        // a notch of 120 gives three steps of 30 (a step needs more than 30): three lines
        QCOMPARE(ed->buffer().posy, std::int64_t(3 * 4));
        QWheelEvent up(QPointF(50, 50), ed->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                       QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(ed->viewport(), &up); // the rest -30 + 120: two lines back
        QCOMPARE(ed->buffer().posy, std::int64_t(4));
    }

    // A copy of the first painted row is taken so the test can show that scrolling changes it and
    // scrolling back restores it pixel for pixel.
    void downKeyScrollsAndTheImageFollows() {
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += "N" + std::to_string(i) + "\r\n";
        Load(text);
        const QImage firstrow = ed->image().copy(0, ed->sy, 100, ed->hei);
        for (int i = 0; i < 60; ++i) {
            Key(Qt::Key_Down);
            // Each Down must keep the caret in view, so the view scrolls once the caret passes the
            // last shown row.
            QVERIFY(ed->lay.pxfound); // the caret stays in view
        }
        QVERIFY(ed->buffer().posy > 0);
        // After scrolling, the cell at the caret's row and column 0 must show the caret's own
        // offset.
        QCOMPARE(ed->cell(ed->lay.py, 0) - 1, Caret());
        QVERIFY(ed->image().copy(0, ed->sy, 100, ed->hei) != firstrow);
        for (int i = 0; i < 60; ++i)
            Key(Qt::Key_Up);
        QCOMPARE(Caret(), 0);
        QCOMPARE(ed->buffer().posy, 0);
        QVERIFY(ed->image().copy(0, ed->sy, 100, ed->hei) == firstrow);
        Key(Qt::Key_PageDown);
        QVERIFY(ed->buffer().posy > 0);
        Key(Qt::Key_PageUp);
        QCOMPARE(ed->buffer().posy, 0);
    }

    // 500 lines of 10 bytes each, so posy, a byte offset, is always a multiple of 10 and the last
    // line starts at 4990.
    void scrollBarsMoveTheView() {
        std::string text;
        for (int i = 0; i < 500; ++i)
            text += "N" + std::to_string(1000 + i) + " X1\r\n"; // 10 bytes a line
        Load(text);
        ed->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(ed->buffer().posy, std::int64_t(4990)); // start of the last line
        ed->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(ed->buffer().posy, std::int64_t(4980));
        // Dragging the slider to 32768 must land on a line start close to offset 2500, the middle
        // of the text.
        ed->verticalScrollBar()->setSliderPosition(32768);
        ed->verticalScrollBar()->triggerAction(QAbstractSlider::SliderMove);
        QCOMPARE(ed->buffer().posy % 10, 0); // always a line start
        QVERIFY(qAbs(ed->buffer().posy - 2500) <= 10);
        ed->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(ed->buffer().posy, std::int64_t(0));
        // A horizontal page step moves the view by 8 columns and leaves the caret at 0 outside it,
        // without scrolling back; the maximum is lay.pw - 1.
        ed->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(ed->buffer().posx, std::int64_t(8));
        QCOMPARE(ed->buffer().curx, std::int64_t(0)); // the caret does not pull the view back
        ed->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(ed->buffer().posx, std::int64_t(ed->lay.pw - 1));
    }

    void eventsCaptionAndMargin() {
        // The spies count OnLineChange and OnChange emissions from this point on.
        QSignalSpy lines(ed, &TTextEditorLF::OnLineChange);
        QSignalSpy changes(ed, &TTextEditorLF::OnChange);
        ed->SetOwnerWindow(window.get());
        Load("N1\r\nN2");
        QVERIFY(changes.count() >= 2); // the new document and the insertion
        // A new unsaved document shows a default file name with "*" after the window's own title.
        QCOMPARE(window->windowTitle(), QString("Orvantis - [unbenannt.txt*]"));
        Key(Qt::Key_Down);
        QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, CellPoint(0, 1));
        // Down and the click back on row 0 each change the line, giving exactly two signals.
        QCOMPARE(lines.count(), 2);
        // With the flag set, the title falls back to the window's own name and typing no longer
        // adds the file part.
        ed->setdonotsetcaption0(true);
        QCOMPARE(window->windowTitle(), QString("Orvantis"));
        QTest::keyClicks(ed, "x");
        QCOMPARE(window->windowTitle(), QString("Orvantis"));
        // The left bar shifts the text origin to 35 pixels; "X" typed at offset 1 made the text
        // "NX1\r\nN2", so row 1, column 1 is offset 5 + 1 = 6.
        ed->SetLeftBar(true);
        QCOMPARE(ed->sx, 35);
        QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, CellPoint(1, 1));
        QCOMPARE(Caret(), std::int64_t(6));
    }

    void goToAndSearchThroughTheModalDialogs() {
        std::string text;
        for (int i = 0; i < 10; ++i)
            text += "N1000 G1 X5\r\n"; // 13 bytes a line
        // Ten lines of 13 bytes, so line k starts at 13k and "G01" starts at 130.
        Load(text + "G01");
        ed->posform()->Edit1->setText("1A");
        ed->posform()->HexCheck->setChecked(true);
        // The zero-delay timer accepts the modal dialog once its event loop runs; without it the
        // call below would wait for a user.
        QTimer::singleShot(0, ed->posform(), &QDialog::accept);
        ed->AnPositionspringen();
        QCOMPARE(Caret(), std::int64_t(26));
        QCOMPARE(ed->buffer().posy, std::int64_t(26));
        ed->posform()->HexCheck->setChecked(false);
        ed->posform()->Edit1->setText("abc");
        QTimer::singleShot(0, ed->posform(), &QDialog::accept);
        // "abc" is not a number when hex is off, so the caret stays at 26 and a message is
        // reported.
        ed->AnPositionspringen();
        QCOMPARE(Caret(), std::int64_t(26));
        QCOMPARE(messages.back().text, QString::fromUtf8("Die Position ist kein gültige Zahl."));
        ed->searchform()->Edit1->setText("g01");
        QTimer::singleShot(0, ed->searchform(), &QDialog::accept);
        // "g01" finds "G01", so the search ignores case here; the selection is 130 to 133 and the
        // view starts at that line.
        ed->Suchen();
        QCOMPARE(Anchor(), std::int64_t(130));
        QCOMPARE(Caret(), std::int64_t(133));
        QCOMPARE(ed->buffer().posy, std::int64_t(130)); // the view starts with the line
        QVERIFY(ed->caretRect().top() >= 0);
    }

    // The text is 11 + 5 = 16 bytes; in a 1 by 1 editor the keys, a typed "a" and a click must
    // still work, leaving 17 bytes.
    void tinyWindowSurvivesInput() {
        Load("N10 G1 X5\r\nN20\r\n");
        window->resize(30, 20);
        ed->resize(1, 1);
        for (int key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_End, Qt::Key_PageDown, Qt::Key_PageUp,
                        Qt::Key_Left, Qt::Key_Up, Qt::Key_Home})
            Key(key);
        QTest::keyClicks(ed, "a");
        QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, QPoint(0, 0));
        QCOMPARE(ed->buffer().size(), std::int64_t(17));
    }

    // Saving over the open file must leave only that file in the directory, clear the changed mark
    // in the title and keep the undo list, so Ctrl+Z still restores the text as opened.
    void savingOverTheOpenFileKeepsUndoHistory() {
        TTempDir dir;
        WriteFile(dir.File("p.nc"), "G0 X0\r\n");
        QVERIFY(ed->OpenFileWithName(QString::fromStdString(dir.File("p.nc"))));
        QCOMPARE(window->windowTitle(), QString("Orvantis - [p.nc]"));
        QTest::keyClicks(ed, "n5 ");
        QCOMPARE(window->windowTitle(), QString("Orvantis - [p.nc*]"));
        QVERIFY(ed->SaveAsFile(QString::fromStdString(dir.File("p.nc"))));
        QCOMPARE(ReadFile(dir.File("p.nc")), std::string("N5 G0 X0\r\n"));
        QCOMPARE(dir.Entries(), std::vector<std::string>{"p.nc"});
        QCOMPARE(window->windowTitle(), QString("Orvantis - [p.nc]"));
        QVERIFY(!ed->changed());
        QVERIFY(ed->CanUndo());
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Text(), std::string("G0 X0\r\n"));
        QVERIFY(messages.empty());
    }

    // The first save fails because its directory does not exist, the second because the file limit
    // of 8 KiB is below the 20000 bytes to write; each failure must report a message and leave the
    // file, the directory and the edited text as they were.
    void failedSavesLoseNothing() {
        TTempDir dir;
        const std::string original(20000, 'X');
        WriteFile(dir.File("p.nc"), original);
        QVERIFY(ed->OpenFileWithName(QString::fromStdString(dir.File("p.nc"))));
        QTest::keyClicks(ed, "n1");
        QVERIFY(!ed->SaveAsFile(QString::fromStdString(dir.File("missing/p.nc"))));
        // a full disk: no file may grow beyond 8 KiB
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignored, the
        // write fails instead and the editor sees an error.
        auto oldhandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 8192;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const bool saved = ed->SaveAsFile(QString::fromStdString(dir.File("p.nc")));
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldhandler);
        QVERIFY(!saved);
        QCOMPARE(messages.size(), std::size_t(2));
        for (const Message& m : messages)
            QCOMPARE(m.text, QString::fromUtf8("Die Datei konnte nicht erzeugt werden!"));
        QVERIFY(ReadFile(dir.File("p.nc")) == original);
        QCOMPARE(dir.Entries(), std::vector<std::string>{"p.nc"});
        QVERIFY(ed->changed());
        QCOMPARE(Text(), "N1" + original);
    }

    // The first hook prefixes "T:", the second wraps it to record each string asked for, so the
    // test can count that InitTranslation requests 19 distinct texts and see the result in the
    // menu and messages.
    void openFailureShowsTranslatedText() {
        ed->OnNeedTranslation = [](const QString& s, QString& r) { r = "T:" + s; };
        QSet<QString> asked;
        auto counting = ed->OnNeedTranslation;
        ed->OnNeedTranslation = [&asked, counting](const QString& s, QString& r) {
            asked.insert(s);
            counting(s, r);
        };
        ed->InitTranslation();
        QCOMPARE(asked.size(), 19);
        QVERIFY(asked.contains(QString::fromUtf8("Die Position ist kein gültige Zahl.")));
        QCOMPARE(ed->contextMenu()->actions()[1]->text(), QString("T:Kopieren"));
        // A failed open must report the translated text once, leave an empty document and report
        // no file as opened.
        QVERIFY(!ed->OpenFileWithName("/no/such/file.nc"));
        QCOMPARE(messages.size(), std::size_t(1));
        QCOMPARE(messages[0].text, QString::fromUtf8("T:Die Datei konnte nicht geöffnet werden!"));
        QCOMPARE(ed->buffer().size(), std::int64_t(0));
        QVERIFY(!ed->FileOpened());
    }

    // Weitersuchen uses the text already set in the search form without showing it: the first call
    // selects "G01" at 4 to 7, the second finds nothing after it and reports a message with its
    // caption.
    void searchDialogsDriveTheSearch() {
        Load("N10 G01 X5");
        ed->searchform()->Edit1->setText("g01");
        ed->Weitersuchen();
        QCOMPARE(Anchor(), 4);
        QCOMPARE(Caret(), 7);
        ed->Weitersuchen();
        QCOMPARE(messages.size(), std::size_t(1));
        QCOMPARE(messages[0].text,
                 QString::fromUtf8("Die Zeichenkette konnte nicht gefunden werden."));
        QCOMPARE(messages[0].caption, QString("Suchen"));
        ed->searchform()->HexCheck->setChecked(true);
        ed->searchform()->StartBegCheck->setChecked(true);
        ed->searchform()->Edit1->setText("4G");
        // In hex mode "G" is not a hex digit, so the search is refused with a message and the
        // start-from-beginning box is cleared.
        ed->Weitersuchen();
        QVERIFY(!ed->searchform()->StartBegCheck->isChecked());
        QCOMPARE(messages[1].text, QString::fromUtf8("Ungültiges Zeichen für den HEX-Modus: \"G\" "
                                                     "(0-9; A-F sind erlaubt)"));
        ed->searchrepform()->Edit1->setText("X");
        ed->searchrepform()->Edit2->setText("XX");
        ed->searchrepform()->RepAllCheck->setChecked(true);
        ed->searchrepform()->StartBegCheck->setChecked(true);
        // Replacing "X" with "XX" everywhere yields one replacement, so the inserted "XX" is not
        // searched again.
        ed->WeiterSuchenundErsetzen();
        QCOMPARE(Text(), std::string("N10 G01 XX5"));
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TextEditorTest)
#include "TextEditorTest.moc"
