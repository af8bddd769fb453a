// Helpers of the provider's list builders: caller-owned node lists, the
// walk over the tree's Fibre Channel entries and the fixed-width texts.
#pragma once

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "prvdr.h"

namespace prvdr_list {

// A zeroed node, or null when memory runs out.
template <typename T>
T *newNode()
{
    return static_cast<T *>(calloc(1, sizeof(T)));
}

template <typename T>
void append(T *&head, T *&tail, T *node)
{
    if (tail == nullptr)
        head = node;
    else
        tail->pNext = node;
    tail = node;
}

template <typename T>
void freeNodes(T *list)
{
    while (list != nullptr) {
        T *next = list->pNext;
        free(list);
        list = next;
    }
}

// Walks the Fibre Channel protocol entries of the tree in order, each
// given to the visitor alone or with its adapter; false when the visitor
// stopped the walk.
template <typename F>
bool forEachFcEntry(AdapterEntryList *root, F &&visit)
{
    for (AdapterEntry *a = root->pFirst; a != nullptr; a = a->pNext) {
        if (a->pPhyPortList == nullptr)
            continue;
        for (PhyPortEntry *p = a->pPhyPortList->pFirst; p != nullptr; p = p->pNext) {
            if (p->pProtocolList == nullptr)
                continue;
            for (ProtocolEntry *e = p->pProtocolList->pFirst; e != nullptr; e = e->pNext) {
                if (!PrvdrIsFibreChannel(e))
                    continue;
                bool more;
                if constexpr (std::is_invocable_v<F &, AdapterEntry *, ProtocolEntry *>)
                    more = visit(a, e);
                else
                    more = visit(e);
                if (!more)
                    return false;
            }
        }
    }
    return true;
}

template <size_t N>
void put(char (&field)[N], const char *text)
{
    KRBN_FC_PRVDR_StrCopy(field, N, text);
}

// Copies a fixed-width text of the tree and normalises it.
template <size_t N, size_t M>
void putVersion(char (&field)[N], const char (&src)[M])
{
    KRBN_FC_PRVDR_StrCopyN(field, N, src, M);
    PrvdrNormaliseVersion(field, N);
}

// A property block's first word reduced to the lowest bit set among its
// first three (1, 2 or 3); other words stay as they are.
inline void reduceFirstWord(uint8_t *block)
{
    uint16_t word = 0;
    memcpy(&word, block, 2);
    if (word & 1)
        word = 1;
    else if (word & 2)
        word = 2;
    else if (word & 4)
        word = 3;
    memcpy(block, &word, 2);
}

} // namespace prvdr_list
