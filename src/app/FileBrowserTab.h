#pragma once
// A file-browser tab: favourite folders on top, a folder tree beside a filtered file list
// below. Activating a file adds its folder to the favourites and reports the file.

#include "app/SettingsFiles.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QFileSystemModel;
class QListView;
class QTreeView;
class QTreeWidget;

class TFileBrowserTab : public QWidget {
    Q_OBJECT
public:
    /// `listFile`: where the favourite folders are kept (read now, rewritten on change).
    TFileBrowserTab(const QString& caption, const QStringList& nameFilters, const QString& listFile,
                    QWidget* parent = nullptr);

    /// Adds `folder` at the top of the favourites (an equal entry moves there).
    void AddToPrefFolders(const QString& folder);
    const TFolderList& folders() const { return folders_; }
    QTreeWidget* favouriteList() const { return list_; }
    /// Shows `folder` in the tree and its files in the list.
    void OpenFolder(const QString& folder);
    QString currentFolder() const { return current_; }
    /// Reports the file at `path` as activated, as a double click on it does.
    void ActivateFile(const QString& path);

    void DeleteSelectedEntry(); ///< "Eintrag löschen"
    void ClearList();           ///< "Liste leeren"

signals:
    void fileActivated(const QString& path);

private:
    void ShowFolders();
    void WriteList();

    TFolderList folders_;
    QString listFile_;
    QString current_;
    QTreeWidget* list_;
    QFileSystemModel* dirs_;
    QFileSystemModel* files_;
    QTreeView* tree_;
    QListView* fileList_;
};
