// The Export dialog on a display with a window manager, over a folder of pictures: every text of
// its file list (names, sizes, types, dates) fits its column whole, with the columns side by side
// in the list's width, as the user reads them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <cstdlib>

#include <string>
#include <vector>

#include "platform/file_dialog.h"
#include "platform/picture.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"

namespace {

TEST(FileDialog, TheExportDialogsColumnsShowTheirTextsWhole) {
  const std::string dir = testsupport::ScratchDir("export-columns");
  // Pictures of several kinds and sizes (13 KiB among them), made by ImageMagick, and a folder.
  ASSERT_EQ(std::system(("cd '" + dir + "' && convert -size 120x120 plasma:fractal shot.png && "
                         "convert -size 64x64 xc:red anim.gif && convert -size 300x200 gradient: photo.jpeg && "
                         "convert -size 40x40 xc:blue picture.tiff && convert -size 40x40 xc:green old.bmp && "
                         "mkdir Exports")
                            .c_str()),
            0)
      << "ImageMagick convert";
  std::vector<std::string> cut;
  std::vector<std::string> typesSeen;
  int filter = 0;
  QTimer look;
  look.setInterval(50);
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    // As the user goes to the folder and picks each type in turn.
    if (QDir(dialog->directory()).absolutePath() != QDir(QString::fromStdString(dir)).absolutePath()) {
      dialog->setDirectory(QString::fromStdString(dir));
      return;
    }
    const QStringList filters = dialog->nameFilters();
    if (filter >= filters.size()) {
      look.stop();
      testsupport::ShellOutput("xdotool key Escape");
      return;
    }
    if (dialog->selectedNameFilter() != filters[filter]) {
      dialog->selectNameFilter(filters[filter]);
      return;
    }
    auto* view = dialog->findChild<QTreeView*>("treeView");
    if (!view || !view->isVisible()) return;
    const QModelIndex root = view->rootIndex();
    QAbstractItemModel* model = view->model();
    // The folder, and the picture of the type (none for PSD), once the folder has been read.
    const int shown = filters[filter].startsWith("PSD") ? 1 : 2;
    if (model->rowCount(root) != shown) return;
    const QFontMetrics fm(view->font());
    // The item view leaves this much room on either side of a cell's text.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int listWidth = view->viewport()->width();
    for (int row = 0; row < shown; ++row) {
      for (int column = 0; column < model->columnCount(root); ++column) {
        const QModelIndex index = model->index(row, column, root);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (column == 2) typesSeen.push_back(text.toStdString());
        QRect cell = view->visualRect(index);
        if (column == 0) cell.setLeft(cell.left() + view->iconSize().width() + margin);  // the icon first
        if (fm.horizontalAdvance(text) + 2 * margin > cell.width() || cell.right() >= listWidth)
          cut.push_back(text.toStdString() + " (" + std::to_string(fm.horizontalAdvance(text)) + " px in " +
                        std::to_string(cell.width()) + " px at " + std::to_string(cell.left()) + " of " +
                        std::to_string(listWidth) + ")");
      }
    }
    ++filter;
  });
  look.start();
  platform::ExportPicture(*windowtest::Solid(8, 8, 0xFF0000), "shot", platform::PictureFormat::PNG,
                          [](const platform::Picture&, platform::PictureFormat) { return std::string(); });
  look.stop();
  ASSERT_EQ(filter, 6) << "the Export dialog did not show every type's files";
  EXPECT_EQ(typesSeen.size(), 11u) << ::testing::PrintToString(typesSeen);
  EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
}

}  // namespace
