// The one reading of a temporary's name: what a sweep may take for its own
// rests on it, so a look-alike of another program's must read as unmarked
// and anything not quite of the form as no temporary at all.
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>

#include "velumo/core/TemporaryNames.h"

using velumo::read_temporary_name;

TEST(TemporaryNames, ReadsOnlyNamesOfTheFormAndTellsTheMarkedOnes) {
    struct Row {
        const char* name;
        const char* prefix; // nullptr: not a temporary's name
        pid_t       owner;
        bool        marked;
    };
    const Row rows[] = {
        {".project.json.tmp-velumo-1234-Ab12Cd", ".project.json.tmp-", 1234, true},
        {".save-new-velumo-7-abcdef", ".save-new-", 7, true},
        {".bashrc.tmp-99993-abcdef", ".bashrc.tmp-", 99993, false},
        {".save-new-99992-abcdef", ".save-new-", 99992, false},
        {"project.json.tmp-velumo-1234-Ab12Cd", nullptr, 0, false},   // not hidden
        {".project.json.tmp-velumo-1234-Ab12C", nullptr, 0, false},   // five random letters
        {".project.json.tmp-velumo-1234-Ab.2Cd", nullptr, 0, false},  // not mkstemp's letters
        {".project.json.tmp-velumo-0123-Ab12Cd", nullptr, 0, false},  // not a process id
        {".project.json.tmp-velumo-1234567890-Ab12Cd", nullptr, 0, false},
        {".project.json.tmp-velumo--Ab12Cd", nullptr, 0, false},
        {".project.json.tmpvelumo-1234-Ab12Cd", nullptr, 0, false},   // no dash before the mark
        {".velumo-1234-Ab12Cd", nullptr, 0, false},                    // no prefix
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<velumo::TemporaryName> read = read_temporary_name(row.name);
        ASSERT_EQ(read.has_value(), row.prefix != nullptr);
        if (!read) continue;
        EXPECT_EQ(read->prefix, row.prefix);
        EXPECT_EQ(read->owner, row.owner);
        EXPECT_EQ(read->marked, row.marked);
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
        EXPECT_TRUE(read->marked);
    }
    EXPECT_TRUE(velumo::is_replacement_prefix(velumo::replacement_prefix("take 1.wav")));
    EXPECT_FALSE(velumo::is_replacement_prefix(".recovery-"));
}
