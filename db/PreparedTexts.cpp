/*
 * Keeps a process-wide list of statement texts under a mutex, filled only while recording is on.
 */
#include "db/PreparedTexts.h"

#include <atomic>
#include <mutex>

namespace qx {

namespace {
std::atomic<bool> recording{false};
std::mutex mutex;
std::vector<std::string> texts;  // guarded
}  // namespace

void RecordPreparedTexts(bool on) {
    std::lock_guard lock(mutex);
    // Switching off empties the list too, so the texts must be taken before that.
    texts.clear();
    recording = on;
}

std::vector<std::string> PreparedTexts() {
    std::lock_guard lock(mutex);
    return texts;
}

void detail::NotePreparedText(const std::string& text) {
    if (!recording) return;
    std::lock_guard lock(mutex);
    texts.push_back(text);
}

}  // namespace qx
