// An IEnumXXX object over a copy of a list taken when it was made: the connections of a
// connection point, the connection points of a container. Items hold their own references.
#pragma once

#include "automation/com/guarded.h"
#include "automation/com/server_module.h"

#include <windows.h>
#include <ocidl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <vector>

namespace reader::automation::com {

// How an item takes and drops its reference.
struct ConnectionItem {
    static void take(CONNECTDATA& item) { item.pUnk->AddRef(); }
    static void drop(CONNECTDATA& item) { item.pUnk->Release(); }
};
struct InterfaceItem {
    template <class I>
    static void take(I* item) { item->AddRef(); }
    template <class I>
    static void drop(I* item) { item->Release(); }
};

template <class EnumInterface, class Item, class ItemPolicy>
class SnapshotEnumerator final : public EnumInterface {
public:
    using Items = std::vector<Item>;

    // The items are taken over with the references they already hold.
    static HRESULT create(std::shared_ptr<Items> items, std::size_t position, EnumInterface** result)
    {
        if (!result) return E_POINTER;
        *result = new (std::nothrow) SnapshotEnumerator(std::move(items), position);
        return *result ? S_OK : E_OUTOFMEMORY;
    }

    // The list that enumerators and their clones share; the last one gone releases the
    // items. When memory runs out the items are released and std::bad_alloc goes on to the
    // method's edge.
    static std::shared_ptr<Items> share(Items&& items)
    {
        Items* owned = new (std::nothrow) Items;
        if (!owned) {
            drop(items);
            throw std::bad_alloc();
        }
        owned->swap(items);
        // When it cannot allocate its count, shared_ptr calls destroy itself before it throws.
        return std::shared_ptr<Items>(owned, &SnapshotEnumerator::destroy);
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        return QuerySingle(static_cast<EnumInterface*>(this), __uuidof(EnumInterface), iid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    STDMETHODIMP Next(ULONG count, Item* items, ULONG* fetched) override
    {
        return Guarded([&] {
            if (fetched) *fetched = 0;
            if (!items || (count > 1 && !fetched)) return E_POINTER;
            ULONG done = 0;
            while (done < count && position_ < items_->size()) {
                items[done] = (*items_)[position_++];
                ItemPolicy::take(items[done]);
                ++done;
            }
            if (fetched) *fetched = done;
            return done == count ? S_OK : S_FALSE;
        });
    }
    STDMETHODIMP Skip(ULONG count) override
    {
        return Guarded([&] {
            std::size_t left = items_->size() - position_;
            position_ += std::min<std::size_t>(count, left);
            return count <= left ? S_OK : S_FALSE;
        });
    }
    STDMETHODIMP Reset() override
    {
        return Guarded([&] {
            position_ = 0;
            return S_OK;
        });
    }
    STDMETHODIMP Clone(EnumInterface** copy) override
    {
        return Guarded([&] { return create(items_, position_, copy); });
    }

private:
    SnapshotEnumerator(std::shared_ptr<Items> items, std::size_t position)
        : items_(std::move(items)), position_(position)
    {
        LockModule();
    }
    ~SnapshotEnumerator()
    {
        UnlockModule();
    }

    static void drop(Items& items)
    {
        for (auto& item : items) ItemPolicy::drop(item);
    }
    static void destroy(Items* items)
    {
        drop(*items);
        delete items;
    }

    std::atomic<ULONG> references_{1};
    std::shared_ptr<Items> items_;
    std::size_t position_;
};

using ConnectionEnumerator = SnapshotEnumerator<IEnumConnections, CONNECTDATA, ConnectionItem>;
using ConnectionPointEnumerator =
    SnapshotEnumerator<IEnumConnectionPoints, IConnectionPoint*, InterfaceItem>;

}  // namespace reader::automation::com
