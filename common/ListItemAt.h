#pragma once

#include <iterator>

// The list's element at index, or an empty value when the index is outside
// it (a combo box with nothing chosen gives -1).
template <typename List>
typename List::value_type itemAt(const List& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        return {};
    return *std::next(list.begin(), index);
}
