/*
 * Shows a DatasetModel through a GridLayoutModel in a table view, with a footer of per-column sums
 * or averages, column widths that grow to fit their values, an optional band of frozen columns,
 * and a selection kept across resets by row id. setDataset installs the dataset and the columns,
 * creates one footer label per column, and then fits the widths and rebuilds the footer values.
 * After that, the layout model's signals drive the work: a reset refits everything, while changed
 * or inserted rows are measured and summed again only over the rows they name. Text widths are
 * cached per font; a font change on the view clears the caches and refits. contentSizeChanged
 * follows any change that may alter the size the grid needs.
 */
#include "widgets/DataGrid.h"

#include "store/gui/DatasetModel.h"
#include "widgets/GridCellDelegate.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolvanik {

// ---- DataGrid ------------------------------------------------------------------------------

DataGrid::DataGrid(QWidget* parent)
    : QWidget(parent)
    , m_view(new QTableView(this))
    , m_layout(new GridLayoutModel(this))
    , m_footer(new QWidget(this))
{
    // The view sits above the footer, which stays hidden until setFooterVisible shows it.
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_view);
    box->addWidget(m_footer);
    m_footer->setFixedHeight(20);
    m_footer->hide();
    // The filter catches the view's font, resize, palette and focus changes; see eventFilter.
    m_view->installEventFilter(this);
    m_view->setModel(m_layout);
    m_view->setItemDelegate(new GridCellDelegate(m_view));
    m_view->setShowGrid(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(20);
    m_view->horizontalHeader()->setHighlightSections(false);
    // Row numbers can shift across a reset, so the selected row's id is taken before the reset and
    // that id is selected again afterwards.
    connect(m_layout, &QAbstractItemModel::modelAboutToBeReset, this, &DataGrid::rememberSelection);
    connect(m_layout, &QAbstractItemModel::modelReset, this, [this] {
        restoreSelection();
        rebuildFooterValues();
        fitColumnsToValues();
    });
    // Only the rows a change names are measured and summed again: a batch costs what it changed.
    connect(m_layout, &GridLayoutModel::valuesChanged, this, &DataGrid::onCellsChanged);
    // Zero slots are inserted first so the footer's slots stay aligned with the model's rows. For
    // example, for inserted rows 5..7, three slots go in at 5, then rows 5..7 are read and summed,
    // and only those rows are measured.
    connect(m_layout, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        for (FooterColumn& f : m_footerColumns)
            f.values.insert(f.values.begin() + first, static_cast<std::size_t>(last - first + 1), 0.0);
        updateFooterRows(first, last);
        fitRows(first, last, 0, m_layout->columnCount() - 1);
        emit contentSizeChanged();
    });
    // Removed slots are dropped. The call with the range (0, -1) reads no rows but sums and labels
    // the totals again. Widths are not made narrower.
    connect(m_layout, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        for (FooterColumn& f : m_footerColumns)
            f.values.erase(f.values.begin() + first, f.values.begin() + last + 1);
        updateFooterRows(0, -1);
        emit contentSizeChanged();
    });
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex& i) { emit rowClicked(i.row()); });
    // The footer labels follow the column widths and the horizontal scroll.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, &DataGrid::placeFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &DataGrid::placeFooter);
}

void DataGrid::setDataset(DatasetModel* dataset, std::vector<GridColumn> columns)
{
    // Clearing the fit history first lets the widths be fitted afresh to the new columns instead
    // of keeping the old maxima.
    m_fittedWidths.clear();
    m_layout->setDataset(dataset);
    m_layout->setColumns(columns);
    // Exactly one label is made per column, hidden unless that column has a sum or average, so a
    // column's index is also its label's index.
    for (auto* l : m_footerLabels)
        delete l;
    m_footerLabels.clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto& c = columns[i];
        const int section = static_cast<int>(i);
        // A width of 0 or less leaves the view's width as it is; fitting skips such columns.
        if (c.width > 0)
            m_view->setColumnWidth(section, c.width);
        m_view->setColumnHidden(section, !c.visible);
        auto* label = new QLabel(m_footer);
        label->setAlignment(Qt::AlignCenter);
        label->setObjectName(QStringLiteral("footer_") + c.field);
        label->setVisible(c.footerSum || c.footerAverage);
        m_footerLabels.push_back(label);
    }
    // The frozen band is set up again so it matches the new columns' widths and hidden state.
    if (m_frozenCount > 0)
        setFrozenColumns(m_frozenCount);
    // This runs after the labels are made, because rebuildFooterValues covers only columns that
    // have a label.
    rebuildFooterValues();
    fitColumnsToValues();
}

