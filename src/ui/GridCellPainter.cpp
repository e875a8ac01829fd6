#include "ui/GridCellPainter.h"

#include <QPainter>
#include <QTableView>
#include <algorithm>

#include "ui/MnemoCanvasQt.h"
#include "ui/StringGridView.h"

namespace zr::ui {

namespace {

QColor Color(std::uint32_t bbggrr) {
  return MnemoCanvasQt::ToQColor(static_cast<TMnemoColor>(bbggrr));
}

} // namespace

void PaintGridCell(QPainter &painter, const QRect &cell, const QString &text, int mode,
                   std::uint32_t background, std::uint32_t fontColor, int ownWidth) {
  painter.save();
  painter.fillRect(cell, Color(background));
  const QFontMetrics metrics(painter.font());
  // A cut text ends in an ellipsis, so that a part is never read as the whole.
  const int room = cell.width() - GridTextLead(mode) - GridTextMargin;
  painter.setClipRect(cell);
  painter.setPen(Color(fontColor));
  // A text of several lines (a header broken at its blanks) stands as one block, each line placed
  // by the mode.
  const QStringList lines = text.split('\n');
  const int height = metrics.height() * static_cast<int>(lines.size());
  for (qsizetype k = 0; k < lines.size(); ++k) {
    // A line broken after a blank is placed without it.
    const QString line = lines.size() > 1 ? lines[k].trimmed() : lines[k];
    const QString shown = metrics.horizontalAdvance(line) > room
                              ? metrics.elidedText(line, Qt::ElideRight, std::max(room, 0))
                              : line;
    const int width = metrics.horizontalAdvance(shown);
    const GridPoint at = ownWidth > 0 ? GridRunOnOrigin({cell.left(), cell.top(), ownWidth, cell.height()},
                                                        width, height, mode)
                                      : GridTextOrigin({cell.left(), cell.top(), cell.width(), cell.height()},
                                                       width, height, mode);
    painter.drawText(QPoint(at.X, at.Y + static_cast<int>(k) * metrics.height() + metrics.ascent()), shown);
  }
  painter.restore();
}

void PaintGridCell(QPainter &painter, const QRect &cell, const QString &text, const GridCellStyle &style,
                   int ownWidth) {
  painter.save();
  QFont font = painter.font();
  font.setBold(style.Bold);
  painter.setFont(font);
  PaintGridCell(painter, cell, text, style.Mode, style.Background, style.FontColor, ownWidth);
  painter.restore();
}

int GridTextRoom(const QFont &font, const QString &text, bool bold, int mode) {
  QFont f = font;
  f.setBold(bold);
  const QFontMetrics metrics(f);
  const QStringList lines = text.split('\n');
  int widest = 0;
  for (const QString &line : lines)
    widest = std::max(widest, metrics.horizontalAdvance(lines.size() > 1 ? line.trimmed() : line));
  // A text starts 3 pixels in, or at its mode's offset, and keeps 3 clear before the next cell.
  return GridTextLead(mode) + widest + GridTextMargin + 1;
}

GridCellDelegate::GridCellDelegate(GridStyleFn style, QObject *parent)
    : QStyledItemDelegate(parent), Style_(std::move(style)) {}

void GridCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const {
  const std::optional<GridCellStyle> style = Style_(index.column(), index.row());
  if (!style) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // A spanned cell's text keeps its place in its own column and runs on over the others.
  const auto *table = qobject_cast<const QTableView *>(option.widget);
  const int own =
      table && table->columnSpan(index.row(), index.column()) > 1 ? table->columnWidth(index.column()) : 0;
  painter->save();
  painter->setFont(option.font);
  PaintGridCell(*painter, option.rect, index.data(Qt::DisplayRole).toString(), *style, own);
  // The current cell keeps a frame, so the operator sees where a double click lands.
  if (option.state & QStyle::State_HasFocus) {
    painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
  }
  painter->restore();
}

QSize GridCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  if (const std::optional<GridCellStyle> style = Style_(index.column(), index.row()))
    size.setWidth(GridTextRoom(option.font, index.data(Qt::DisplayRole).toString(), style->Bold, style->Mode));
  return size;
}

GridHeaderView::GridHeaderView(GridStyleFn style, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent), Style_(std::move(style)) {
  setSectionsClickable(true);
  setHighlightSections(false);
}

void GridHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const {
  const std::optional<GridCellStyle> style = Style_(logicalIndex, 0);
  if (!style || !model()) {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    return;
  }
  painter->save();
  painter->setFont(font());
  PaintGridCell(*painter, rect, model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString(),
                *style);
  painter->setPen(palette().color(QPalette::Mid));
  painter->drawLine(rect.topRight(), rect.bottomRight());
  painter->drawLine(rect.bottomLeft(), rect.bottomRight());
  painter->restore();
}

QSize GridHeaderView::sectionSizeFromContents(int logicalIndex) const {
  QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
  const std::optional<GridCellStyle> style = Style_(logicalIndex, 0);
  if (style && model())
    size.setWidth(GridTextRoom(font(), model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString(),
                               style->Bold, style->Mode));
  return size;
}

void SetGridPainter(StringGridView &grid, GridStyleFn style) {
  grid.setHorizontalHeader(new GridHeaderView(style, &grid));
  // The table's header rows may change after this; the offset is taken at paint time.
  const StringTable *table = &grid.Table();
  grid.setItemDelegate(new GridCellDelegate(
      [table, style = std::move(style)](int col, int row) { return style(col, row + table->FixedRows()); },
      &grid));
}

} // namespace zr::ui
