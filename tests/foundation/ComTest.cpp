#include "foundation/com/Com.h"

#include "foundation/com/ExceptionInfo.h"
#include "support/FailureCache.h"
#include "support/PluginTest.h"

#include "TarskProxy.h"

namespace tarsk::test {
namespace {

class Sample
    : public com::Object<com::Dual<IAudioInput>, com::Dual<IDeviceInfo4>, com::Events<_IRelayEvents>, com::ClassInfo> {
public:
    HRESULT get_Name(BSTR* name) override { return com::Return(name, L"first"); }
    HRESULT get_SoftwareVersion(BSTR* version) override { return com::Return(version, L"second"); }

    HRESULT get_Stream(IDataStream** stream) override
    {
        com::ExceptionInfo error;
        error.bstrDescription = com::Bstr(L"no stream").Detach();
        error.Raise();
        return com::ReturnFrom(stream, []() -> ComPtr<IDataStream> { throw com::Error(E_ACCESSDENIED); });
    }

    HRESULT Raise(bool state) { return Fire<_IRelayEvents>(1, static_cast<IAudioInput*>(this), state); }

private:
    REFCLSID ClassId() const noexcept override { return CLSID_CoRelay; }
};

HRESULT ReadByName(IDispatch& object, std::wstring name, VARIANT* value, EXCEPINFO* exception = nullptr)
{
    LPOLESTR names = name.data();
    DISPID id = 0;
    DISPPARAMS none{};
    com::Check(object.GetIDsOfNames(IID_NULL, &names, 1, 0, &id));
    return object.Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, value, exception, nullptr);
}

class ComObject : public testing::Test {
protected:
    ~ComObject() override
    {
        m_object.Reset();
        EXPECT_EQ(GetModuleLockCount(), 0);
    }

    com::Apartment m_apartment{COINIT_APARTMENTTHREADED};
    ComPtr<Sample> m_object = com::Make<Sample>();
};

TEST_F(ComObject, HasOneIdentityAndKnowsItsClass)
{
    const auto identity = m_object.As<IUnknown>();
    EXPECT_EQ(m_object.As<IDeviceInfo4>().As<IUnknown>(), identity);
    EXPECT_EQ(m_object.As<IConnectionPointContainer>().As<IUnknown>(), identity);
    EXPECT_EQ(m_object.As<IDispatch>().Get(), m_object.As<IAudioInput>().Get());
    EXPECT_FALSE(m_object.TryAs<IRelay>());
    EXPECT_EQ(Get(m_object, &IProvideClassInfo2::GetGUID, GUIDKIND_DEFAULT_SOURCE_DISP_IID), __uuidof(_IRelayEvents));
}

TEST_F(ComObject, DispatchesEachDualInterfaceByName)
{
    com::Variant name, version;
    ASSERT_OK(ReadByName(*m_object.As<IDispatch>(), L"get_Name", &name));
    ASSERT_OK(ReadByName(*m_object.As<IDeviceInfo4>(), L"softwareversion", &version));
    EXPECT_EQ(com::View(name.bstrVal), L"first");
    EXPECT_EQ(com::View(version.bstrVal), L"second");
}

TEST_F(ComObject, ALateBoundFailureKeepsItsOwnResultAndText)
{
    com::Variant stream;
    com::ExceptionInfo exception;
    EXPECT_EQ(ReadByName(*m_object.As<IDispatch>(), L"Stream", &stream, &exception), E_ACCESSDENIED);
    EXPECT_EQ(exception.scode, E_ACCESSDENIED);
    EXPECT_EQ(com::View(exception.bstrDescription), L"no stream");
    EXPECT_EQ(ReadByName(*m_object.As<IDispatch>(), L"Stream", &stream), E_ACCESSDENIED);
}

TEST_F(ComObject, ASinkThatFailsOrDisconnectsDoesNotStopTheOthers)
{
    Connection once = Listen<_IRelayEvents>(m_object, [&](const Event&) {
        once = {};
        throw com::Error(E_ABORT);
    });
    EventLog events(m_object, __uuidof(_IRelayEvents));

    EXPECT_EQ(m_object->Raise(true), E_ABORT);
    EXPECT_OK(m_object->Raise(false));

    const Event first = events.Take(1);
    EXPECT_EQ(first.arguments.at(0).vt, VT_DISPATCH);
    EXPECT_EQ(first.arguments.at(1).vt, VT_BOOL);
    EXPECT_EQ(first.Integer(1), VARIANT_TRUE);
    EXPECT_EQ(events.Take(1).Integer(1), VARIANT_FALSE);
}

TEST_F(ComObject, EnumeratesItsConnectionsAndRefusesWrongOnes)
{
    const EventLog events(m_object, __uuidof(_IRelayEvents));
    ComPtr<IConnectionPoint> point;
    ASSERT_OK(Get(m_object, &IConnectionPointContainer::EnumConnectionPoints)->Next(1, point.Put(), nullptr));

    CONNECTDATA connections[2]{};
    ULONG count = 0;
    EXPECT_EQ(Get(point, &IConnectionPoint::EnumConnections)->Next(2, connections, &count), S_FALSE);
    EXPECT_EQ(count, 1u);
    const auto sink = ComPtr<IUnknown>::Adopt(connections[0].pUnk);

    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(point.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(point->Unadvise(connections[0].dwCookie + 1), CONNECT_E_NOCONNECTION);
}

TEST(FailureReporter, IsToldOfEachCaughtFailureAndWhereItBegan)
{
    struct Case {
        void (*body)();
        Failure expected;
    };
    const Case cases[] = {
        {[] { TARSK_CHECK(E_ACCESSDENIED); }, {E_ACCESSDENIED, {__FILE__, nullptr, __LINE__}, ""}},
        {[] { TARSK_THROW(E_ABORT); }, {E_ABORT, {__FILE__, nullptr, __LINE__}, ""}},
        {[] { throw std::length_error("too long"); }, {E_FAIL, {}, "too long"}},
        {[] { TARSK_CHECK(S_FALSE); }, {}},
    };
    FailureCache reported;
    for (const auto& [body, expected] : cases) {
        EXPECT_EQ(com::Guard(body), expected.result);
        const std::vector<Failure> failures = reported.Take();
        if (expected.result == S_OK) {
            EXPECT_TRUE(failures.empty());
            continue;
        }
        ASSERT_EQ(failures.size(), 1u);
        const Failure& told = failures.front();
        EXPECT_EQ(told.result, expected.result);
        EXPECT_STREQ(told.where.file, expected.where.file);
        EXPECT_EQ(told.where.line, expected.where.line);
        EXPECT_EQ(told.what, expected.what);
    }
}

TEST(BorrowedSafeArray, CanBeCopiedButNeitherResizedNorFreed)
{
    const std::vector<uint8_t> bytes{1, 2, 3};
    const com::BorrowedSafeArray borrowed(bytes);
    SAFEARRAYBOUND larger{.cElements = 9};
    EXPECT_EQ(SafeArrayRedim(borrowed.Get(), &larger), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayDestroy(borrowed.Get()), DISP_E_ARRAYISLOCKED);

    com::SafeArray copy;
    ASSERT_EQ(SafeArrayCopy(borrowed.Get(), copy.Put()), S_OK);
    EXPECT_NE(copy.Get()->pvData, bytes.data());
    EXPECT_TRUE(std::ranges::equal(copy.Elements<uint8_t>(), bytes));
}

}  // namespace
}  // namespace tarsk::test
