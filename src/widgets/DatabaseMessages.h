#pragma once

#include <QString>

namespace tolvanik {

// What the user reads when the database at `path` could not be opened: what is wrong, in Chinese,
// naming the path; the database's own text follows when the file itself looked usable.
QString DatabaseOpenErrorText(const QString& path, const QString& detail);

// A database error of a later command or tick: said in Chinese, then the database's own text.
QString DatabaseErrorText(const QString& detail);

// The status bar's standing note while no database is open.
QString DatabaseNotOpenNote();

} // namespace tolvanik
