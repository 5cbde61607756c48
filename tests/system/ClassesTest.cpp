// Holds a real object of every class against what the registered type library says of it.
#include <map>

#include "client/Media.h"
#include "client/Playback.h"
#include "foundation/com/ExceptionInfo.h"
#include "foundation/domain/EventIds.h"
#include "support/PluginTest.h"
#include "support/TypeInfo.h"

#include "TarskProxy.h"

namespace tarsk::test {
namespace {

// Three and four of them, at indexes 0 to 6, so an interface's own members start at 7.
constexpr UINT kDispatchMembers = 7;  // of IUnknown and IDispatch, with which every dual interface begins

const DATE kRecorded = sim::OleDate(sim::kRecordingsStart);

// The result is empty if the object lacks the interface. Otherwise the pointer is that of the
// requested interface, only typed as IUnknown, which the cast to IDispatch in the second test
// relies on.
ComPtr<IUnknown> Query(IUnknown& object, REFIID iid)
{
    ComPtr<IUnknown> found;
    object.QueryInterface(iid, found.PutVoid());
    return found;
}

// The constructor makes one live object for each class and files it under the class's name.
// ListedInterfaces joins these with the type library, and both tests walk through the result. A
// name given to Add must therefore match the type library's to the letter.
class Classes : public PluginTest {
protected:
    // One interface that a class lists.
    struct Listed {
        ComPtr<IUnknown> object;
        ComPtr<ITypeInfo> type;
        // True for an interface that the class calls on its listeners. It is sought as a
        // connection point, not through QueryInterface.
        bool isSource;
    };

    Classes()
    {
        // This comes first because it connects the proxy, from which the streams and searches are
        // then obtained.
        AddDevice();
        AddStreams();
        AddSearches();
        Add("CoProxyCore", Create<IUnknown>(CLSID_CoProxyCore));  // last, for the plug-in turns to the newest core
    }

    // By "class interface".
    std::map<std::string, Listed> ListedInterfaces() const
    {
        ComPtr<ITypeLib> library;
        com::Check(LoadRegTypeLib(LIBID_TarskProxy, 1, 0, LOCALE_NEUTRAL, library.Put()));

        std::map<std::string, Listed> all;
        for (UINT index = 0; index < library->GetTypeInfoCount(); ++index) {
            const auto coclass = Get(library, &ITypeLib::GetTypeInfo, index);
            const std::string name = NameOf(*coclass);
            if (AttributesOf(*coclass).typekind != TKIND_COCLASS || name == "CoAudioOutput" || name == "CoVideoOutput")
                continue;  // the recorders have no outputs
            // A class that is new in the type library stops the tests here until the constructor
            // makes an object of it.
            if (!m_objects.contains(name))
                throw std::runtime_error("there is no object of " + name);

            for (UINT listed = 0; listed < AttributesOf(*coclass).cImplTypes; ++listed) {
                // The type library gives a handle for each listed interface first, and the handle
                // then leads to the type information.
                const auto type =
                    Get(coclass, &ITypeInfo::GetRefTypeInfo, Get(coclass, &ITypeInfo::GetRefTypeOfImplType, listed));
                const bool isSource = Get(coclass, &ITypeInfo::GetImplTypeFlags, listed) & IMPLTYPEFLAG_FSOURCE;
                // A key reads like "CoTrack IOpenTrack", which is also how the first test reports
                // a missing interface.
                all[name + ' ' + NameOf(*type)] = {m_objects.at(name), type, isSource};
            }
        }
        return all;
    }

    // The member's own failure comes with its exception information. Any other means that it was not reached.
    void ExpectCallable(IDispatch& object, ITypeInfo& type, const FUNCDESC& member)
    {
        SCOPED_TRACE(NameOf(type, member.memid));
        const com::Bstr name = ToBstr(NameOf(type, member.memid));
        LPOLESTR names = name.Get();
        DISPID id = DISPID_UNKNOWN;
        // The id comes from the object itself and is the one invoked below, so the lookup by name
        // is tested along with the call.
        ASSERT_OK(object.GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id));

