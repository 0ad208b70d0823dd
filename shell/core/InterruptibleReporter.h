#pragma once
#include <string>

#include "run/RunReporter.h"

namespace qx {

// Every report of the run is a safe point to stop at: the copies and the plan's own loops report each
// row, the clean-up each statement group. A stop asked for by a signal leaves the run there as a failure.
class InterruptibleReporter : public ForwardingReporter {
public:
    using ForwardingReporter::ForwardingReporter;
    void ShowProgress(const std::string& t) override;
    void SetStepLabel(const std::string& t) override;
    void SetCounter(const std::string& t) override;
    void ProcessMessages() override;
    void StopPoint() override;
};

}  // namespace qx
