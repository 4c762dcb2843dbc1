// The one thing the connection asks of what is built on it: to close before
// its handle closes. The dataset answers it; the engine knows no dataset.
#pragma once

namespace pe {

// What the connection closes before it closes its handle: a dataset open on
// it, which drops its rows and statements. An error it throws is passed
// over: the next one is closed all the same.
class ConnectionClient {
public:
    virtual void CloseForConnection() = 0;

protected:
    ~ConnectionClient() = default;
};

}  // namespace pe
