/*
 * Keeps the sinks advised on a ReadWrite object's one connection point, each under a cookie
 * counted up from 1, with one reference held per sink. The point has no reference count of its
 * own: AddRef and Release go to the container, so a reference to the point keeps the whole object
 * alive.
 */
#include "automation/com/connection_point.h"

#include "automation/com/guarded.h"
#include "automation/com/snapshot_enumerator.h"
#include "functionLib.h"

#include <olectl.h>

#include <algorithm>

namespace reader::automation::com {

EventsConnectionPoint::~EventsConnectionPoint()
{
    // Drops the one reference that each remaining connection holds.
    for (auto& connection : connections_) connection.sink->Release();
}

STDMETHODIMP EventsConnectionPoint::QueryInterface(REFIID iid, void** object)
{
    return QuerySingle(static_cast<IConnectionPoint*>(this), IID_IConnectionPoint, iid, object);
}

STDMETHODIMP EventsConnectionPoint::GetConnectionInterface(IID* iid)
{
    return Guarded([&] {
        if (!iid) return E_POINTER;
        *iid = DIID__IReadWriteEvents;
        return S_OK;
    });
}

STDMETHODIMP EventsConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    return Guarded([&] {
        if (!container) return E_POINTER;
        // The point lives inside the container, so the reference given out is the container's own.
        container_.AddRef();
        *container = &container_;
        return S_OK;
    });
}

STDMETHODIMP EventsConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    return Guarded([&] {
        if (!cookie) return E_POINTER;
        *cookie = 0;
        if (!sink) return E_POINTER;
        // Room first, so that nothing can fail once the sink's reference is held.
        connections_.reserve(connections_.size() + 1);
        IUnknown* events = nullptr;
        // The reference kept is the one QueryInterface returns for the events interface, not the
        // caller's pointer. A sink without that interface is refused and no entry is made.
        if (FAILED(sink->QueryInterface(DIID__IReadWriteEvents, reinterpret_cast<void**>(&events))) || !events) {
            return CONNECT_E_CANNOTCONNECT;
        }
        connections_.push_back({nextCookie_, events});
        *cookie = nextCookie_;
        // Cookie 0 never names a connection.
        if (++nextCookie_ == 0) nextCookie_ = 1;
        return S_OK;
    });
}

STDMETHODIMP EventsConnectionPoint::Unadvise(DWORD cookie)
{
    return Guarded([&] {
        auto found = std::find_if(connections_.begin(), connections_.end(),
                                  [cookie](const Connection& c) { return c.cookie == cookie; });
        if (found == connections_.end()) return CONNECT_E_NOCONNECTION;
        IUnknown* sink = found->sink;
        // The entry leaves the list before the sink's Release runs, so nothing reached from that
        // Release can find it again.
        connections_.erase(found);
        sink->Release();
        return S_OK;
    });
}

STDMETHODIMP EventsConnectionPoint::EnumConnections(IEnumConnections** connections)
{
    return Guarded([&] {
        if (!connections) return E_POINTER;
        *connections = nullptr;
        ConnectionEnumerator::Items items;
        // Room first, so that no reference is taken before the last allocation of the list.
        items.reserve(connections_.size());
        for (const auto& connection : connections_) {
            connection.sink->AddRef();
            items.push_back({connection.sink, connection.cookie});
        }
        // The enumerator starts at position 0 over its own list, which carries the references
        // taken above.
        return ConnectionEnumerator::create(ConnectionEnumerator::share(std::move(items)), 0, connections);
    });
}

}  // namespace reader::automation::com
