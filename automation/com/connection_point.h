// The one connection point of a ReadWrite object, for _IReadWriteEvents. The event
// interface has no methods, so nothing is ever fired; sinks are kept until they are
// unadvised or the object goes.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <vector>

namespace reader::automation::com {

class EventsConnectionPoint final : public IConnectionPoint {
public:
    // `container` is the object's container; the point lives and counts references with it.
    explicit EventsConnectionPoint(IConnectionPointContainer& container) : container_(container) {}
    ~EventsConnectionPoint();
    EventsConnectionPoint(const EventsConnectionPoint&) = delete;
    EventsConnectionPoint& operator=(const EventsConnectionPoint&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return container_.AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return container_.Release(); }

    STDMETHODIMP GetConnectionInterface(IID* iid) override;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumConnections(IEnumConnections** connections) override;

private:
    struct Connection {
        DWORD cookie;
        IUnknown* sink;  // the sink's _IReadWriteEvents, one reference held
    };

    IConnectionPointContainer& container_;
    std::vector<Connection> connections_;
    DWORD nextCookie_ = 1;
};

}  // namespace reader::automation::com
