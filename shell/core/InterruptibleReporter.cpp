#include "shell/core/InterruptibleReporter.h"

#include "run/Interrupt.h"

namespace qx {

void InterruptibleReporter::ShowProgress(const std::string& t) {
    ThrowIfInterrupted();
    ForwardingReporter::ShowProgress(t);
}

void InterruptibleReporter::SetStepLabel(const std::string& t) {
    ThrowIfInterrupted();
    ForwardingReporter::SetStepLabel(t);
}

void InterruptibleReporter::SetCounter(const std::string& t) {
    ThrowIfInterrupted();
    ForwardingReporter::SetCounter(t);
}

void InterruptibleReporter::ProcessMessages() {
    ForwardingReporter::ProcessMessages();
    ThrowIfInterrupted();
}

void InterruptibleReporter::StopPoint() {
    ForwardingReporter::StopPoint();
    ThrowIfInterrupted();
}

}  // namespace qx
