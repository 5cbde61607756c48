// The host's media files.
#include <algorithm>
#include <atomic>
#include <map>

#include "host/Host.h"
#include "host/MediaFile.h"

namespace lumora {
namespace {

// Null when nobody observes. The pointer is borrowed and not owned.
std::atomic<MediaFileObserver*> g_observer = nullptr;

void Announce(const char* call)
{
    // The pointer is read once, so that the test and the call see the same observer even if
    // another thread replaces it in between.
    if (MediaFileObserver* observer = g_observer)
        com::Check(observer->OnCall(call));
}

// The body of a member that a test can make fail.
template <class Body>
HRESULT Observed(const char* call, Body body)
{
    // The announcement comes first and under the same Guard: when the observer answers with a
    // failure, the body does not run and the member returns that failure with its state unchanged.
    // Callers pass their own __func__, since inside the lambda it would name the lambda's
    // operator.
    return com::Guard([&] {
        Announce(call);
        body();
    });
}

// For setters that are announced. The getters of these classes answer directly and cannot be made
// to fail by the observer.
template <class Field, class Value>
HRESULT StoreObserved(const char* call, Field& field, const Value& value)
{
    return Observed(call, [&] { field = value; });
}

// Both arguments are evaluated before the call, so `failure` is computed even when the condition
// holds.
void Require(bool condition, HRESULT failure)
{
    com::Check(condition ? S_OK : failure);
}

// Holds plain values until Writer::AddTrackToFile reads the track ID, name and address from it.
// The writer keeps its own text, so a later change here does not reach the file.
class TrackDescriptor : public com::Object<com::Dual<IMediaFileTrackDescriptor>> {
public:
    HRESULT get_TrackID(long* id) override { return com::Return(id, m_trackId); }
    HRESULT put_TrackID(long id) override { return StoreObserved(__func__, m_trackId, id); }
    HRESULT get_SourceID(long* id) override { return com::Return(id, m_sourceId); }
    HRESULT put_SourceID(long id) override { return StoreObserved(__func__, m_sourceId, id); }
    HRESULT get_Name(BSTR* name) override { return com::Return(name, m_name); }
    HRESULT put_Name(BSTR name) override { return StoreObserved(__func__, m_name, com::View(name)); }
    HRESULT get_SourceAddress(BSTR* text) override { return com::Return(text, m_address); }
    HRESULT put_SourceAddress(BSTR text) override { return StoreObserved(__func__, m_address, com::View(text)); }
    HRESULT get_HasAudio(VARIANT_BOOL* has) override { return com::Return(has, m_hasAudio); }
    HRESULT put_HasAudio(VARIANT_BOOL has) override { return StoreObserved(__func__, m_hasAudio, has); }
    HRESULT get_HasVideo(VARIANT_BOOL* has) override { return com::Return(has, m_hasVideo); }
    HRESULT put_HasVideo(VARIANT_BOOL has) override { return StoreObserved(__func__, m_hasVideo, has); }

private:
    long m_trackId = 0;
    long m_sourceId = 0;
    std::wstring m_name;
    std::wstring m_address;
    VARIANT_BOOL m_hasAudio = VARIANT_FALSE;
    VARIANT_BOOL m_hasVideo = VARIANT_FALSE;
};

// A sample leaves its buffer to the next one, for fresh memory is dear.
CCriticalSection g_spareLock;
// At most one buffer waits here, emptied but with its memory. g_spareLock guards it, as samples
// may come and go on several threads.
std::vector<uint8_t> g_spare;

class Sample : public com::Object<com::Dual<ILmraMediaFileSample>> {
public:
    // Takes the spare buffer and leaves an empty one without memory. A second sample made while
    // the first still lives therefore starts with no memory of its own.
    Sample() { SwapWithSpare(); }
    // Puts this sample's buffer back as the spare. Whatever was the spare until now ends up in
    // m_payload and is freed with it, so spares do not pile up.
    ~Sample() override { SwapWithSpare(); }

    HRESULT GetTimestamp(ULONGLONG* timestamp) override { return com::Return(timestamp, m_timestamp); }
    HRESULT SetTimestamp(ULONGLONG timestamp) override { return StoreObserved(__func__, m_timestamp, timestamp); }

    HRESULT GetFlags(ULONG* flags, VARIANT_BOOL* isKey, VARIANT_BOOL* isComplete) override
    {
        // All three results are needed, else none is written. Before the first SetFlags they are
        // 0, VARIANT_FALSE and VARIANT_FALSE, because a tuple starts with zeroed values.
        return flags && isKey && isComplete ? com::Guard([&] { std::tie(*flags, *isKey, *isComplete) = m_flags; })
                                            : E_POINTER;
    }

