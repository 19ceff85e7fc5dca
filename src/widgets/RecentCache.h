#pragma once

#include <QHash>

namespace tolvanik {

// Keeps what was worked out for the most recent keys: at most about twice `capacity` entries,
// and a key used since the last turnover is never dropped. Prices change every few seconds, so
// a cache of every text ever drawn would grow for as long as the program runs; dropping it all at
// a limit would lay out every visible cell again at once.
template <typename Key, typename Value> class RecentCache final {
public:
    explicit RecentCache(qsizetype capacity)
        : m_capacity(capacity)
    {
    }

    // The kept value, or nullptr. A value from the older generation moves to the current one.
    const Value* find(const Key& key)
    {
        auto it = m_current.constFind(key);
        if (it != m_current.constEnd())
            return &*it;
        auto old = m_previous.find(key);
        if (old == m_previous.end())
            return nullptr;
        Value value = std::move(*old);
        m_previous.erase(old);
        return &*insert(key, std::move(value));
    }

    const Value* insert(const Key& key, Value value)
    {
        if (m_current.size() >= m_capacity) {
            m_previous = std::move(m_current);
            m_current = {};
        }
        return &*m_current.insert(key, std::move(value));
    }

    void clear()
    {
        m_current.clear();
        m_previous.clear();
    }

    qsizetype size() const { return m_current.size() + m_previous.size(); }

private:
    qsizetype m_capacity;
    QHash<Key, Value> m_current;
    QHash<Key, Value> m_previous;
};

} // namespace tolvanik