// What a grid needs to measure its cells: the fonts and the room around a value.
struct DataGrid::CellMeasure {
    // Metrics for cell values; titles uses a bold copy of the view's font for the header text.
    QFontMetrics cells;
    QFontMetrics titles;
    int padding;
    explicit CellMeasure(const QTableView& view)
        : cells(view.font())
        , titles([&view] {
            QFont bold = view.font();
            bold.setBold(true);
            return bold;
        }())
    {
        // The item delegate's own margin on each side, and a digit's width between neighbours.
        const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
        // For example, a focus-frame margin metric of 1 gives a margin of 2, and with a digit
        // width of 7 the padding is 2*2 + 7 = 11.
        padding = 2 * margin + cells.horizontalAdvance(QLatin1Char('0'));
    }
};

DataGrid::~DataGrid() = default;

// Kept until eventFilter drops it on a font change.
const DataGrid::CellMeasure& DataGrid::measure() const
{
    // Made once per font: a batch asks for it once per changed column.
    if (!m_measure)
        m_measure = std::make_unique<CellMeasure>(*m_view);
    return *m_measure;
}

// The column needs the wider of its bold title and its widest value, plus padding; the title
// counts only while the header is shown.
int DataGrid::neededWidth(int column) const
{
    const CellMeasure& measure = this->measure();
    int widest = 0;
    const QString title = m_layout->headerData(column, Qt::Horizontal).toString();
    // A blank title (the alert marker's) asks for no room.
    if (!m_view->horizontalHeader()->isHidden() && !title.trimmed().isEmpty())
        widest = measure.titles.horizontalAdvance(title);
    // With no rows the range (0, -1) is empty, so only the title and the padding count.
    return std::max(widest, widestText(column, 0, m_layout->rowCount() - 1, 0)) + measure.padding;
}

// Returns the widest text among rows first..last of the column, never less than room. Texts whose
// cheap upper bound already fits are skipped without a layout.
int DataGrid::widestText(int column, int first, int last, int room) const
{
    const CellMeasure& measure = this->measure();
    // Advances for character codes 0–127, where -1 marks one not yet measured; the cache is
    // cleared on a font change.
    if (m_charAdvances.empty())
        m_charAdvances.assign(128, -1);
    // A generous bound from the characters' own advances settles most values without laying
    // them out: only one that may come past the room, or past the widest so far, is measured.
    const auto bound = [&](const QString& text) {
        // Any character at or above 128 makes the bound the largest int, so such text is always
        // measured exactly.
        int width = 2; // room for any kerning
        for (const QChar c : text) {
            if (c.unicode() >= 128)
                return std::numeric_limits<int>::max();
            int& advance = m_charAdvances[c.unicode()];
            if (advance < 0)
                advance = measure.cells.horizontalAdvance(c);
            width += advance;
        }
        return width;
    };
    // Names come back tick after tick and search after search: each is measured once.
    int widest = room;
    for (int row = first; row <= last; ++row) {
        const QString& text = m_layout->text(row, column);
        // For example, with the widest at 80, "12.34" with advances of 7 has a bound of 2 + 35 =
        // 37, which is no more than 80, so it is skipped.
        if (bound(text) <= widest)
            continue;
        // An exact width is measured once per distinct text and then looked up.
        const int* width = m_textWidths.find(text);
        if (!width)
            width = m_textWidths.insert(text, measure.cells.horizontalAdvance(text));
        widest = std::max(widest, *width);
    }
    return widest;
}

// Sets each sized column to the largest of its configured width, its earlier fitted width and what
// its values need now, so widths here only grow until setDataset clears the history.
void DataGrid::fitColumnsToValues()
{
    const auto& columns = m_layout->columns();
    m_fittedWidths.resize(columns.size(), 0);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Fields kept only for their values (no width of their own) are never shown.
        if (columns[i].width <= 0)
            continue;
        const int section = static_cast<int>(i);
        // A hidden column has no width to read; it keeps what it will need once shown.
        const int width = std::max({ columns[i].width, m_fittedWidths[i], neededWidth(section) });
        m_fittedWidths[i] = width;
        // A hidden column is always given the width so it is in place once shown; a visible one
        // only on a real change, since each resize signals the footer and the frozen band.
        if (m_view->isColumnHidden(section) || width != m_view->columnWidth(section))
            m_view->setColumnWidth(section, width);
    }
    emit contentSizeChanged();
}