    HRESULT SetFlags(ULONG flags, VARIANT_BOOL isKey, VARIANT_BOOL isComplete) override
    {
        return StoreObserved(__func__, m_flags, std::tuple(flags, isKey, isComplete));
    }

    HRESULT GetPayloadData(SAFEARRAY** data) override
    {
        // The caller gets an array of its own and has to destroy it.
        return data ? com::Guard([&] { *data = com::SafeArray(m_payload).Detach(); }) : E_POINTER;
    }

    HRESULT SetPayloadData(SAFEARRAY* data) override
    {
        return Observed(__func__, [&] {
            VARTYPE type = VT_EMPTY;
            com::Check(SafeArrayGetVartype(data, &type));
            // Only a one-dimensional byte array that starts at index 0 is taken. A null array has
            // already failed in SafeArrayGetVartype, so `data` can be dereferenced here.
            Require(type == VT_UI1 && data->cDims == 1 && data->rgsabound[0].lLbound == 0, E_INVALIDARG);
            const auto* const bytes = static_cast<const uint8_t*>(data->pvData);
            // The assignment copies into the memory taken over from the spare and allocates only
            // when the payload is larger than that.
            m_payload.assign(bytes, bytes + size_t{data->rgsabound[0].cElements} * data->cbElements);
        });
    }

    uint64_t Timestamp() const { return m_timestamp; }
    std::span<const uint8_t> Payload() const { return m_payload; }

private:
    // Must not throw, as the destructor calls it.
    void SwapWithSpare() noexcept
    {
        CScopedLock lock(g_spareLock);
        // clear drops the bytes but keeps the memory. Without it, the next sample would start with
        // this one's payload.
        m_payload.clear();
        m_payload.swap(g_spare);
    }

    ULONGLONG m_timestamp = 0;
    std::tuple<ULONG, VARIANT_BOOL, VARIANT_BOOL> m_flags;
    std::vector<uint8_t> m_payload;
};

// The maximum size is in bytes, and holds when it is positive. A file takes one sample in any case.
class Writer : public com::Object<com::Dual<ILmraMediaFileWriter>> {
public:
    HRESULT get_Filename(BSTR* name) override { return com::Return(name, m_name.native()); }
    HRESULT get_MaxFileSize(long* size) override { return com::Return(size, m_maxFileSize); }

