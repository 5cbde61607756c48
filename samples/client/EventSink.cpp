/*
 * Receives the calls of a COM object's dispatch interface and hands each to a handler as an Event.
 * A Connection advises the sink at the source's connection point and unadvises it when destroyed,
 * so its lifetime bounds the listening. Arguments are converted only when an accessor of the Event
 * asks for them.
 */
#include "client/EventSink.h"

#include "foundation/com/Object.h"
#include "foundation/com/Return.h"

namespace client {
namespace {

class DispatchSink : public com::Object<IDispatch> {
public:
    explicit DispatchSink(std::function<void(const Event&)> handler) : m_handler(std::move(handler)) {}

    HRESULT GetTypeInfoCount(UINT* count) override { return com::Return(count, 0); }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return com::Guard([&] {
            Event event{.id = id, .thread = GetCurrentThreadId()};
            // A dispatch call lists its arguments last first, so they are read backwards: with
            // three, indexes 2, 1 and 0 become arguments 0, 1 and 2. Counting down to 1 also keeps
            // the unsigned index from wrapping when there are none.
            for (UINT index = parameters->cArgs; index > 0; --index)
                event.arguments.emplace_back(parameters->rgvarg[index - 1]);
            m_handler(event);
        });
    }

private:
    const std::function<void(const Event&)> m_handler;
};

// Takes the variant by value because the conversion is done in place, and the event's own argument
// must stay as it came.
com::Variant Convert(com::Variant value, VARTYPE type)
{
    com::Check(VariantChangeType(&value, &value, 0, type));
    return value;
}

}  // namespace

// m_cookie is initialized by way of m_point, so m_point has to stay declared first. If Advise
// fails, the constructor throws and the destructor does not run, so there is no Unadvise without a
// valid cookie.
Connection::Connection(const ComPtr<IUnknown>& source, REFIID events, const ComPtr<IUnknown>& sink)
    : m_point(Get(source, &IConnectionPointContainer::FindConnectionPoint, events)),
      m_cookie(Get(m_point, &IConnectionPoint::Advise, sink.Get()))
{
}

Connection& Connection::operator=(Connection other) noexcept
{
    // After the swap the parameter holds the former connection, and ends it on going out of scope.
    std::swap(m_point, other.m_point);
    std::swap(m_cookie, other.m_cookie);
    return *this;
}

Connection::~Connection()
{
    if (m_point)
        m_point->Unadvise(m_cookie);
}

ComPtr<IUnknown> Event::Unknown(size_t index) const
{
    // The converted variant lives until the return value is made, so punkVal is still held when
    // the ComPtr takes it. An index past the last argument throws std::out_of_range.
    return Convert(arguments.at(index), VT_UNKNOWN).punkVal;
}

int64_t Event::Integer(size_t index) const
{
    return Convert(arguments.at(index), VT_I8).llVal;
}

double Event::Real(size_t index) const
{
    return Convert(arguments.at(index), VT_R8).dblVal;
}

ComPtr<IUnknown> MakeDispatchSink(std::function<void(const Event&)> handler)
{
    return com::Make<DispatchSink>(std::move(handler));
}

}  // namespace client
