/*
 * Shows chosen dataset fields as grid columns and keeps each shown cell's formatted text and
 * colour in flat row-major vectors, one slot per kept column, with the bits of m_filled marking
 * what is valid. Cells are worked out lazily when text() or color() asks for them. A source reset
 * rebuilds the column map, and rows that come or go drop every kept cell. A change of values
 * clears only the affected bits, emits valuesChanged at once, and tells views by dataChanged
 * either at once or merged after the announce delay. Whatever waits is flushed before any change
 * of structure, while its row numbers still mean the same rows.
 */
#include "widgets/GridLayoutModel.h"

#include "store/gui/DatasetModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace tolvanik {

GridColumn Column(const char* field, const char* title, int width, const char* format)
{
    GridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.format = QString::fromUtf8(format);
    return c;
}

// The width is kept, and rebuildMap still keeps cells for a hidden column of nonzero width; only a
// hidden column of width 0 is worked out on each call instead.
GridColumn Hidden(GridColumn column)
{
    column.visible = false;
    return column;
}

namespace {

// The text QString::number(value, 'f', 2) or (value, 'g', 15) gives, without its slow path: every
// changed cell of every grid is formatted again on each tick. std::to_chars rounds exact ties to
// even where Qt rounds them away from zero, and writes a sign on zero; both are settled here, and
// the rare value that may be a tie at fifteen digits is left to Qt.
QString FormatDouble(double value, bool twoDecimals)
{
    // The fallback for every case the fast path does not handle.
    const auto qt = [&] { return QString::number(value, twoDecimals ? 'f' : 'g', twoDecimals ? 2 : 15); };
    if (!std::isfinite(value))
        return qt();
    // -0.0 compares equal to 0, so this assignment drops its sign bit.
    if (value == 0)
        value = 0; // no "-0"
    // Room for the widest fixed form, about 313 characters for the largest double with two
    // decimals.
    char text[400];
    if (twoDecimals) {
        // Exact ties at the third decimal are the odd multiples of 1/8.
        const double eighths = value * 8;
        double rounded = value;
        // A value that is an odd number of eighths is an exact tie. For example, 0.125 is 1/8, so
        // to_chars would round to even and give "0.12". Nudging it one ulp away from zero gives
        // "0.13", as Qt does. Even eighths such as 0.25 are exact at two decimals and are not
        // nudged.
        if (std::abs(value) < 1e15 && eighths == std::trunc(eighths) && std::fmod(eighths, 2) != 0)
            rounded = std::nextafter(value, value > 0 ? HUGE_VAL : -HUGE_VAL);
        const auto [end, error] = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, 2);
        return error == std::errc() ? QString::fromLatin1(text, end - text) : qt();
    }
    // A value whose shortest exact form has at most fifteen digits prints those digits.
    const auto [shortEnd, shortError] = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    if (shortError != std::errc())
        return qt();
    int digits = 0;
    for (const char* c = text; c < shortEnd && *c != 'e'; ++c)
        digits += *c >= '0' && *c <= '9';
    if (digits > 15)
        return qt();
    // Fifteen significant digits in the style of printf's %.15g, so 1234.5 prints as "1234.5".
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    return error == std::errc() ? QString::fromLatin1(text, end - text) : qt();
}

} // namespace

// Invalid and null values give an empty text. Int and LongLong with "#0.00" go through double, so
// 3 gives "3.00". Otherwise integers print through toLongLong, and any other type through
// toString.
QString FormatCell(const QVariant& value, const QString& format)
{
    if (!value.isValid() || value.isNull())
        return {};
    const auto type = value.typeId();
    if (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int) {
        const double d = value.toDouble();
        if (format == QLatin1String("#0.00"))
            return FormatDouble(d, true);
        if (type == QMetaType::Double)
            return FormatDouble(d, false);
        return QString::number(value.toLongLong());
    }
    return value.toString();
}

// The timer is single-shot; onSourceChanged starts it only when nothing waits.
GridLayoutModel::GridLayoutModel(QObject* parent)
    : QAbstractProxyModel(parent)
{
    m_announceTimer.setSingleShot(true);
    connect(&m_announceTimer, &QTimer::timeout, this, &GridLayoutModel::announcePending);
}

