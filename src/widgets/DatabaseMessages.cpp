#include "widgets/DatabaseMessages.h"

#include <QDir>
#include <QFileInfo>

namespace tolvanik {

QString DatabaseOpenErrorText(const QString& path, const QString& detail)
{
    const QFileInfo file(path);
    const QString where = QDir::toNativeSeparators(file.absoluteFilePath());
    // The file system says plainly what is wrong in the common cases; the database's text is
    // only needed when the file is there and readable but still will not open.
    if (!file.exists())
        return QStringLiteral("找不到数据库文件：") + where;
    if (file.isDir())
        return QStringLiteral("数据库路径是一个文件夹，不是数据库文件：") + where;
    if (!file.isReadable())
        return QStringLiteral("没有读取数据库文件的权限：") + where;
    if (!file.isWritable())
        return QStringLiteral("数据库文件是只读的，无法写入：") + where;
    if (!QFileInfo(file.absolutePath()).isWritable())
        return QStringLiteral("数据库所在的文件夹不可写入：") + QDir::toNativeSeparators(file.absolutePath());
    if (file.size() == 0)
        return QStringLiteral("数据库文件是空的：") + where;
    QString text = detail.contains(QLatin1String("no such table"))
        ? QStringLiteral("数据库文件缺少本程序的数据表：") + where
        : QStringLiteral("无法打开数据库文件：") + where;
    if (!detail.isEmpty())
        text += QStringLiteral("\n") + detail;
    return text;
}

QString DatabaseErrorText(const QString& detail) { return QStringLiteral("数据库操作失败：") + detail; }

QString DatabaseNotOpenNote() { return QStringLiteral("数据库未打开，监控已停止"); }

} // namespace tolvanik
