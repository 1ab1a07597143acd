#pragma once
// A file system that refuses hard links (vfat, exFAT, a file at its link
// limit, fs.protected_hardlinks) while a LinkRefusal lives: this support
// file defines `link` itself, so every call in a test program that links it
// (the application code included) fails with the chosen errno instead of
// reaching the kernel. Other times it passes each call through.
namespace velumo_test {

class LinkRefusal {
public:
    explicit LinkRefusal(int reason);
    ~LinkRefusal();
    LinkRefusal(const LinkRefusal&)            = delete;
    LinkRefusal& operator=(const LinkRefusal&) = delete;

    // how many links were refused so far: a test that claims to meet a
    // refusal shows that the code asked for a link at all
    int refused() const;
};

} // namespace velumo_test