void GridLayoutModel::setDataset(DatasetModel* dataset)
{
    // Flush what waits first, since its rows and columns refer to the old dataset.
    announcePending();
    beginResetModel();
    // Drops every connection from the old dataset to this model, so its signals no longer reach
    // these lambdas.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    QAbstractProxyModel::setSourceModel(dataset);
    if (dataset) {
        connect(dataset, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            announcePending();
            beginResetModel();
        });
        connect(dataset, &QAbstractItemModel::modelReset, this, [this] {
            rebuildMap();
            endResetModel();
        });
        connect(dataset, &QAbstractItemModel::dataChanged, this, &GridLayoutModel::onSourceChanged);
        // Rows that come or go are passed on as such, so views keep their selection and scroll.
        connect(
            dataset, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int first, int last) {
                announcePending(); // while its rows are still where they were
                // The grid is flat, so the parent is always the root.
                beginInsertRows({}, first, last);
            });
        connect(dataset, &QAbstractItemModel::rowsInserted, this, [this] {
            // Row numbers below the insertion have shifted, so every kept cell is dropped and
            // resized for the new count.
            forgetCells();
            endInsertRows();
        });
        connect(
            dataset, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
                announcePending();
                beginRemoveRows({}, first, last);
            });
        connect(dataset, &QAbstractItemModel::rowsRemoved, this, [this] {
            // As for insertion, the remaining rows have moved, so all kept cells go.
            forgetCells();
            endRemoveRows();
        });
    }
    // Needed even without a dataset, so every column maps to -1 and the storage is sized to zero
    // rows.
    rebuildMap();
    endResetModel();
}

void GridLayoutModel::setColumns(std::vector<GridColumn> columns)
{
    announcePending();
    beginResetModel();
    m_columns = std::move(columns);
    rebuildMap();
    endResetModel();
}

// Resolves each field once through the dataset's fieldIndex. m_cellColor is resized, not reset, so
// colour rules stay with their column position across setColumns.
void GridLayoutModel::rebuildMap()
{
    m_sourceColumn.clear();
    for (const auto& c : m_columns)
        m_sourceColumn.push_back(m_dataset ? m_dataset->fieldIndex(c.field) : -1);
    m_cellColor.resize(m_columns.size());
    // Only columns that can show keep their cells: the fields a grid holds just for their values
    // would double its memory at a thousand rows.
    m_slot.assign(m_columns.size(), -1);
    m_slots = 0;
    // For example, columns visible, hidden with width 0, and visible get slots 0, -1 and 1, with
    // m_slots = 2.
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].visible || m_columns[c].width > 0)
            m_slot[c] = static_cast<int>(m_slots++);
    }
    forgetCells();
}

void GridLayoutModel::onSourceChanged(
    const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // A dataset is always set here, since this slot is only connected to one.
    const int columns = columnCount();
    if (columns == 0)
        return;
    // The fields that changed: those the dataset names, or all in the announced range.
    const std::vector<int>& named = m_dataset->changedColumns();
    const auto fieldChanged = [&](int source) {
        if (source < topLeft.column() || source > bottomRight.column())
            return false;
        return named.empty() || std::binary_search(named.begin(), named.end(), source);
    };
    const int first = topLeft.row();
    const int last = bottomRight.row();
    // Cleared before any signal, so listeners that read text() or color() see the new values.
    forgetChanged(first, last, fieldChanged);
    // The cells of the changed fields, and those coloured from their row's values (all of a row
    // whose colour follows its values).
    std::vector<char> touched(static_cast<std::size_t>(columns));
    // A column is touched when its field changed, or when any colour rule could read the changed
    // row.
    for (int c = 0; c < columns; ++c) {
        touched[static_cast<std::size_t>(c)] = m_rowColor || m_cellColor[static_cast<std::size_t>(c)]
            || fieldChanged(m_sourceColumn[static_cast<std::size_t>(c)]);
    }
    // Those who size and sum the columns hear of it at once; only the views may wait.
    forEachRun(touched, [&](int left, int right) { emit valuesChanged(first, last, left, right); });
    if (m_announceDelayMs <= 0) {
        announce(first, last, touched, roles);
        return;
    }
    // Merged with what waits, told when the delay is over; the texts are already up to date.
    if (m_pending.touched.empty()) {
        m_pending = { first, last, std::move(touched), roles };
        m_announceTimer.start(m_announceDelayMs);
        return;
    }
    // The merged range may cover unchanged rows between two changes; they are only repainted.
    m_pending.first = std::min(m_pending.first, first);
    m_pending.last = std::max(m_pending.last, last);
    for (std::size_t c = 0; c < touched.size(); ++c)
        m_pending.touched[c] = m_pending.touched[c] || touched[c];
    if (m_pending.roles != roles)
        m_pending.roles.clear(); // any role
}

// Calls run once per maximal run of touched columns, from left to right.
void GridLayoutModel::forEachRun(const std::vector<char>& touched, const std::function<void(int, int)>& run)
{
    const int columns = static_cast<int>(touched.size());
    for (int left = 0; left < columns;) {
        if (!touched[static_cast<std::size_t>(left)]) {
            ++left;
            continue;
        }
        int right = left;
        while (right + 1 < columns && touched[static_cast<std::size_t>(right + 1)])
            ++right;
        run(left, right);
        left = right + 1;
    }
}

