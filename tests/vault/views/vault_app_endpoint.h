#pragma once

// The application's endpoint over a vault harness, on a free loopback port, for tests that post
// to it the way an agent does while a vault view is open.

#include "endpoint/app_routes.h"
#include "endpoint/application_backend.h"
#include "endpoint/local_api.h"
#include "free_port.h"
#include "meeting/question_radar.h"
#include "producer/producer_test_run.h"
#include "producer/staging_center.h"
#include "vault_views_fixture.h"

#include <memory>

namespace larkspan::testing {

struct VaultAppEndpoint {
    explicit VaultAppEndpoint(VaultHarness& h)
        : radar(h.clock)
        , port(freePort())
        , api(LocalAPI::Options { port, 10.0, &h.records })
    {
        api.setBackend(std::make_shared<ApplicationBackend>(
            ApplicationBackend::Parts { h.runner.get(), &staging, &connectionTest, &radar, &h.link }));
        appRoutes::plugInto(api.routes());
        // Trusted as the application trusts its own port (the routes are fixed at start).
        api.routes().setTrustedPort(port);
        if (port != 0)
            api.start();
    }

    bool listening() const { return port != 0 && api.isListening(); }

    StagingCenter staging;
    ProducerTestRun connectionTest;
    QuestionRadar radar;
    const quint16 port;
    LocalAPI api;
};

} // namespace larkspan::testing