        if (name.View() == L"HddInfo")
            return;  // Wine's Invoke cannot return a structure

        std::vector<com::Variant> arguments;
        // DISPPARAMS holds the arguments from last to first: parameters a, b, c are stored as c,
        // b, a.
        for (SHORT index = member.cParams; index > 0; --index)
            arguments.push_back(MakeUp(type, member.lprgelemdescParam[index - 1].tdesc));
        // A property's new value has to be passed as a named argument with this id. Named
        // arguments come first in the array, and the value, as the last parameter, is at index 0
        // after the reversal. For other calls the count of named arguments is 0 and the id is not
        // read.
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS parameters{arguments.data(), &put, static_cast<UINT>(arguments.size()),
                              member.invkind == INVOKE_PROPERTYPUT};

        com::Variant value;
        com::ExceptionInfo exception;
        const HRESULT result =
            object.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, member.invkind, &parameters, &value, &exception, nullptr);
        // Passing means that the call arrived, not that it succeeded. DISP_E_TYPEMISMATCH, for
        // instance, has the dispatch facility and fails the test even if the exception information
        // repeats it.
        EXPECT_TRUE(SUCCEEDED(result) || (result == exception.scode && HRESULT_FACILITY(result) != FACILITY_DISPATCH))
            << com::Error(result).what();
    }

    // Declared before the proxy and so destroyed after it. Both are gone, as are the objects
    // below, when the base class checks that nothing of the plug-in is left.
    sim::Recorder m_recorder;
    const ComPtr<IDeviceProxy> m_proxy = Create<IDeviceProxy>(CLSID_CoProxy);

private:
    // As a script passes them: any number as a long, and any object as IDispatch.
    com::Variant MakeUp(ITypeInfo& owner, const TYPEDESC& description)
    {
        com::Variant value;
        if (description.vt == VT_BSTR)
            return com::Variant(L"text");
        if (description.vt == VT_UNKNOWN)
            return com::Variant(m_hostObjects[0]);
        // Detach gives up the array, so that the variant holds it from then on.
        if (description.vt == VT_SAFEARRAY) {
            value.vt = VT_ARRAY | VT_UI1;
            value.parray = com::SafeArray(std::array<uint8_t, 2>{1, 2}).Detach();
            return value;
        }
        // Numbers, enumerations and booleans all get the long 1, and it is left to Invoke to
        // convert it.
        if (description.vt != VT_PTR)
            return com::Variant(1);
        if (description.lptdesc->vt == VT_I4) {
            value.vt = VT_BYREF | VT_I4;
            // The pointer has to stay valid until the call is over, which a member does and a
            // local variable here would not. All such parameters share this one place, as nobody
            // reads what is written there.
            value.plVal = &m_out;
            return value;
        }

        // Any other pointer is taken as one to an interface. Its handle means something only to
        // the type information that describes the member, hence the owner.
        const auto wanted = Get(ComPtr(&owner), &ITypeInfo::GetRefTypeInfo, description.lptdesc->hreftype);
        for (const ComPtr<IDispatch>& object : m_hostObjects) {
            if (Query(*object, AttributesOf(*wanted).guid))
                return com::Variant(object);
        }
        throw std::runtime_error("there is no " + NameOf(*wanted) + " to pass");
    }

    // Returns the object that it files, so that calls can be nested and the next object obtained
    // from it. A second object under the same name would replace the first.
    template <class Interface>
    ComPtr<Interface> Add(const std::string& coclass, ComPtr<Interface> object)
    {
        m_objects[coclass] = object.template As<IUnknown>();
        return object;
    }

