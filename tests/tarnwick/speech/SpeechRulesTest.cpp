// Phoneme parsing and the list rules: rewrite, stress, lengths, stop
// splitting, breaks, and the bounds of the 256-entry lists.
#include <gtest/gtest.h>

#include <string>

#include "SpeechTestSupport.h"

using namespace tarnwick;
using speech_test::fresh_state;
using speech_test::names;
using speech_test::parse;

// Every text goes through parse(), which adds the end byte, and the list is compared as names()
// prints it, with blanks between entries and "_" for code 0. So "S AA" gives three entries, with
// the blank in the text as the middle one.
TEST(SpeechParse, NamesAndStress) {
    const struct {
        const char* text;
        const char* list;
    } cases[] = {
        {"AY", "AY"},          // the diphthong, not A then Y
        {"AX", "AX"},          // A before X
        {"SH", "SH"},
        {"S AA", "S _ AA"},    // S followed by a blank: S then a pause
        {"/HEH", "/H EH"},
        {"", ""},              // empty text: empty list
        {"4AA", "AA"},         // a leading stress digit is ignored
    };
    // Each row parses into its own state, so no codes or stress left by one text can make the next
    // row pass.
    for (const auto& c : cases) {
        auto s = fresh_state();
        ASSERT_TRUE(parse(*s, c.text)) << c.text;
        EXPECT_EQ(names(*s), c.list) << c.text;
    }
    // A text that does not parse is reported through the return value alone; what the list holds
    // afterwards is not checked. "AA9" fails although "4AA" parses, so not every digit counts as
    // stress.
    for (const char* bad : {"aa", "XYZ", "AA9", "*", "AA\x80"}) {
        auto s = fresh_state();
        EXPECT_FALSE(parse(*s, bad)) << bad; // lower case and unknown names do not parse
    }
}

// The digit stands between the two names and must land on entry 0 (DH). If it applied to the
// phoneme after it, entry 1 would hold the 4.
TEST(SpeechParse, StressDigitAttachesToPreviousPhoneme) {
    auto s = fresh_state();
    ASSERT_TRUE(parse(*s, "DH4EH"));
    EXPECT_EQ(s->phoneme_stress[0], 4);
    EXPECT_EQ(s->phoneme_stress[1], 0);
}

// The 4 is written on EH, entry 1. Copying gives DH, entry 0, 4 + 1 = 5 and leaves the vowel's own
// 4 alone. The rewrite runs first because it can insert and replace entries, which would otherwise
// come too late to get a stress.
TEST(SpeechRules, ConsonantTakesStressOfNextVowelPlusOne) {
    auto s = fresh_state();
    ASSERT_TRUE(parse(*s, "DHEH4"));
    speech_rewrite_phonemes(*s);
    speech_copy_stress(*s);
    EXPECT_EQ(s->phoneme_stress[0], 5);
    EXPECT_EQ(s->phoneme_stress[1], 4);
}

// Only the parse and the rewrite run here, so KX still appears without the parts that the stop
// splitting adds later. The whole list is compared, which means an insertion too many fails a row
// just as a wrong code does. A code without a printable name shows as its number, as 43 does after
// CH.
TEST(SpeechRules, RewriteCases) {
    const struct {
        const char* text;
        const char* rewritten;
    } cases[] = {
        {"TRAEK", "CH R AE KX"},     // T before R becomes CH (no second part), final K becomes KX
        {"DRAA", "J R AA"},
        {"KIY", "K IY"},             // K before an IY-ending vowel stays K
        {"KAA", "K AA"},             // AA is IY-ending too
        {"KAO", "KX AO"},
        {"GUH", "GX UH"},
        {"SPAA", "S B AA"},          // an unvoiced stop after S becomes voiced
        {"EY", "EY YX"},             // diphthongs end in their glide
        {"OW", "OW WX"},
        {"UL", "AX LX"},             // UL becomes AX L, and L after a vowel LX
        {"UM", "AX M"},
        {"AAR", "AA RX"},
        {"AAL", "AA LX"},
        {"CHAA", "CH 43 AA"},        // CH gets its second part
        {"AA4 AA4", "AA _ Q AA"},    // glottal stop between stressed vowels
        {"AATAX", "AA DX AX"},       // T between vowels, the next unstressed, is a flap
        {"NUW", "N UX WX"},          // UW after an alveolar
    };
    for (const auto& c : cases) {
        auto s = fresh_state();
        ASSERT_TRUE(parse(*s, c.text)) << c.text;
        speech_rewrite_phonemes(*s);
        EXPECT_EQ(names(*s), c.rewritten) << c.text;
    }
}

