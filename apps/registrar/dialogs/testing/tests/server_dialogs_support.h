// Shared by the catalogue dialogs' tests against the real Server: the demo runtime with a
// second library (L-ITM) in library.ini, the client logged in as the demo cataloguer, the
// shipped column table, messages and texts, and the headless screen.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "apps/registrar/record/registrar_settings.h"
#include "client/core/date_format.h"
#include "client/text/text_resources.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"

/// Starts the runtime (prepare may change it before Server starts; samples: with the
/// bibliographic samples); false on a failure.
bool StartDialogsServer(ClientServerFixture &fixture, const std::string &prefix,
                        const std::function<void(DemoRuntime &)> &prepare = nullptr,
                        bool samples = false);

class DialogsServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    std::unique_ptr<DateFormat> dates;
    std::unique_ptr<TextResources> texts;
    std::unique_ptr<RegistrarSettings> settings;
};
