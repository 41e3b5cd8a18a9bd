#include "app/DxfConversion.h"

#include "app/FormStorage.h"
#include "cam/CamGCode.h"
#include "common/AtomicFile.h"
#include "dxf/DxfGCode.h"
#include "dxf/DxfMessages.h"
#include "dxfui/DXFMainUnit.h"
#include "dxfui/DxfEditUi.h"
#include "dxfui/DxfOrderPanel.h"
#include "dxfui/DxfPageForms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

namespace {

TDXFMainForm* DxfWindow(QWidget& main) {
    auto* form =
        main.findChild<TDXFMainForm*>(QStringLiteral("DXFMainForm"), Qt::FindDirectChildrenOnly);
    if (!form) {
        form = new TDXFMainForm(&main);
        form->setWindowFlag(Qt::Window);
    }
    return form;
}

/// Writes the program under the name the conversion uses and opens it; when that fails, the
/// fallback names: "tempout0.cnc" and "tempout1.cnc" when "tempout.cnc" exists, else
/// "tempout.cnc" once more. Empty when every attempt failed (`last` names the last one).
QString SaveAndOpen(TDxfConversionHost& main, const QString& folder, const std::string& text,
                    QString& last) {
    const QString first = folder + QStringLiteral("tempout.cnc");
    QStringList names{first};
    if (QFileInfo::exists(first))
        names << folder + QStringLiteral("tempout0.cnc") << folder + QStringLiteral("tempout1.cnc");
    else
        names << first;
    for (const QString& name : names) {
        last = name;
        if (WriteFileAtomically(QFile::encodeName(name).toStdString(), text) != TWriteResult::Ok)
            continue;
        if (main.OpenFileWithName(name)) return name;
    }
    return {};
}

/// The page dialog's values are kept with the program's other settings.
void KeepPageSettings(TDXFMainForm& form, QString folder) {
    TDxfPageUi* page = form.editUi()->pageUi();
    if (!page || page->storage) return;
    if (!folder.isEmpty() && !folder.endsWith('/')) folder += '/';
    const QString ini = folder + QStringLiteral("orvantis.ini");
    page->storage = [ini](QObject* druckenForm, bool save) {
        QSettings settings(ini, QSettings::IniFormat);
        const TFormStorage storage(druckenForm, QStringLiteral("DruckenForm"),
                                   {QStringLiteral("XOffsetEd.Value"),
                                    QStringLiteral("YOffsetEd.Value"),
                                    QStringLiteral("RandEd.Value"), QStringLiteral("UnitsEd.Value"),
                                    QStringLiteral("mmEd.Value")});
        if (save) {
            storage.Save(settings);
            settings.sync();
        } else {
            storage.Restore(settings);
        }
    };
}

} // namespace

bool OpentheDXFnow(TDxfConversionHost& main, const QString& file, const QString& settingsFolder) {
    TDXFMainForm* form = DxfWindow(main.HostWidget());
    KeepPageSettings(*form, settingsFolder);
    if (!form->OpenFile(file)) return false;
    if (!RunDxfWindowModal(form, main.ConversionOptions().optimizeorder)) return false;

    const TDxfGCodeOptions options = main.ConversionOptions();
    bool cut = false;
    std::string text;
    bool byObject = false; // the order list gave an object an operation of its own
    for (std::int32_t k = 0; k < form->document().anzpoly; ++k)
        byObject = byObject || form->document().polys[std::size_t(k)].camop != 0;
    if (IsCamOperation(options.operation) || !options.layersettings.empty() || byObject) {
        // Milling beside the contours: what it cannot do with these options is said first
        // (as for any milling operation, also where the tab says "auf der Linie").
        TDxfGCodeOptions check = options;
        if (check.operation == "on") check.operation = "outside";
        if (const std::string problem = CamOptionsProblem(check); !problem.empty()) {
            QMessageBox::warning(&main.HostWidget(), QString(), QString::fromStdString(problem));
            return false;
        }
        TCamProgram prog = MakeCamGCode(form->document(), form->view().tab, options);
        cut = prog.cut;
        text = std::move(prog.text);
        if (!prog.messages.empty()) {
            // The first twenty, and how many more: a drawing may give thousands.
            QString list;
            const std::size_t shown = std::min<std::size_t>(prog.messages.size(), 20);
            for (std::size_t i = 0; i < shown; ++i)
                list += QString::fromStdString(prog.messages[i]) + '\n';
            if (prog.messages.size() > shown)
                list += QStringLiteral("... (%1 weitere)").arg(prog.messages.size() - shown);
            QMessageBox::information(&main.HostWidget(), QString(), list.trimmed());
        }
    } else {
        text = MakeDxfGCodeText(form->document(), form->view().tab, options, nullptr, &cut);
    }
    if (!cut) {
        // A program of header lines only would replace the editor's for nothing.
        QMessageBox::information(&main.HostWidget(), QString(),
                                 QString::fromStdString(NothingToCutText()));
        return false;
    }
    // The editor's program is replaced: its unsaved changes get the usual question first.
    if (!main.AskToSave()) return false;

    QString folder = settingsFolder;
    if (!folder.isEmpty() && !folder.endsWith('/')) folder += '/';
    QDir().mkpath(folder);
    QString last;
    if (SaveAndOpen(main, folder, text, last).isEmpty()) {
        QMessageBox::critical(&main.HostWidget(), QString(),
                              QStringLiteral("Das erzeugte G-Code Programm konnte nicht "
                                             "gespeichert werden: ") +
                                  last);
        return false;
    }
    main.ShowConvertedProgram(options);
    if (options.autosave && !options.autosavename.empty())
        main.AutoSaveAs(QFile::decodeName(options.autosavename.c_str()));
    return true;
}
