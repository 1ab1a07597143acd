// Rules for punctuation, symbols and digits (`symbol_rules`).
//
// Derivation: the synthesizer's fixed symbol table, in its order
// (row by row, left to right), written in the rule syntax: prefix, "(",
// match, ")", suffix, "=", output; a blank prefix or suffix is the class
// symbol blank, "(blank)" in the output a leading blank.
#include "tarnwick/speech/SpeechData.h"

namespace tarnwick {

const char* const speech_symbol_rules[] = {
    "(A)=", // header
    "(!)=.",
    "(\") =-AH5NKWOWT-",
    "(\")=KWOW4T-",
    "(#)= NAH4MBER",
    "($)= DAA4LER",
    "(%)= PERSEH4NT",
    "(&)= AEND",
    "(')=",
    "(*)= AE4STERIHSK",
    "(+)= PLAH4S",
    "(,)=,",
    " (-) =-",
    "(-)=",
    "(.)= POYNT",
    "(/)= SLAE4SH",
    "(0)= ZIY4ROW",
    " (1ST)=FER4ST",
    " (10TH)=TEH4NTH",
    "(1)= WAH4N",
    " (2ND)=SEH4KUND",
    "(2)= TUW4",
    " (3RD)=THER4D",
    "(3)= THRIY4",
    "(4)= FOH4R",
    " (5TH)=FIH4FTH",
    "(5)= FAY4V",
    " (64) =SIH4KSTIY FOHR",
    "(6)= SIH4KS",
    "(7)= SEH4VUN",
    " (8TH)=EY4TH",
    "(8)= EY4T",
    "(9)= NAY4N",
    "(:)=.",
    "(;)=.",
    "(<)= LEH4S DHAEN",
    "(=)= IY4KWULZ",
    "(>)= GREY4TER DHAEN",
    "(?)=?",
    "(@)= AE6T",
    "(^)= KAE4RIXT",
};
const int speech_symbol_rule_count = sizeof speech_symbol_rules / sizeof speech_symbol_rules[0];

} // namespace tarnwick
