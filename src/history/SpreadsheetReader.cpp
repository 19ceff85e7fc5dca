/*
 * Reads the first worksheet of an .xls workbook through FreeXL into text cells, and writes such a
 * range out as CSV. ReadFirstSheet opens the file under a WorkbookHandle, so the handle is closed
 * on each return. It turns every cell into text through CellText, then trims the grid to the
 * smallest rectangle holding non-empty text. SheetRangeAsCsv consumes the resulting SheetRange.
 * FormatGeneralNumber gives the text of numeric cells, and HasWorkbookSignature tests raw bytes
 * before any of this is tried.
 */
#include "history/SpreadsheetReader.h"

#include <freexl.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace tolvanik {

namespace {

// Closes the FreeXL handle however the read ends.
class WorkbookHandle final {
public:
    // freexl_open may fail before it fills the slot, so a null handle means there is nothing to
    // close.
    ~WorkbookHandle()
    {
        if (m_handle != nullptr)
            freexl_close(m_handle);
    }
    // freexl_open writes the opened handle through this pointer; get() then passes it to the later
    // FreeXL calls.
    const void** out() { return &m_handle; }
    const void* get() const { return m_handle; }

private:
    const void* m_handle = nullptr;
};

// Gives nullopt only when FreeXL cannot read the cell. An empty cell gives empty text, which
// ReadFirstSheet counts as unused.
std::optional<std::string> CellText(const void* handle, unsigned row, unsigned short column)
{
    FreeXL_CellValue cell {};
    if (freexl_get_cell_value(handle, row, column, &cell) != FREEXL_OK)
        return std::nullopt;
    switch (cell.type) {
    case FREEXL_CELL_NULL:
        return std::string();
    case FREEXL_CELL_INT:
        return std::to_string(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return FormatGeneralNumber(cell.value.double_value);
    default:
        // Every other cell type is read through text_value, with a null pointer taken as empty
        // text.
        return std::string(cell.value.text_value != nullptr ? cell.value.text_value : "");
    }
}

} // namespace

bool HasWorkbookSignature(std::string_view bytes)
{
    static constexpr std::string_view kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    return bytes.starts_with(kSignature);
}

std::string FormatGeneralNumber(double value)
{
    char buffer[64];
    // %.15g keeps at most 15 significant digits and drops trailing zeros, so 0.30000000000000004
    // gives "0.3"; negative zero prints as "-0" and is mapped to "0".
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string text(buffer);
    return text == "-0" ? "0" : text;
}

std::optional<SheetRange> ReadFirstSheet(const std::filesystem::path& file)
{
    WorkbookHandle workbook;
    // A failure to open the file, select sheet 0 or size it makes the whole read nullopt; the
    // destructor still closes whatever was opened.
    if (freexl_open(file.string().c_str(), workbook.out()) != FREEXL_OK)
        return std::nullopt;
    if (freexl_select_active_worksheet(workbook.get(), 0) != FREEXL_OK)
        return std::nullopt;
    unsigned rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(workbook.get(), &rows, &columns) != FREEXL_OK)
        return std::nullopt;

    // Read every cell once, then narrow to the rows and columns that hold anything.
    std::vector<std::vector<std::string>> cells(rows, std::vector<std::string>(columns));
    // The bounds start inverted so the first non-empty cell sets all four; lastRow still -1 after
    // the loops means no cell held text.
    int firstRow = std::numeric_limits<int>::max(), lastRow = -1;
    int firstColumn = std::numeric_limits<int>::max(), lastColumn = -1;
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            std::optional<std::string> text = CellText(workbook.get(), r, c);
            // One unreadable cell fails the whole sheet rather than leaving a hole in the range.
            if (!text)
                return std::nullopt;
            if (!text->empty()) {
                firstRow = std::min(firstRow, static_cast<int>(r));
                lastRow = std::max(lastRow, static_cast<int>(r));
                firstColumn = std::min(firstColumn, static_cast<int>(c));
                lastColumn = std::max(lastColumn, static_cast<int>(c));
            }
            cells[r][c] = std::move(*text);
        }
    }
    SheetRange range;
    // A sheet with no text gives an empty range with both offsets 0, not nullopt.
    if (lastRow < 0)
        return range;
    range.firstRow = firstRow;
    range.firstColumn = firstColumn;
    // Example: text only in B3 and D5 gives firstRow 2, firstColumn 1 and three rows of three
    // cells each, the cells being moved out of the full grid.
    for (int r = firstRow; r <= lastRow; ++r) {
        auto& source = cells[static_cast<std::size_t>(r)];
        range.rows.emplace_back(std::make_move_iterator(source.begin() + firstColumn),
            std::make_move_iterator(source.begin() + lastColumn + 1));
    }
    return range;
}

std::string SheetRangeAsCsv(const SheetRange& range)
{
    std::string out;
    for (const auto& row : range.rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                out += ',';
            const std::string& cell = row[c];
            // Only cells holding a comma, quote, CR or LF are quoted; inside them each quote is
            // doubled, so a"b becomes "a""b".
            if (cell.find_first_of(",\"\r\n") == std::string::npos) {
                out += cell;
                continue;
            }
            out += '"';
            for (char ch : cell) {
                if (ch == '"')
                    out += '"';
                out += ch;
            }
            out += '"';
        }
        out += "\r\n";
    }
    return out;
}

} // namespace tolvanik