void GridLayoutModel::announce(int first, int last, const std::vector<char>& touched, const QList<int>& roles)
{
    forEachRun(touched, [&](int left, int right) { emit dataChanged(index(first, left), index(last, right), roles); });
}

// Lowering the delay to 0 flushes what waits at once. A nonzero change does not restart a running
// timer.
void GridLayoutModel::setAnnounceDelay(int ms)
{
    m_announceDelayMs = ms;
    if (ms <= 0)
        announcePending();
}

void GridLayoutModel::announcePending()
{
    m_announceTimer.stop();
    if (m_pending.touched.empty())
        return;
    // Cleared before anything is emitted, so a re-entrant call finds nothing waiting.
    Pending pending = std::exchange(m_pending, Pending {});
    // Rows and columns may have changed in number since; what is gone needs no announcing.
    if (static_cast<int>(pending.touched.size()) != columnCount() || pending.first >= rowCount())
        return;
    // Rows that were removed are clipped away; for example, 5..20 with 12 rows left announces
    // 5..11.
    announce(pending.first, std::min(pending.last, rowCount() - 1), pending.touched, pending.roles);
}

void GridLayoutModel::setRowColor(ColorRule color)
{
    m_rowColor = std::move(color);
    // A new rule can colour any row, so every kept colour, and text with it, is dropped.
    forgetCells();
}

void GridLayoutModel::setCellColor(int column, ColorRule color)
{
    // Out of range is ignored. Rules must therefore be set after setColumns, which sizes
    // m_cellColor.
    if (column < 0 || column >= columnCount())
        return;
    m_cellColor[static_cast<std::size_t>(column)] = std::move(color);
    forgetCells();
}

// Marked const because the caches are mutable; every cell is left unfilled and recomputed on
// demand.
void GridLayoutModel::forgetCells() const
{
    const std::size_t cells = static_cast<std::size_t>(rowCount()) * m_slots;
    m_filled.assign(cells, 0);
    m_texts.assign(cells, QString());
    m_colors.assign(cells, QColor());
}

void GridLayoutModel::forgetChanged(int first, int last, const std::function<bool(int)>& fieldChanged) const
{
    const std::size_t columns = m_slots;
    // A size that no longer matches means the row count changed unnoticed, so everything is
    // dropped.
    if (m_filled.size() != static_cast<std::size_t>(rowCount()) * columns) {
        forgetCells();
        return;
    }
    // The texts of the changed fields, and the colours that may follow them.
    std::vector<std::pair<std::size_t, quint8>> stale;
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        if (m_slot[c] < 0)
            continue;
        quint8 bits = 0;
        if (fieldChanged(m_sourceColumn[c]))
            bits |= kText;
        // Colour rules read the row's values, so any kept colour may be stale whatever field
        // changed.
        if (m_rowColor || m_cellColor[c])
            bits |= kColor;
        if (bits)
            stale.emplace_back(static_cast<std::size_t>(m_slot[c]), bits);
    }
    // Only bits are cleared, so the texts of unchanged fields survive. Rows are clamped to
    // 0..rowCount()-1.
    for (int row = std::max(first, 0); row <= last && row < rowCount(); ++row) {
        const std::size_t base = static_cast<std::size_t>(row) * columns;
        for (const auto& [column, bits] : stale)
            m_filled[base + column] &= static_cast<quint8>(~bits);
    }
}

QString GridLayoutModel::formatText(int row, int column) const
{
    const int source = m_sourceColumn[static_cast<std::size_t>(column)];
    // Check columns and unmapped columns have no text.
    return source < 0 || m_dataset->isCheckColumn(source)
        ? QString()
        : FormatCell(m_dataset->value(row, source), m_columns[static_cast<std::size_t>(column)].format);
}

QColor GridLayoutModel::workOutColor(int row, int column) const
{
    QColor color;
    // The cell's own rule wins; an invalid result falls back to the row rule, and with neither the
    // result is invalid.
    if (const ColorRule& rule = m_cellColor[static_cast<std::size_t>(column)])
        color = rule(*this, row);
    if (!color.isValid() && m_rowColor)
        color = m_rowColor(*this, row);
    return color;
}

void GridLayoutModel::fillCell(std::size_t at, int row, int column, quint8 wanted) const
{
    // Only the wanted parts that are still missing are worked out.
    if ((wanted & kText) && !(m_filled[at] & kText)) {
        m_texts[at] = formatText(row, column);
        m_filled[at] |= kText;
    }
    if ((wanted & kColor) && !(m_filled[at] & kColor)) {
        m_colors[at] = workOutColor(row, column);
        m_filled[at] |= kColor;
    }
}

bool GridLayoutModel::isCheckColumn(int column) const
{
    return m_dataset && m_dataset->isCheckColumn(sourceColumn(column));
}

