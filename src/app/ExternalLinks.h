#pragma once

#include <QUrl>

#include <functional>

namespace tolvanik {

// Opens an address in the user's web browser (or mail program). Tests install a hook instead,
// so nothing leaves the test process.
class ExternalLinks final {
public:
    using Hook = std::function<void(const QUrl&)>;
    static void setHook(Hook hook);
    static void clearHook();
    static void open(const QUrl& url);
};

} // namespace tolvanik
