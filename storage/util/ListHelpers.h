// Emptying lists of records: plain records freed with free(), owned objects deleted through their destructor.
#pragma once

#include <cstdlib>
#include <vector>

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
