#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvanik {

// The used range of a workbook's first sheet, every cell as text: numbers in the general form with
// up to 15 significant digits, text as it is (UTF-8), empty cells as empty text.
struct SheetRange {
    int firstRow = 0; // 0-based; row 1 of the sheet is 0
    int firstColumn = 0; // 0-based; column A is 0
    std::vector<std::vector<std::string>> rows; // rows[r][c] is cell (firstColumn + c, firstRow + r)
    bool empty() const { return rows.empty(); }
};

// True when the bytes begin with the OLE2 compound-file signature of an Excel 97-2003 workbook.
bool HasWorkbookSignature(std::string_view bytes);

// "10.61", "5570419", "0.1", "1.23456789012346e+20": up to 15 significant digits, no trailing zeros.
std::string FormatGeneralNumber(double value);

// Reads the first worksheet of an .xls file; nullopt when the file is not a workbook FreeXL can read.
std::optional<SheetRange> ReadFirstSheet(const std::filesystem::path& file);

// The range as CSV: cells joined by commas, a cell quoted (quotes doubled) when it holds a comma, a
// quote or a line break; lines end in CRLF.
std::string SheetRangeAsCsv(const SheetRange& range);

} // namespace tolvanik
