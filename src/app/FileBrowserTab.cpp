/*
 * Builds the browser tab: a bold caption above a vertical splitter holding the favourites list
 * and, below it, a horizontal splitter with a folders-only tree and a name-filtered file list. The
 * favourites live in a TFolderList. It is read from listFile_ at construction and written back
 * after each change, and ShowFolders rebuilds the list widget from it every time. OpenFolder is
 * the one place that moves both views. It is called from the tree, the file list, the favourites
 * and, at start, for the first favourite. Activating a file stores its folder as a favourite
 * before fileActivated is emitted.
 */
#include "app/FileBrowserTab.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

TFileBrowserTab::TFileBrowserTab(const QString& caption, const QStringList& nameFilters,
                                 const QString& listFile, QWidget* parent)
    : QWidget(parent), listFile_(listFile) {
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(caption, this);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    layout->addWidget(header);

    auto* split = new QSplitter(Qt::Vertical, this);
    list_ = new QTreeWidget(split);
    list_->setColumnCount(1);
    list_->setHeaderLabels({QStringLiteral("Lieblingsordner:")});
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* lower = new QSplitter(Qt::Horizontal, split);
    dirs_ = new QFileSystemModel(this);
    // The tree model holds only directories and drives, rooted at the file system root.
    dirs_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    dirs_->setRootPath(QDir::rootPath());
    tree_ = new QTreeView(lower);
    tree_->setModel(dirs_);
    // Only the name column stays visible.
    for (int c = 1; c < dirs_->columnCount(); ++c)
        tree_->hideColumn(c);
    tree_->header()->hide();

    files_ = new QFileSystemModel(this);
    files_->setFilter(QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot);
    files_->setNameFilters(nameFilters);
    // Files that fail the filters are hidden rather than greyed. Folders still appear, so one can
    // descend into them.
    files_->setNameFilterDisables(false);
    fileList_ = new QListView(lower);
    fileList_->setModel(files_);
    // With these stretch factors, extra space goes to the file list and to the lower half.
    lower->setStretchFactor(1, 2);
    split->setStretchFactor(1, 3);
    layout->addWidget(split, 1);

    // OpenFolder sets the tree's current index only when it differs, so this handler does not run
    // again for the same folder.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { OpenFolder(dirs_->filePath(index)); });
    connect(fileList_, &QListView::activated, this, [this](const QModelIndex& index) {
        const QString path = files_->filePath(index);
        // A folder in the file list is entered; a file is activated.
        if (QFileInfo(path).isDir())
            OpenFolder(path);
        else
            ActivateFile(path);
    });
    connect(list_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { OpenFolder(item->text(0)); });
    // exec returns null when the menu is dismissed, and then neither action runs.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* remove = menu.addAction(QStringLiteral("Eintrag löschen"));
        QAction* clear = menu.addAction(QStringLiteral("Liste leeren"));
        QAction* chosen = menu.exec(list_->viewport()->mapToGlobal(at));
        if (chosen == remove) DeleteSelectedEntry();
        if (chosen == clear) ClearList();
    });

    std::string bytes;
    // The list is parsed only when its file could be read; otherwise the favourites start empty.
    if (ReadSettingsFile(QFile::encodeName(listFile_).toStdString(), bytes)) folders_.Parse(bytes);
    ShowFolders();
    if (!folders_.entries().empty())
        OpenFolder(QFile::decodeName(folders_.entries().front().c_str()));
}

void TFileBrowserTab::ShowFolders() {
    list_->clear();
    for (const auto& f : folders_.entries()) {
        // Entries are kept in the file system's 8-bit encoding, and decodeName turns them back
        // into text.
        auto* item = new QTreeWidgetItem(list_, {QFile::decodeName(f.c_str())});
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    }
}

void TFileBrowserTab::WriteList() {
    // A list that cannot be written is skipped without a message.
    WriteSettingsFile(QFile::encodeName(listFile_).toStdString(), folders_.Serialize());
}

void TFileBrowserTab::AddToPrefFolders(const QString& folder) {
    // folders_.Add puts the folder first, then the widget and the file are refreshed.
    folders_.Add(QFile::encodeName(folder).toStdString());
    ShowFolders();
    WriteList();
}

void TFileBrowserTab::DeleteSelectedEntry() {
    // The row is -1 when no entry is current.
    const int row = list_->currentIndex().row();
    if (row < 0) return;
    folders_.Remove(std::size_t(row));
    ShowFolders();
    WriteList();
}

void TFileBrowserTab::ClearList() {
    if (list_->currentIndex().row() < 0) return; // acts only on a selected entry
    folders_.Clear();
    ShowFolders();
    WriteList();
}

void TFileBrowserTab::OpenFolder(const QString& folder) {
    // A path that is not an existing directory, such as a favourite deleted since, is ignored.
    if (!QFileInfo(folder).isDir()) return;
    current_ = QDir(folder).absolutePath();
    const QModelIndex dir = dirs_->index(current_);
    if (tree_->currentIndex() != dir) {
        tree_->setCurrentIndex(dir);
        tree_->scrollTo(dir);
    }
    // setRootPath starts the model on the folder and returns its index, which becomes the list's
    // root.
    fileList_->setRootIndex(files_->setRootPath(current_));
}

void TFileBrowserTab::ActivateFile(const QString& path) {
    QString folder = QFileInfo(path).absolutePath();
    // The favourite gets a trailing slash, e.g. "/home/x/a.cnc" gives "/home/x/".
    if (!folder.endsWith('/')) folder += '/';
    AddToPrefFolders(folder);
    emit fileActivated(path);
}
