// A request as a route worker runs it: the HTTP library's parser reads the
// framed request, the router runs its route, and the reply the route sends
// (sendReply, Replies.h) becomes the call's outcome. The call is the
// worker thread's current one while its route runs: what sendReply fills
// and markSignedIn or markCredentialsFailed marks.
#pragma once

#include "RouteWorkers.h"

#include <pistache/router.h>

#include <cstddef>

namespace server {

// Runs the job's request on the calling thread: the reply its route sends,
// framed; a refusal that ends the connection for a request the parser
// refuses (400), a route that fails or sends nothing (500). `handler` is
// what a response writer asks its limits of; the parser takes twice
// `requestLimit` and a little more, as the form it reads may differ from
// the framed request by a few bytes.
Outcome runRequest(Pistache::Rest::Router &router, Pistache::Rest::Private::RouterHandler &handler,
                   size_t requestLimit, const Job &job);

// The calling thread's current call has passed the credential check: its
// connection is a signed-in client's from now on. Outside a route call it
// does nothing.
void markSignedIn();

// The calling thread's current call has sent credentials that failed the
// check: its connection holds nothing that may carry the password from now
// on (Standing.h). Outside a route call it does nothing.
void markCredentialsFailed();

} // namespace server