    void AddDevice()
    {
        Add("CoDetector", Create<IUnknown>(CLSID_CoDetector));
        // The log listens before Connect is called, so that an event fired while connecting is
        // kept for the Take below, which throws if none comes.
        EventLog events(Add("CoProxy", m_proxy), __uuidof(_IDeviceProxyEvents));
        ConnectResultEnum result = creUndefined;
        Get(m_proxy, &IOpenDeviceConnect::Connect, ToBstr(m_recorder.Url()).Get(), 0, &result);

        Add("CoEvent", events.Take(DeviceProxyEvents::DeviceEventReceived).Unknown(1));
        Add("CoDeviceInfo", Get(m_proxy, &IDeviceProxy::get_Info));
        Add("CoRelay", Items(Get(m_proxy, &IDeviceProxy::get_Relays)).at(0));
        Add("CoAlarmInput", Items(Get(m_proxy, &IDeviceProxy::get_AlarmInputs)).at(0));
        Add("CoArchiveWriter", Get(m_proxy, &IVelmoraControl::GetArchiveWriter));

        const auto audio = Add("CoAudioInput", Items(Get(m_proxy, &IDeviceProxy::get_AudioInputs)).at(0));
        const auto video = Add("CoVideoInput", Items(Get(m_proxy, &IDeviceProxy::get_VideoInputs)).at(1));
        const auto camera = Add("CoCameraController", Get(video, &IVideoInput::get_CameraController));
        Add("CoQORCollection", Get(camera, &ICameraController::get_ModelNames));
        Add("CoDataStreamLiveAudio", SourceOf(Get(audio, &IAudioInput::get_Stream)));
        // The inner Add files the data stream first, and the live stream is then obtained from it.
        Add("CoLiveStream", LiveStreamOf(Add("CoDataStreamLiveVideo", SourceOf(Get(video, &IVideoInput::get_Stream)))));
    }

    void AddStreams()
    {
        const auto session = Add("CoMediaSession", OpenSession(m_proxy, 0));
        const auto audio = Add("CoDataStreamReplayAudio", Get(session, &IMediaSession::GetAudioStream));
        const auto video = Add("CoDataStreamReplayVideo", Get(session, &IMediaSession::GetVideoStream));
        // An audio and three video replay streams come from just two data streams; the second
        // argument picks the kind for two of those of the video.
        Add("CoReplayStreamAudio", ReplayStreamOf(audio));
        Add("CoReplayStreamVCD", ReplayStreamOf(video, kReplayVcd));
        Add("CoReplayStreamMetadata", ReplayStreamOf(video, kReplayMetadata));

        const auto stream = Add("CoReplayStreamVideo", ReplayStreamOf(video));
        // An item exists only once a replay delivers data. It is started, moved to where the
        // recordings begin and pulled until a batch has something in it; if the time runs out
        // first, at(0) throws.
        StartReplay(*stream);
        Seek(*stream, 1, kRecorded);
        Batch batch;
        PumpUntil([&] { return !(batch = Pull(*stream)).items.empty(); });
        Add("CoStreamItem", batch.items.at(0));
    }

    void AddSearches()
    {
        const auto database = Add("CoMediaDatabase", Get(m_proxy, &IDeviceProxy::get_MediaDatabase));
        const auto add = [&](const char* coclass, SearchTypeEnum type) {
            return Add(coclass, Get(database, &IMediaDatabase::CreateSearchSession, type));
        };
        // Runs a search over one day, as 1 in an OLE date is a day, and returns the object that
        // its first event of the given kind carries. The log is connected before Start so that no
        // early result is missed, and is gone when the function returns.
        const auto firstResult = [](const ComPtr<ISearchSession>& search, DISPID event) {
            EventLog events(search, __uuidof(_ISearchSessionEvents));
            com::Check(search->put_StartTimeFilter(MakeTime(kRecorded).Get()));
            com::Check(search->put_EndTimeFilter(MakeTime(kRecorded + 1).Get()));
            com::Check(search->Start(0));
            return events.Take(event).Unknown(1);
        };

        // These three searches are only created, while those below are also run, for the sake of
        // the objects that they find.
        add("CoSearchTimeline", steTimeline);
        add("CoSearchSmart", steVca);
        add("CoSearchEventLog", steEventLog);
        Add("CoSearchResult", firstResult(add("CoSearchEvent", steEvent), SearchSessionEvents::Result));
        Add("CoTrack", firstResult(add("CoSearchTrack", steTrack), SearchSessionEvents::Track));
        Add("CoDataSizeResult", firstResult(add("CoSearchDataSize", steDataSize), SearchSessionEvents::DataSize));
        Add("CVcaConfigSearchResult",
            firstResult(add("CoSearchVcaConfig", steVcaConfig), SearchSessionEvents::VcaConfig));
    }