    // Has to come first, since it opens the file that the other steps require. Then follow
    // AddTrackToFile for each track, StartRecording, WriteSample and finally StopRecording.
    HRESULT Initialize(BSTR name, long maxFileSize, long /*timeout*/, VARIANT_BOOL overwrite) override
    {
        return Observed(__func__, [&] {
            m_name = com::View(name);
            m_maxFileSize = maxFileSize;
            // Without `overwrite` the first earlier file ends the call and nothing is removed.
            // With it the whole earlier set goes, so that no old file is left to pass for a later
            // part of a shorter new recording.
            for (const std::filesystem::path& earlier : ListFileSet(m_name))
                Require(overwrite && remove(earlier), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
            OpenNextFile();
        });
    }

    HRESULT AddTrackToFile(IMediaFileTrackDescriptor* descriptor) override
    {
        return Observed(__func__, [&] {
            // Tracks can be added only between Initialize and StartRecording, because
            // StartRecording writes the list into the file.
            Require(descriptor && m_file && !m_isRecording, E_UNEXPECTED);
            long id = 0;
            com::Bstr name, address;
            com::Check(descriptor->get_TrackID(&id));
            com::Check(descriptor->get_Name(name.Put()));
            com::Check(descriptor->get_SourceAddress(address.Put()));
            // A second descriptor with the same ID replaces the first one's text. The name "Door"
            // and the address "cam1" become "Door", a line feed and "cam1".
            m_tracks[id].assign(name.View()).append(L"\n").append(address.View());
        });
    }

    HRESULT StartRecording() override
    {
        return Observed(__func__, [&] {
            Require(m_file && !m_isRecording, E_UNEXPECTED);
            // Comes before the flag is set: if the tracks cannot be written, recording has not
            // begun and WriteSample still refuses samples.
            WriteTracks();
            m_isRecording = true;
        });
    }

    HRESULT StopRecording() override
    {
        // Closed before the observer is asked, so a failure from it changes only the result and
        // the file is finished all the same. With the file gone, tracks and StartRecording are
        // refused until the next Initialize.
        m_file.Reset();
        m_isRecording = false;
        return Observed(__func__, [] {});
    }

    HRESULT WriteSample(long track, ILmraMediaFileSample* given) override
    {
        return Observed(__func__, [&] {
            Require(m_isRecording, E_UNEXPECTED);
            // Only this host's own samples give access to their payload without a copy. Null, or
            // another implementation of the interface, gives null here and so E_INVALIDARG.
            const auto* const sample = dynamic_cast<Sample*>(given);
            Require(sample && m_tracks.contains(track), E_INVALIDARG);

            const auto payload = std::as_bytes(sample->Payload());
            // The size that the file would have with this record, header included. With a maximum
            // of 1000 and 900 bytes written, a record of 100 still fits, while one of 150 would
            // make 1050 and goes to the next file.
            const size_t size = m_fileSize + sizeof(RecordHeader) + payload.size();
            // The exchange stands first so that it runs even without a limit. It yields false for
            // the first sample, which thus stays in the first file whatever its size; a later file
            // gets its first sample right after it is opened, without another test.
            if (std::exchange(m_hasSample, true) && m_maxFileSize > 0 && std::cmp_greater(size, m_maxFileSize)) {
                OpenNextFile();
                WriteTracks();
            }
            WriteRecord({RecordKind::Sample, track, sample->Timestamp()}, payload);
        });
    }

private:
    void OpenNextFile()
    {
        // Files are numbered from 0 in the order they are opened. Others may read a file while it
        // is being written, but not write to it.
        m_file = tarsk::UniqueKernelHandle(CreateFileW(FileOfSet(m_name, m_fileCount++).c_str(), GENERIC_WRITE,
                                                       FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
        Require(static_cast<bool>(m_file), HRESULT_FROM_WIN32(GetLastError()));
        // The limit holds for each file, so the count starts anew.
        m_fileSize = 0;
    }

    void WriteTracks()
    {
        // Every file starts with all tracks, in the order of their IDs, so that its samples can be
        // matched to tracks without the earlier files. The text is stored as wide characters
        // without a terminator: "Door", a line feed and "cam1" take 18 bytes.
        for (const auto& [id, text] : m_tracks)
            WriteRecord({RecordKind::Track, id}, std::as_bytes(std::span(text)));
    }

    void WriteRecord(RecordHeader header, std::span<const std::byte> data)
    {
        // Filled in here, so callers leave it out. It counts the data alone, without the header.
        header.size = data.size();
        for (const auto bytes : {std::as_bytes(std::span(&header, 1)), data}) {
            DWORD written = 0;
            WriteFile(m_file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
            // `written` stays 0 when WriteFile fails, so this one test finds both a failed and a
            // partial write. Empty data passes, as 0 bytes are asked for and written.
            Require(written == bytes.size(), HRESULT_FROM_WIN32(ERROR_WRITE_FAULT));
            // Counts headers as well as data, tracks included, as the size test in WriteSample
            // expects.
            m_fileSize += written;
        }
    }

    std::filesystem::path m_name;
    long m_maxFileSize = 0;
    std::map<long, std::wstring> m_tracks;
    bool m_isRecording = false;
    bool m_hasSample = false;
    tarsk::UniqueKernelHandle m_file;
    size_t m_fileCount = 0;
    size_t m_fileSize = 0;
};

class FileSetLister : public com::Object<com::Dual<IMediaFileSetLister>> {
public:
    HRESULT put_Filename(BSTR name) override { return StoreObserved(__func__, m_name, com::View(name)); }

    HRESULT GetFiles(SAFEARRAY** files) override
    {
        return Observed(__func__, [&] {
            Require(files, E_POINTER);
            const std::vector<std::filesystem::path> paths = ListFileSet(m_name);
            com::SafeArray names;
            *names.Put() = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(paths.size()));
            Require(static_cast<bool>(names), E_OUTOFMEMORY);
            // Detach gives each string to the array, which frees it when it is destroyed. The
            // caller's pointer is set only after all names are in, so a failure on the way leaves
            // it untouched and `names` cleans up.
            std::ranges::transform(paths, names.Elements<BSTR>().begin(),
                                   [](const auto& path) { return com::Bstr(path.native()).Detach(); });
            *files = names.Detach();
        });
    }

private:
    std::wstring m_name;
};

}  // namespace

ComPtr<IUnknown> CreateMediaFileWriter()
{
    // Announced before the object is made, and without a Guard: a failure from the observer goes
    // on to the caller of this function, and no object comes into being. The other Create
    // functions here do the same.
    Announce(__func__);
    return MakeUnknown<Writer>();
}

ComPtr<IUnknown> CreateMediaFileSample()
{
    Announce(__func__);
    return MakeUnknown<Sample>();
}

ComPtr<IUnknown> CreateTrackDescriptor()
{
    Announce(__func__);
    return MakeUnknown<TrackDescriptor>();
}

ComPtr<IUnknown> CreateFileSetLister()
{
    Announce(__func__);
    return MakeUnknown<FileSetLister>();
}

// Null ends the observing. Only the pointer is stored, so the observer has to stay alive until it
// is replaced and no call that has already picked it up is still running.
extern "C" void SetMediaFileObserver(MediaFileObserver* observer)
{
    g_observer = observer;
}

}  // namespace lumora