// The steps run in the order the rules depend on, with splitting last. KX, made from the final K
// by the rewrite, gets entries 76 and 77 behind it, while the CH made from T before R stays a
// single entry.
TEST(SpeechRules, SplitStopsAddsPartsOfKxButNotOfCh) {
    auto s = fresh_state();
    ASSERT_TRUE(parse(*s, "TRAEK"));
    speech_rewrite_phonemes(*s);
    speech_copy_stress(*s);
    speech_set_lengths(*s);
    speech_adjust_lengths(*s);
    speech_split_stops(*s);
    EXPECT_EQ(names(*s), "CH R AE KX 76 77");
}

// The T stands before N, so no parts may appear between them. Only codes are compared, which is
// why the stress and length steps can be left out.
TEST(SpeechRules, UnvoicedStopBeforeNasalStaysSingle) {
    auto s = fresh_state();
    ASSERT_TRUE(parse(*s, "AATNAA"));
    speech_rewrite_phonemes(*s);
    speech_split_stops(*s);
    EXPECT_EQ(names(*s), "AA T N AA");
}

// M is entry 0 and AA entry 1, the last before the end marker. With no consonant after it the
// vowel has nothing to adjust to, so its length must be the same before and after the adjustment.
TEST(SpeechRules, VowelAtEndKeepsItsLength) {
    auto s = fresh_state();
    ASSERT_TRUE(parse(*s, "MAA"));
    speech_rewrite_phonemes(*s);
    speech_copy_stress(*s);
    speech_set_lengths(*s);
    const uint8_t before = s->phoneme_length[1];
    speech_adjust_lengths(*s);
    EXPECT_EQ(s->phoneme_length[1], before);
}

// The quarter is an integer division and one more is added: a length of 8 would become 8 + 2 + 1 =
// 11, and 11 would become 11 + 2 + 1 = 14.
TEST(SpeechRules, VowelBeforeVoicedConsonantGrowsAQuarter) {
    auto s = fresh_state();
    ASSERT_TRUE(parse(*s, "AAZ"));
    speech_set_lengths(*s);
    const uint8_t l = s->phoneme_length[0];
    speech_adjust_lengths(*s);
    EXPECT_EQ(s->phoneme_length[0], l + l / 4 + 1);
}

// The break is an entry of its own, so the list grows from three entries to four and the second AA
// moves from index 2 to 3.
TEST(SpeechRules, PunctuationGetsABreakAfterIt) {
    auto s = fresh_state();
    ASSERT_TRUE(speech_test::parse(*s, "AA.AA"));
    speech_set_lengths(*s);
    speech_insert_breaks(*s);
    EXPECT_EQ(names(*s), "AA . # AA");
}

// There is no punctuation in this text, so the break has to come from its length. The rewrite is
// not run either, so the Q before the break cannot be the glottal stop between stressed vowels;
// the break insertion puts it there.
TEST(SpeechRules, LongTextBreaksAtItsLastPause) {
    auto s = fresh_state();
    std::string text;
    for (int i = 0; i < 12; ++i) text += "AA4AA4 ";
    ASSERT_TRUE(parse(*s, text));
    speech_set_lengths(*s);
    speech_insert_breaks(*s);
    const std::string list = names(*s);
    EXPECT_NE(list.find("Q #"), std::string::npos) << list;
}

// The 254 letters fill entries 0 to 253, so 253 is the last index an insertion accepts. The S
// there moves to 254 and the end marker takes 255, the final entry. Index 254 and anything beyond
// it, such as 300, is refused with false.
TEST(SpeechRules, InsertionNeverWritesPastTheList) {
    auto s = fresh_state();
    ASSERT_TRUE(parse(*s, std::string(254, 'S')));
    EXPECT_FALSE(speech_insert(*s, 254, SPEECH_Q, 0, 0));
    EXPECT_FALSE(speech_insert(*s, 300, SPEECH_Q, 0, 0));
    EXPECT_TRUE(speech_insert(*s, 253, SPEECH_Q, 0, 0));
    EXPECT_EQ(s->phoneme_code[253], SPEECH_Q);
    EXPECT_EQ(s->phoneme_code[254], SPEECH_S);
    EXPECT_EQ(s->phoneme_code[255], SPEECH_END);
    // every step keeps the end marker on a full list of stops and diphthongs
    for (const char* fill : {"P", "EY", "CH", "UL"}) {
        // P fills 254 entries at the parse. The two-letter names fill 127, and one added entry for
        // each, such as the glide of EY, already brings them to 254 before any breaks are
        // inserted.
        auto t = fresh_state();
        std::string text;
        while (text.size() + std::string(fill).size() <= 254) text += fill;
        ASSERT_TRUE(parse(*t, text));
        speech_rewrite_phonemes(*t);
        speech_copy_stress(*t);
        speech_set_lengths(*t);
        speech_adjust_lengths(*t);
        speech_split_stops(*t);
        speech_insert_breaks(*t);
        EXPECT_EQ(t->phoneme_code[255], SPEECH_END) << fill;
    }
}