    std::map<std::string, ComPtr<IUnknown>> m_objects;
    // What MakeUp can pass as an object. It takes the first for a plain IUnknown and otherwise the
    // first that has the wanted interface, so a member with a new kind of interface parameter
    // needs another entry.
    const std::vector<ComPtr<IDispatch>> m_hostObjects{MakeTime(kRecorded), MakeController(),
                                                       Create<IDispatch>(CLSID_HostVcaConfigData)};
    long m_out = 0;
};

TEST_F(Classes, EveryObjectHasTheInterfacesAndConnectionPointsThatItsClassLists)
{
    // The gaps are gathered, so that one run shows them all.
    std::vector<std::string> missing;
    for (const auto& [name, listed] : ListedInterfaces()) {
        const IID iid = AttributesOf(*listed.type).guid;
        const auto container = listed.object.TryAs<IConnectionPointContainer>();
        ComPtr<IConnectionPoint> point;
        // An event interface needs a connection point. Any other has to lead back to the same
        // IUnknown pointer, by which COM tells whether two interfaces belong to one object.
        if (listed.isSource ? !container || FAILED(container->FindConnectionPoint(iid, point.Put()))
                            : Query(*listed.object, iid).TryAs<IUnknown>() != listed.object)
            missing.push_back(name);
    }
    // The list is exact: the test also fails once CoTrack does have IOpenTrack, and this entry
    // then has to go.
    EXPECT_THAT(missing, testing::ElementsAre("CoTrack IOpenTrack"));
}

TEST_F(Classes, EveryMemberOfEveryDualInterfaceCanBeCalledByName)
{
    size_t calls = 0;
    const auto all = ListedInterfaces();
    // Disconnect comes last, so that the others have something to give.
    for (const bool isLast : {false, true}) {
        for (const auto& [name, listed] : all) {
            const TYPEATTR attributes = AttributesOf(*listed.type);
            // The plug-in calls source interfaces and does not implement them, and without the
            // dual flag there is no IDispatch to rely on.
            if (listed.isSource || !(attributes.wTypeFlags & TYPEFLAG_FDUAL))
                continue;
            SCOPED_TRACE(name);
            const ComPtr<IUnknown> dual = Query(*listed.object, attributes.guid);
            ASSERT_TRUE(dual);

            for (UINT index = kDispatchMembers; index < attributes.cFuncs; ++index) {
                FUNCDESC* member = nullptr;
                ASSERT_OK(listed.type->GetFuncDesc(index, &member));
                // In the first pass isLast is false, which selects each member with another name;
                // in the second only Disconnect is left.
                if (isLast == (NameOf(*listed.type, member->memid) == "Disconnect")) {
                    ExpectCallable(static_cast<IDispatch&>(*dual), *listed.type, *member);
                    ++calls;
                }
                // The description belongs to the type information and has to be given back. A
                // failed assertion in ExpectCallable leaves only that function, so this line is
                // still reached.
                listed.type->ReleaseFuncDesc(member);
            }
        }
    }
    // Keeps the test from passing when the walk finds few members or none.
    EXPECT_GT(calls, 300u);
}

}  // namespace
}  // namespace tarsk::test
