// The stand-in host's object map and entry points.
#include "foundation/com/Server.h"
#include "host/Host.h"

namespace lumora {
namespace {

const com::ClassEntry kObjectMap[] = {
    {CLSID_HostCore, L"Lumora.Core", L"Lumora core", CreateCore},
    {CLSID_HostTime64, L"Lumora.Time64", L"Lumora time", CreateTime},
    {CLSID_HostTraceLevel, L"Lumora.TraceLevel", L"Lumora trace level", CreateTraceLevel},
    {CLSID_HostTraceObject, L"Lumora.TraceObject", L"Lumora trace object", CreateTraceObject},
    {CLSID_HostVideoInputs, L"Lumora.VideoInputs", L"Lumora video inputs", CreateVideoInputs},
    {CLSID_HostAudioInputs, L"Lumora.AudioInputs", L"Lumora audio inputs", CreateAudioInputs},
    {CLSID_HostRelays, L"Lumora.Relays", L"Lumora relays", CreateRelays},
    {CLSID_HostAlarmInputs, L"Lumora.AlarmInputs", L"Lumora alarm inputs", CreateAlarmInputs},
    {CLSID_HostAudioOutputs, L"Lumora.AudioOutputs", L"Lumora audio outputs", CreateAudioOutputs},
    {CLSID_HostVideoOutputs, L"Lumora.VideoOutputs", L"Lumora video outputs", CreateVideoOutputs},
    {CLSID_StreamItemsCollection, L"Lumora.StreamItems", L"Lumora stream items", CreateStreamItems},
    {CLSID_MediaItemMetadata, L"Lumora.ItemMetadata", L"Lumora item metadata", CreateItemMetadata},
    {CLSID_HostLiveVideoInner, L"Lumora.LiveVideo", L"Lumora live video", CreateLiveVideo, CreateLiveVideoInner},
    {CLSID_HostPlaybackController, L"Lumora.PlaybackController", L"Lumora playback", CreatePlaybackController},
    {CLSID_HostTimeline, L"Lumora.Timeline", L"Lumora timeline", CreateTimeline},
    {CLSID_HostTimelineRowInfo, L"Lumora.TimelineRowInfo", L"Lumora timeline row", CreateTimelineRowInfo},
    {CLSID_HostVcaConfigData, L"Lumora.VcaConfigData", L"Lumora VCA configuration", CreateVcaConfigData},
    {CLSID_LmraMediaFileWriter, L"Lumora.MediaFileWriter", L"Lumora media-file writer", CreateMediaFileWriter},
    {CLSID_LmraMediaFileSample, L"Lumora.MediaFileSample", L"Lumora media-file sample", CreateMediaFileSample},
    {CLSID_MediaFileTrackDescriptor, L"Lumora.TrackDescriptor", L"Lumora track descriptor", CreateTrackDescriptor},
    {CLSID_MediaFileSetLister, L"Lumora.FileSetLister", L"Lumora file-set lister", CreateFileSetLister},
};

const com::Server kServer{LIBID_QOR, APPID_Lumora, kObjectMap};

}  // namespace
}  // namespace lumora

using namespace lumora;

STDAPI DllGetClassObject(REFCLSID id, REFIID iid, void** object)
{
    return kServer.GetClassObject(id, iid, object);
}

// S_FALSE while any object of the host is alive, which is how a test sees that one has leaked.
STDAPI DllCanUnloadNow()
{
    return com::Server::CanUnloadNow();
}

STDAPI DllRegisterServer()
{
    return com::Guard([] {
        com::Check(kServer.UpdateRegistry(com::Registration::Add));
        ComPtr<ITypeLib> library;
        return LoadTypeLibEx(tarsk::GetThisModulePath().c_str(), REGKIND_REGISTER, library.Put());
    });
}

STDAPI DllUnregisterServer()
{
    UnRegisterTypeLib(LIBID_QOR, 1, 0, LOCALE_NEUTRAL, SYS_WIN64);  // fails when it was not registered
    return kServer.UpdateRegistry(com::Registration::Remove);
}
