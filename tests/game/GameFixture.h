// A test fixture with an engine, an in-memory store and recording service stand-ins.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/services/LocalServices.h"
#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"

namespace gametest {

class GameFixture : public ::testing::Test {
 protected:
  static constexpr double kDt = 1.0 / 64.0;

  GameFixture() {
    engine::Prefs::Bind(&store);
    services = &engine::Services::InstallLocal(config, [this] { return engine.time().time; });
  }
  ~GameFixture() override {
    engine::Prefs::Bind(nullptr);
    engine::Services::Reset();
  }

  // Recorded calls of one service and event, in order.
  std::vector<engine::ServiceCall> CallsOf(const std::string& service, const std::string& event) const {
    std::vector<engine::ServiceCall> out;
    for (const auto& c : services->Calls())
      if (c.service == service && c.event == event) out.push_back(c);
    return out;
  }
  // Recorded events of a named-event service call ("log_event", "log_app_event", "event") by name.
  std::vector<engine::ServiceCall> NamedEvents(const std::string& service, const std::string& event,
                                               const std::string& name) const {
    std::vector<engine::ServiceCall> out;
    for (const auto& c : CallsOf(service, event))
      if (c.params.contains("name") && c.params["name"] == name) out.push_back(c);
    return out;
  }

  engine::Engine engine;
  engine::MemoryStore store;
  engine::LocalServicesConfig config;
  engine::LocalServices* services = nullptr;
};

}  // namespace gametest
