// What a stopped run of the program must show: the status shells give its
// signal, the stop's one line, and no line of the work it cut short.
#pragma once

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>


namespace {

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

const char* signal_name(int signal) {
    return signal == SIGHUP    ? "SIGHUP"
           : signal == SIGINT  ? "SIGINT"
           : signal == SIGQUIT ? "SIGQUIT"
           : signal == SIGTERM ? "SIGTERM"
                               : "?";
}

// A run that the stop `signal` ended: the signal's status as shells give it
// (the program exited, the signal did not end it), `line` once, and no other
// line that names the signal.
void expect_stopped(const ProgramRun& run, int signal, const std::string& line) {
    EXPECT_EQ(run.status, 128 + signal) << "-1: ended by the signal, -2: still running\n" << run.out << run.err;
    expect_no_sanitizer_report(run);
    const std::string all = run.out + run.err;
    EXPECT_EQ(occurrences(all, line + "\n"), 1u) << all;
    EXPECT_EQ(occurrences(all, signal_name(signal)), 1u) << "one line tells of the stop\n" << all;
}

// A run stopped while it did the work that the console line `began` opens
// (the loading of one long sample): from then on its only problem line is
// the stop's `line`, since the work a stop cuts short says nothing of what
// it did not finish (a sample not loaded, a project not opened), as the
// layers below a stop say nothing. Lines begin with their time stamp, the
// same clock for standard output and error, to the millisecond: the two
// streams are ordered only by it, and a problem line in the millisecond of
// `began` may have come just before it (a video driver without cursors
// warns so at set-up's cursor step, a moment before the project's load in
// a fast build), while the stop comes far later.
void expect_only_the_stop_after(const ProgramRun& run, const std::string& began, const std::string& line) {
    constexpr size_t stamp = 23; // "2026-12-14 17:53:50.053"
    std::vector<std::string> lines;
    for (const std::string* text : {&run.out, &run.err}) {
        std::istringstream in(*text);
        for (std::string one; std::getline(in, one);) lines.push_back(one);
    }
    std::string from;
    for (const std::string& one : lines) {
        if (one.find(began) != std::string::npos && (from.empty() || one.substr(0, stamp) < from)) from = one.substr(0, stamp);
    }
    ASSERT_FALSE(from.empty()) << "no line '" << began << "'\n" << run.out;
    std::string others;
    for (const std::string& one : lines) {
        const bool problem = one.find("VELUMO.WARNING") != std::string::npos || one.find("VELUMO.ERROR") != std::string::npos;
        if (problem && one.substr(0, stamp) > from && one.find(line) == std::string::npos) others += one + "\n";
    }
    EXPECT_EQ(others, "") << "lines of the work the stop cut short";
}

} // namespace
