#pragma once

#include <string_view>

// Files carried inside the programs (generated at build time).
namespace tolvanik::embedded {
extern const std::string_view kSchemaSql;
extern const std::string_view kStockBasicCsv;
} // namespace tolvanik::embedded
