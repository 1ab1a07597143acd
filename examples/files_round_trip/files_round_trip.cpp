// A headless round trip through the file functions: lines are saved next to
// the program (atomically, folders created), read back by name, split into
// fields, turned into a table and saved as CSV; a data URI reads like a file.
#include "velumo/Velumo.h"

using namespace velumo;

void setup() {
    saveStrings("round_trip_output/scores.txt", {"ada 36", "bob 41", "cyd 29"});
    Table table;
    table.addColumn("name");
    table.addColumn("score");
    for (const std::string& line : loadStrings("round_trip_output/scores.txt")) {
        const std::vector<std::string> fields = splitTokens(line, " ");
        if (fields.size() != 2) continue;
        TableRow& row = table.addRow();
        row.setString("name", fields[0]);
        row.setString("score", fields[1]);
    }
    saveTable(&table, "round_trip_output/scores.csv", "header,csv");
    console("saved ", table.getRowCount(), " rows to ", resolve_path("round_trip_output/scores.csv"));
    console("a data URI reads as: ", loadString("data:text/plain;base64,SGVsbG8sIGZpbGVzIQ=="));
}

void draw() { exit(); }
