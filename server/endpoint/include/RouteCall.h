// The request a route worker runs now and the reply its route sends: what
// sendReply() (Replies.cpp) fills on the worker's thread.
#pragma once

#include "RouteWorkers.h"

#include <string>

namespace server {

struct RouteCall {
    bool http11 = true;
    bool head = false;
    bool replied = false;
    JobShare *share = nullptr; // its connection's
    Outcome outcome;
};

// Makes `call` the calling thread's current call (null: none).
void setCurrentCall(RouteCall *call);

// The calling thread's current call has passed the credential check: its
// connection is a signed-in client's from now on.
void markSignedIn();

// Answers the call with a refusal that ends its connection.
void refuseCall(RouteCall &call, int code, const std::string &text);

} // namespace server
