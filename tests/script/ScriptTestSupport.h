#pragma once

#include "engine/boot/qV_EngineCore.h"
#include "engine/bus/qV_Mediator.h"
#include "engine/core/qV_Engine.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A native listener that records "tag:message" and may act on each message.
class BusRecorder : public qV_ListenerBase {
  public:
    using Action = std::function<void(qV_MessageId*, qV_DataTable*)>;
    BusRecorder(std::vector<std::string>& journal, std::string tag, Action action = {})
        : journal_(journal), tag_(std::move(tag)), action_(std::move(action)) {}
    void OnMessage(qV_MessageId* id, qV_DataTable* params) override {
        journal_.push_back(tag_ + ":" + id->GetName());
        if (action_) action_(id, params);
    }

  private:
    std::vector<std::string>& journal_;
    std::string tag_;
    Action action_;
};

// Collects copies of every script error report.
class ScriptReportCollector : public qV_ListenerBase {
  public:
    explicit ScriptReportCollector(qV_Mediator& mediator) {
        mediator.Subscribe(&qV_Msg::Event_Quovix_ScriptHub_Script_Error, this);
    }
    void OnMessage(qV_MessageId*, qV_DataTable* params) override {
        reports.push_back(params ? std::make_unique<qV_DataTable>(*params)
                                 : std::make_unique<qV_DataTable>());
    }
    std::vector<std::unique_ptr<qV_DataTable>> reports;
};

// The bus and the script host as the engine core sets them up, with the
// script interface registered and the message names exported.
class ScriptHostTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(services.Ok()); }

    std::string EvalString(const std::string& code) { return hub->Evaluate(code)->GetString(); }

    qV_EngineServicesScope services{Service_Messages | Service_Scripts};
    qV_Mediator& mediator = *qV_Engine().mediator;
    qV_ScriptHub* hub = qV_Engine().scriptHub;
};