// If the column count changed since the last fit, falls back to the full fit and reports a change.
// Otherwise it measures only the named rows and columns and reports whether any width grew.
bool DataGrid::fitRows(int first, int last, int firstColumn, int lastColumn)
{
    const auto& columns = m_layout->columns();
    if (m_fittedWidths.size() != columns.size()) {
        fitColumnsToValues();
        return true;
    }
    const CellMeasure& measure = this->measure();
    bool changed = false;
    for (std::size_t i = static_cast<std::size_t>(std::max(firstColumn, 0));
         i < columns.size() && static_cast<int>(i) <= lastColumn; ++i) {
        if (columns[i].width <= 0)
            continue;
        const int section = static_cast<int>(i);
        // The room is the fitted width minus the padding. For example, with a fitted width of 91
        // and padding 11 the room is 80; a 95-pixel text makes the width 106.
        const int widest = widestText(section, first, last, m_fittedWidths[i] - measure.padding);
        const int width = std::max(m_fittedWidths[i], widest + measure.padding);
        if (width == m_fittedWidths[i])
            continue;
        m_fittedWidths[i] = width;
        m_view->setColumnWidth(section, width);
        changed = true;
    }
    return changed;
}

void DataGrid::onCellsChanged(int first, int last, int firstColumn, int lastColumn)
{
    // An empty or backward range changes nothing.
    if (first < 0 || last < first)
        return;
    // The footer is summed again only when a footer column lies within the changed columns.
    if (std::any_of(m_footerColumns.begin(), m_footerColumns.end(),
            [&](const FooterColumn& f) { return f.column >= firstColumn && f.column <= lastColumn; }))
        updateFooterRows(first, last);
    if (fitRows(first, last, firstColumn, lastColumn))
        emit contentSizeChanged();
}

int DataGrid::contentWidth() const
{
    // The header's length covers the visible sections, and the frame counts on both sides.
    int width = m_view->horizontalHeader()->length() + 2 * m_view->frameWidth();
    if (!m_view->verticalHeader()->isHidden())
        width += m_view->verticalHeader()->width();
    return width;
}

int DataGrid::contentHeight() const
{
    int height = m_view->verticalHeader()->length() + 2 * m_view->frameWidth();
    const QHeaderView* titles = m_view->horizontalHeader();
    if (!titles->isHidden())
        height += titles->minimumHeight() > 0 ? titles->minimumHeight() : titles->sizeHint().height();
    if (!m_footer->isHidden())
        height += m_footer->height();
    return height;
}

// The band is a second table view over the same layout model, laid over the main view's left edge
// and sharing its selection model, so a row selected in either shows as selected in both. It has
// no scroll bars and never takes the focus, and vertical scrolling is mirrored both ways.
void DataGrid::createFrozenView()
{
    m_frozen = new QTableView(m_view);
    m_frozen->setObjectName(m_view->objectName() + QStringLiteral("Frozen"));
    m_frozen->setModel(m_layout);
    m_frozen->setItemDelegate(new GridCellDelegate(m_frozen));
    m_frozen->setSelectionModel(m_view->selectionModel());
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setShowGrid(false);
    m_frozen->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_frozen->setSelectionMode(QAbstractItemView::SingleSelection);
    m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->verticalHeader()->hide();
    m_frozen->verticalHeader()->setDefaultSectionSize(m_view->verticalHeader()->defaultSectionSize());
    m_frozen->horizontalHeader()->setHighlightSections(false);
    m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    syncFrozenPalette();
    // The main viewport goes under the band so the band draws above the scrolling cells; its
    // resizes reach eventFilter.
    m_view->viewport()->stackUnder(m_frozen);
    m_view->viewport()->installEventFilter(this);

    // A slider emits valueChanged only when its value actually changes, so this two-way mirroring
    // settles after one step instead of looping.
    connect(
        m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, m_view->verticalScrollBar(), &QScrollBar::setValue);
    connect(
        m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
    // Only sections inside the frozen count are copied, and the band's width is recomputed after
    // each copy.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section < m_frozenCount) {
            m_frozen->setColumnWidth(section, size);
            updateFrozenGeometry();
        }
    });
    connect(m_frozen, &QTableView::clicked, this, [this](const QModelIndex& i) { emit rowClicked(i.row()); });
    // The band never takes the focus itself; a press in it focuses the grid, as anywhere else.
    connect(m_frozen, &QTableView::pressed, m_view, [this] { m_view->setFocus(Qt::MouseFocusReason); });
    // The context menu belongs to the grid, wherever in it the click lands.
    m_frozen->setContextMenuPolicy(Qt::CustomContextMenu);
    // The band's request is passed on only when the main view itself asks for custom menus.
    connect(m_frozen, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (m_view->contextMenuPolicy() == Qt::CustomContextMenu)
            emit m_view->customContextMenuRequested(at);
    });
}

