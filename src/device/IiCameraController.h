#pragma once

#include "foundation/com/Object.h"
#include "session/IiAsyncCommand.h"

namespace tarsk {

struct CameraControllerInit : ProxyConnectorInit {
    std::shared_ptr<IiAsyncCommand> asyncCommand;
    uint32_t channel = 0;
    bool isControllable = false;  // the channel has a PTZ protocol
};

struct IiCameraController : com::Internal {
    virtual void Initialize(const CameraControllerInit& init) = 0;
};

ComPtr<IiCameraController> CreateCameraController();

}  // namespace tarsk
