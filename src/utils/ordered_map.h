#pragma once
// A small map that remembers the order in which its keys first arrived.
// Figures shown to users often list currencies, branches or products in the
// order they were met (a sale's other currencies, the branches of a stock
// table); QMap would sort them and QHash would shuffle them.
//
// Replacing the value of a present key keeps its place. Equality compares
// the keys in order as well as the values.
#include <QHash>
#include <QList>

#include <initializer_list>
#include <utility>
#include <vector>

namespace kovra {

template <typename K, typename V>
class OrderedMap
{
public:
    using Entry = std::pair<K, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries)
    {
        for (const Entry &e : entries)
            insert(e.first, e.second);
    }

    bool isEmpty() const { return entries_.empty(); }
    qsizetype size() const { return qsizetype(entries_.size()); }
    bool contains(const K &key) const { return index_.contains(key); }

    V value(const K &key, const V &fallback = V{}) const
    {
        const auto it = index_.constFind(key);
        return it == index_.constEnd() ? fallback : entries_[*it].second;
    }

    // Sets the value; a new key goes last.
    void insert(const K &key, V value) { slot(key) = std::move(value); }

    // The value of the key, appended with V{} when absent.
    V &operator[](const K &key) { return slot(key); }

    QList<K> keys() const
    {
        QList<K> out;
        out.reserve(size());
        for (const Entry &e : entries_)
            out.append(e.first);
        return out;
    }

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    friend bool operator==(const OrderedMap &a, const OrderedMap &b) { return a.entries_ == b.entries_; }

private:
    V &slot(const K &key)
    {
        const auto it = index_.constFind(key);
        if (it != index_.constEnd())
            return entries_[*it].second;
        index_.insert(key, entries_.size());
        entries_.emplace_back(key, V{});
        return entries_.back().second;
    }

    std::vector<Entry> entries_;
    QHash<K, size_t> index_;
};

} // namespace kovra
