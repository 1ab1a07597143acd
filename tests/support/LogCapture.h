#pragma once
// Captures every log line of the three levels for the lifetime of the object,
// restoring the streams afterwards. Lines arrive as the sinks see them: no
// line feed, escapes included when colours are on.
#include <mutex>
#include <string>
#include <vector>

namespace velumo_test {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&)            = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> console() const;
    std::vector<std::string> warnings() const;
    std::vector<std::string> errors() const;
    // every warning and error line, in order of arrival
    std::vector<std::string> problems() const;
    // true when some warning or error line contains the text
    bool contains(const std::string& text) const;
    void clear();

private:
    mutable std::mutex       mutex_;
    std::vector<std::string> console_, warnings_, errors_, problems_;
};

} // namespace velumo_test
