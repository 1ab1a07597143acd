// How a folder compares names, asked of the folder itself: an exFAT file
// system (ExfatMount.h) takes names that differ only in case for one, the
// test's own folder does not, whether the folder holds entries to ask by or
// must be asked with a temporary of its own, which it does not keep.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ExfatMount.h"
#include "support/FoldingMount.h"
#include "support/TestPaths.h"
#include "velumo/core/FolderCase.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> entries_of(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

} // namespace

TEST(FolderCase, NamesAreComparedAsTheirFolderComparesThem) {
    velumo_test::TempDir    dir;
    const fs::path          stick = dir / "stick";
    velumo_test::ExfatMount mount(stick, dir.path(), 64);
    if (!mount.mounted()) GTEST_SKIP() << "no exFAT mount: " << mount.reason();
    struct Row {
        const char* what;
        fs::path    folder;
        bool        folds;
        const char* entry; // in the folder before it is asked, "" for none
    };
    const Row rows[] = {
        {"exFAT, asked by an entry", stick / "full", true, "Kick.wav"},
        {"exFAT, asked with a temporary", stick / "empty", true, ""},
        {"exFAT, entries without letters", stick / "digits", true, "123"},
        {"here, asked by an entry", dir / "full", false, "Kick.wav"},
        {"here, asked with a temporary", dir / "empty", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::create_directories(row.folder);
        if (*row.entry != '\0') velumo_test::write_file(row.folder / row.entry, "k");
        const std::vector<std::string> before = entries_of(row.folder);
        EXPECT_EQ(velumo::folds_case(row.folder.string()), row.folds);
        EXPECT_EQ(entries_of(row.folder), before) << "the question left a file behind";
        EXPECT_EQ(velumo::same_name_in(row.folder.string(), "o.wav", "O.WAV"), row.folds);
        EXPECT_FALSE(velumo::same_name_in(row.folder.string(), "o.wav", "p.wav"));
        if (std::string(row.entry) == "Kick.wav") {
            // a name the folder takes for another entry's, and the entry's own spelling
            EXPECT_EQ(velumo::other_spelling_in(row.folder.string(), "kick.WAV").value_or("(none)"),
                      row.folds ? "Kick.wav" : "(none)");
            EXPECT_EQ(velumo::other_spelling_in(row.folder.string(), "Kick.wav").value_or("(none)"), "(none)");
            EXPECT_EQ(velumo::stored_spelling((row.folder / "KICK.wav").string()),
                      (row.folder / (row.folds ? "Kick.wav" : "KICK.wav")).string());
        }
    }
    // through FUSE each spelling has an inode of its own: the stored one is the file's
    fs::create_directories(stick / "Sub");
    velumo_test::write_file(stick / "Sub" / "a.wav", "a");
    struct stat stored{}, spelled{};
    ASSERT_EQ(::stat((stick / "Sub" / "a.wav").c_str(), &stored), 0);
    ASSERT_EQ(::stat(velumo::stored_spelling((stick / "SUB" / "A.WAV").string()).c_str(), &spelled), 0);
    EXPECT_EQ(spelled.st_ino, stored.st_ino);
}

TEST(FolderCase, FoldsLettersOfEveryScriptAndKeepsWhatIsNoUtf8) {
    struct Row {
        std::string name, folded;
    };
    const Row rows[] = {
        {"kick.wav", "KICK.WAV"},
        {"Ärger-ß.wav", "ÄRGER-ß.WAV"}, // ß has no one-letter upper case
        {"éclair", "ÉCLAIR"},
        {"μ-σ", "Μ-Σ"},
        {"12-_.", "12-_."},
        {std::string("a\xff") + "b", std::string("A\xff") + "B"},
        {std::string("\xc3"), std::string("\xc3")}, // cut short
    };
    for (const Row& row : rows) EXPECT_EQ(velumo::case_folded(row.name), row.folded) << row.name;
}

// Whether two names of no entry yet are one is asked of the folder, so a
// folder that folds more than case is met in every way it folds: the
// tests' own FUSE folder (FoldingMount.h) folds composed and decomposed
// letters, trailing dots and blanks and 8.3 aliases as the kernel's
// folding file systems do; exFAT folds case alone; the test's own folder
// nothing. The question leaves nothing behind.
TEST(FolderCase, TwoNewNamesAreOneWhereTheFolderTakesThemForOne) {
    velumo_test::TempDir       dir;
    velumo_test::FoldingMount  served(velumo_test::FoldingKind::served, dir / "served", dir.path());
    velumo_test::ExfatMount    stick(dir / "stick", dir.path(), 64);
    if (!served.mounted()) GTEST_SKIP() << "no folder that folds: " << served.reason();
    struct Kind {
        const char* what;
        fs::path    folder; // empty: could not be made
        int         column;
    };
    const Kind kinds[] = {
        {"here", dir / "here", 0},
        {"exFAT", stick.mounted() ? dir / "stick" : fs::path(), 1},
        {"folding", served.folder(), 2},
    };
    struct Row {
        const char* what;
        std::string a, b;
        bool        one[3]; // here, exFAT, folding: with an entry `a`, whether `b` reaches it
    };
    const Row rows[] = {
        {"case", "kick.wav", "KICK.WAV", {false, true, true}},
        {"composed and decomposed", "caf\xC3\xA9.wav", "cafe\xCC\x81.wav", {false, false, true}},
        {"a trailing dot", "take.wav.", "take.wav", {false, false, true}},
        {"trailing blanks", "take.wav  ", "take.wav", {false, false, true}},
        {"a long name, then its 8.3 alias", "longname-take.wav", "LONGNA~1.WAV", {false, false, true}},
        {"an 8.3 name, then a long name", "LONGNA~1.WAV", "longname-take.wav", {false, false, false}},
        {"two names", "kick.wav", "snare.wav", {false, false, false}},
        {"no entry's name", "kick.wav", "../kick.wav", {false, false, false}},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        if (kind.folder.empty()) continue;
        fs::create_directories(kind.folder);
        velumo_test::write_file(kind.folder / "other.wav", "o");
        const std::vector<std::string> before = entries_of(kind.folder);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            EXPECT_EQ(velumo::one_name_in(kind.folder.string(), row.a, row.b), row.one[kind.column]);
            EXPECT_EQ(entries_of(kind.folder), before) << "the question left something behind";
        }
    }
    if (!stick.mounted()) GTEST_SKIP() << "the other folders answered; no exFAT mount: " << stick.reason();
}