void DataGrid::syncFrozenPalette()
{
    // Does nothing until the band exists.
    if (!m_frozen)
        return;
    // The band never has the focus, so it draws the selection in its inactive colours: while the
    // grid has the focus they are the active ones, and the highlight runs through the whole row.
    QPalette palette = m_view->palette();
    if (m_view->hasFocus()) {
        for (const QPalette::ColorRole role : { QPalette::Highlight, QPalette::HighlightedText })
            palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    m_frozen->setPalette(palette);
}

// A count of 0 or less hides the band but keeps it for reuse. Otherwise the band is created on
// first use, then its columns, widths and geometry are matched to the main view.
void DataGrid::setFrozenColumns(int count)
{
    m_frozenCount = count;
    if (count <= 0) {
        if (m_frozen)
            m_frozen->hide();
        return;
    }
    if (!m_frozen)
        createFrozenView();
    for (int c = 0; c < m_layout->columnCount(); ++c) {
        // For example, with a count of 2 and column 1 hidden in the main view, the band shows only
        // column 0.
        m_frozen->setColumnHidden(c, c >= count || m_view->isColumnHidden(c));
        m_frozen->setColumnWidth(c, m_view->columnWidth(c));
    }
    m_frozen->show();
    updateFrozenGeometry();
}

int DataGrid::frozenWidth() const
{
    int width = 0;
    // The loop is also bounded by the column count, so a frozen count larger than the number of
    // columns adds nothing.
    for (int c = 0; c < m_frozenCount && c < m_layout->columnCount(); ++c) {
        if (!m_view->isColumnHidden(c))
            width += m_view->columnWidth(c);
    }
    return width;
}

void DataGrid::updateFrozenGeometry()
{
    if (!m_frozen || m_frozenCount <= 0)
        return;
    // The height covers the title row and the viewport, so the band's titles and rows line up with
    // the main ones.
    m_frozen->setGeometry(m_view->frameWidth(), m_view->frameWidth(), frozenWidth(),
        m_view->viewport()->height() + m_view->horizontalHeader()->height());
}

// The event is always passed on and never consumed; the grid only reacts to it.
bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::FontChange) {
        m_textWidths.clear();
        m_charAdvances.clear();
        m_measure.reset();
        fitColumnsToValues(); // widths are measured at the font in use
    }
    if (watched == m_view || watched == m_view->viewport()) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            updateFrozenGeometry();
        else if (watched == m_view
            && (event->type() == QEvent::PaletteChange || event->type() == QEvent::FocusIn
                || event->type() == QEvent::FocusOut))
            syncFrozenPalette();
    }
    return QWidget::eventFilter(watched, event);
}

void DataGrid::setFooterVisible(bool visible)
{
    m_footer->setVisible(visible);
    placeFooter();
}

// Returns empty text for an unknown field or a column without a label.
QString DataGrid::footerText(const QString& field) const
{
    const int col = m_layout->columnOf(field);
    if (col < 0 || col >= static_cast<int>(m_footerLabels.size()))
        return {};
    return m_footerLabels[static_cast<std::size_t>(col)]->text();
}

// Unlike the label, which stays blank, an average over no values gives 0 here; a field without a
// footer also gives 0.
double DataGrid::footerValue(const QString& field) const
{
    const int col = m_layout->columnOf(field);
    for (const FooterColumn& f : m_footerColumns) {
        if (f.column == col)
            return m_layout->columns()[static_cast<std::size_t>(col)].footerAverage
                ? (f.counted == 0 ? 0.0 : f.total / f.counted)
                : f.total;
    }
    return 0;
}

