// The one reading of a temporary's name: what a sweep may take for its own
// rests on it, so a look-alike of another program's (or an unmarked name of
// an earlier version) and anything not quite of the form read as no
// temporary at all.
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>

#include "velumo/core/TemporaryNames.h"

using velumo::read_temporary_name;

TEST(TemporaryNames, ReadsOnlyMarkedNamesOfTheForm) {
    struct Row {
        const char* name;
        const char* prefix; // nullptr: not a temporary's name
        pid_t       owner;
    };
    const Row rows[] = {
        {".project.json.tmp-velumo-1234-Ab12Cd", ".project.json.tmp-", 1234},
        {".save-new-velumo-7-abcdef", ".save-new-", 7},
        {".bashrc.tmp-99993-abcdef", nullptr, 0},                  // unmarked
        {".save-new-99992-abcdef", nullptr, 0},                    // unmarked
        {"project.json.tmp-velumo-1234-Ab12Cd", nullptr, 0},       // not hidden
        {".project.json.tmp-velumo-1234-Ab12C", nullptr, 0},       // five random letters
        {".project.json.tmp-velumo-1234-Ab.2Cd", nullptr, 0},      // not mkstemp's letters
        {".project.json.tmp-velumo-0123-Ab12Cd", nullptr, 0},      // not a process id
        {".project.json.tmp-velumo-1234567890-Ab12Cd", nullptr, 0},
        {".project.json.tmp-velumo--Ab12Cd", nullptr, 0},
        {".project.json.tmpvelumo-1234-Ab12Cd", nullptr, 0},       // no dash before the mark
        {".velumo-1234-Ab12Cd", nullptr, 0},                        // no prefix
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<velumo::TemporaryName> read = read_temporary_name(row.name);
        ASSERT_EQ(read.has_value(), row.prefix != nullptr);
        if (!read) continue;
        EXPECT_EQ(read->prefix, row.prefix);
        EXPECT_EQ(read->owner, row.owner);
    }
}

// What this process names reads back as its own, for a file and for a kind.
TEST(TemporaryNames, AMadeNameReadsBackAsThisProcesssMarkedOne) {
    for (const std::string& prefix : {velumo::replacement_prefix("take 1.wav"), std::string(".recovery-")}) {
        const std::optional<velumo::TemporaryName> read =
            read_temporary_name(velumo::temporary_name_start(prefix) + "Zz09aB");
        ASSERT_TRUE(read.has_value()) << prefix;
        EXPECT_EQ(read->prefix, prefix);
        EXPECT_EQ(read->owner, ::getpid());
    }
    EXPECT_TRUE(velumo::is_replacement_prefix(velumo::replacement_prefix("take 1.wav")));
    EXPECT_FALSE(velumo::is_replacement_prefix(".recovery-"));
}
