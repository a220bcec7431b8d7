// Lists that own their items, and emptying lists of records: plain records freed with free(), owned objects
// deleted through their destructor.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

// A list that owns its items: each goes through Deleter when it leaves the list or the list goes. Items are read as
// plain pointers, so a loop or a lookup over the list reads as one over a vector of them.
template <typename T, typename Deleter = std::default_delete<T>>
class OwningList {
public:
    using Owned = std::unique_ptr<T, Deleter>;
    using const_iterator = typename std::vector<T*>::const_iterator;

    OwningList() = default;
    ~OwningList() { clear(); }
    OwningList(const OwningList&) = delete;
    OwningList& operator=(const OwningList&) = delete;

    void push_back(Owned item) {
        m_items.reserve(m_items.size() + 1);
        m_items.push_back(item.release());
    }
    // Deletes every item, first to last.
    void clear() {
        for (T* item : m_items) {
            if (item != nullptr) Deleter()(item);
        }
        m_items.clear();
    }
    // Deletes the item at it; answers the position after it.
    const_iterator erase(const_iterator it) {
        if (*it != nullptr) Deleter()(*it);
        return m_items.erase(it);
    }
    // Runs reorder over the items' positions (an algorithm that only permutes them, as a sort or a rotate).
    template <typename Reorder>
    void Permute(Reorder reorder) {
        reorder(m_items.begin(), m_items.end());
    }

    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    T* operator[](size_t i) const { return m_items[i]; }
    T* front() const { return m_items.front(); }
    T* back() const { return m_items.back(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    // The items as a borrowed view, for code that reads a list it does not own.
    const std::vector<T*>& Items() const { return m_items; }
    operator const std::vector<T*>&() const { return m_items; }

private:
    std::vector<T*> m_items;
};

template <typename T>
void FreeListItems(std::vector<T*>& list) {
    for (T* item : list) {
        if (item != nullptr) std::free(item);
    }
    list.clear();
}

template <typename T>
void DeleteOwnedListObjects(std::vector<T*>& list) {
    for (T* item : list) delete item;
    list.clear();
}
