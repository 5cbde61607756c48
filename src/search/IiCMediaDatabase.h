#pragma once

#include "session/IiConnector.h"

namespace tarsk {

// One thing that can be done to the recordings of a channel.
struct OperationKind {
    const char* pathFormat;  // takes the start, the end and the channel
    LumoraHresultEnum failure;
    bool UserRights::*right;
    MediaDatabaseCapabilitiesEnum capability;
};

struct MediaDatabaseOperation {
    const OperationKind* kind = nullptr;
    long trackId = 0;
    TimeTRange range;  // in the recorder's local seconds, without DST
    long transactionId = 0;
};

// Called on the worker's thread, once for each operation that it has sent.
struct _IiCMediaDatabaseEvents {
    virtual void OnProgress(long transactionId, LumoraHresultEnum status) = 0;
};

// Sends operations to the recorder in order, on its own thread. Those that are left at its end are dropped.
class IiCMediaDatabase : public CRefCounted, public CListenerList<_IiCMediaDatabaseEvents> {
public:
    // False, with nothing queued, unless the device is connected.
    virtual bool Queue(const MediaDatabaseOperation& operation) = 0;
};

std::shared_ptr<IiCMediaDatabase> CreateCMediaDatabase(const ProxyConnectorInit& init);

}  // namespace tarsk