// Creates one entry per column with a sum or average, each with a slot per row, then reads and
// sums every row.
void DataGrid::rebuildFooterValues()
{
    m_footerColumns.clear();
    const auto& cols = m_layout->columns();
    // The labels come with the columns: none yet while the columns are being set.
    for (std::size_t i = 0; i < cols.size() && i < m_footerLabels.size(); ++i) {
        if (!cols[i].footerSum && !cols[i].footerAverage)
            continue;
        FooterColumn f;
        f.column = static_cast<int>(i);
        f.values.assign(static_cast<std::size_t>(m_layout->rowCount()), 0.0);
        m_footerColumns.push_back(std::move(f));
    }
    updateFooterRows(0, m_layout->rowCount() - 1);
}

// Reads rows first..last, clamped to 0 and the slot count, through the source column. A null value
// is stored as NaN and left out of both the total and the count. For example, 2, null and 4
// averaged give a total of 6 and a count of 2, shown as 3.00.
void DataGrid::updateFooterRows(int first, int last)
{
    DatasetModel* ds = m_layout->dataset();
    const auto& cols = m_layout->columns();
    for (FooterColumn& f : m_footerColumns) {
        const int source = m_layout->sourceColumn(f.column);
        for (int r = std::max(first, 0); r <= last && r < static_cast<int>(f.values.size()); ++r) {
            const QVariant v = ds && source >= 0 ? ds->value(r, source) : QVariant();
            f.values[static_cast<std::size_t>(r)] = v.isNull() ? std::nan("") : v.toDouble();
        }
        // Summed afresh from the kept values, in row order: the same total a full pass gives.
        f.total = 0;
        f.counted = 0;
        for (double v : f.values) {
            if (std::isnan(v))
                continue;
            f.total += v;
            ++f.counted;
        }
        const GridColumn& col = cols[static_cast<std::size_t>(f.column)];
        QLabel* label = m_footerLabels[static_cast<std::size_t>(f.column)];
        // "#0.00" is used when the column has no format.
        const QString format = col.format.isEmpty() ? QStringLiteral("#0.00") : col.format;
        if (col.footerAverage) // an average of no rows is nothing, not 0
            label->setText(f.counted == 0 ? QString() : FormatCell(f.total / f.counted, format));
        else
            label->setText(FormatCell(f.total, format));
    }
    placeFooter();
}

void DataGrid::placeFooter()
{
    // Skipped while hidden; setFooterVisible places the labels when the footer is shown.
    if (m_footer->isHidden())
        return;
    auto* header = m_view->horizontalHeader();
    for (const FooterColumn& f : m_footerColumns) {
        QLabel* label = m_footerLabels[static_cast<std::size_t>(f.column)];
        const int section = f.column;
        const int x = header->sectionViewportPosition(section) + m_view->frameWidth();
        // A sum wider than its column spreads to both sides instead of being cut.
        const int width = std::max(header->sectionSize(section), label->sizeHint().width());
        // For example, a 60-pixel section with an 80-pixel label gives width 80, starting 10
        // pixels left of the section.
        label->setGeometry(x - (width - header->sectionSize(section)) / 2, 0, width, m_footer->height());
    }
}

// Returns -1 when no row is selected or no dataset is set.
qint64 DataGrid::selectedId() const
{
    const int row = selectedRow();
    return row < 0 || !dataset() ? -1 : dataset()->idAt(row);
}

// Returns the first selected row, else the current index's row, else -1.
int DataGrid::selectedRow() const
{
    const auto rows = m_view->selectionModel() ? m_view->selectionModel()->selectedRows() : QModelIndexList();
    if (!rows.isEmpty())
        return rows.first().row();
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// An id that is not among the rows leaves the selection as it is.
void DataGrid::selectId(qint64 id)
{
    if (!dataset())
        return;
    const int row = dataset()->rowOfId(id);
    if (row >= 0)
        m_view->selectRow(row);
}

void DataGrid::rememberSelection() { m_selectedId = selectedId(); }

// An id of -1 means nothing was selected, and nothing is selected then.
void DataGrid::restoreSelection()
{
    if (m_selectedId >= 0)
        selectId(m_selectedId);
}

} // namespace tolvanik