QVariant GridLayoutModel::value(int row, int column) const
{
    const int source = sourceColumn(column);
    return source < 0 || !m_dataset ? QVariant() : m_dataset->value(row, source);
}

int GridLayoutModel::sourceColumn(int column) const
{
    return column >= 0 && column < static_cast<int>(m_sourceColumn.size())
        ? m_sourceColumn[static_cast<std::size_t>(column)]
        : -1;
}

// Linear search; with a field shown twice, the first column wins.
int GridLayoutModel::columnOf(const QString& field) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].field == field)
            return static_cast<int>(i);
    }
    return -1;
}

std::size_t GridLayoutModel::filledCell(int row, int column, quint8 wanted) const
{
    if (!m_dataset || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return npos;
    const int slot = m_slot[static_cast<std::size_t>(column)];
    if (slot < 0)
        return npos;
    // Row-major over kept slots; for example, with 2 slots, row 3 slot 1 is at 7.
    const std::size_t at = static_cast<std::size_t>(row) * m_slots + static_cast<std::size_t>(slot);
    if (m_filled.size() <= at)
        forgetCells();
    if ((m_filled[at] & wanted) != wanted)
        fillCell(at, row, column, wanted);
    return at;
}

bool GridLayoutModel::inGrid(int row, int column) const
{
    return m_dataset && row >= 0 && column >= 0 && row < rowCount() && column < columnCount();
}

// The reference into m_texts lives until the next forget. For unkept cells it points to
// m_unkeptText, which the next such call overwrites; outside the grid it points to a static empty
// string.
const QString& GridLayoutModel::text(int row, int column) const
{
    static const QString none;
    const std::size_t at = filledCell(row, column, kText);
    if (at != npos)
        return m_texts[at];
    if (!inGrid(row, column))
        return none;
    // A field kept only for its value: worked out each time, held until the next call.
    m_unkeptText = formatText(row, column);
    return m_unkeptText;
}

QColor GridLayoutModel::color(int row, int column) const
{
    const std::size_t at = filledCell(row, column, kColor);
    if (at != npos)
        return m_colors[at];
    return inGrid(row, column) ? workOutColor(row, column) : QColor();
}

QModelIndex GridLayoutModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex GridLayoutModel::parent(const QModelIndex&) const { return {}; }

int GridLayoutModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_dataset->rowCount();
}

int GridLayoutModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QModelIndex GridLayoutModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || !m_dataset)
        return {};
    const int source = m_sourceColumn[static_cast<std::size_t>(proxyIndex.column())];
    if (source < 0)
        return {};
    return m_dataset->index(proxyIndex.row(), source);
}

// A field shown in more than one column maps to its first column only.
QModelIndex GridLayoutModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    for (std::size_t i = 0; i < m_sourceColumn.size(); ++i) {
        if (m_sourceColumn[i] == sourceIndex.column())
            return index(sourceIndex.row(), static_cast<int>(i));
    }
    return {};
}

QVariant GridLayoutModel::data(const QModelIndex& idx, int role) const
{
    if (!idx.isValid() || !m_dataset)
        return {};
    const GridColumn& col = m_columns[static_cast<std::size_t>(idx.column())];
    const QModelIndex src = mapToSource(idx);
    switch (role) {
    case Qt::DisplayRole:
        // Check columns show their box through CheckStateRole, not text.
        if (!src.isValid() || m_dataset->isCheckColumn(src.column()))
            return {};
        return text(idx.row(), idx.column());
    case Qt::CheckStateRole:
        return src.isValid() ? m_dataset->data(src, Qt::CheckStateRole) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(col.alignment);
    case Qt::ForegroundRole: {
        const QColor c = color(idx.row(), idx.column());
        // An invalid colour becomes a null QVariant, so the view uses its own.
        return c.isValid() ? QVariant(c) : QVariant();
    }
    default:
        return {};
    }
}

QVariant GridLayoutModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        if (role == Qt::DisplayRole)
            return m_columns[static_cast<std::size_t>(section)].title;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignCenter);
    }
    return {};
}

Qt::ItemFlags GridLayoutModel::flags(const QModelIndex& idx) const
{
    if (!idx.isValid())
        return Qt::NoItemFlags;
    const QModelIndex src = mapToSource(idx);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the checkable flag is taken from the dataset; cells are never editable in place.
    if (src.isValid())
        f |= m_dataset->flags(src) & Qt::ItemIsUserCheckable;
    return f;
}

bool GridLayoutModel::setData(const QModelIndex& idx, const QVariant& value, int role)
{
    const QModelIndex src = mapToSource(idx);
    // Unmapped columns refuse every edit.
    return src.isValid() && m_dataset->setData(src, value, role);
}

} // namespace tolvanik
