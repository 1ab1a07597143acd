/*
 * Collects log lines by installing one sink per level that appends to vectors held in the object,
 * under a single mutex. Warnings and errors are stored twice: in their own list and in a joint one
 * that keeps their order across both levels. The destructor hands back empty sinks, since the
 * lambdas hold `this` and must not outlive the vectors.
 */
#include "LogCapture.h"

#include "velumo/core/Logging.h"

namespace velumo_test {

LogCapture::LogCapture() {
    velumo::set_console_sink([this](const std::string& line) {
        std::lock_guard lock(mutex_);
        console_.push_back(line);
    });
    velumo::set_warning_sink([this](const std::string& line) {
        std::lock_guard lock(mutex_);
        warnings_.push_back(line);
        problems_.push_back(line);
    });
    velumo::set_error_sink([this](const std::string& line) {
        std::lock_guard lock(mutex_);
        errors_.push_back(line);
        problems_.push_back(line);
    });
}

LogCapture::~LogCapture() {
    velumo::set_console_sink({});
    velumo::set_warning_sink({});
    velumo::set_error_sink({});
}

// Returns a copy made under the lock, so a test can walk it while further lines arrive.
std::vector<std::string> LogCapture::console() const {
    std::lock_guard lock(mutex_);
    return console_;
}
std::vector<std::string> LogCapture::warnings() const {
    std::lock_guard lock(mutex_);
    return warnings_;
}
std::vector<std::string> LogCapture::errors() const {
    std::lock_guard lock(mutex_);
    return errors_;
}
std::vector<std::string> LogCapture::problems() const {
    std::lock_guard lock(mutex_);
    return problems_;
}

// Searches warnings and errors only, so a text seen just on the console gives false. An empty text
// matches as soon as one line is there.
bool LogCapture::contains(const std::string& text) const {
    std::lock_guard lock(mutex_);
    for (const auto& line : problems_) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    console_.clear();
    warnings_.clear();
    errors_.clear();
    problems_.clear();
}

} // namespace velumo_test