TEST(SpeechTables, InvariantAndReferenceRows) {
    auto s = fresh_state();
    EXPECT_TRUE(speech_tables_valid(*s));
    for (int c = 0; c < SPEECH_CODES; ++c) {
        const int v = s->consonant_sample[c];
        // A zero byte is skipped. In any other the low three bits must be 1 to 5: 0xF1 gives 1,
        // 0x1B gives 3 and 0x95 gives 5.
        if (v) {
            EXPECT_TRUE((v & 7) >= 1 && (v & 7) <= 5) << c;
        }
    }
    // These values are the tables as speech_init_state leaves them. speech_set_mouth_throat can
    // change the first formants, so it must not run before this comparison.
    const struct {
        int code, flags, flags2, stressed, normal, priority, out, in, noise, f1, f2, f3, a1, a2, a3;
    } rows[] = {
        {0, 0x00, 0x80, 0, 0, 0, 0, 0, 0x00, 0, 0, 0, 0, 0, 0},
        {1, 0x00, 0xC1, 18, 18, 31, 2, 2, 0x00, 19, 67, 91, 0, 0, 0},
        {5, 0xA4, 0x00, 11, 8, 2, 4, 4, 0x00, 10, 84, 110, 13, 10, 8},
        {9, 0xA4, 0x00, 15, 11, 2, 4, 4, 0x00, 26, 40, 89, 15, 13, 1},
        {23, 0x44, 0x10, 10, 7, 10, 2, 3, 0x00, 18, 50, 60, 12, 10, 5},
        {27, 0x4C, 0x08, 8, 7, 160, 1, 1, 0x00, 6, 46, 81, 12, 3, 0},
        {32, 0x40, 0x24, 2, 2, 18, 1, 3, 0xF1, 6, 73, 99, 0, 0, 0},
        {38, 0x44, 0x24, 6, 6, 20, 2, 3, 0x01, 9, 51, 93, 11, 3, 0},
        {48, 0xB4, 0x00, 14, 13, 2, 5, 5, 0x00, 18, 72, 90, 14, 14, 9},
        {66, 0x4B, 0x00, 8, 8, 23, 2, 2, 0x00, 6, 26, 81, 0, 0, 0},
        {67, 0x4B, 0x00, 2, 2, 29, 0, 0, 0x1B, 6, 26, 81, 0, 0, 0},
        {68, 0x4B, 0x00, 2, 2, 23, 2, 2, 0x00, 6, 26, 81, 0, 0, 0},
    };
    for (const auto& r : rows) {
        const int c = r.code;
        EXPECT_EQ(s->phoneme_flags[c], r.flags) << c;
        EXPECT_EQ(s->phoneme_flags2[c], r.flags2) << c;
        EXPECT_EQ(s->stressed_length[c], r.stressed) << c;
        EXPECT_EQ(s->normal_length[c], r.normal) << c;
        EXPECT_EQ(s->blend_priority[c], r.priority) << c;
        EXPECT_EQ(s->blend_out_length[c], r.out) << c;
        EXPECT_EQ(s->blend_in_length[c], r.in) << c;
        EXPECT_EQ(s->consonant_sample[c], r.noise) << c;
        EXPECT_EQ(s->formant1[c], r.f1) << c;
        EXPECT_EQ(s->formant2[c], r.f2) << c;
        EXPECT_EQ(s->formant3[c], r.f3) << c;
        EXPECT_EQ(s->amplitude1[c], r.a1) << c;
        EXPECT_EQ(s->amplitude2[c], r.a2) << c;
        EXPECT_EQ(s->amplitude3[c], r.a3) << c;
    }
    // For these codes only the noise byte is compared, not the full row.
    const struct {
        int code, noise;
    } noisy[] = {{33, 0xE2}, {34, 0xD3}, {35, 0xBB}, {36, 0x7C}, {37, 0x95}, {39, 0x02},
                 {40, 0x03}, {41, 0x03}, {43, 0x72}, {45, 0x02}, {70, 0x19}};
    for (const auto& n : noisy) EXPECT_EQ(s->consonant_sample[n.code], n.noise) << n.code;
}

// Setting mouth alone changes nothing in the tables; the call after it applies the value. If both
// states shared one table, b would show the change made through a.
TEST(SpeechTables, StatesOwnTheirTables) {
    auto a = fresh_state();
    auto b = fresh_state();
    a->mouth = 200;
    speech_set_mouth_throat(*a);
    EXPECT_NE(a->formant1[SPEECH_IY], b->formant1[SPEECH_IY]);
    EXPECT_EQ(b->formant1[SPEECH_IY], 10);
}
